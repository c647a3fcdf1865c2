#pragma once
#include "platform/DialogHost.h"
#include "platform/Profile.h"
#include "terminal/MapScreens.h"
#include <string>

// The map file: seven 80 x 25 screens of a character byte and an attribute byte per cell,
// screen 1 first, rows top to bottom, cells left to right; 28,000 bytes, no header.
inline constexpr std::size_t kMapFileSize =
    std::size_t(MapScreens::kCount) * kScreenRows * kScreenColumns * 2;

// Where a map file named name is: the name itself (relative to the current directory), then,
// for a relative name, each directory of searchPath (colon-separated, as PATH), then the
// program's own directory. Only regular files count. "" when it is nowhere; notRegular (when
// given) then gets the first place that has something else of that name (a directory, a
// device), or "" when there is none.
std::string FindMapFile(const std::string& name, const char* searchPath,
                        const std::string& programDirectory, std::string* notRegular = nullptr);

// Reads the screens from path: a file shorter than a whole map leaves the cells past its data
// blank. On failure all screens are blank and error says why. Anything but a regular file is
// refused without being read.
bool ReadMapFile(const std::string& path, MapScreens& maps, std::string& error);

// Loads the screens named by the profile's MapFile (default "quv.clr"), from the profile as
// read at start. A file found nowhere, a name that is no regular file (a directory, a device),
// or a file that cannot be read, is reported in a message box and leaves blank screens.
void LoadMapScreens(DialogHost& host, const ProfileFile& profile, const char* searchPath,
                    const std::string& programDirectory, MapScreens& maps);
