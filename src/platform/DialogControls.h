#pragma once
#include "platform/DialogResource.h"
#include <cstddef>

// Builders for the controls of a dialog resource, positioned and sized in dialog units.
namespace DialogControls {
inline constexpr unsigned kGroup = DialogControl::kGroup;
inline constexpr unsigned kTabStop = DialogControl::kTabStop;

constexpr DialogControl GroupBox(int id, const char* text, int x, int y, int cx, int cy) {
    return {.id = id,
            .kind = DialogControl::Kind::GroupBox,
            .text = text,
            .x = x,
            .y = y,
            .cx = cx,
            .cy = cy,
            .style = kGroup};
}

// The first radio button of a group also starts a new control group.
constexpr DialogControl Radio(int id, const char* text, int x, int y, int cx, int cy,
                              bool first = false) {
    return {.id = id,
            .kind = DialogControl::Kind::AutoRadioButton,
            .text = text,
            .x = x,
            .y = y,
            .cx = cx,
            .cy = cy,
            .style = first ? kGroup | kTabStop : kTabStop};
}

constexpr DialogControl CheckBox(int id, const char* text, int x, int y, int cx, int cy,
                                 unsigned style) {
    return {.id = id,
            .kind = DialogControl::Kind::AutoCheckBox,
            .text = text,
            .x = x,
            .y = y,
            .cx = cx,
            .cy = cy,
            .style = style};
}

// A bordered one-line edit field taking at most capacity - 1 characters.
constexpr DialogControl Edit(int id, int x, int y, int cx, int cy, std::size_t capacity) {
    return {.id = id,
            .kind = DialogControl::Kind::Edit,
            .x = x,
            .y = y,
            .cx = cx,
            .cy = cy,
            .style = DialogControl::kBorder | kTabStop | DialogControl::kAutoHScroll,
            .capacity = int(capacity)};
}

constexpr DialogControl Label(int id, const char* text, int x, int y, int cx, int cy) {
    return {.id = id,
            .kind = DialogControl::Kind::LeftText,
            .text = text,
            .x = x,
            .y = y,
            .cx = cx,
            .cy = cy};
}

// A push button that ends the dialog with its id; the default one is pressed by Enter.
constexpr DialogControl Button(int id, const char* text, int x, int y, int cx, int cy,
                               bool isDefault = false) {
    return {.id = id,
            .kind = isDefault ? DialogControl::Kind::DefaultPushButton
                              : DialogControl::Kind::PushButton,
            .text = text,
            .x = x,
            .y = y,
            .cx = cx,
            .cy = cy,
            .style = kTabStop};
}
} // namespace DialogControls
