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
    std::string Name; // reduced with ShortFileName; empty: the batch is over
    std::uint32_t Length = 0;
    bool HasLength = false; // a length field was there (a header that says 0 has one)
};

// Reads the header block of length 133 or 1029 in block: the name up to the first zero byte or
// blank, then the length up to the next one. A field that runs to the end of the data field
// ends there.
HeaderFields ReadHeaderBlock(const std::uint8_t* block, std::uint16_t length);
