// The VT parser alone: bytes in, the dispatch calls they make written as short texts out. Every
// case is also fed a byte at a time and cut in two at every point, and must give the same calls.
#include "terminal/VtParser.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
using namespace std::string_literals;

// Printable ASCII as itself, other bytes as <XX>.
std::string Bytes(const std::uint8_t* p, std::size_t n) {
    // Each half of the byte indexes this table, so 0xC3 picks entries 12 and 3 and is written
    // <C3>.
    static const char kHex[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        // DEL, 0x7F, falls outside the printable range on purpose. If the parser let one through,
        // the text would show <7F> and the comparison would fail instead of hiding an invisible
        // character.
        if (p[i] >= 0x20 && p[i] < 0x7F) {
            s += char(p[i]);
        } else {
            s += '<';
            s += kHex[p[i] >> 4];
            s += kHex[p[i] & 15];
            s += '>';
        }
    }
    return s;
}

// "38:2::1;5": entries joined by ';', sub-parameters by ':', empty entries as nothing.
std::string Params(const VtParams& params) {
    std::string s;
    for (int i = 0; i < params.Count(); ++i) {
        // The separator depends on the entry after it, because IsSubParam(i) tells how entry i was
        // introduced. For "38:2::1;5" entries 1, 2 and 3 are sub-parameters and get ':', while
        // entry 4 gets ';'.
        if (i > 0) s += params.IsSubParam(i) ? ':' : ';';
        // An empty entry writes nothing while an explicit zero writes "0", so the cases can tell
        // "CSI m" from "CSI 0 m".
        if (params.HasValue(i)) s += std::to_string(params.Value(i));
    }
    return s;
}

std::string Intermediates(const VtIntermediates& in) {
    // The length comes from Count, so the bytes need no terminator.
    return std::string(reinterpret_cast<const char*>(in.Bytes), std::size_t(in.Count));
}

// Marker and parameters, a space, intermediates and final: "?25 h", "2  q", " m".
std::string Header(const VtParams& params, std::uint8_t marker, const VtIntermediates& in,
                   std::uint8_t final) {
    // A marker of zero means that the sequence had none.
    std::string s = marker ? std::string(1, char(marker)) : "";
    // The space is written even when nothing stands before it. In "2  q" the first space is this
    // separator and the second is the intermediate byte 0x20 itself.
    return s + Params(params) + " " + Intermediates(in) + char(final);
}

// Writes each call as a text; a print or put run that follows another is joined to it, since
// where runs split depends on how the input was cut.
struct Recorder : VtDispatch {
    std::vector<std::string> calls;

