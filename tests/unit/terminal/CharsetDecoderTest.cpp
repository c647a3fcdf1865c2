// The character decoder alone: bytes in, code points out, however the bytes are split; and the
// encoder for typed text.
#include "terminal/CharsetDecoder.h"
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// Checks the character decoder and encoder against tables of fixed bytes and then against each
// other. Each decode row runs whole, byte by byte, cut in two at each offset, and through the
// callback form of Decode, and the code points must be the same each time, because a sequence left
// open by one call is carried into the next. Further tests look at that carried state: what is
// pending, what Flush, Reset and SetCharset do with it, and when it counts as malformed. The last
// tests send code points and bytes through both directions and expect them back unchanged.
constexpr char32_t R = CharsetDecoder::kReplacement;

// Decodes bytes fed in pieces that end at the given offsets (the last piece runs to the end),
// then flushes.
std::u32string DecodePieces(Charset charset, const std::string& bytes,
                            const std::vector<std::size_t>& cuts) {
    // One decoder serves all the pieces: a sequence cut at the end of a piece can be completed
    // only because its state lives on between the calls.
    CharsetDecoder decoder(charset);
    std::u32string text;
    std::size_t start = 0;
    // Decodes the bytes from start up to end and moves start on. The cuts must therefore ascend
    // and stay within the bytes, since end - start is unsigned and would wrap. Equal offsets are
    // fine and give an empty piece.
    auto feed = [&](std::size_t end) {
        // Sized for this piece alone, so the check on count below tests MaxOutput's bound even
        // when the piece begins by finishing or breaking a sequence from the piece before.
        std::vector<char32_t> out(CharsetDecoder::MaxOutput(end - start));
        const std::size_t count = decoder.Decode(
            reinterpret_cast<const std::uint8_t*>(bytes.data()) + start, end - start, out.data());
        EXPECT_LE(count, out.size());
        text.append(out.data(), count);
        start = end;
    };
    for (std::size_t cut : cuts)
        feed(cut);
    feed(bytes.size());
    // Read only if Flush reports that it wrote a point, so it needs no initial value. F0 9F 98 at
    // the end of the input, for example, comes out here as a single replacement.
    char32_t last;
    if (decoder.Flush(&last) == 1) text += last;
    EXPECT_FALSE(decoder.HasPending());
    return text;
}

struct DecodeCase {
    const char* name;
    Charset charset;
    // Holds its own length because a row may contain a zero byte. Such a row must pass the length
    // explicitly, as ControlsStayThemselves does with 7; a bare literal would end at the zero.
    std::string bytes;
    std::u32string points; // after the end of the input is flushed
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeCases, Whole) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(DecodePieces(c.charset, c.bytes, {}), c.points);
}

TEST_P(DecodeCases, OneByteAtATime) {
    const DecodeCase& c = GetParam();
    std::vector<std::size_t> cuts;
    // Starts at 1 so that no piece is empty. Three bytes give cuts at 1 and 2, and the last byte
    // comes from the final feed in DecodePieces; a single byte gives no cuts.
    for (std::size_t i = 1; i < c.bytes.size(); ++i)
        cuts.push_back(i);
    EXPECT_EQ(DecodePieces(c.charset, c.bytes, cuts), c.points);
}

TEST_P(DecodeCases, SplitAtEveryBoundary) {
    const DecodeCase& c = GetParam();
    // Both ends are included: a cut at 0 puts an empty piece first and a cut at the size puts one
    // last. Neither may disturb the decoder's state or add a point.
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut)
        EXPECT_EQ(DecodePieces(c.charset, c.bytes, {cut}), c.points) << "split at " << cut;
}

TEST_P(DecodeCases, ThroughASink) {
    const DecodeCase& c = GetParam();
    CharsetDecoder decoder(c.charset);
    std::u32string text;
    // The sink appends, so the result doesn't depend on how many calls the points arrive in. A
    // sequence still open at the end isn't passed to it and has to be fetched with Flush.
    decoder.Decode(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(),
                   [&](const char32_t* points, std::size_t count) { text.append(points, count); });
    char32_t last;
    if (decoder.Flush(&last) == 1) text += last;
    EXPECT_EQ(text, c.points);
}

