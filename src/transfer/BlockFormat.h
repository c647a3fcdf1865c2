#pragma once
#include "transfer/TransferState.h"
#include <cstdint>
#include <string>
#include <string_view>

// The CRC-16 of the protocols (polynomial 0x1021, initial 0, most significant bit first),
// table driven.
std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t count);

// The CRC-16 of the data field (offsets 3 to length - 3) of the block of length 133 or 1029.
std::uint16_t BlockCrc(const std::uint8_t* block, std::uint16_t length);
// Writes the start byte (SOH or STX), the block number and its complement.
void StartBlock(std::uint8_t* block, std::uint8_t start, std::uint8_t number);
// Writes BlockCrc into the block's last two bytes, high byte first.
void StoreBlockCrc(std::uint8_t* block, std::uint16_t length);
// Whether the block's last two bytes (high byte first) hold its BlockCrc.
bool BlockCrcMatches(const std::uint8_t* block, std::uint16_t length);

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