    void Run(const char* kind, const std::uint8_t* p, std::size_t n) {
        // The kind with its bracket serves as the prefix to look for, and rfind with position 0
        // tests just the start of the last call. After "print(a)" a further run "b" drops the ')'
        // and gives "print(ab)". Any other call in between starts a new text, so the order of
        // calls stays visible.
        const std::string open = std::string(kind) + "(";
        if (!calls.empty() && calls.back().rfind(open, 0) == 0) {
            calls.back().pop_back();
            calls.back() += Bytes(p, n) + ")";
        } else {
            calls.push_back(open + Bytes(p, n) + ")");
        }
    }
    void Print(const std::uint8_t* p, std::size_t n) override {
        // An empty run has to be caught here, because joining it to the run before would leave the
        // text unchanged and the comparison would still pass.
        EXPECT_GT(n, 0u);
        Run("print", p, n);
    }
    void Execute(std::uint8_t c) override {
        // Bytes gives "<0D>" for a control byte and substr keeps the two digits. This relies on
        // the byte being unprintable; a printable one would come back as a single character and
        // leave the brackets empty.
        calls.push_back("exec(" + Bytes(&c, 1).substr(1, 2) + ")");
    }
    void EscDispatch(const VtIntermediates& in, std::uint8_t final) override {
        const std::string inter = Intermediates(in);
        // The space separates intermediates from the final and is left out when there are none:
        // "esc(( 0)" but "esc(c)".
        calls.push_back("esc(" + inter + (inter.empty() ? "" : " ") + char(final) + ")");
    }
    void CsiDispatch(const VtParams& params, std::uint8_t marker, const VtIntermediates& in,
                     std::uint8_t final) override {
        calls.push_back("csi(" + Header(params, marker, in, final) + ")");
    }
    void OscDispatch(const std::uint8_t* p, std::size_t n, bool bell) override {
        // The terminator is part of the text, so a case fails if BEL and ST are mixed up even when
        // the payload is right.
        calls.push_back((bell ? "osc-bel(" : "osc(") + Bytes(p, n) + ")");
    }
    void DcsHook(const VtParams& params, std::uint8_t marker, const VtIntermediates& in,
                 std::uint8_t final) override {
        calls.push_back("hook(" + Header(params, marker, in, final) + ")");
    }
    void DcsPut(const std::uint8_t* p, std::size_t n) override {
        // Same reason as in Print: joined runs would hide an empty put.
        EXPECT_GT(n, 0u);
        Run("put", p, n);
    }
    void DcsUnhook(bool cancelled) override {
        // Ending a string normally and breaking it off give different texts, so cases can check
        // which of the two the handler was told.
        calls.push_back(cancelled ? "unhook-cancel" : "unhook");
    }
};

const std::uint8_t* Data(const std::string& s) {
    // This is a view into the string, not a copy, so the string has to outlive the Feed that reads
    // it.
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

struct ParserCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> calls;
    // Left out by most cases, which then run with 8-bit controls off and see bytes from 0x80 up as
    // UTF-8.
    bool eightBit = false;
};

// GoogleTest finds this overload by argument lookup and uses it when it prints a parameter, so a
// failure shows the case's name rather than a dump of the object.
void PrintTo(const ParserCase& c, std::ostream* os) {
    *os << c.name;
}

// Feeds the bytes in pieces ending at the given cuts.
std::vector<std::string> Parse(const ParserCase& c, const std::vector<std::size_t>& cuts) {
    // Recorder and parser are new for each call, so no state left by one way of cutting can leak
    // into the next.
    Recorder r;
    VtParser parser(r);
    parser.SetEightBitControls(c.eightBit);
    std::size_t at = 0;
    // Cuts must ascend and stay within the bytes, since cut - at is unsigned and would wrap round
    // otherwise. With "abc" and cuts {1, 2} the pieces are "a", "b" and, from the Feed after the
    // loop, "c".
    for (std::size_t cut : cuts) {
        parser.Feed(Data(c.bytes) + at, cut - at);
        at = cut;
    }
    parser.Feed(Data(c.bytes) + at, c.bytes.size() - at);
    return r.calls;
}

class ParserCases : public ::testing::TestWithParam<ParserCase> {};

TEST_P(ParserCases, Whole) {
    // No cuts, so the whole text goes through the one Feed after the loop.
    EXPECT_EQ(Parse(GetParam(), {}), GetParam().calls);
}

TEST_P(ParserCases, ByteAtATime) {
    const ParserCase& c = GetParam();
    std::vector<std::size_t> cuts;
    // Starting at 1 and stopping short of the size avoids empty pieces: 12 bytes give 11 cuts and
    // 12 pieces of one byte, the last of them fed after the loop.
    for (std::size_t i = 1; i < c.bytes.size(); ++i)
        cuts.push_back(i);
    EXPECT_EQ(Parse(c, cuts), c.calls);
}

TEST_P(ParserCases, CutInTwoAnywhere) {
    const ParserCase& c = GetParam();
    // Both ends are included, so an empty Feed before and after the bytes is tried too and must
    // make no call.
    for (std::size_t i = 0; i <= c.bytes.size(); ++i)
        EXPECT_EQ(Parse(c, {i}), c.calls) << "cut at " << i;
}

