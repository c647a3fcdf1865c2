// ZMODEM's framing alone: the CRCs, the escapes, the headers and subpackets as encoded, and
// the decoder fed what the encoder made, what a line damaged and what comes before a frame.
#include "transfer/ZmodemFrame.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Zmodem;

namespace {
using Bytes = std::vector<std::uint8_t>;

// The conversion from a literal stops at the first NUL, so bytes of value 0 cannot be written this
// way.
Bytes B(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Makes a failed comparison readable, as most of the bytes compared are not printable.
std::string Hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (const std::uint8_t b : bytes) {
        if (!s.empty()) s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// What the decoder makes of bytes, one event a line.
std::vector<std::string> Decode(ZmodemDecoder& decoder, const Bytes& bytes) {
    // A header becomes its type and position in decimal, with " crc32" behind the 32-bit form; a
    // subpacket becomes its text and the character of its end. The decoder is the caller's, so its
    // data() can still be read after the last byte, which suits binary content better than these
    // strings.
    std::vector<std::string> events;
    for (const std::uint8_t byte : bytes) {
        switch (decoder.Feed(byte)) {
        case ZmodemDecoder::Event::None: break;
        case ZmodemDecoder::Event::Header:
            events.push_back("header " + std::to_string(decoder.header().type) + " " +
                             std::to_string(decoder.header().Position()) +
                             (decoder.HeaderCrc32() ? " crc32" : ""));
            break;
        case ZmodemDecoder::Event::BadHeader: events.push_back("bad header"); break;
        case ZmodemDecoder::Event::Data:
            events.push_back(
                "data " +
                std::string(reinterpret_cast<const char*>(decoder.data()), decoder.size()) + " " +
                char(decoder.end()));
            break;
        case ZmodemDecoder::Event::BadData: events.push_back("bad data"); break;
        case ZmodemDecoder::Event::Cancel: events.push_back("cancel"); break;
        case ZmodemDecoder::Event::Dropped: events.push_back("dropped"); break;
        }
    }
    return events;
}

std::vector<std::string> Decode(const Bytes& bytes) {
    ZmodemDecoder decoder;
    return Decode(decoder, bytes);
}

TEST(ZmodemFrame, CrcsHaveTheirCheckValues) {
    const Bytes check = B("123456789");
    EXPECT_EQ(Crc16(check.data(), check.size()), 0x31C3);
    // Crc32Update starts from the given value and leaves out the final inversion, so the
    // complement is taken here to reach the usual check value.
    EXPECT_EQ(~Crc32Update(check.data(), check.size(), 0xFFFFFFFFu), 0xCBF43926u);
    // Split anywhere, the same.
    EXPECT_EQ(Crc16(check.data() + 4, 5, Crc16(check.data(), 4)), 0x31C3);
}

TEST(ZmodemFrame, HexHeaderIsAsTheProtocolWritesIt) {
    Bytes out;
    AppendHexHeader(out, MakeHeader(ZRQINIT, 0));
    // The literal is split behind \x18 because a hex escape takes every hex digit that follows,
    // and the B and the zeros would be read as part of it. The 14 digits are type, position and
    // CRC; with all fields zero the CRC is zero too.
    EXPECT_EQ(out, B("**\x18"
                     "B00000000000000\r\x8a\x11"));
    out.clear();
    AppendHexHeader(out, MakeHeader(ZFIN, 0)); // no XON behind ZFIN
    EXPECT_EQ(out.back(), 0x8a);
    out.clear();
    AppendHexHeader(out, MakeHeader(ZRPOS, 0x12345678));
    // The position is little endian: 78 56 34 12.
    EXPECT_EQ(std::string(out.begin() + 4, out.begin() + 14), "0978563412");
}

struct EscapeCase {
    const char* what;
    Bytes in;
    EscapeOptions options;
    Bytes out;
};

TEST(ZmodemFrame, EscapesWhatTheLineOrTheReceiverNeeds) {
    // The first option escapes control characters, the second 0xFF for a telnet line.
    const EscapeOptions plain{}, ctl{true, false}, telnet{false, true};
    // An escaped byte is ZDLE and the byte with bit 0x40 flipped: 0x11 goes out as 18 51, and 0x91
    // as 18 d1. 0xFF is the exception, with the letter 'm' standing for it. CR depends on the byte
    // before it, and the parity bit is ignored in both, so c0 8d is escaped like 40 0d.
    const EscapeCase cases[] = {
        {"ZDLE", {0x18}, plain, {0x18, 0x58}},
        {"DLE", {0x10}, plain, {0x18, 0x50}},
        {"DLE with parity", {0x90}, plain, {0x18, 0xd0}},
        {"XON", {0x11}, plain, {0x18, 0x51}},
        {"XON with parity", {0x91}, plain, {0x18, 0xd1}},
        {"XOFF", {0x13}, plain, {0x18, 0x53}},
        {"XOFF with parity", {0x93}, plain, {0x18, 0xd3}},
        {"CR after @", {'@', 0x0d}, plain, {'@', 0x18, 0x4d}},
        {"CR with parity after @", {0xc0, 0x8d}, plain, {0xc0, 0x18, 0xcd}},
        {"CR alone", {'A', 0x0d}, plain, {'A', 0x0d}},
        {"0xFF on a plain line", {0xff}, plain, {0xff}},
        {"0xFF on a telnet line", {0xff}, telnet, {0x18, 'm'}},
        {"a control character", {0x01, 0x1f}, plain, {0x01, 0x1f}},
        {"a control character under ESCCTL", {0x01, 0x1f}, ctl, {0x18, 0x41, 0x18, 0x5f}},
        {"a high control character under ESCCTL", {0x81}, ctl, {0x18, 0xc1}},
        {"printable under ESCCTL", {'A', 0x7f, 0xa0}, ctl, {'A', 0x7f, 0xa0}},
    };
    for (const EscapeCase& c : cases) {
        ZdleEncoder encoder(c.options);
        Bytes out;
        encoder.Put(out, c.in.data(), c.in.size());
        EXPECT_EQ(Hex(out), Hex(c.out)) << c.what;
        // And back: a subpacket of these bytes decodes to them.
        Bytes frame;
        AppendBinaryHeader(frame, MakeHeader(ZDATA, 0), false, encoder);
        AppendSubpacket(frame, c.in.data(), c.in.size(), ZCRCE, false, encoder);
        ZmodemDecoder decoder;
        // The events are not needed: the last subpacket stays readable in the decoder, and
        // comparing it as hex shows bytes that a string would hide.
        Decode(decoder, frame);
        EXPECT_EQ(Hex(Bytes(decoder.data(), decoder.data() + decoder.size())), Hex(c.in)) << c.what;
    }
}

TEST(ZmodemFrame, EveryByteValueSurvivesEveryEscapeSet) {
    Bytes all;
    for (int i = 0; i < 256; ++i)
        all.push_back(std::uint8_t(i));
    for (const EscapeOptions options : {EscapeOptions{}, EscapeOptions{true, true}}) {
        for (const bool crc32 : {false, true}) {
            ZdleEncoder encoder(options);
            Bytes frame;
            AppendBinaryHeader(frame, MakeHeader(ZDATA, 0), crc32, encoder);
            AppendSubpacket(frame, all.data(), all.size(), ZCRCE, crc32, encoder);
            ZmodemDecoder decoder;
            // One header and one subpacket. A further event would mean that some byte value was
            // taken for framing.
            ASSERT_EQ(Decode(decoder, frame).size(), 2u);
            EXPECT_EQ(Bytes(decoder.data(), decoder.data() + decoder.size()), all);
            // Nothing of the line's flow control goes out unescaped.
            for (const std::uint8_t b : frame) {
                // Masking the parity bit lets one check cover 0x11 and 0x91, and the next one 0x13
                // and 0x93. The loop runs over the whole frame, so the header and the CRC are held
                // to the same rule as the data.
                EXPECT_NE(b & 0x7f, 0x11);
                EXPECT_NE(b & 0x7f, 0x13);
                if (options.controls) {
                    // Both bits of 0x60 are clear just in 0x00 to 0x1f and 0x80 to 0x9f, the
                    // control ranges. ZDLE is one of them but has to appear bare, since it
                    // introduces the escapes.
                    EXPECT_TRUE((b & 0x60) != 0 || b == ZDLE) << int(b);
                }
                if (options.telnet) {
                    EXPECT_NE(b, 0xff);
                }
            }
        }
    }
}

struct HeaderCase {
    const char* what;
    std::uint8_t type;
    std::uint32_t position;
    char form; // 'h' hex, 'b' binary CRC-16, 'c' binary CRC-32
};

// The options affect the binary forms alone; a hex header is written without the encoder.
Bytes Encode(const HeaderCase& c, EscapeOptions options = {}) {
    Bytes out;
    ZdleEncoder encoder(options);
    const Header header = MakeHeader(c.type, c.position);
    if (c.form == 'h')
        AppendHexHeader(out, header);
    else
        AppendBinaryHeader(out, header, c.form == 'c', encoder);
    return out;
}

// Several positions are made of bytes that need escaping: 0x18181818 is four ZDLEs, 0x11131191
// holds XON and XOFF, and 0x0d400d40, sent low byte first, is '@' CR twice. 0xFFFFFFFF matters for
// the telnet option.
const HeaderCase kHeaders[] = {
    {"ZRINIT hex", ZRINIT, 0x23000000, 'h'},
    {"ZRPOS hex", ZRPOS, 123456, 'h'},
    {"ZEOF binary", ZEOF, 0x18181818, 'b'},
    {"ZACK binary", ZACK, 0x11131191, 'b'},
    {"ZFIN binary-32", ZFIN, 0, 'c'},
    {"ZRPOS binary-32", ZRPOS, 0xFFFFFFFF, 'c'},
    {"ZSKIP binary-32", ZSKIP, 0x0d400d40, 'c'},
};

TEST(ZmodemFrame, DecodesEachHeaderFormBehindGarbage) {
    for (const HeaderCase& c : kHeaders) {
        for (const EscapeOptions options : {EscapeOptions{}, EscapeOptions{true, true}}) {
            // The garbage holds false starts, two asterisks without a header and a ZDLE before a
            // space. None of them may raise an event or hide the real header behind them.
            Bytes line = B("login: **x\x18 * rz\r\n");
            const Bytes header = Encode(c, options);
            line.insert(line.end(), header.begin(), header.end());
            const std::string want = "header " + std::to_string(c.type) + " " +
                                     std::to_string(c.position) + (c.form == 'c' ? " crc32" : "");
            EXPECT_EQ(Decode(line), std::vector<std::string>{want}) << c.what;
        }
    }
}

TEST(ZmodemFrame, AHeaderWithAnyByteChangedIsRefusedOrSkipped) {
    for (const HeaderCase& c : kHeaders) {
        const Bytes good = Encode(c);
        // From the type on (the bytes before it only make the header go unseen), up to the
        // end of the CRC (a hex header's CR LF XON are behind it).
        const std::size_t end = c.form == 'h' ? 4 + 14 : good.size();
        for (std::size_t i = 4; i < end; ++i) {
            Bytes bad = good;
            bad[i] ^= 0x01;
            // Searching with rfind from position 0 matches at the start alone, so "bad header"
            // passes and an accepted "header ..." fails. No event at all passes too.
            for (const std::string& event : Decode(bad))
                EXPECT_EQ(event.rfind("header", 0), std::string::npos)
                    << c.what << " byte " << i << ": " << event;
        }
    }
}

TEST(ZmodemFrame, DecodesEachSubpacketEndAndStaysInDataUntilTheFrameEnds) {
    for (const bool crc32 : {false, true}) {
        ZdleEncoder encoder;
        Bytes line;
        AppendBinaryHeader(line, MakeHeader(ZDATA, 7), crc32, encoder);
        // The positions add up: 7 plus "ab" and "c" is 10, where the second header starts, and
        // "de" brings it to 12 for ZEOF. The empty part shows as two spaces in "data  k", because
        // a subpacket without data still counts as an event.
        const Bytes parts[] = {B("ab"), B("c"), B(""), B("de")};
        const SubpacketEnd ends[] = {ZCRCG, ZCRCQ, ZCRCW, ZCRCE};
        // ZCRCW ends the frame: the "de" subpacket needs a header of its own.
        for (int i = 0; i < 3; ++i)
            AppendSubpacket(line, parts[i].data(), parts[i].size(), ends[i], crc32, encoder);
        AppendBinaryHeader(line, MakeHeader(ZDATA, 10), crc32, encoder);
        AppendSubpacket(line, parts[3].data(), parts[3].size(), ends[3], crc32, encoder);
        AppendHexHeader(line, MakeHeader(ZEOF, 12));
        const std::string c = crc32 ? " crc32" : "";
        EXPECT_EQ(Decode(line),
                  (std::vector<std::string>{"header 10 7" + c, "data ab i", "data c j", "data  k",
                                            "header 10 10" + c, "data de h", "header 11 12"}));
    }
}

TEST(ZmodemFrame, DataBehindAHexHeaderMayHaveEitherCrc) {
    for (const bool crc32 : {false, true}) {
        ZdleEncoder encoder;
        Bytes line;
        // A hex header does not tell which CRC its data will carry, so the decoder has to find
        // that out from the subpacket. The flag lands in the top byte of the position, hence
        // 0x40000000, which is 1073741824 in the expected text.
        AppendHexHeader(line, MakeFlags(ZSINIT, TESCCTL));
        // The temporary vector lives until the end of the full expression, long enough for the
        // call to copy from it.
        AppendSubpacket(line, B("attn").data(), 4, ZCRCG, crc32, encoder);
        AppendSubpacket(line, B("more").data(), 4, ZCRCW, crc32, encoder);
        AppendHexHeader(line, MakeHeader(ZFIN, 0));
        EXPECT_EQ(Decode(line), (std::vector<std::string>{"header 2 1073741824", "data attn i",
                                                          "data more k", "header 8 0"}))
            << crc32;
        Bytes bad = line;
        // The hex header takes 21 bytes: 4 leading, 14 digits, CR, LF and XON. Index 24 is
        // therefore the 'n', which becomes an 'o' that the CRC must refuse.
        bad[24] ^= 0x01; // in "attn"
        EXPECT_EQ(Decode(bad)[1], "bad data") << crc32;
    }
}

TEST(ZmodemFrame, BadSubpacketsAreReportedAndTheDecoderHuntsForAHeader) {
    struct Case {
        const char* what;
        Bytes body; // behind the ZDATA header
        std::vector<std::string> events;
    };
    ZdleEncoder encoder;
    Bytes good;
    AppendSubpacket(good, B("hello").data(), 5, ZCRCE, false, encoder);
    Bytes badCrc = good;
    badCrc.back() ^= 0x40;
    Bytes badData = good;
    // Turns the 'e' of "hello" into an 'a' while the CRC stays that of the original.
    badData[1] ^= 0x04;
    Bytes badEscape = B("ab\x18\x01");
    // One byte over the limit and no end mark, so the decoder must give up on length alone instead
    // of waiting for an end.
    Bytes tooLong(kMaxSubpacket + 1, 'x');
    Bytes eof;
    AppendHexHeader(eof, MakeHeader(ZEOF, 5));
    // Each bad body gives exactly one "bad data". What remains of it is skipped while the decoder
    // looks for a header, and the ZEOF behind it must still be found.
    const Case cases[] = {
        {"a CRC byte changed", badCrc, {"bad data", "header 11 5"}},
        {"a data byte changed", badData, {"bad data", "header 11 5"}},
        {"an escape of nothing", badEscape, {"bad data", "header 11 5"}},
        {"longer than the longest subpacket", tooLong, {"bad data", "header 11 5"}},
        {"a good one", good, {"data hello h", "header 11 5"}},
    };
    for (const Case& c : cases) {
        Bytes line;
        AppendBinaryHeader(line, MakeHeader(ZDATA, 0), false, encoder);
        const std::size_t headerEnd = line.size();
        line.insert(line.end(), c.body.begin(), c.body.end());
        line.insert(line.end(), eof.begin(), eof.end());
        std::vector<std::string> events = Decode(line);
        ASSERT_FALSE(events.empty()) << c.what;
        events.erase(events.begin()); // the ZDATA header
        EXPECT_EQ(events, c.events) << c.what;
        (void)headerEnd;
    }
}

TEST(ZmodemFrame, AFrameCutShortByTheSenderIsDroppedAndTheNextHeaderSeen) {
    // Cut inside a binary header, inside a hex header, inside a subpacket and inside its CRC;
    // then the pairs a sender sends after throwing its output away, and a header.
    ZdleEncoder encoder;
    Bytes bin, hex, sub;
    AppendBinaryHeader(bin, MakeHeader(ZEOF, 0x01020304), true, encoder);
    AppendHexHeader(hex, MakeHeader(ZEOF, 0x01020304));
    AppendBinaryHeader(sub, MakeHeader(ZDATA, 0), true, encoder);
    AppendSubpacket(sub, B("some data").data(), 9, ZCRCG, true, encoder);
    const std::size_t subEnd = sub.size();
    // ZDLE and a space form no escape, yet here they must count as a sign that the sender gave up
    // its frame: the decoder reports "dropped", unlike the "bad data" it gives for a ZDLE followed
    // by 0x01. Eight pairs still raise just one event.
    const Bytes resync = {ZDLE, ' ', ZDLE, ' ', ZDLE, ' ', ZDLE, ' ',
                          ZDLE, ' ', ZDLE, ' ', ZDLE, ' ', ZDLE, ' '};
    struct Cut {
        const char* what;
        Bytes start;
        std::vector<std::string> events;
    };
    // The hex header is cut after 5 of its 14 digits, in the middle of a byte. There the ZDLE
    // arrives where a digit is due, so the result is "bad header" and not "dropped". The last cut
    // leaves out 2 bytes, fewer than the 4 of a CRC-32, so the data is complete but cannot be
    // confirmed and must not be delivered.
    const Cut cuts[] = {
        {"a binary header", Bytes(bin.begin(), bin.begin() + 6), {"dropped"}},
        {"a hex header", Bytes(hex.begin(), hex.begin() + 9), {"bad header"}},
        {"a subpacket", Bytes(sub.begin(), sub.end() - 9), {"header 10 0 crc32", "dropped"}},
        {"a CRC", Bytes(sub.begin(), sub.begin() + subEnd - 2), {"header 10 0 crc32", "dropped"}},
    };
    for (const Cut& c : cuts) {
        Bytes line = c.start;
        line.insert(line.end(), resync.begin(), resync.end());
        AppendBinaryHeader(line, MakeHeader(ZDATA, 5), true, encoder);
        std::vector<std::string> want = c.events;
        want.push_back("header 10 5 crc32");
        EXPECT_EQ(Decode(line), want) << c.what;
    }
}

TEST(ZmodemFrame, FiveCansCancelFourDoNot) {
    // A run of four ended by another byte raises no event; the fifth in a row is what cancels.
    EXPECT_EQ(Decode(B("\x18\x18\x18\x18x")), std::vector<std::string>{});
    EXPECT_EQ(Decode(B("\x18\x18\x18\x18\x18")), std::vector<std::string>{"cancel"});
    // Also inside a subpacket, where ZDLE ZDLE is no escape.
    ZdleEncoder encoder;
    Bytes line;
    AppendBinaryHeader(line, MakeHeader(ZDATA, 0), true, encoder);
    // Encoded data holds no two ZDLEs in a row, as a ZDLE in the data goes out as 18 58, so a run
    // can be told from content. Eight of them give one cancel, not a second one for the rest.
    line.insert(line.end(), {'a', 'b', 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18});
    EXPECT_EQ(Decode(line), (std::vector<std::string>{"header 10 0 crc32", "cancel"}));
}

TEST(ZmodemFrame, FlowControlTheLineLetThroughIsDropped) {
    ZdleEncoder encoder;
    Bytes clean;
    AppendBinaryHeader(clean, MakeHeader(ZDATA, 0), false, encoder);
    AppendSubpacket(clean, B("data").data(), 4, ZCRCE, false, encoder);
    Bytes noisy;
    // The extra byte goes behind every byte of the frame, so it also falls between a ZDLE and its
    // partner and inside the CRCs. The decoder can drop it anywhere because the encoder escapes
    // such bytes in the data: a bare one cannot be content.
    for (const std::uint8_t b : clean) {
        noisy.push_back(b);
        noisy.push_back(noisy.size() % 2 ? 0x11 : 0x93);
    }
    EXPECT_EQ(Decode(noisy), (std::vector<std::string>{"header 10 0", "data data h"}));
}
} // namespace