// A broken sequence gives one U+FFFD for the longest start that could still have become valid. In
// MaximalSubparts, F1 80 80 is cut short by E1 and gives one, E1 80 gives one, C2 gives one, and
// then comes the b. E0 80 80 gives three instead, because 80 can't follow E0 and so each byte
// stands alone. The byte that breaks a sequence is decoded afresh, as the A after E4 B8 shows. In
// the last row the literal is split because \x7f followed by A would be read as one longer hex
// escape.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeCases,
    ::testing::Values(
        DecodeCase{"Ascii", Charset::Utf8, "hello", U"hello"},
        DecodeCase{"ControlsStayThemselves", Charset::Utf8, std::string("\x1b[A\r\n\0\x7f", 7),
                   std::u32string(U"\x1b[A\r\n\0\x7f", 7)},
        DecodeCase{"LongAsciiRunsAroundSequences", Charset::Utf8,
                   "abcdefghijklmnop\xc3\xa9qrstuvwxyz0123456789\xe4\xb8\xad!",
                   U"abcdefghijklmnop\u00e9qrstuvwxyz0123456789\u4e2d!"},
        DecodeCase{"TwoBytes", Charset::Utf8, "\xc3\xa9", U"\u00e9"},
        DecodeCase{"ThreeBytes", Charset::Utf8, "\xe4\xb8\xad", U"\u4e2d"},
        DecodeCase{"FourBytes", Charset::Utf8, "\xf0\x9f\x98\x80", U"\U0001F600"},
        DecodeCase{"EncodedReplacementIsText", Charset::Utf8, "\xef\xbf\xbd", {R}},
        DecodeCase{"LengthBoundaries", Charset::Utf8,
                   "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
                   U"\u007f\u0080\u07ff\u0800\uffff\U00010000\U0010FFFF"},
        DecodeCase{"BesideTheSurrogates", Charset::Utf8, "\xed\x9f\xbf\xee\x80\x80",
                   U"\ud7ff\ue000"},
        // The Unicode standard's examples of U+FFFD for maximal subparts.
        DecodeCase{"MaximalSubparts",
                   Charset::Utf8,
                   "\x61\xf1\x80\x80\xe1\x80\xc2\x62\x80\x63\x80\xbf\x64",
                   {U'a', R, R, R, U'b', R, U'c', R, R, U'd'}},
        DecodeCase{"MaximalSubpartsOfNonShortestForms",
                   Charset::Utf8,
                   "\xc0\xaf\xe0\x80\xbf\xf0\x81\x82\x41",
                   {R, R, R, R, R, R, R, R, U'A'}},
        DecodeCase{"MaximalSubpartsOfSurrogates",
                   Charset::Utf8,
                   "\xed\xa0\x80\xed\xbf\xbf\xed\xaf\x41",
                   {R, R, R, R, R, R, R, R, U'A'}},
        DecodeCase{"MaximalSubpartsPastTheLastCodePoint",
                   Charset::Utf8,
                   "\xf4\x91\x92\x93\xff\x41\x80\xbf\x42",
                   {R, R, R, R, R, U'A', R, R, U'B'}},
        DecodeCase{"MaximalSubpartsOfTruncatedSequences",
                   Charset::Utf8,
                   "\xe1\x80\xe2\xf0\x91\x92\xf1\xbf\x41",
                   {R, R, R, R, U'A'}},
        DecodeCase{"OverlongTwoBytes", Charset::Utf8, "\xc0\x80", {R, R}},
        DecodeCase{"OverlongTwoBytesC1", Charset::Utf8, "\xc1\xbf", {R, R}},
        DecodeCase{"OverlongThreeBytes", Charset::Utf8, "\xe0\x80\x80", {R, R, R}},
        DecodeCase{"OverlongFourBytes", Charset::Utf8, "\xf0\x8f\xbf\xbf", {R, R, R, R}},
        DecodeCase{"Surrogate", Charset::Utf8, "\xed\xa0\x80", {R, R, R}},
        DecodeCase{"PastTheLastCodePoint", Charset::Utf8, "\xf4\x90\x80\x80", {R, R, R, R}},
        DecodeCase{"LeadsThatNeverStartASequence", Charset::Utf8, "\xf5\x80\xfe\xff", {R, R, R, R}},
        DecodeCase{"LoneContinuation", Charset::Utf8, "a\x80z", {U'a', R, U'z'}},
        DecodeCase{"BrokenByAscii", Charset::Utf8, "\xe4\xb8\x41", {R, U'A'}},
        DecodeCase{"BrokenByALead", Charset::Utf8, "\xe4\xc3\xa9", {R, U'\u00e9'}},
        DecodeCase{"TruncatedTwoBytesAtTheEnd", Charset::Utf8, "a\xc3", {U'a', R}},
        DecodeCase{"TruncatedThreeBytesAtTheEnd", Charset::Utf8, "a\xe4\xb8", {U'a', R}},
        DecodeCase{"TruncatedFourBytesAtTheEnd", Charset::Utf8, "\xf0\x9f\x98", {R}},
        DecodeCase{"Latin1", Charset::Latin1, "A\xe9\x80\xff", U"A\u00e9\u0080\u00ff"},
        DecodeCase{"Latin1HasNoSequences", Charset::Latin1, "\xc3\xa9", U"\u00c3\u00a9"},
        DecodeCase{"Cp437", Charset::Cp437, "\xb3\xdb\x82\xe1\xc9\xff",
                   U"\u2502\u2588\u00e9\u00df\u2554\u00a0"},
        DecodeCase{"Cp437ControlsStayControls", Charset::Cp437,
                   "\x01\x1b\x7f"
                   "A",
                   U"\u0001\u001b\u007fA"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CharsetDecoder, ASequenceCarriedOverAndBrokenGivesTwoPointsForOneByte) {
    CharsetDecoder decoder;
    const std::uint8_t lead = 0xe4;
    // MaxOutput has to allow for a sequence left open by an earlier call: the single x below gives
    // two points, the replacement for the broken E4 and then itself.
    char32_t out[CharsetDecoder::MaxOutput(1)];
    EXPECT_EQ(decoder.Decode(&lead, 1, out), 0u);
    EXPECT_TRUE(decoder.HasPending());
    const std::uint8_t letter = 'x';
    ASSERT_EQ(decoder.Decode(&letter, 1, out), 2u);
    EXPECT_EQ(out[0], R);
    EXPECT_EQ(out[1], U'x');
    EXPECT_FALSE(decoder.HasPending());
}

TEST(CharsetDecoder, FlushWithNothingPendingWritesNothing) {
    CharsetDecoder decoder;
    const std::uint8_t bytes[] = {'o', 'k', 0xc3, 0xa9};
    char32_t out[CharsetDecoder::MaxOutput(sizeof bytes)];
    // Four bytes give three points, as C3 A9 is one character. That sequence is complete, so Flush
    // has nothing to report.
    EXPECT_EQ(decoder.Decode(bytes, sizeof bytes, out), 3u);
    EXPECT_EQ(decoder.Flush(out), 0u);
    EXPECT_EQ(decoder.MalformedCount(), 0u);
}

TEST(CharsetDecoder, ResetAndCharsetChangeDropAPendingSequenceSilently) {
    const std::uint8_t lead = 0xe4;
    const std::uint8_t continuation = 0xb8;
    char32_t out[2];
    CharsetDecoder decoder;
    decoder.Decode(&lead, 1, out);
    // Had E4 stayed pending, the B8 fed next would have continued it and produced no point yet.
    // One replacement for B8 alone shows that the lead byte is gone.
    decoder.Reset();
    EXPECT_FALSE(decoder.HasPending());
    EXPECT_EQ(decoder.Flush(out), 0u);
    ASSERT_EQ(decoder.Decode(&continuation, 1, out), 1u); // now a stray continuation byte
    EXPECT_EQ(out[0], R);

    decoder.Decode(&lead, 1, out);
    decoder.SetCharset(Charset::Latin1);
    EXPECT_EQ(decoder.GetCharset(), Charset::Latin1);
    // A count of one shows that the change of charset wrote no replacement for the dropped E4; B8
    // is then simply U+00B8, as each Latin-1 byte is the code point of the same value.
    ASSERT_EQ(decoder.Decode(&continuation, 1, out), 1u);
    EXPECT_EQ(out[0], U'\u00b8');
}

TEST(CharsetDecoder, CountsEachReplacementForIllFormedInput) {
    CharsetDecoder decoder;
    const std::string bytes = "\xef\xbf\xbd\xc0\x80\xe4";
    std::vector<char32_t> out(CharsetDecoder::MaxOutput(bytes.size()));
    decoder.Decode(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out.data());
    EXPECT_EQ(decoder.MalformedCount(), 2u); // C0 and 80; the encoded U+FFFD is text
    // E4 was merely pending until now, which is why it was missing from the count of 2. Flush
    // finds it cut short and counts it. It may write over the first point in out, since only the
    // counts matter here.
    decoder.Flush(out.data());
    EXPECT_EQ(decoder.MalformedCount(), 3u);
}

// For a point that can't be encoded, bytes holds the substitute: EF BF BD, which is U+FFFD, in
// UTF-8, and a question mark in the single-byte sets.
struct EncodeCase {
    const char* name;
    char32_t point;
    Charset charset;
    std::vector<std::uint8_t> bytes;
};

void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << c.name;
}

