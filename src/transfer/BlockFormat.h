#pragma once
#include "transfer/TransferState.h"
#include <cstddef>
#include <cstdint>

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
