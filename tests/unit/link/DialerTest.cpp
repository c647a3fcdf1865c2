// The dialer: the modem's answers while dialing, the redial on timer 2, the dial command, and
// the modem's initialisation string.
#include "ModemLinkTest.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// Plays the modem's part in a dialing session. StartDialing arms the redial timer, Advance lets it
// fire and the dial command goes out on the line. Receive then feeds an answer, which arms the
// timer again, ends the dialing or is passed over. A dial thus comes one second after its cause,
// never at once. The tests empty the line with TakeSent before each phase, so that every
// comparison sees only new bytes.
class DialerTest : public ModemLinkTest {};

TEST_F(DialerTest, BusyOrNoAnswerDialsTheNextSelectedEntryRoundRobin) {
    struct Row {
        std::vector<int> selected;
        std::vector<const char*> answers;
        std::vector<int> dialed; // one more than answers: the first dial needs none
    };
    const Row rows[] = {
        {{2, 7}, {"BUSY\r\n", "NO ANSWER\r\n", "BUSY\r\n"}, {2, 7, 2, 7}},
        {{5}, {"BUSY\r\n", "NO ANSWER\r\n", "BUSY\r\n"}, {5, 5, 5, 5}},
        {{1, 8}, {"\r\nBUSY\r\n", "ATDT111\r\r\nNO ANSWER\r\n"}, {1, 8, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dialed.front());
        // StartDialing does nothing while a dialing runs, and each row ends with one still
        // running.
        state.Dialing = false;
        SelectOnly(row.selected);
        window.StartDialing(IDOK);
        ASSERT_TRUE(state.Dialing);
        EXPECT_EQ(host.TimerInterval(TimerId::Redial), 1000u);
        EXPECT_EQ(line.TakeSent(), "") << "nothing at once";
        host.Advance(1000);
        // A new dialing starts from the first selected entry. The third row dials 1, although 8
        // would come next after the 5 dialed just before.
        EXPECT_EQ(line.TakeSent(), Dial(row.dialed[0]));
        for (std::size_t i = 0; i < row.answers.size(); ++i) {
            Receive(row.answers[i]);
            EXPECT_EQ(line.TakeSent(), "");
            EXPECT_EQ(host.TimerInterval(TimerId::Redial), 1000u);
            host.Advance(1000);
            // With 2 and 7 selected, the first answer leads to 7 and the second wraps round to 2.
            EXPECT_EQ(line.TakeSent(), Dial(row.dialed[i + 1])) << "after answer " << i;
            EXPECT_FALSE(host.TimerSet(TimerId::Redial)) << "fires once";
        }
        EXPECT_TRUE(state.Dialing);
    }
}

TEST_F(DialerTest, WithEveryEntryDeselectedTheNextStepEndsTheDialing) {
    SelectOnly({3});
    window.StartDialing(IDOK);
    host.Advance(1000);
    EXPECT_EQ(line.TakeSent(), Dial(3));
    SelectOnly({}); // the dialog's OK during the dialing stores the new selection
    window.StartDialing(IDOK);
    // The answer still arms the timer. Only when that fires is the selection searched again, found
    // empty, and the dialing ended.
    Receive("BUSY\r\n");
    host.Advance(1000);
    EXPECT_EQ(line.TakeSent(), "");
    EXPECT_FALSE(state.Dialing);
    EXPECT_FALSE(host.TimerSet(TimerId::Redial));
}

TEST_F(DialerTest, AnAnswerIsRecognisedByItsLastByteAcrossReads) {
    SelectOnly({4});
    window.StartDialing(IDOK);
    host.Advance(1000);
    line.TakeSent();
    Receive("BU");
    Receive("SY\r");
    // "BUSY\r" is not enough: the answer counts only when its line feed has come, in whichever
    // read that is.
    EXPECT_FALSE(host.TimerSet(TimerId::Redial));
    Receive("\n");
    EXPECT_TRUE(host.TimerSet(TimerId::Redial));
    host.Advance(1000);

    // CONNECT is matched without a line end, since a speed may follow it on the same line. Five
    // letters here and two in the next read still make the match.
    Receive("CONNE");
    EXPECT_TRUE(state.Dialing);
    Receive("CT");
    EXPECT_FALSE(state.Dialing) << "CONNECT ends the dialing at its seventh letter";
    EXPECT_STREQ(window.Dialing.ModemAnswer, "CONNECT");
}

TEST_F(DialerTest, ConnectEndsTheDialingAndTheRestOfThatReadIsOnlyShown) {
    SelectOnly({6});
    window.StartDialing(IDOK);
    host.Advance(1000);
    line.TakeSent();
    Receive("\r\nCONNECT 38400\r\nBUSY\r\n");
    EXPECT_FALSE(state.Dialing);
    EXPECT_FALSE(host.TimerSet(TimerId::Redial)) << "the BUSY behind it is not examined";
    EXPECT_STREQ(window.Dialing.ModemAnswer, "CONNECT");
    EXPECT_EQ(Text(1), "CONNECT 38400");
    EXPECT_EQ(Text(2), "BUSY");
    // Three redial periods pass, so a timer left armed by mistake would have dialed by now.
    host.Advance(3000);
    EXPECT_EQ(line.TakeSent(), "");
}

TEST_F(DialerTest, AZeroByteEndsTheMatchingForTheRestOfThatRead) {
    SelectOnly({2});
    window.StartDialing(IDOK);
    host.Advance(1000);
    line.TakeSent();
    // The length is given because a plain literal would end at its zero byte: 2 + 1 + 4 + 2 makes
    // 9.
    Receive(std::string_view("\r\n\0BUSY\r\n", 9));
    EXPECT_FALSE(host.TimerSet(TimerId::Redial));
    EXPECT_TRUE(state.Dialing);
    Receive("BUSY\r\n");
    EXPECT_TRUE(host.TimerSet(TimerId::Redial)) << "the next read is matched again";
}

TEST_F(DialerTest, OtherResultLinesCauseNoRedialAndTheDialingStays) {
    SelectOnly({2});
    window.StartDialing(IDOK);
    host.Advance(1000);
    line.TakeSent();
    Receive("\r\nNO CARRIER\r\n");
    // 102 bytes without a break. The matching has to drop what does not fit and start afresh at
    // the line end, or the BUSY that follows would be missed.
    Receive(std::string(100, 'x') + "\r\n"); // longer than the answer holds
    Receive("BUSY\r");
    EXPECT_FALSE(host.TimerSet(TimerId::Redial));
    host.Advance(3000);
    EXPECT_EQ(line.TakeSent(), "");
    EXPECT_TRUE(state.Dialing);
    Receive("\n");
    EXPECT_TRUE(host.TimerSet(TimerId::Redial)) << "a BUSY line of its own still counts";
}

TEST_F(DialerTest, AKeyTypedEndsTheDialingButAPendingRedialStillDials) {
    SelectOnly({2, 7});
    window.StartDialing(IDOK);
    host.Advance(1000);
    EXPECT_EQ(line.TakeSent(), Dial(2));
    // The order matters: the answer arms the timer before the key ends the dialing. The key clears
    // the flag but leaves the timer, so entry 7 is still dialed.
    Receive("BUSY\r\n");
    window.WMChar('x');
    EXPECT_FALSE(state.Dialing);
    EXPECT_EQ(line.TakeSent(), "x") << "the key reaches the modem";
    host.Advance(1000);
    EXPECT_EQ(line.TakeSent(), Dial(7));
    Receive("BUSY\r\n");
    // With Dialing off, the answer to that last dial arms nothing, so the round stops after one
    // more call.
    EXPECT_FALSE(host.TimerSet(TimerId::Redial)) << "its answers are not matched";
    host.Advance(3000);
    EXPECT_EQ(line.TakeSent(), "");
}

TEST_F(DialerTest, ClosingThePortLeavesTheDialingToResumeWhenItOpens) {
    SelectOnly({2});
    window.StartDialing(IDOK);
    host.Advance(1000);
    line.TakeSent();
    // CmPort toggles the port: this call closes it and the next one opens it. The Dialing flag has
    // to outlast both, or the BUSY afterwards would go unmatched.
    window.CmPort();
    host.Advance(500);
    EXPECT_TRUE(state.Dialing);
    window.CmPort();
    Receive("BUSY\r\n");
    EXPECT_TRUE(host.TimerSet(TimerId::Redial));
}

TEST_F(DialerTest, StartDialingNeedsOkAnOpenPortAndNoDialingRunning) {
    SelectOnly({2, 3});
    window.StartDialing(IDCANCEL);
    EXPECT_FALSE(state.Dialing);

    window.CmPort();
    window.StartDialing(IDOK);
    EXPECT_FALSE(state.Dialing);
    // Counts how often the timer was ever set, so that neither the Cancel nor the closed port can
    // have armed it even briefly.
    EXPECT_EQ(TimerSets(TimerId::Redial), 0u);
    window.CmPort();

    window.StartDialing(IDOK);
    host.Advance(1000);
    EXPECT_EQ(line.TakeSent(), Dial(2));
    Receive("BUSY\r\n");
    // Taken after BUSY has armed the timer. The second OK must not set it again, which would put
    // off the pending dial.
    const std::size_t sets = TimerSets(TimerId::Redial);
    window.StartDialing(IDOK); // a second OK while dialing: the round goes on where it was
    EXPECT_EQ(TimerSets(TimerId::Redial), sets);
    // Entry 2 was the last one dialed and the next dial goes to 3. A restarted round would dial 2
    // again.
    EXPECT_EQ(window.Dialing.RedialIndex, 2);
    host.Advance(1000);
    EXPECT_EQ(line.TakeSent(), Dial(3));
}

TEST_F(DialerTest, TheDialCommandIsPrefixNumberSuffixWithBarsAsReturns) {
    struct Row {
        std::string prefix, number, suffix, sent;
    };
    const std::string digits32(32, '9');
    const Row rows[] = {
        {"ATDT", "5551234", "|", "ATDT5551234\r"},
        {"ATX3|ATDP", "0,123", "", "ATX3\rATDP0,123"},
        {"", "", "", ""},
        // 4 + 32 + 80 characters: the command holds the first 81.
        {"ATDT", digits32, std::string(79, 'S') + "|", "ATDT" + digits32 + std::string(45, 'S')},
        {std::string(80, 'P'), digits32, std::string(80, '|'), std::string(80, 'P') + "9"},
    };
    // Entries count from 1 but the directory's array from 0, so entry 1 reads the number stored at
    // index 0 below.
    SelectOnly({1});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sent);
        ModemStrings& modem = records.Settings.Modem;
        // strcpy checks no length, so a new row's strings have to fit their fields, terminator
        // included.
        std::strcpy(modem.DialPrefix, row.prefix.c_str());
        std::strcpy(modem.DialSuffix, row.suffix.c_str());
        std::strcpy(records.Settings.Directory.PhoneNumber[0], row.number.c_str());
        state.Dialing = false;
        window.StartDialing(IDOK);
        host.Advance(1000);
        // In the fourth row 4 + 32 leaves 45 of the 81 characters for the suffix, so its closing
        // bar is lost. In the fifth, the prefix's 80 leave room for one digit.
        EXPECT_EQ(line.TakeSent(), row.sent);
        EXPECT_EQ(std::string(window.Dialing.DialCommand), row.sent);
    }
}

