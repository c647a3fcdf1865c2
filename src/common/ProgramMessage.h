#pragma once
#include "common/Caption.h"
#include "platform/DialogHost.h"
#include <string>

// A message of the program to the user: a box with the program's caption, an exclamation icon
// and OK.
inline void ShowProgramMessage(DialogHost& host, const std::string& text) {
    host.MessageBox(text.c_str(), kProgramCaption, MB_OK | MB_ICONEXCLAMATION);
}
