#pragma once
// What ZMODEM tests share: frames built as a peer would send them, and the frames a core sent,
// described one a line.
#include "transfer/ZmodemFrame.h"
#include <string>
#include <vector>

namespace ZmodemTest {
using Bytes = std::vector<std::uint8_t>;

inline Bytes B(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

inline const char* TypeName(std::uint8_t type) {
    static const char* const names[] = {"ZRQINIT", "ZRINIT", "ZSINIT",   "ZACK",     "ZFILE",
                                        "ZSKIP",   "ZNAK",   "ZABORT",   "ZFIN",     "ZRPOS",
                                        "ZDATA",   "ZEOF",   "ZFERR",    "ZCRC",     "ZCHALLENGE",
                                        "ZCOMPL",  "ZCAN",   "ZFREECNT", "ZCOMMAND", "ZSTDERR"};
    return type < 20 ? names[type] : "?";
}

// Builds a peer's side of the line.
class Peer {
public:
    explicit Peer(bool crc32 = true, Zmodem::EscapeOptions options = {})
        : crc32_(crc32), encoder_(options) {}
    Peer& Hex(std::uint8_t type, std::uint32_t position = 0) {
        Zmodem::AppendHexHeader(out, Zmodem::MakeHeader(type, position));
        return *this;
    }
    Peer& HexFlags(std::uint8_t type, std::uint8_t f0, std::uint8_t p0 = 0, std::uint8_t p1 = 0) {
        Zmodem::Header header = Zmodem::MakeFlags(type, f0);
        header.bytes[0] = p0;
        header.bytes[1] = p1;
        Zmodem::AppendHexHeader(out, header);
        return *this;
    }
    Peer& Bin(std::uint8_t type, std::uint32_t position = 0) {
        Zmodem::AppendBinaryHeader(out, Zmodem::MakeHeader(type, position), crc32_, encoder_);
        return *this;
    }
    Peer& File(const std::string& info, std::uint8_t f0 = Zmodem::ZCBIN) {
        Zmodem::AppendBinaryHeader(out, Zmodem::MakeFlags(Zmodem::ZFILE, f0), crc32_, encoder_);
        return Sub(info, Zmodem::ZCRCW);
    }
    Peer& Sub(const std::string& data, Zmodem::SubpacketEnd end) {
        Zmodem::AppendSubpacket(out, reinterpret_cast<const std::uint8_t*>(data.data()),
                                data.size(), end, crc32_, encoder_);
        return *this;
    }
    // A subpacket whose last CRC byte the line changed.
    Peer& BadSub(const std::string& data, Zmodem::SubpacketEnd end) {
        Sub(data, end);
        out.back() ^= 0x01;
        if (out.back() == Zmodem::ZDLE || (out.back() & 0x7f) == 0x11 ||
            (out.back() & 0x7f) == 0x13 || out.back() == 0x10 || out.back() == 0x90)
            out.back() ^= 0x03;
        return *this;
    }
    Peer& Raw(const std::string& bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes Take() {
        Bytes taken;
        taken.swap(out);
        return taken;
    }
    Bytes out;

private:
    bool crc32_;
    Zmodem::ZdleEncoder encoder_;
};

// Reads what a core sent: headers as "ZRPOS 3" (ZRINIT with its flags and buffer size),
// subpackets as "data <length> <end>", a cancel as "cancel", "OO" as "OO".
class Reader {
public:
    void Read(const std::uint8_t* bytes, std::size_t count, std::vector<std::string>& log) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t byte = bytes[i];
            if (byte == 'O' && !decoder_.ReadingData()) {
                if (++os_ == 2) {
                    log.push_back("OO");
                    os_ = 0;
                }
            } else if (byte != 'O') {
                os_ = 0;
            }
            using Event = Zmodem::ZmodemDecoder::Event;
            const Event event = decoder_.Feed(byte);
            const Zmodem::Header& h = decoder_.header();
            switch (event) {
            case Event::None: break;
            case Event::Header:
                if (h.type == Zmodem::ZRINIT)
                    log.push_back("ZRINIT " + std::to_string(h.bytes[Zmodem::ZF0]) + " " +
                                  std::to_string(h.bytes[0] | h.bytes[1] << 8));
                else
                    log.push_back(std::string(TypeName(h.type)) + " " +
                                  std::to_string(h.Position()));
                break;
            case Event::BadHeader: log.push_back("bad header"); break;
            case Event::Data:
                log.push_back("data " + std::to_string(decoder_.size()) + " " +
                              char(decoder_.end()));
                lastData.assign(decoder_.data(), decoder_.data() + decoder_.size());
                break;
            case Event::BadData: log.push_back("bad data"); break;
            case Event::Cancel: log.push_back("cancel"); break;
            case Event::Dropped: break; // behind a flush: the test's line kept everything
            }
        }
    }
    // What was queued and not yet read was thrown away: a header comes next.
    void Flushed() { decoder_.HuntHeader(); }
    Bytes lastData;

private:
    Zmodem::ZmodemDecoder decoder_;
    int os_ = 0;
};
} // namespace ZmodemTest