// Must stay above the four strings built from it: objects at namespace scope in one file are
// initialised from top to bottom.
const std::string E = "\x1b";
const std::string Csi = E + "[";
const std::string Osc = E + "]";
const std::string Dcs = E + "P";
const std::string St = E + "\\";

// "1;2;...;n"
std::string Numbers(int n) {
    std::string s;
    // Numbers(3) gives "1;2;3"; the separator goes before every number but the first.
    for (int i = 1; i <= n; ++i)
        s += (i > 1 ? ";" : "") + std::to_string(i);
    return s;
}

// The lambda turns each case's name into part of the test's name, so names must be unique within
// one instantiation and hold just letters, digits and underscores; another instantiation may reuse
// them. Two habits in the literals matter. A NUL needs the s suffix, or the string would end
// before it. A hex escape takes in all hex digits that follow, so "\x7f" and "b" are written as
// separate literals.
INSTANTIATE_TEST_SUITE_P(
    Text, ParserCases,
    ::testing::Values(
        ParserCase{"PlainRun", "hello, world", {"print(hello, world)"}},
        ParserCase{"Utf8BytesAreText", "a\xc3\xa9\xe2\x82\xac", {"print(a<C3><A9><E2><82><AC>)"}},
        ParserCase{
            "C0Executed",
            "a\rb\n\x07\t"s + "\0"s,
            {"print(a)", "exec(0D)", "print(b)", "exec(0A)", "exec(07)", "exec(09)", "exec(00)"}},
        ParserCase{"DelIgnored",
                   "a\x7f\x7f"
                   "b",
                   {"print(ab)"}},
        ParserCase{"CanAndSubExecutedInGround", "\x18\x1a", {"exec(18)", "exec(1A)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// These cases fix the limits. Values stop at 65535, so 65536 reads as 65535. Entries stop at 32:
// of 40 numbers the first 32 stay, and 40 semicolons give 32 empty entries, written as 31
// separators, with the later 1 dropped. A malformed sequence is still read up to its final byte
// and makes no call of its own, so "1 !$px" prints just x. Controls inside run at once, which puts
// their exec calls before the csi that was already open.
INSTANTIATE_TEST_SUITE_P(
    Csi, ParserCases,
    ::testing::Values(
        ParserCase{"NoParams", Csi + "m", {"csi( m)"}},
        ParserCase{"Params", Csi + "1;31mx", {"csi(1;31 m)", "print(x)"}},
        ParserCase{"ZeroIsNotEmpty", Csi + "0m", {"csi(0 m)"}},
        ParserCase{"EmptyParams",
                   Csi + ";5H" + Csi + "5;H" + Csi + ";m",
                   {"csi(;5 H)", "csi(5; H)", "csi(; m)"}},
        ParserCase{"Clamped",
                   Csi + "99999999999m" + Csi + "65535;65536m",
                   {"csi(65535 m)", "csi(65535;65535 m)"}},
        ParserCase{"NumbersOfEveryLength",
                   Csi + "1234567;123456;70000;65535;4444;333;22;1;0001;;007m" + "12345678",
                   {"csi(65535;65535;65535;65535;4444;333;22;1;1;;7 m)", "print(12345678)"}},
        ParserCase{"TooManyDropped", Csi + Numbers(40) + "m", {"csi(" + Numbers(32) + " m)"}},
        ParserCase{"TooManyEmptyDropped",
                   Csi + std::string(40, ';') + "1m",
                   {"csi(" + std::string(31, ';') + " m)"}},
        ParserCase{"SubParams",
                   Csi + "38:2:1:2:3m" + Csi + "38:2::10:20:30;1m" + Csi + "4:3m",
                   {"csi(38:2:1:2:3 m)", "csi(38:2::10:20:30;1 m)", "csi(4:3 m)"}},
        ParserCase{"PrivateMarkers",
                   Csi + "?25h" + Csi + ">c" + Csi + "=1c" + Csi + "<0;10;20M",
                   {"csi(?25 h)", "csi(> c)", "csi(=1 c)", "csi(<0;10;20 M)"}},
        ParserCase{"Intermediates",
                   Csi + "2 q" + Csi + "!p" + Csi + "?1$p" + Csi + "1 $p",
                   {"csi(2  q)", "csi( !p)", "csi(?1 $p)", "csi(1  $p)"}},
        ParserCase{"TooManyIntermediatesConsumed", Csi + "1 !$px", {"print(x)"}},
        ParserCase{"MarkerAfterParamsConsumed", Csi + "1?hx" + Csi + "1;?5hy", {"print(xy)"}},
        ParserCase{"ParamAfterIntermediateConsumed", Csi + "1$2px", {"print(x)"}},
        ParserCase{"SecondMarkerConsumed", Csi + "??25hx", {"print(x)"}},
        ParserCase{"C0ExecutedInside", Csi + "1\r;\n2H", {"exec(0D)", "exec(0A)", "csi(1;2 H)"}},
        ParserCase{"C0ExecutedWhileIgnoring", Csi + "1?\rhx", {"exec(0D)", "print(x)"}},
        ParserCase{"DelIgnoredInside", Csi + "1\x7f;2\x7fH", {"csi(1;2 H)"}},
        ParserCase{"Utf8ByteInsideDropped", Csi + "1\xc3;2H", {"csi(1;2 H)"}},
        ParserCase{"CanAborts", Csi + "1\x18m", {"exec(18)", "print(m)"}},
        ParserCase{"SubAborts", Csi + "?1\x1am", {"exec(1A)", "print(m)"}},
        ParserCase{"EscRestarts", Csi + "1;" + Csi + "2m", {"csi(2 m)"}},
        ParserCase{"EscRestartsFromIgnore", Csi + "1?" + Csi + "2m", {"csi(2 m)"}}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Esc, ParserCases,
    ::testing::Values(
        ParserCase{"Final", E + "c" + E + "7" + E + "=", {"esc(c)", "esc(7)", "esc(=)"}},
        ParserCase{"Intermediates",
                   E + "(0" + E + "#8" + E + "$(B",
                   {"esc(( 0)", "esc(# 8)", "esc($( B)"}},
        ParserCase{"TooManyIntermediatesConsumed", E + "$((Bx", {"print(x)"}},
        ParserCase{"C0ExecutedInside",
                   E + "\rc" + E + "(\n0",
                   {"exec(0D)", "esc(c)", "exec(0A)", "esc(( 0)"}},
        ParserCase{"DelIgnoredInside",
                   E + "(\x7f"
                       "0",
                   {"esc(( 0)"}},
        ParserCase{"StAloneConsumed", St + "x", {"print(x)"}},
        ParserCase{"CanAborts",
                   E + "(\x18"
                       "0",
                   {"exec(18)", "print(0)"}},
        ParserCase{"EscRestarts", E + "(" + E + "c", {"esc(c)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// OSC text is handed over in one call at its end, so an aborted or overlong one leaves nothing:
// kMaxOscLength bytes are kept, and one more loses the whole string but not the next. DCS is
// streamed as hook, put and unhook, so its handler has already started when CAN arrives and gets a
// cancelled unhook before exec(18). An ESC ends either kind, whatever sequence it goes on to
// start. Control bytes are dropped from OSC text but passed on in DCS data; DEL is dropped from
// both.
INSTANTIATE_TEST_SUITE_P(
    Strings, ParserCases,
    ::testing::Values(
        ParserCase{"OscBel", Osc + "0;title\x07x", {"osc-bel(0;title)", "print(x)"}},
        ParserCase{"OscSt", Osc + "2;t" + St + "x", {"osc(2;t)", "print(x)"}},
        ParserCase{"OscEmpty", Osc + "\x07", {"osc-bel()"}},
        ParserCase{"OscUtf8", Osc + "0;\xc3\xa9\x9c\x07", {"osc-bel(0;<C3><A9><9C>)"}},
        ParserCase{"OscC0AndDelDropped",
                   Osc + "0;a\rb\x7f"
                         "c\x07",
                   {"osc-bel(0;abc)"}},
        ParserCase{"OscCanAborts", Osc + "0;a\x18x", {"exec(18)", "print(x)"}},
        ParserCase{
            "OscEndedByEscStartingAnother", Osc + "0;a" + Csi + "m", {"osc(0;a)", "csi( m)"}},
        ParserCase{"OscLongestKept",
                   Osc + std::string(VtParser::kMaxOscLength, 'a') + "\x07",
                   {"osc-bel(" + std::string(VtParser::kMaxOscLength, 'a') + ")"}},
        ParserCase{"OscTooLongDropped",
                   Osc + std::string(VtParser::kMaxOscLength + 1, 'a') + "\x07x" + Osc + "1\x07",
                   {"print(x)", "osc-bel(1)"}},
        ParserCase{
            "DcsHookPutUnhook",
            Dcs + "$qm" + St + Dcs + "0;1|17/ab" + St + "x",
            {"hook( $q)", "put(m)", "unhook", "hook(0;1 |)", "put(17/ab)", "unhook", "print(x)"}},
        ParserCase{"DcsMarkerAndSubParams", Dcs + ">1:2|" + St, {"hook(>1:2 |)", "unhook"}},
        ParserCase{"DcsC0Passed",
                   Dcs +
                       "q#0\r\n!\x7f"
                       "a" +
                       St,
                   {"hook( q)", "put(#0<0D><0A>!a)", "unhook"}},
        ParserCase{
            "DcsUtf8Data", Dcs + "q\xc3\xa9\x9c" + St, {"hook( q)", "put(<C3><A9><9C>)", "unhook"}},
        ParserCase{"DcsC0IgnoredInHeader", Dcs + "1\r$\nq" + St, {"hook(1 $q)", "unhook"}},
        ParserCase{"DcsCanCancels",
                   Dcs + "qab\x18x",
                   {"hook( q)", "put(ab)", "unhook-cancel", "exec(18)", "print(x)"}},
        ParserCase{"DcsEndedByEscStartingAnother",
                   Dcs + "qa" + Csi + "m",
                   {"hook( q)", "put(a)", "unhook", "csi( m)"}},
        ParserCase{"DcsMalformedConsumed",
                   Dcs + "1?qab\x1b\\x" + Dcs + " !$qab" + St + "y",
                   {"print(xy)"}},
        ParserCase{"DcsCanAbortsHeader", Dcs + "1$\x18q", {"exec(18)", "print(q)"}},
        ParserCase{"SosPmApcSwallowed",
                   E + "Xab" + St + E + "^c\rd" + St + E +
                       "_e\x07"
                       "f" +
                       St + "x",
                   {"print(x)"}},
        ParserCase{"ApcCanAborts", E + "_ab\x18x", {"exec(18)", "print(x)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The trailing true turns 8-bit controls on. Without it 0x9B is text, as it may be part of a UTF-8
// character. With it 0x80 to 0x9F act as controls, and those that open or end nothing are
// executed. Such a byte completes an open OSC, where CAN would discard it. Bytes from 0xA0 up are
// text or string data, but inside a sequence they count without their top bit: B1 BB B2 reads as
// "1;2".
INSTANTIATE_TEST_SUITE_P(
    C1, ParserCases,
    ::testing::Values(
        ParserCase{"Utf8CsiByteIsText",
                   "\x9b"
                   "1m",
                   {"print(<9B>1m)"}},
        ParserCase{"Utf8OscAndStAreText",
                   "\x9d"
                   "0;t\x9c",
                   {"print(<9D>0;t<9C>)"}},
        ParserCase{"EightBitCsi",
                   "\x9b"
                   "1mx\x9b?25h",
                   {"csi(1 m)", "print(x)", "csi(?25 h)"},
                   true},
        ParserCase{"EightBitOsc",
                   "\x9d"
                   "0;t\x9c\x9d"
                   "1;u\x07" +
                       Osc + "2;v\x9c",
                   {"osc(0;t)", "osc-bel(1;u)", "osc(2;v)"},
                   true},
        ParserCase{"EightBitOtherC1EndsStrings",
                   "\x9d"
                   "0;t\x85\x90q\xe9\x84",
                   {"osc(0;t)", "exec(85)", "hook( q)", "put(<E9>)", "unhook", "exec(84)"},
                   true},
        ParserCase{"EightBitOscKeepsUpperHalf",
                   "\x9d"
                   "0;\xe9\x9c",
                   {"osc(0;<E9>)"},
                   true},
        ParserCase{"EightBitDcs",
                   "\x90"
                   "1$qab\x9c"
                   "x",
                   {"hook(1 $q)", "put(ab)", "unhook", "print(x)"},
                   true},
        ParserCase{"EightBitOtherC1Executed",
                   "a\x85"
                   "b\x8d\x84",
                   {"print(a)", "exec(85)", "print(b)", "exec(8D)", "exec(84)"},
                   true},
        ParserCase{"EightBitC1AbortsSequence",
                   Csi + "1\x85"
                         "m",
                   {"exec(85)", "print(m)"},
                   true},
        ParserCase{"EightBitCsiRestarts",
                   Csi + "1\x9b"
                         "2m",
                   {"csi(2 m)"},
                   true},
        ParserCase{"EightBitStAloneConsumed", "\x9cx", {"print(x)"}, true},
        ParserCase{"EightBitUpperHalfIsText", "\xe9\xa0\xff", {"print(<E9><A0><FF>)"}, true},
        ParserCase{"EightBitUpperHalfInsideSequence", Csi + "\xb1\xbb\xb2m", {"csi(1;2 m)"}, true},
        ParserCase{"EightBitSosPmApcSwallowed",
                   "\x98"
                   "a\x9c\x9e"
                   "b\x9c\x9f"
                   "c\x9cx",
                   {"print(x)"},
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// A recorder that keeps the last CSI's parameters, to read them through their own interface.
struct LastCsi : Recorder {
    // Each CSI overwrites this copy, which lets a test read the parameters after Feed has
    // returned.
    VtParams params;
    void CsiDispatch(const VtParams& p, std::uint8_t marker, const VtIntermediates& in,
                     std::uint8_t final) override {
        params = p;
        // Passing the call on keeps the text log filled as in the base recorder.
        Recorder::CsiDispatch(p, marker, in, final);
    }
};

TEST(VtParams, EmptyEntriesTakeTheDefaultAndSubParametersBelongToTheirEntry) {
    LastCsi r;
    VtParser parser(r);
    // Splits into nine entries: 0 empty, 1 is 0, 2 is 38, 3 is 2, 4 empty, 5 to 7 are 7, 8 and 9,
    // and 8 is 5. Entries 3 to 7 belong to entry 2.
    const std::string s = Csi + ";0;38:2::7:8:9;5m";
    parser.Feed(Data(s), s.size());
    const VtParams& p = r.params;
    // An ASSERT, because the indexes below mean nothing if the entries were split differently.
    ASSERT_EQ(p.Count(), 9);
    EXPECT_FALSE(p.HasValue(0));
    EXPECT_EQ(p.ValueOr(0, 1), 1);
    EXPECT_TRUE(p.HasValue(1));
    // The default replaces an empty entry but not an explicit zero, so the result is 0 and not 1.
    EXPECT_EQ(p.ValueOr(1, 1), 0);
    // The entry that leads a group has sub-parameters but is not one itself.
    EXPECT_TRUE(p.HasSubParams(2));
    EXPECT_FALSE(p.IsSubParam(2));
    EXPECT_TRUE(p.IsSubParam(3));
    EXPECT_TRUE(p.IsSubParam(4));
    // An entry can be empty and a sub-parameter at once: this is the gap between the two colons.
    EXPECT_FALSE(p.HasValue(4));
    EXPECT_EQ(p.Value(7), 9);
    EXPECT_TRUE(p.IsSubParam(7));
    EXPECT_EQ(p.Value(8), 5);
    EXPECT_FALSE(p.IsSubParam(8));
    EXPECT_FALSE(p.HasSubParams(8));
    EXPECT_EQ(p.ValueOr(9, 42), 42); // past the end
    // An index outside the entries, below or above, answers like an empty entry.
    EXPECT_FALSE(p.HasValue(-1));
}

TEST(VtParser, EightBitControlsTakeEffectFromTheNextByte) {
    Recorder r;
    VtParser parser(r);
    // Written as two literals because "\x9b1m" would take the 1 into the hex escape.
    const std::string s = "\x9b"
                          "1m";
    parser.Feed(Data(s), s.size());
    // The mode is switched between Feeds without a Reset. The same bytes, fed three times, turn
    // from text to a sequence and back to text.
    parser.SetEightBitControls(true);
    EXPECT_TRUE(parser.EightBitControls());
    parser.Feed(Data(s), s.size());
    parser.SetEightBitControls(false);
    parser.Feed(Data(s), s.size());
    EXPECT_EQ(r.calls, (std::vector<std::string>{"print(<9B>1m)", "csi(1 m)", "print(<9B>1m)"}));
}

TEST(VtParser, ResetDropsAnOpenSequence) {
    // One opening for each kind of unfinished state: CSI parameters, OSC text, DCS data, an escape
    // with an intermediate, and a swallowed string.
    const std::string cases[] = {Csi + "1;", Osc + "0;t", Dcs + "q", E + "(", E + "_a"};
    for (const std::string& open : cases) {
        Recorder r;
        VtParser parser(r);
        parser.Feed(Data(open), open.size());
        // Of these openings just the DCS makes a call before its end, the hook, so a non-empty log
        // picks it out. This has to be read before Reset, which adds the unhook.
        const bool dcs = !r.calls.empty();
        parser.Reset();
        // Each byte would betray a state left open: m would finish the CSI or the escape or become
        // string data, and BEL would end the OSC.
        const std::string after = "m\x07";
        parser.Feed(Data(after), after.size());
        std::vector<std::string> expected;
        if (dcs) expected = {"hook( q)", "unhook-cancel"};
        expected.push_back("print(m)");
        expected.push_back("exec(07)");
        EXPECT_EQ(r.calls, expected) << Bytes(Data(open), open.size());
    }
}

// Plain text goes out as one run per Feed, however long.
TEST(VtParser, TextComesOutInOneRunPerFeed) {
    struct Counter : Recorder {
        // Counts calls as they arrive. The base recorder joins neighbouring runs, so its log could
        // not show that a text had been split.
        int prints = 0;
        void Print(const std::uint8_t* p, std::size_t n) override {
            ++prints;
            Recorder::Print(p, n);
        }
    } r;
    VtParser parser(r);
    // Builds 3000 bytes: 1000 times one character from 0x20 to 0x7E and a two-byte UTF-8 one. None
    // is a control, so nothing gives the parser a reason to end the run.
    std::string s;
    for (int i = 0; i < 1000; ++i)
        s += char(0x20 + i % 95) + "\xc3\xa9"s;
    parser.Feed(Data(s), s.size());
    EXPECT_EQ(r.prints, 1);
}
} // namespace
