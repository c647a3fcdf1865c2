/*
 * Translates Qt key codes by stateless lookup: ranges are tried by arithmetic, the remaining keys
 * by a linear search of small tables, and a key found in neither gives 0 or false.
 */
#include "platform/qt/KeyMapping.h"
#include "platform/TerminalFont.h"
#include "platform/Window.h"
#include <Qt>

namespace {
// F1..F10 run on from kScanCodeF1; F11 and F12 came later and lie apart.
constexpr unsigned kScanCodeF11 = 87;
constexpr unsigned kScanCodeF12 = 88;
constexpr unsigned kVirtualKeyF1 = 0x70; // F1..F12 follow on

struct KeyCode {
    int qtKey;
    unsigned virtualKey;
};

// Several Qt keys may share one code: Qt reports Shift+Tab as Key_Backtab, so it needs its own
// entry to still count as Tab.
constexpr KeyCode kVirtualKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Backtab, 0x09},
    {Qt::Key_Return, 0x0D},    {Qt::Key_Enter, 0x0D},    {Qt::Key_Shift, 0x10},
    {Qt::Key_Control, 0x11},   {Qt::Key_Alt, 0x12},      {Qt::Key_Pause, 0x13},
    {Qt::Key_CapsLock, 0x14},  {Qt::Key_Escape, 0x1B},   {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, 0x21},    {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},      {Qt::Key_Left, 0x25},     {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},     {Qt::Key_Down, 0x28},     {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},
};

// Backspace, Tab, Return and Escape are left out, since they do type control characters.
constexpr int kKeysWithoutCharacter[] = {
    Qt::Key_Insert, Qt::Key_Delete, Qt::Key_Home,  Qt::Key_End,  Qt::Key_PageUp, Qt::Key_PageDown,
    Qt::Key_Left,   Qt::Key_Up,     Qt::Key_Right, Qt::Key_Down, Qt::Key_Clear,
};
} // namespace

bool TypesNoCharacter(int qtKey) {
    for (int key : kKeysWithoutCharacter)
        if (key == qtKey) return true;
    return false;
}

unsigned ScanCodeForKey(int qtKey) {
    // The run must stop at F10 (59 + 9 = 68): carried on, it would give F11 69 instead of 87.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F10)
        return kScanCodeF1 + unsigned(qtKey - Qt::Key_F1);
    if (qtKey == Qt::Key_F11) return kScanCodeF11;
    if (qtKey == Qt::Key_F12) return kScanCodeF12;
    return 0;
}

unsigned VirtualKeyForKey(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return unsigned(qtKey); // Qt's codes for these are their upper-case ASCII codes
    // Unlike the scan codes, these run unbroken through F12: 0x70 + 11 = 0x7B.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return kVirtualKeyF1 + unsigned(qtKey - Qt::Key_F1);
    for (const KeyCode& key : kVirtualKeys)
        if (key.qtKey == qtKey) return key.virtualKey;
    return 0;
}
