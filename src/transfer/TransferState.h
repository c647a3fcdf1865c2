#pragma once
#include "platform/BinaryFile.h"
#include <cstdint>
#include <string>
#include <vector>

// The protocol's bytes.
namespace Control {
inline constexpr std::uint8_t SOH = 0x01; // a block with a 128-byte data field
inline constexpr std::uint8_t STX = 0x02; // a block with a 1024-byte data field
inline constexpr std::uint8_t EOT = 0x04; // end of the file
inline constexpr std::uint8_t ACK = 0x06;
inline constexpr std::uint8_t NAK = 0x15;
inline constexpr std::uint8_t CAN = 0x18;
inline constexpr std::uint8_t CRC_REQUEST = 'C'; // send in CRC mode; YMODEM: the header next
} // namespace Control

inline constexpr std::uint16_t kShortBlockLength = 133; // SOH, number, complement, 128, CRC
inline constexpr std::uint16_t kLongBlockLength = 1029; // STX, number, complement, 1024, CRC
inline constexpr std::uint16_t kBlockOverhead = 5;
// Offsets in a block: the start byte, the block number, its complement, then the data field.
inline constexpr std::uint16_t kNumberOffset = 1;
inline constexpr std::uint16_t kComplementOffset = 2;
inline constexpr std::uint16_t kDataOffset = 3;
inline constexpr std::size_t kCaptionCapacity = 81;

// The one transfer in progress: the file, its name, the block on the line and the counters the
// receiver and the sender keep. Fields keep their values between transfers.
struct TransferState {
    BinaryFile TransferFile;
    // The file's path (XMODEM download, every upload: as chosen in the file dialog) or the
    // name a YMODEM download was created under: the header block's short name, numbered when
    // it was taken. Paths are kept whole: a path cut short would name another file.
    std::string FileName;
    // "Downloading: " or "Uploading: " and FileName, at most 81 characters.
    char CaptionBase[kCaptionCapacity + 1] = "";
    std::uint8_t BlockBuffer[kLongBlockLength] = {};
    std::uint16_t BlockLength = kShortBlockLength;
    std::uint16_t BlockFill = 0;   // receiver: bytes of the current block so far; 0: between
    std::uint8_t BlockNumber = 0;  // receiver: expected next; sender: the last prepared
    std::uint16_t DataCount = 0;   // sender: file bytes in the prepared block (0: end of file)
    std::uint32_t ByteCount = 0;   // bytes transferred in whole data fields
    std::uint32_t HeaderSize = 0;  // receiver: the length the last header block announced
    bool HeaderHasLength = false;  // receiver: the last header block had a length field
    std::uint16_t IdleTicks = 0;   // receiver: steps in a row with nothing waiting
    bool HeaderPending = false;    // the next block is a YMODEM header block
    bool EotNaked = false;         // receiver: the EOT just received was refused once
    bool EotHeld = false;          // receiver: an EOT came last; it counts if the line stays quiet
    bool Purging = false;          // receiver: a block was refused; what comes is thrown away
                                   // until the line is quiet, then one NAK goes
    std::uint16_t PurgedBytes = 0; // receiver: bytes thrown away while purging
    bool NakPending = false;       // receiver: a NAK of ours has had no block start behind it
    bool FalseStart = false;       // receiver: a start byte without a block header behind it
                                   // came, and no block since
    bool FileOpen = false;         // receiver: a file of the transfer is open for writing
    std::uint8_t CancelCount = 0;  // CAN bytes in a row from the other side
    std::uint8_t Retries = 0;      // sender: times the prepared block was sent
    std::uint8_t EotSends = 0;     // sender: times the EOT was sent
    std::uint16_t QuietTicks = 0;  // sender: steps in a row without a byte from the receiver
    std::uint32_t QueuedSeen = 0;  // sender: our bytes the line had not taken at the last step
    bool RequestWaiting = false;   // sender: the receiver's first request came before the upload
    std::uint32_t StartTick = 0;   // the host's tick count when the transfer began
    std::uint32_t ElapsedMs = 0;   // since then, as of the last step
    std::uint64_t TotalBytes = 0;  // the file's length when known (0: not known)
    // Sender: blocks of 128 bytes from here on (a noisy line refused a 1024-byte one), with the
    // file's bytes already read for the refused block waiting in Carry.
    bool SmallBlocks = false;
    std::uint8_t Carry[kLongBlockLength - kBlockOverhead] = {};
    std::uint16_t CarryStart = 0;
    std::uint16_t CarryLength = 0;
    bool EotSent = false;    // sender: EOT written, not yet acknowledged
    bool BlockReady = false; // sender: the buffer holds a prepared block
    // What the transfer has done, for the line that says so at its end: whether it receives,
    // the files it completed (the name they were created or chosen under, their length) and
    // whether it ended as it should rather than by an abort.
    bool Receiving = false;
    // Sender: the files of a YMODEM batch still to send after the one being sent, and the
    // batch's size (files) and the place in it of the one being sent (from 1).
    std::vector<std::string> UploadQueue;
    int BatchFiles = 1;
    int BatchIndex = 1;
    struct DoneFile {
        std::string name;
        std::uint64_t bytes;
    };
    std::vector<DoneFile> DoneFiles;
    bool Completed = false;
};
