#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// ZMODEM on the line: the CRCs, the ZDLE escapes, the three header forms and the data
// subpackets, as pure functions and a streaming decoder. Nothing here keeps a transfer's state.

namespace Zmodem {
inline constexpr std::uint8_t ZPAD = '*';
inline constexpr std::uint8_t ZDLE = 0x18; // also CAN: five in a row cancel
inline constexpr std::uint8_t ZBIN = 'A';
inline constexpr std::uint8_t ZHEX = 'B';
inline constexpr std::uint8_t ZBIN32 = 'C';
inline constexpr std::uint8_t XON = 0x11;
inline constexpr std::uint8_t XOFF = 0x13;

// Frame types.
enum FrameType : std::uint8_t {
    ZRQINIT = 0,
    ZRINIT = 1,
    ZSINIT = 2,
    ZACK = 3,
    ZFILE = 4,
    ZSKIP = 5,
    ZNAK = 6,
    ZABORT = 7,
    ZFIN = 8,
    ZRPOS = 9,
    ZDATA = 10,
    ZEOF = 11,
    ZFERR = 12,
    ZCRC = 13,
    ZCHALLENGE = 14,
    ZCOMPL = 15,
    ZCAN = 16,
    ZFREECNT = 17,
    ZCOMMAND = 18,
    ZSTDERR = 19,
};

// How a data subpacket ends (the byte behind its ZDLE), and what it asks of the receiver.
enum SubpacketEnd : std::uint8_t {
    ZCRCE = 'h', // end of frame: a header follows
    ZCRCG = 'i', // more data follows, no answer
    ZCRCQ = 'j', // more data follows; answer ZACK
    ZCRCW = 'k', // end of frame; answer ZACK (or what the frame asks for)
};
inline constexpr std::uint8_t ZRUB0 = 'l'; // ZDLE l: 0x7F
inline constexpr std::uint8_t ZRUB1 = 'm'; // ZDLE m: 0xFF
// ZDLE and this byte stand for no data byte: the decoder takes them as the end of a frame that
// a sender cut short (throwing away queued output) and hunts for the next header. The program's
// own sender puts pads there instead, which every receiver passes over.
inline constexpr std::uint8_t ZRESYNC = ' ';

// ZRINIT's capability flags (in ZF0, header byte 3).
inline constexpr std::uint8_t CANFDX = 0x01;
inline constexpr std::uint8_t CANOVIO = 0x02;
inline constexpr std::uint8_t CANBRK = 0x04;
inline constexpr std::uint8_t CANFC32 = 0x20;
inline constexpr std::uint8_t ESCCTL = 0x40;
inline constexpr std::uint8_t ESC8 = 0x80;
// ZSINIT's flags (ZF0).
inline constexpr std::uint8_t TESCCTL = 0x40;
// ZFILE's conversion option (ZF0).
inline constexpr std::uint8_t ZCBIN = 1;
inline constexpr std::uint8_t ZCRESUM = 3;

// Header bytes: the flags ZF0..ZF3 are bytes 3..0; a position is the four bytes little endian.
inline constexpr int ZF0 = 3;
inline constexpr int ZF1 = 2;

// The longest data subpacket taken; a longer one is an error, never a bigger buffer.
inline constexpr std::size_t kMaxSubpacket = 8192;
// Raw CAN bytes in a row that cancel the transfer.
inline constexpr int kCancelRun = 5;

std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t count, std::uint16_t crc = 0);
// The CRC-32 register: start with 0xFFFFFFFF, and the value sent is its complement.
std::uint32_t Crc32Update(const std::uint8_t* bytes, std::size_t count, std::uint32_t crc);

struct Header {
    std::uint8_t type = 0;
    std::array<std::uint8_t, 4> bytes = {};
    std::uint32_t Position() const;
};
Header MakeHeader(std::uint8_t type, std::uint32_t position);
Header MakeFlags(std::uint8_t type, std::uint8_t f0, std::uint8_t f1 = 0);

// Which bytes go out escaped. ZDLE, DLE, XON and XOFF (each with and without the parity bit)
// always, and a CR behind '@' (with or without the bit: "@ CR" starts a command on some
// networks); every control character (0x00-0x1F, 0x80-0x9F) when the receiver asks for
// ESCCTL; 0xFF on a telnet line, where it is the command byte.
struct EscapeOptions {
    bool controls = false;
    bool telnet = false;
};

