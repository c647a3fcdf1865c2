#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The damage check of the program file. The build appends a trailer to the finished executable;
// start-up recomputes the checksum and refuses to run when it does not match. The ELF loader
// reads only what the program headers point at, so bytes after the last section change nothing
// about how the program runs.
//
// Trailer, the last 48 bytes of the file:
//   8 bytes   the magic "KVTWSUM1"
//   8 bytes   the length of the data before the trailer, little-endian
//   32 bytes  the SHA-256 of that data

inline constexpr char kProgramCheckMagic[8] = {'K', 'V', 'T', 'W', 'S', 'U', 'M', '1'};
inline constexpr std::size_t kProgramCheckDigestSize = 32;
inline constexpr std::size_t kProgramCheckTrailerSize =
    sizeof kProgramCheckMagic + sizeof(std::uint64_t) + kProgramCheckDigestSize;

enum class ProgramCheckResult {
    Intact,     // the trailer is there and the checksum matches
    Damaged,    // a trailer is there, but the data does not agree with it
    NoChecksum, // the file does not end with a trailer
    Unreadable, // the file cannot be opened or read, or is not a regular file
};

// Checks the file at path against its trailer. Reads the file in fixed-size pieces, and never
// more than the size the file had when it was opened, so the time is bounded by that size.
// detail says why the result is what it is ("" when intact). Start-up treats every result but
// Intact as a failed check: a missing trailer on a program the build stamped is damage too.
ProgramCheckResult CheckProgramFile(const std::string& path, std::string& detail);

// Stamps the file at path: appends a trailer over the whole file. When the file already ends
// with a trailer whose recorded length fits the file, that trailer is overwritten with one
// computed afresh over the data before it, so stamping again leaves the file as it was.
// Returns false with the reason in error when the file cannot be read or written.
bool AppendChecksum(const std::string& path, std::string& error);
