// The recogniser alone: bytes in, one event per byte out, and what stays pending.
#include "terminal/AnsiRecognizer.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
using Kind = AnsiEvent::Kind;

// One row of the table. Run compares whole vectors, so events needs exactly as many entries as
// bytes has characters: the five bytes of CursorMove call for five kinds.
struct RecognizerCase {
    const char* name;
    std::string bytes;
    std::vector<Kind> events; // one per byte
    // A final byte that completes a control sequence stays out of the pending text, so CursorMove
    // ends with ESC [12 and no A. When a sequence falls back to text its last byte is kept too:
    // UnknownFinal ends with ESC [5x.
    std::string pendingAfter; // what the pending sequence holds at the end
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RecognizerCase.
void PrintTo(const RecognizerCase& c, std::ostream* os) {
    *os << c.name;
}

class RecognizerCases : public ::testing::TestWithParam<RecognizerCase> {};

TEST_P(RecognizerCases, Run) {
    const RecognizerCase& c = GetParam();
    // One pending string serves all calls of a case, since a byte's meaning depends on those
    // before it: 3 picks a screen after ESC M but is a parameter digit after ESC [.
    ShortString pending;
    std::vector<Kind> events;
    for (char b : c.bytes)
        events.push_back(RecognizeAnsiByte(pending, std::uint8_t(b)).kind);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(std::string(pending.View()), c.pendingAfter);
}

// Being a std::string, it lets + join text. Keeping it apart also stops the hex escape from
// swallowing a hex digit that follows, as it would in "\x1bA".
const std::string E = "\x1b";
INSTANTIATE_TEST_SUITE_P(
    Table, RecognizerCases,
    ::testing::Values(
        RecognizerCase{"PlainText", "a\r\n", {Kind::Text, Kind::Text, Kind::Text}, ""},
        RecognizerCase{
            "CursorMove",
            E + "[12A",
            {Kind::Pending, Kind::Pending, Kind::Pending, Kind::Pending, Kind::ControlSequence},
            E + "[12"},
        RecognizerCase{"MapScreen", E + "M3", {Kind::Pending, Kind::Pending, Kind::MapScreen}, ""},
        RecognizerCase{"MapDigitOutOfRange",
                       E + "M8",
                       {Kind::Pending, Kind::Pending, Kind::PendingAsText},
                       E + "M8"},
        RecognizerCase{"FinalAfterM",
                       E + "MA",
                       {Kind::Pending, Kind::Pending, Kind::ControlSequence},
                       E + "M"},
        RecognizerCase{"Identification", E + "\xff", {Kind::Pending, Kind::Identification}, ""},
        RecognizerCase{"EscQ", E + "Q", {Kind::Pending, Kind::Discarded}, ""},
        RecognizerCase{"SecondEscape", E + E, {Kind::Pending, Kind::PendingAsText}, E + E},
        RecognizerCase{"UnknownFinal",
                       E + "[5x",
                       {Kind::Pending, Kind::Pending, Kind::Pending, Kind::PendingAsText},
                       E + "[5x"},
        RecognizerCase{"SecondBracket",
                       E + "[[",
                       {Kind::Pending, Kind::Pending, Kind::PendingAsText},
                       E + "[["}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Recognizer, ASequenceSplitAcrossCallsEndsTheSameWay) {
    ShortString pending;
    EXPECT_EQ(RecognizeAnsiByte(pending, 0x1b).kind, Kind::Pending);
    ShortString carried = pending; // the next batch starts with what the last one left
    EXPECT_EQ(RecognizeAnsiByte(carried, '[').kind, Kind::Pending);
    EXPECT_EQ(RecognizeAnsiByte(carried, '2').kind, Kind::Pending);
    const AnsiEvent end = RecognizeAnsiByte(carried, 'J');
    EXPECT_EQ(end.kind, Kind::ControlSequence);
    EXPECT_EQ(end.finalByte, 'J');
}

TEST(Recognizer, ALongSequenceTurnsIntoTextAtFiftyOneBytes) {
    ShortString pending;
    RecognizeAnsiByte(pending, 0x1b);
    RecognizeAnsiByte(pending, '[');
    // ESC and [ plus 48 digits make 50 pending bytes. The 49th digit is still added, giving 51,
    // and that same call turns the sequence into text.
    for (int i = 0; i < 48; ++i)
        ASSERT_EQ(RecognizeAnsiByte(pending, '1').kind, Kind::Pending) << i;
    EXPECT_EQ(RecognizeAnsiByte(pending, '1').kind, Kind::PendingAsText);
    EXPECT_EQ(pending.Length, 51);
}
} // namespace
