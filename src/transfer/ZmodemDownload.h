#pragma once
#include "platform/BinaryFile.h"
#include "transfer/ZmodemReceiverCore.h"
#include <cstdint>
#include <string>

// Where a ZMODEM download is written. While it comes, the file is "<name>.partial" (created as
// a new file, numbered like any download name when that is taken), so nothing under the file's
// own name ever holds less than the whole file; an aborted download leaves the partial file,
// which says what it is. Once the file is complete it is closed, given the header's mode and
// modification time, and renamed to its name (or the first free numbered name: "game.1.zip"),
// never over anything that exists. A later download of the same name continues a partial file
// from its length, when the user allows that and the file announced is at least as long.

inline constexpr const char* kPartialSuffix = ".partial";

std::string PartialName(const std::string& name);

// Opens the download for info. resume: a regular file PartialName(info.name) (no link) may be
// continued. partialName: the name opened; offset: where the data starts (0 or the partial
// file's length). False: nothing could be opened (file.Error() says why).
bool OpenZmodemDownload(BinaryFile& file, const ZmodemFileInfo& info, bool resume,
                        std::string& partialName, std::uint64_t& offset);

// The download is complete: closed with its mode and time, renamed to info.name or its first
// free numbered name, which finalName is set to. False: a step failed (error says which and
// why); the partial file is left as it is.
bool FinishZmodemDownload(BinaryFile& file, const ZmodemFileInfo& info,
                          const std::string& partialName, std::string& finalName,
                          std::string& error);