// Escapes bytes one by one into out, remembering the last byte for the '@' CR rule.
class ZdleEncoder {
public:
    explicit ZdleEncoder(EscapeOptions options = {}) : options_(options) {}
    void SetOptions(EscapeOptions options) { options_ = options; }
    const EscapeOptions& Options() const { return options_; }
    void Put(std::vector<std::uint8_t>& out, std::uint8_t byte);
    void Put(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, std::size_t count);
    // A raw byte (a frame's own ZDLE or start bytes), remembered for the '@' CR rule.
    void PutRaw(std::vector<std::uint8_t>& out, std::uint8_t byte);
    // What went last was thrown away before it reached the line.
    void Forget() { last_ = 0; }

private:
    EscapeOptions options_;
    std::uint8_t last_ = 0;
};

// ZPAD ZPAD ZDLE ZHEX, the type, bytes and CRC-16 as lower-case hex, CR LF, and an XON
// (except behind ZACK and ZFIN).
void AppendHexHeader(std::vector<std::uint8_t>& out, const Header& header);
// ZPAD ZDLE ZBIN (CRC-16) or ZBIN32 (CRC-32), the type, the bytes and the CRC escaped.
void AppendBinaryHeader(std::vector<std::uint8_t>& out, const Header& header, bool crc32,
                        ZdleEncoder& encoder);
// The data escaped, ZDLE and its end, and the CRC of data and end byte, escaped.
void AppendSubpacket(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t count,
                     SubpacketEnd end, bool crc32, ZdleEncoder& encoder);

// Reads what arrives, in any split, into headers and data subpackets. It hunts for a header
// (whatever comes before one is skipped); behind a ZFILE, ZDATA, ZSINIT or ZCOMMAND header it
// reads data subpackets, with the header's CRC length, until one ends with ZCRCE or ZCRCW.
// Unescaped XON and XOFF are flow control and dropped.
class ZmodemDecoder {
public:
    enum class Event {
        None,
        Header,    // header() holds it
        BadHeader, // a header whose CRC (or hex) was wrong
        Data,      // data()/size() hold a subpacket ending end()
        BadData,   // a subpacket with a wrong CRC, a bad escape, or too long
        Cancel,    // five CAN in a row
        Dropped,   // ZDLE and a blank inside a frame: the sender threw away what it had
                   // queued, the frame is cut short and a header follows
    };
    Event Feed(std::uint8_t byte);
    // Hunts for a header from here on (after an error, or to drop a frame's data).
    void HuntHeader();
    const Header& header() const { return header_; }
    bool HeaderCrc32() const { return crc32_; }
    const std::uint8_t* data() const { return data_.data(); }
    std::size_t size() const { return size_; }
    SubpacketEnd end() const { return end_; }
    bool ReadingData() const { return state_ == State::Data || state_ == State::DataEscape; }

private:
    enum class State {
        Hunt,
        Pad,
        PadZdle,
        HexHeader,
        BinHeader,
        BinHeaderEscape,
        Data,
        DataEscape,
        DataCrc,
        DataCrcEscape
    };
    Event EndHexHeader();
    Event EndBinHeader();
    Event CrcByte(std::uint8_t byte);
    Event EndData();
    State state_ = State::Hunt;
    int canRun_ = 0;
    bool crc32_ = false;
    Header header_;
    std::array<std::uint8_t, 16> headerBytes_ = {};
    std::size_t headerFill_ = 0;
    std::size_t headerLength_ = 0;
    std::array<std::uint8_t, kMaxSubpacket> data_ = {};
    std::size_t size_ = 0;
    bool consumed_ = false;
    SubpacketEnd end_ = ZCRCE;
    std::array<std::uint8_t, 4> crc_ = {};
    std::size_t crcFill_ = 0;
    bool crcUnknown_ = false; // behind a hex header: CRC-16 or CRC-32, see CrcByte
    int hexTail_ = 0;         // the CR LF of a hex header still to come before its data
};
} // namespace Zmodem
