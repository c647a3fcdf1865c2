#pragma once
#include <span>

// One entry of a menu resource: a command, a separator, or a popup with its own entries.
struct MenuEntry {
    enum class Kind { Command, Separator, Popup };
    Kind kind;
    unsigned id;                      // command id; 0 for separators and popups
    const char* text;                 // with & before the mnemonic letter
    std::span<const MenuEntry> items; // a popup's entries
    bool checked = false;             // shown with a check mark at start
    bool checkable = false;           // can carry a check mark (CheckMenuItem)
    bool grayed = false;              // shown grayed at start (EnableMenuItem changes it)
};
