#pragma once
#include "platform/BinaryFile.h"
#include <string>

// Where a YMODEM download is written: under the name the header block gave, in the current
// directory, never over anything that is already there.

// The numbers tried behind a name that is taken: name.1.ext up to this.
inline constexpr int kLastDownloadNumber = 999;

// shortName with number put in front of its extension ("report.1.txt"), or behind a name without
// one ("readme.1"). The extension starts at the first full stop after the first character, so a
// name that starts with its only full stop has none (".pro.1").
std::string NumberedName(const std::string& shortName, int number);

// Creates file as a new regular file under shortName (a name without a directory part) or, when
// something of that name exists (a file, a directory, a link, a pipe), under the first of its
// numbered names that is free ("." and "..", the directory itself and its parent, are taken
// names too). True with createdName set to the name created. False when every numbered name is
// taken too, or when the file cannot be created for another reason (file.Error() says why).
bool CreateDownloadFile(BinaryFile& file, const std::string& shortName, std::string& createdName);