TEST_F(DialerTest, TheInitialisationStringGoesOutOnlyWhenAskedAndAPortIsOpen) {
    struct Row {
        bool initModem, portOpen;
        const char* initString;
        std::string sent;
    };
    const Row rows[] = {
        {true, true, "ATQ0V1X3|", "ATQ0V1X3\r"},
        {true, true, "ATZ|ATE0|", "ATZ\rATE0\r"},
        {false, true, "ATQ0V1X3|", ""},
        {true, false, "ATQ0V1X3|", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.initString) + (row.initModem ? " init" : " /o") +
                     (row.portOpen ? " open" : " closed"));
        // Toggles the port only when it differs from what the row wants, since the state carries
        // over from the row before.
        if ((state.PortId >= 0) != row.portOpen) window.CmPort();
        state.InitModem = row.initModem;
        std::strcpy(records.Settings.Modem.InitString, row.initString);
        const int writesBefore = line.Calls().writeComm;
        window.SendModemInit();
        EXPECT_EQ(line.TakeSent(), row.sent);
        if (row.sent.empty()) {
            // A write of zero bytes would also leave the line empty, so the number of write calls
            // is compared as well.
            EXPECT_EQ(line.Calls().writeComm, writesBefore) << "nothing written at all";
        }
        // Bars become returns only in what is sent. The stored string must stay as it was, or the
        // settings would hold control characters.
        EXPECT_STREQ(records.Settings.Modem.InitString, row.initString) << "the bars are kept";
    }
}
} // namespace
