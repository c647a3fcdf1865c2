#pragma once
#include "common/SettingsRecords.h"
#include "platform/Profile.h"
#include <optional>
#include <string>
#include <string_view>

// Moving the settings between the records and the profile file.

// Fills every record from the profile as read at start (defaults for what is missing or not
// understood), makes the stored directory current and selects the one directory entry that
// Dial names. The port devices come from [PORTS] (COM1=/dev/ttyUSB0 and so on), the view from
// [VIEW] (Zoom=1..4, Palette=Standard or VGA, ScrollBar=Y; no when missing), the terminal options
// from [TERMINAL] (AnsiKeys=Y; no when missing; Scrollback=<rows of history>, 10000 when missing, 0
// for none; Emulation=ANSI or VT, ANSI when missing; CharacterSet=UTF-8, Latin-1 or CP437, UTF-8
// when missing; Backspace=DEL or BS, DEL when missing; FontSize=<pixels>, 6 to 72, 16 when missing;
// HostClipboard=Y, no when missing).
// The current directory is defaultDirectory where the profile names none ("." stays where the
// program was started).
void LoadSettings(const ProfileFile& profile, SettingsRecords& settings,
                  const char* defaultDirectory = ".");

// The character set a profile names (any case; anything not understood is UTF-8), and the name
// it is saved under.
TerminalOptions::CharacterSet CharacterSetNamed(const char* name);
const char* CharacterSetName(TerminalOptions::CharacterSet characters);

// A whole number as a person writes one in the profile or a dialog field: blanks around it,
// an optional sign, then digits only. Nothing for any other text; a number larger than a long
// holds is taken as LONG_MAX, with its sign.
std::optional<long> WholeNumberText(std::string_view text);

// Writes the line settings, the current directory, the macros, the modem strings, the port
// devices, the view and the terminal options (the Save Settings command), all in one atomic
// replacement of the file. A port device is written only where it differs from what the file
// holds ("" for a key it lacks): an unchanged [PORTS] line stays as written, and no [PORTS] is
// added for default devices. The view ([VIEW] Zoom and Palette) is written where the file has
// the key or the value is not the default. An option is written only where the file does not
// already mean it (a missing key means no), so a profile that never turned one on gets no
// [TERMINAL] section. Returns false and says why in error when the profile could not be
// written; the old file then stays as it was.
//
// With a shared profile (a user's own profile beside a program directory's, which gives its
// defaults): while the user's file does not exist, the save starts from the shared file, all of
// it, comments and sections the program does not read included, and writes the result as the
// user's file, making its directory; the shared file is only read.
bool SaveSettings(const std::string& profilePath, const SettingsRecords& settings,
                  std::string& error, const std::string& sharedProfilePath = "");

// Writes the directory entries' names and phone numbers (the Save Directory command); likewise.
bool SaveDirectory(const std::string& profilePath, const DialDirectory& directory,
                   std::string& error, const std::string& sharedProfilePath = "");
