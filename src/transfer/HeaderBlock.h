#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The YMODEM header block: block 0, a 128-byte data field holding the file's name and length.

// The name a path is sent or created under: the part after the last slash or backslash (or,
// without either, after the last colon), its name cut to 8 characters before the first full
// stop and the extension to 4 characters with the full stop; at most 12 characters.
std::string ShortFileName(std::string_view path);

// Fills block (133 bytes) with the header block for the file at path with the given length, or
// with the empty header block when path is empty; the CRC is stored.
void MakeHeaderBlock(std::uint8_t* block, std::string_view path, std::uint64_t fileLength);

// What a received header block says.
struct HeaderFields {
    // Reduced with ShortFileName, control bytes (below 32, and 127) replaced by '_'; empty: the
    // batch is over.
    std::string Name;
    std::uint32_t Length = 0;
    bool HasLength = false; // a length was there (a header that says 0 has one)
};

// Reads the header block of length 133 or 1029 in block: the name up to its zero byte (blanks
// are part of it), then the length, the decimal digits that follow that zero byte; whatever
// comes behind the digits is ignored. No digit, or a value past 32 bits, is no length. A name
// that runs to the end of the data field ends there and leaves no length.
HeaderFields ReadHeaderBlock(const std::uint8_t* block, std::uint16_t length);
