#pragma once
#include "platform/Color.h"
#include <cstddef>
#include <span>

// A 16-colour picture: height rows of width characters, each a hexadecimal digit naming an entry
// of palette, or IconTransparent where the background shows through.
struct IconPicture {
    int width = 0;
    int height = 0;
    std::span<const char* const> rows;
    std::span<const COLORREF, 16> palette;
};

inline constexpr char IconTransparent = '.';

// An icon resource: a picture under the name a window class or dialog gives for it.
struct NamedIcon {
    const char* name;
    const IconPicture* picture;
};

// One control of a dialog resource, positioned and sized in dialog units (a quarter of the
// dialog font's average character width across, an eighth of its height down).
struct DialogControl {
    enum class Kind {
        CentredText,       // static text, centred in its rectangle
        LeftText,          // static text, left-aligned (a label)
        Icon,              // the picture in icon, at its own size; cx and cy are ignored
        DefaultPushButton, // ends the dialog with its id; Enter presses it
        PushButton,        // ends the dialog with its id
        GroupBox,          // a frame with a title around other controls
        AutoRadioButton,   // checks itself and unchecks the others of its group
        AutoCheckBox,      // toggles itself
        Edit,              // a one-line text field holding at most capacity - 1 characters; with
                           // choices, a drop-down list offers texts to put into it
    };
    // Style flags.
    static constexpr unsigned kGroup = 1u;       // starts a new control group
    static constexpr unsigned kTabStop = 2u;     // Tab stops on it
    static constexpr unsigned kBorder = 4u;      // drawn with a frame (edit fields)
    static constexpr unsigned kAutoHScroll = 8u; // text scrolls sideways past the field's end
    static constexpr unsigned kPassword = 16u;   // an edit field shows a mark for each character

    int id = -1;
    Kind kind = Kind::CentredText;
    const char* text = ""; // '&' marks the mnemonic of buttons, group boxes and labels
    int x = 0, y = 0, cx = 0, cy = 0;
    unsigned style = 0;
    int capacity = 0;                  // Edit: bytes of the zero-terminated text, end included
    const IconPicture* icon = nullptr; // Icon: the picture shown
    std::span<const char* const> choices = {}; // Edit: the texts its drop-down list offers
};

// A dialog template: its name, caption, position (relative to its owner) and size in dialog
// units, and its controls in resource order, which is also the tab order. Every dialog has a
// caption bar, a system menu and a modal frame.
struct DialogResource {
    const char* name = "";
    const char* caption = "";
    int x = 0, y = 0, cx = 0, cy = 0;
    std::span<const DialogControl> controls;
    // The ids of the controls whose state is exchanged with the dialog's transfer record, in the
    // order their control objects are made; that order, not the resource order, lays out the
    // record. Empty for a dialog without a transfer record.
    std::span<const int> transfer = {};
};

// The control of resource with the given id, or nullptr. With several controls of that id (the
// labels' -1) the first is returned.
const DialogControl* FindControl(const DialogResource& resource, int id);

// The bytes of the transfer record that resource exchanges: a 16-bit word for each check box or
// radio button of its transfer table and the capacity of each edit field. 0 when the table names
// a control the dialog lacks or one that holds no state, since no record can match such a table.
std::size_t TransferRecordSize(const DialogResource& resource);

// Checks the transfer record a host is asked to run resource with. False when record is given
// and recordSize is not the resource's TransferRecordSize: the host refuses the dialog. Otherwise
// record is left as the one to exchange, or set to nullptr when there is nothing to exchange
// (recordSize 0).
bool AcceptTransferRecord(const DialogResource& resource, void*& record, std::size_t recordSize);