class EncodeCases : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeCases, Run) {
    const EncodeCase& c = GetParam();
    std::uint8_t out[kMaxEncodedBytes];
    const std::size_t count = EncodeCodePoint(c.point, c.charset, out);
    // Only the first count bytes of out are written, so just those are compared; the vector checks
    // their number and their values at once.
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + count), c.bytes);
}

// The UTF-8 rows sit on the edges between lengths: U+07FF is the last point in two bytes, DF BF,
// and U+0800 the first in three, E0 A0 80. The Cp437 rows go by character, not by number: U+0085
// becomes a question mark because byte 0x85 is a letter in that set.
INSTANTIATE_TEST_SUITE_P(
    Table, EncodeCases,
    ::testing::Values(
        EncodeCase{"Utf8Ascii", U'A', Charset::Utf8, {0x41}},
        EncodeCase{"Utf8Control", U'\r', Charset::Utf8, {0x0d}},
        EncodeCase{"Utf8EAcute", U'\u00e9', Charset::Utf8, {0xc3, 0xa9}},
        EncodeCase{"Utf8LastOfTwo", U'\u07ff', Charset::Utf8, {0xdf, 0xbf}},
        EncodeCase{"Utf8FirstOfThree", U'\u0800', Charset::Utf8, {0xe0, 0xa0, 0x80}},
        EncodeCase{"Utf8Ideograph", U'\u4e2d', Charset::Utf8, {0xe4, 0xb8, 0xad}},
        EncodeCase{"Utf8Emoji", U'\U0001F600', Charset::Utf8, {0xf0, 0x9f, 0x98, 0x80}},
        EncodeCase{"Utf8Last", U'\U0010FFFF', Charset::Utf8, {0xf4, 0x8f, 0xbf, 0xbf}},
        EncodeCase{"Utf8Surrogate", char32_t(0xd800), Charset::Utf8, {0xef, 0xbf, 0xbd}},
        EncodeCase{"Utf8PastTheLast", char32_t(0x110000), Charset::Utf8, {0xef, 0xbf, 0xbd}},
        EncodeCase{"Latin1EAcute", U'\u00e9', Charset::Latin1, {0xe9}},
        EncodeCase{"Latin1Last", U'\u00ff', Charset::Latin1, {0xff}},
        EncodeCase{"Latin1LacksEuro", U'\u20ac', Charset::Latin1, {'?'}},
        EncodeCase{"Cp437EAcute", U'\u00e9', Charset::Cp437, {0x82}},
        EncodeCase{"Cp437Line", U'\u2502', Charset::Cp437, {0xb3}},
        EncodeCase{"Cp437Block", U'\u2588', Charset::Cp437, {0xdb}},
        EncodeCase{"Cp437SharpS", U'\u00df', Charset::Cp437, {0xe1}},
        EncodeCase{"Cp437LacksEuro", U'\u20ac', Charset::Cp437, {'?'}},
        // The PC shows 0x01 as a smiling face, but 0x01 on the line is a control.
        EncodeCase{"Cp437SmileIsNotAControl", U'\u263a', Charset::Cp437, {'?'}},
        EncodeCase{"Cp437LacksC1", U'\u0085', Charset::Cp437, {'?'}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CharsetEncoder, EveryScalarValueRoundTripsThroughUtf8) {
    // Shared by the whole loop, so a sequence left open by one point would spoil the next, and the
    // malformed count at the end covers the whole range.
    CharsetDecoder decoder;
    for (char32_t point = 0; point <= 0x10FFFF; ++point) {
        // Surrogates are left out because the encoder writes U+FFFD for them, so they could not
        // come back as themselves.
        if (!IsScalarValue(point)) continue;
        std::uint8_t bytes[kMaxEncodedBytes];
        const std::size_t n = EncodeCodePoint(point, Charset::Utf8, bytes);
        char32_t out[CharsetDecoder::MaxOutput(kMaxEncodedBytes)];
        // ASSERT ends the test at the first mismatch; with over a million points, EXPECT could
        // flood the log.
        ASSERT_EQ(decoder.Decode(bytes, n, out), 1u) << std::hex << std::uint32_t(point);
        ASSERT_EQ(out[0], point);
    }
    EXPECT_EQ(decoder.MalformedCount(), 0u);
}

TEST(CharsetEncoder, EveryByteRoundTripsThroughTheSingleByteSets) {
    for (Charset charset : {Charset::Latin1, Charset::Cp437}) {
        CharsetDecoder decoder(charset);
        // Counts in an int, since a std::uint8_t would wrap from 255 to 0 and the loop would never
        // end.
        for (int value = 0; value <= 0xff; ++value) {
            const std::uint8_t byte = std::uint8_t(value);
            char32_t point;
            ASSERT_EQ(decoder.Decode(&byte, 1, &point), 1u);
            std::uint8_t back[kMaxEncodedBytes];
            // This also shows that no two bytes of a set decode to the same point: the encoder can
            // return just one byte for a point, so the other would fail the comparison below.
            ASSERT_EQ(EncodeCodePoint(point, charset, back), 1u);
            EXPECT_EQ(back[0], byte) << "charset " << int(charset) << " byte " << value;
        }
    }
}
} // namespace
