/*
 * Builds the About box's data once and hands out a reference to it.
 */
#include "app/AboutResource.h"
#include "app/IconResource.h"
#include "platform/DialogHost.h"

const DialogResource& AboutDialog() {
    using Kind = DialogControl::Kind;
    // Static, because the returned resource only refers to these controls: a local array would be
    // gone once the function returns.
    static const DialogControl controls[] = {
        {.id = -1,
         .kind = Kind::CentredText,
         .text = "KVTerm for Windows",
         .x = 0,
         .y = 5,
         .cx = 144,
         .cy = 8},
        {.id = -1,
         .kind = Kind::CentredText,
         .text = "Version 1.01",
         .x = 0,
         .y = 14,
         .cx = 144,
         .cy = 8},
        {.id = -1, .kind = Kind::Icon, .text = "KVTWICON0", .x = 5, .y = 5, .icon = &KvtwIcon0()},
        {.id = IDOK,
         .kind = Kind::DefaultPushButton,
         .text = "OK",
         .x = 53,
         .y = 59,
         .cx = 32,
         .cy = 14,
         .style = DialogControl::kTabStop},
    };
    // The width must match the 144 of the two text controls, which start at x 0, so that their
    // text is centred across the whole box.
    static const DialogResource about{.name = "ABOUT",
                                      .caption = "About",
                                      .x = 72,
                                      .y = 36,
                                      .cx = 144,
                                      .cy = 75,
                                      .controls = controls};
    return about;
}
