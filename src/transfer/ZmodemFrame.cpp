/*
 * Builds and reads ZMODEM frames at the byte level. On the way out, the Append functions compute a
 * CRC over the plain bytes; binary headers and subpackets then pass through a ZdleEncoder, while
 * hex headers need no escaping and go straight into the buffer. On the way in, ZmodemDecoder::Feed
 * takes one byte at a time through a state machine, undoes the escapes and reports an event once a
 * header or subpacket is complete. Checksums and escape codes are shared, so a change to one
 * direction must be matched in the other.
 */
#include "transfer/ZmodemFrame.h"

namespace Zmodem {
namespace {
constexpr char kHexDigits[] = "0123456789abcdef";

// Each entry is the effect of eight shift steps on one byte value, lowest bit first. For 128,
// seven shifts bring the set bit down to 1 and the eighth leaves 0xEDB88320.
std::array<std::uint32_t, 256> MakeCrc32Table() {
    std::array<std::uint32_t, 256> table = {};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
const std::array<std::uint32_t, 256> kCrc32Table = MakeCrc32Table();

// Ignores the parity bit, so 0xB1 reads as '1', and takes capitals although PutHex writes small
// letters. The -1 lets the caller tell a bad digit from 0.
int HexValue(std::uint8_t c) {
    c &= 0x7F;
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void PutHex(std::vector<std::uint8_t>& out, std::uint8_t byte) {
    out.push_back(std::uint8_t(kHexDigits[byte >> 4]));
    out.push_back(std::uint8_t(kHexDigits[byte & 15]));
}

// Relies on the four end codes being consecutive, 'h' to 'k'; ZRUB0 is the very next letter.
bool IsDataEnd(std::uint8_t c) {
    return c >= ZCRCE && c <= ZCRCW;
}

// The frame types whose header has data subpackets behind it.
bool HasData(std::uint8_t type) {
    return type == ZFILE || type == ZDATA || type == ZSINIT || type == ZCOMMAND;
}

// A byte behind ZDLE that stands for a data byte; -1: none does.
int Unescape(std::uint8_t c) {
    if (c == ZRUB0) return 0x7F;
    if (c == ZRUB1) return 0xFF;
    // Accepts 0x40-0x5F and 0xC0-0xDF, which map back to the control ranges: 0x58 becomes 0x18.
    if ((c & 0x60) == 0x40) return c ^ 0x40;
    return -1;
}
} // namespace

// Works from the highest bit down, with polynomial 0x1021. Passing an earlier result as crc
// continues it over further bytes, which is how the subpacket end byte is added. A single byte
// 0x01 from 0 gives 0x1021.
std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t count, std::uint16_t crc) {
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= std::uint16_t(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x8000 ? std::uint16_t((crc << 1) ^ 0x1021) : std::uint16_t(crc << 1);
    }
    return crc;
}

// Neither inverts its start value nor its result, so calls can be chained; the caller complements
// once, after the last one.
std::uint32_t Crc32Update(const std::uint8_t* bytes, std::size_t count, std::uint32_t crc) {
    for (std::size_t i = 0; i < count; ++i)
        crc = kCrc32Table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// The casts come before the shifts so that a high top byte is not shifted into the sign of an int.
std::uint32_t Header::Position() const {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

// Lowest byte first, the inverse of Position: 0x00012345 is stored as 45 23 01 00.
Header MakeHeader(std::uint8_t type, std::uint32_t position) {
    Header header;
    header.type = type;
    for (int i = 0; i < 4; ++i)
        header.bytes[i] = std::uint8_t(position >> (8 * i));
    return header;
}

// The two bytes not set here stay 0 from Header's defaults; in a ZRINIT they are the buffer size,
// where 0 lets the sender stream.
Header MakeFlags(std::uint8_t type, std::uint8_t f0, std::uint8_t f1) {
    Header header;
    header.type = type;
    header.bytes[ZF0] = f0;
    header.bytes[ZF1] = f1;
    return header;
}

void ZdleEncoder::Put(std::vector<std::uint8_t>& out, std::uint8_t byte) {
    bool escape = false;
    switch (byte) {
    case ZDLE:
    case 0x10:
    case 0x90:
    case XON:
    case XON | 0x80:
    case XOFF:
    case XOFF | 0x80: escape = true; break;
    case 0x0D:
    // Tests the byte before this one, so the encoder must see all bytes in line order, raw ones
    // included.
    case 0x8D: escape = options_.controls || (last_ & 0x7F) == '@'; break;
    case 0xFF: escape = options_.telnet; break;
    // The mask is zero for 0x00-0x1F and 0x80-0x9F alike.
    default: escape = options_.controls && (byte & 0x60) == 0; break;
    }
    if (escape) {
        out.push_back(ZDLE);
        // 0xFF needs its own code: flipping bit 6 would give 0xBF, which Unescape refuses.
        out.push_back(byte == 0xFF ? ZRUB1 : std::uint8_t(byte ^ 0x40));
    } else {
        out.push_back(byte);
    }
    // Keeps the plain value, not the escaped one. A 0x00 escaped does put '@' on the line, but
    // that happens only with controls on, when a CR is escaped anyway.
    last_ = byte;
}

void ZdleEncoder::Put(std::vector<std::uint8_t>& out, const std::uint8_t* bytes,
                      std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        Put(out, bytes[i]);
}

void ZdleEncoder::PutRaw(std::vector<std::uint8_t>& out, std::uint8_t byte) {
    out.push_back(byte);
    last_ = byte;
}

void AppendHexHeader(std::vector<std::uint8_t>& out, const Header& header) {
    out.insert(out.end(), {ZPAD, ZPAD, ZDLE, ZHEX});
    std::uint8_t raw[5] = {header.type, header.bytes[0], header.bytes[1], header.bytes[2],
                           header.bytes[3]};
    for (const std::uint8_t byte : raw)
        PutHex(out, byte);
    // The CRC covers the five plain bytes, not their hex digits, and goes out high byte first.
    const std::uint16_t crc = Crc16(raw, sizeof raw);
    PutHex(out, std::uint8_t(crc >> 8));
    PutHex(out, std::uint8_t(crc));
    out.push_back(0x0D);
    // LF with the parity bit set; the decoder masks that bit when it looks for the line end.
    out.push_back(0x8A);
    // The XON can restart a peer that a stray XOFF has stopped.
    if (header.type != ZACK && header.type != ZFIN) out.push_back(XON);
}

void AppendBinaryHeader(std::vector<std::uint8_t>& out, const Header& header, bool crc32,
                        ZdleEncoder& encoder) {
    // The lead-in must go out raw: Put would escape the ZDLE, and no decoder would find the
    // header.
    encoder.PutRaw(out, ZPAD);
    encoder.PutRaw(out, ZDLE);
    encoder.PutRaw(out, crc32 ? ZBIN32 : ZBIN);
    const std::uint8_t raw[5] = {header.type, header.bytes[0], header.bytes[1], header.bytes[2],
                                 header.bytes[3]};
    encoder.Put(out, raw, sizeof raw);
    if (crc32) {
        // CRC-32 is sent low byte first, CRC-16 below high byte first; EndBinHeader reassembles
        // them in those orders.
        const std::uint32_t crc = ~Crc32Update(raw, sizeof raw, 0xFFFFFFFFu);
        for (int i = 0; i < 4; ++i)
            encoder.Put(out, std::uint8_t(crc >> (8 * i)));
    } else {
        const std::uint16_t crc = Crc16(raw, sizeof raw);
        encoder.Put(out, std::uint8_t(crc >> 8));
        encoder.Put(out, std::uint8_t(crc));
    }
}

void AppendSubpacket(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::size_t count,
                     SubpacketEnd end, bool crc32, ZdleEncoder& encoder) {
    encoder.Put(out, data, count);
    encoder.PutRaw(out, ZDLE);
    encoder.PutRaw(out, end);
    // The end byte counts in the CRC, after the data, but the ZDLE before it does not.
    const std::uint8_t endByte = end;
    if (crc32) {
        const std::uint32_t crc = ~Crc32Update(&endByte, 1, Crc32Update(data, count, 0xFFFFFFFFu));
        for (int i = 0; i < 4; ++i)
            encoder.Put(out, std::uint8_t(crc >> (8 * i)));
    } else {
        const std::uint16_t crc = Crc16(&endByte, 1, Crc16(data, count));
        encoder.Put(out, std::uint8_t(crc >> 8));
        encoder.Put(out, std::uint8_t(crc));
    }
}

// Changes only the state. After a Header event this makes Feed skip the data behind that header.
void ZmodemDecoder::HuntHeader() {
    state_ = State::Hunt;
}

ZmodemDecoder::Event ZmodemDecoder::Feed(std::uint8_t byte) {
    // Clearing waits until the next call so that data() and size() stay valid after a Data event;
    // the caller must use them before feeding another byte.
    if (consumed_) { // the subpacket last handed out has been read
        size_ = 0;
        consumed_ = false;
    }
    if (byte == ZDLE) {
        // Counted before the state is looked at, so a cancel works anywhere. Encoded data cannot
        // trigger it, because an escaped ZDLE goes out as 0x18 0x58 and the second byte resets the
        // run.
        if (++canRun_ >= kCancelRun) {
            canRun_ = 0;
            state_ = State::Hunt;
            return Event::Cancel;
        }
    } else {
        canRun_ = 0;
    }
    // Flow control that the line let through; an escaped XON or XOFF is data.
    if ((byte & 0x7F) == XON || (byte & 0x7F) == XOFF) return Event::None;

    switch (state_) {
    case State::Hunt:
        if ((byte & 0x7F) == ZPAD) state_ = State::Pad;
        return Event::None;
    case State::Pad:
        if (byte == ZDLE)
            state_ = State::PadZdle;
        else if ((byte & 0x7F) != ZPAD)
            state_ = State::Hunt;
        return Event::None;
    case State::PadZdle:
        headerFill_ = 0;
        if (byte == ZHEX) {
            state_ = State::HexHeader;
            // Seven bytes as two digits each: the type, four header bytes and a CRC-16.
            headerLength_ = 14;
            crc32_ = false;
        } else if (byte == ZBIN || byte == ZBIN32) {
            state_ = State::BinHeader;
            crc32_ = byte == ZBIN32;
            // Lengths after unescaping: five bytes plus a CRC of four or two. headerBytes_ must
            // hold the longest form, the 14 hex digits.
            headerLength_ = crc32_ ? 9 : 7;
        } else if (byte != ZDLE) {
            state_ = (byte & 0x7F) == ZPAD ? State::Pad : State::Hunt;
        }
        return Event::None;
    case State::HexHeader:
        // No escapes are undone here; a ZDLE is stored like any other byte and makes EndHexHeader
        // fail on a bad digit.
        headerBytes_[headerFill_++] = byte;
        return headerFill_ == headerLength_ ? EndHexHeader() : Event::None;
    case State::BinHeader:
        if (byte == ZDLE) {
            state_ = State::BinHeaderEscape;
            return Event::None;
        }
        headerBytes_[headerFill_++] = byte;
        return headerFill_ == headerLength_ ? EndBinHeader() : Event::None;
    case State::BinHeaderEscape: {
        if (byte == ZDLE) return Event::None; // a cancel run, counted above
        if (byte == ZRESYNC) {
            state_ = State::Hunt;
            return Event::Dropped;
        }
        const int value = Unescape(byte);
        if (value < 0) {
            state_ = State::Hunt;
            return Event::BadHeader;
        }
        state_ = State::BinHeader;
        headerBytes_[headerFill_++] = std::uint8_t(value);
        return headerFill_ == headerLength_ ? EndBinHeader() : Event::None;
    }
    case State::Data:
        // A hex header ends with CR LF: before its data, they are no part of it.
        if (hexTail_ > 0) {
            const std::uint8_t expected = hexTail_ == 2 ? 0x0D : 0x0A;
            // Counts 2, 1, 0 over CR and LF. Any other byte ends the wait at once and is handled
            // below as data.
            hexTail_ = (byte & 0x7F) == expected ? hexTail_ - 1 : 0;
            if ((byte & 0x7F) == expected) return Event::None;
        }
        if (byte == ZDLE) {
            state_ = State::DataEscape;
            return Event::None;
        }
        // Checked after ZDLE, so a subpacket of exactly 8192 bytes can still end; one more data
        // byte is an error.
        if (size_ == kMaxSubpacket) {
            state_ = State::Hunt;
            return Event::BadData;
        }
        data_[size_++] = byte;
        return Event::None;
    case State::DataEscape: {
        if (byte == ZDLE) return Event::None;
        if (byte == ZRESYNC) {
            state_ = State::Hunt;
            return Event::Dropped;
        }
        // Must come before Unescape, which would reject the end codes as bad escapes.
        if (IsDataEnd(byte)) {
            end_ = SubpacketEnd(byte);
            crcFill_ = 0;
            state_ = State::DataCrc;
            return Event::None;
        }
        const int value = Unescape(byte);
        if (value < 0 || size_ == kMaxSubpacket) {
            state_ = State::Hunt;
            return Event::BadData;
        }
        data_[size_++] = std::uint8_t(value);
        state_ = State::Data;
        return Event::None;
    }
    case State::DataCrc:
        if (byte == ZDLE) {
            state_ = State::DataCrcEscape;
            return Event::None;
        }
        // CRC bytes are escaped like data, so they reach CrcByte only in plain form.
        return CrcByte(byte);
    case State::DataCrcEscape: {
        if (byte == ZDLE) return Event::None;
        if (byte == ZRESYNC) {
            state_ = State::Hunt;
            return Event::Dropped;
        }
        const int value = Unescape(byte);
        if (value < 0) {
            state_ = State::Hunt;
            return Event::BadData;
        }
        state_ = State::DataCrc;
        return CrcByte(std::uint8_t(value));
    }
    }
    return Event::None;
}

ZmodemDecoder::Event ZmodemDecoder::EndHexHeader() {
    // Set first so that each failing return leaves the decoder hunting; only a header with data
    // behind it moves on to Data.
    state_ = State::Hunt;
    std::uint8_t raw[7];
    for (int i = 0; i < 7; ++i) {
        const int high = HexValue(headerBytes_[2 * i]);
        const int low = HexValue(headerBytes_[2 * i + 1]);
        if (high < 0 || low < 0) return Event::BadHeader;
        raw[i] = std::uint8_t(high << 4 | low);
    }
    if (Crc16(raw, 5) != std::uint16_t(raw[5] << 8 | raw[6])) return Event::BadHeader;
    header_.type = raw[0];
    for (int i = 0; i < 4; ++i)
        header_.bytes[i] = raw[1 + i];
    if (HasData(header_.type)) {
        state_ = State::Data;
        // Drops what a subpacket cut short may have left behind.
        size_ = 0;
        crcUnknown_ = true;
        hexTail_ = 2;
    }
    return Event::Header;
}

ZmodemDecoder::Event ZmodemDecoder::EndBinHeader() {
    state_ = State::Hunt;
    const std::uint8_t* raw = headerBytes_.data();
    if (crc32_) {
        const std::uint32_t crc = ~Crc32Update(raw, 5, 0xFFFFFFFFu);
        const std::uint32_t got = std::uint32_t(raw[5]) | std::uint32_t(raw[6]) << 8 |
                                  std::uint32_t(raw[7]) << 16 | std::uint32_t(raw[8]) << 24;
        if (crc != got) return Event::BadHeader;
    } else if (Crc16(raw, 5) != std::uint16_t(raw[5] << 8 | raw[6])) {
        return Event::BadHeader;
    }
    header_.type = raw[0];
    for (int i = 0; i < 4; ++i)
        header_.bytes[i] = raw[1 + i];
    if (HasData(header_.type)) {
        state_ = State::Data;
        size_ = 0;
        // A binary header's form settles the CRC length, and no CR LF follows it.
        crcUnknown_ = false;
        hexTail_ = 0;
    }
    return Event::Header;
}

// Behind a hex header the CRC's length is not known: the header form says CRC-16, but senders
// that were told the receiver takes CRC-32 use that for the data of a hex ZSINIT or ZFILE.
// Two bytes that make a good CRC-16 are one (a CRC-32 starts so by chance once in 65536
// frames); otherwise the subpacket is checked with four as a CRC-32, which then holds for the
// rest of the frame.
ZmodemDecoder::Event ZmodemDecoder::CrcByte(std::uint8_t byte) {
    crc_[crcFill_++] = byte;
    if (crcUnknown_ && crcFill_ == 2) {
        const std::uint8_t endByte = end_;
        if (Crc16(&endByte, 1, Crc16(data_.data(), size_)) != std::uint16_t(crc_[0] << 8 | crc_[1]))
            return Event::None;
        // Settled as CRC-16 for the rest of the frame, since crc32_ is still false from the hex
        // header.
        crcUnknown_ = false;
        return EndData();
    }
    if (crcUnknown_ && crcFill_ == 4) {
        crcUnknown_ = false;
        // Set before EndData, which picks its check by this flag; if the four bytes fail too, the
        // subpacket is bad.
        crc32_ = true;
        return EndData();
    }
    return !crcUnknown_ && crcFill_ == (crc32_ ? 4u : 2u) ? EndData() : Event::None;
}

ZmodemDecoder::Event ZmodemDecoder::EndData() {
    const std::uint8_t endByte = end_;
    bool good;
    if (crc32_) {
        const std::uint32_t crc =
            ~Crc32Update(&endByte, 1, Crc32Update(data_.data(), size_, 0xFFFFFFFFu));
        const std::uint32_t got = std::uint32_t(crc_[0]) | std::uint32_t(crc_[1]) << 8 |
                                  std::uint32_t(crc_[2]) << 16 | std::uint32_t(crc_[3]) << 24;
        good = crc == got;
    } else {
        good =
            Crc16(&endByte, 1, Crc16(data_.data(), size_)) == std::uint16_t(crc_[0] << 8 | crc_[1]);
    }
    // One bad subpacket gives up the whole frame; what follows is skipped until a new header.
    if (!good) {
        state_ = State::Hunt;
        return Event::BadData;
    }
    consumed_ = true;
    // More subpackets follow ZCRCG and ZCRCQ; the frame ends with ZCRCE and ZCRCW.
    state_ = end_ == ZCRCG || end_ == ZCRCQ ? State::Data : State::Hunt;
    return Event::Data;
}
} // namespace Zmodem
