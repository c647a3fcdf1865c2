// The ZMODEM receiving protocol alone: a sender's frames and steps of time in, what the core
// does out, with the file in memory. Each exchange is fed whole, one byte at a time and split
// at every point, and must do the same each way.
#include "transfer/ZmodemReceiverCore.h"
#include "ZmodemTestSupport.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Zmodem;
using namespace ZmodemTest;

namespace {
using Log = std::vector<std::string>;

// A string literal with its zero bytes.
template <std::size_t N> std::string S(const char (&s)[N]) {
    // N counts the closing zero, so N - 1 drops it and keeps the zeros inside, where a plain
    // std::string conversion would stop. Callers split their literals behind \0 because digits
    // would join the escape: "\011" is one tab, not a zero and "11".
    return std::string(s, N - 1);
}

// Writes down what the core does as lines of text, in order, so that a test compares one list.
// Frames the core sends are read back by reader_ into entries such as "ZRPOS 0"; progress is left
// out of the log.
class RecordedEffects : public ZmodemReceiveEffects {
public:
    void Send(const std::uint8_t* bytes, std::size_t count) override {
        reader_.Read(bytes, count, log);
    }
    Open OpenFile(ZmodemFileInfo& info, std::uint64_t& offset) override {
        // The numbers are logged in decimal, whatever base the sender wrote them in: a mode sent
        // as 100644 shows as 420, which is octal 644.
        log.push_back("open " + info.name + " " + std::to_string(info.length) + " " +
                      std::to_string(info.mtime) + " " + std::to_string(info.mode) +
                      (info.resumeAsked ? " resume" : ""));
        // The file's name picks the answer, so a test gets a refusal by naming its file "skip" or
        // "fail". Both return before offset and file are touched.
        if (info.name == "skip") return Open::Skip;
        if (info.name == "fail") return Open::Failed;
        // The offset and the contents must agree: with "abcd" as the partial file the core is told
        // 4, and new data is appended behind those four bytes.
        offset = partial.size();
        file = partial;
        return Open::Opened;
    }
    bool WriteData(const std::uint8_t* bytes, std::size_t count) override {
        // One entry for each call, so the log also shows how the data was cut up. As the entries
        // must be the same for a bytewise feed, the core has to hold a subpacket until it is
        // complete.
        log.push_back("write " + std::string(reinterpret_cast<const char*>(bytes), count));
        file.append(reinterpret_cast<const char*>(bytes), count);
        return true;
    }
    bool EndFile(const ZmodemFileInfo& info) override {
        log.push_back("end " + info.name + " " + file);
        return true;
    }
    void ShowProgress(std::uint64_t) override {}
    void Finish() override { log.push_back("finish"); }
    void Abort(const std::string& message) override { log.push_back("abort " + message); }

    Log log;
    std::string partial; // what a partial file of the name holds, to be continued
    std::string file;

private:
    Reader reader_;
};

// One exchange. The bytes go in first, then the time passes, and out holds what both caused
// together.
struct Step {
    Bytes in;       // what the sender sent
    unsigned ticks; // then this many steps of time
    Log out;        // what the core did
};

enum class Split { Whole, Bytewise, At };

// Plays the steps against a new core 66 times: once whole, once bytewise and 64 times cut in two.
// The expected log is the same for all of them, so what the core does may not depend on how the
// bytes arrive.
void RunDownload(const char* what, const std::vector<Step>& steps,
                 const std::string& partial = "") {
    for (const Split split : {Split::Whole, Split::Bytewise, Split::At}) {
        // Split::At: each step's bytes cut in two at every point.
        const std::size_t cuts = split == Split::At ? 64 : 1;
        for (std::size_t cut = 1; cut <= cuts; ++cut) {
            RecordedEffects effects;
            effects.partial = partial;
            ZmodemReceiverCore core(effects);
            core.Start();
            // The core speaks first: Start sends a ZRINIT before any input. An ASSERT, so that a
            // core that starts wrongly is not taken through the steps.
            ASSERT_EQ(effects.log, (Log{"ZRINIT 35 0"})) << what;
            bool ended = false;
            for (std::size_t s = 0; s < steps.size(); ++s) {
                const Step& step = steps[s];
                // Cleared for each step, so the ZRINIT of the start and earlier answers are not
                // counted again.
                effects.log.clear();
                // Once the core has ended it is not called again, in this step or a later one.
                // Empty pieces are skipped as well, which steps of time alone and cuts at either
                // end produce.
                auto feed = [&](const std::uint8_t* b, std::size_t n) {
                    if (!ended && n > 0)
                        ended = core.Receive(b, n) == ZmodemReceiverCore::Outcome::Ended;
                };
                if (split == Split::Whole) {
                    feed(step.in.data(), step.in.size());
                } else if (split == Split::Bytewise) {
                    for (std::size_t i = 0; i < step.in.size(); ++i)
                        feed(&step.in[i], 1);
                } else {
                    // The cut moves through the step in 64ths, rounded down. With 32 bytes, cut 1
                    // gives 0, cut 2 gives 1 and cut 64 gives 32, which leaves the second piece
                    // empty. Up to 64 bytes every point is met; longer steps are cut at 64 points
                    // spread over them.
                    const std::size_t at = std::min(cut * step.in.size() / cuts, step.in.size());
                    feed(step.in.data(), at);
                    feed(step.in.data() + at, step.in.size() - at);
                }
                for (unsigned t = 0; t < step.ticks && !ended; ++t)
                    ended = core.Tick() == ZmodemReceiverCore::Outcome::Ended;
                // The whole list is compared, so an extra answer fails the test just as a missing
                // one does.
                EXPECT_EQ(effects.log, step.out)
                    << what << ", step " << s << ", split " << int(split) << " at " << cut;
            }
        }
    }
}

// A batch from greeting to end. The folder is cut from the name; the length is decimal while time
// and mode are octal, so 14567543212 becomes 1709098634. The second file gives only a length, and
// its time and mode read as 0. Each ZEOF is answered by a ZRINIT that invites the next file, and
// finish waits for the "OO" behind ZFIN.
TEST(ZmodemReceiverCore, ReceivesABatchOfFiles) {
    RunDownload(
        "clean",
        {
            {Peer().Hex(ZRQINIT).Take(), 0, {"ZRINIT 35 0"}},
            {Peer()
                 .File(S("dir/a b.txt\0"
                         "11 14567543212 100644 0 2 12"))
                 .Take(),
             0,
             {"open a b.txt 11 1709098634 420", "ZRPOS 0"}},
            {Peer().Bin(ZDATA, 0).Sub("hello ", ZCRCG).Sub("world", ZCRCE).Bin(ZEOF, 11).Take(),
             0,
             {"write hello ", "write world", "end a b.txt hello world", "ZRINIT 35 0"}},
            {Peer(false)
                 .File(S("empty\0"
                         "0"))
                 .Take(),
             0,
             {"open empty 0 0 0", "ZRPOS 0"}},
            {Peer(false).Bin(ZDATA, 0).Sub("", ZCRCE).Hex(ZEOF, 0).Take(),
             0,
             {"end empty ", "ZRINIT 35 0"}},
            {Peer().Hex(ZFIN).Take(), 0, {"ZFIN 0"}},
            {Peer().Raw("OO").Take(), 0, {"finish"}},
        });
}

TEST(ZmodemReceiverCore, AsksAgainFromTheLastGoodPositionAfterABadSubpacket) {
    // After "abc" the good position is 3. The damaged "def" is not written, and the "ghi", the
    // ZEOF at 9 and the ZDATA at 6 behind it are dropped without an answer of their own: one ZRPOS
    // 3 covers them all. Writing the good "ghi" at once would put it where "def" belongs.
    RunDownload("bad crc",
                {
                    {Peer()
                         .File(S("f\0"
                                 "9"))
                         .Take(),
                     0,
                     {"open f 9 0 0", "ZRPOS 0"}},
                    // "def" is damaged: what follows it is dropped, up to a ZDATA at 3.
                    {Peer()
                         .Bin(ZDATA, 0)
                         .Sub("abc", ZCRCG)
                         .BadSub("def", ZCRCG)
                         .Sub("ghi", ZCRCE)
                         .Bin(ZEOF, 9)
                         .Bin(ZDATA, 6)
                         .Sub("ghi", ZCRCE)
                         .Take(),
                     0,
                     {"write abc", "ZRPOS 3"}},
                    {Peer().Bin(ZDATA, 3).Sub("def", ZCRCG).Sub("ghi", ZCRCE).Bin(ZEOF, 9).Take(),
                     0,
                     {"write def", "write ghi", "end f abcdefghi", "ZRINIT 35 0"}},
                });
    // Here the data itself is sound, but it starts at 3 while nothing has been written. It is
    // refused with ZRPOS 0, and the ZEOF behind it must not end the file.
    RunDownload("lost sync: data at a position not reached",
                {
                    {Peer()
                         .File(S("f\0"
                                 "6"))
                         .Take(),
                     0,
                     {"open f 6 0 0", "ZRPOS 0"}},
                    {Peer().Bin(ZDATA, 3).Sub("def", ZCRCE).Bin(ZEOF, 6).Take(), 0, {"ZRPOS 0"}},
                    {Peer().Bin(ZDATA, 0).Sub("abcdef", ZCRCE).Bin(ZEOF, 6).Take(),
                     0,
                     {"write abcdef", "end f abcdef", "ZRINIT 35 0"}},
                });
    // The header the sender restarts under is damaged: asked again at once, not after the
    // repeat time.
    Bytes restart = Peer().Bin(ZDATA, 3).Sub("def", ZCRCE).Take();
    // The four bytes before the position are indexes 0 to 3, so index 5 lies inside it and the
    // header's check no longer fits.
    restart[5] ^= 0x01; // a position byte behind ZPAD ZDLE 'C' ZDATA
    // The "def" behind the damaged header is sound but has no position to belong to, so it is not
    // written. The second ZRPOS 3 must come with 0 ticks of time.
    RunDownload("restart damaged",
                {
                    {Peer()
                         .File(S("f\0"
                                 "6"))
                         .Take(),
                     0,
                     {"open f 6 0 0", "ZRPOS 0"}},
                    {Peer().Bin(ZDATA, 0).Sub("abc", ZCRCG).BadSub("def", ZCRCE).Take(),
                     0,
                     {"write abc", "ZRPOS 3"}},
                    {restart, 0, {"ZRPOS 3"}},
                    {Peer().Bin(ZDATA, 3).Sub("def", ZCRCE).Bin(ZEOF, 6).Take(),
                     0,
                     {"write def", "end f abcdef", "ZRINIT 35 0"}},
                });
}

// A damaged ZFILE (its header or its data) is answered by ZNAK, which has the sender say it
// again at once.
TEST(ZmodemReceiverCore, AsksForADamagedFileHeaderAgain) {
    Bytes badHeader = Peer()
                          .File(S("g\0"
                                  "3"))
                          .Take();
    badHeader[4] ^= 0x01; // a position byte of the binary header behind ZPAD ZDLE 'C' ZFILE
    // The other half of the pair: here the header is good and its data is damaged, so the core
    // learns of the damage only at the end of the subpacket.
    Bytes badData = Peer()
                        .Bin(ZFILE)
                        .BadSub(S("g\0"
                                  "3"),
                                ZCRCW)
                        .Take();
    // Either way there is one ZNAK and no "open". In the first case the sound file data behind the
    // bad header must neither open a file nor draw a second answer.
    for (const Bytes& damaged : {badHeader, badData})
        RunDownload("damaged ZFILE", {
                                         {damaged, 0, {"ZNAK 0"}},
                                         {Peer()
                                              .File(S("g\0"
                                                      "3"))
                                              .Take(),
                                          0,
                                          {"open g 3 0 0", "ZRPOS 0"}},
                                     });
    // On a silent line the requests go by turns: ZRINIT for a sender that missed ours, ZNAK
    // for one that sent its ZFILE and heard nothing it understood.
    const unsigned repeat = ZmodemReceiverCore::kRepeatTicks;
    // Nothing is fed, so each entry comes from time alone, one for each kRepeatTicks. The third
    // step shows that the turns go round again.
    RunDownload("silent before the file", {
                                              {{}, repeat, {"ZRINIT 35 0"}},
                                              {{}, repeat, {"ZNAK 0"}},
                                              {{}, repeat, {"ZRINIT 35 0"}},
                                          });
}

// A subpacket ended by ZCRCQ or ZCRCW is answered with the position behind it, 2 and then 4, while
// those ended by ZCRCE here get no ZACK. The write stands before its ZACK in the log: a position
// is acknowledged only once its data has been handed over. After ZCRCW the sender opens a new
// ZDATA at 4.
TEST(ZmodemReceiverCore, AcknowledgesWhereTheSenderAsks) {
    RunDownload("ZCRCQ and ZCRCW",
                {
                    {Peer()
                         .File(S("w\0"
                                 "6"))
                         .Take(),
                     0,
                     {"open w 6 0 0", "ZRPOS 0"}},
                    {Peer().Bin(ZDATA, 0).Sub("ab", ZCRCQ).Sub("cd", ZCRCW).Take(),
                     0,
                     {"write ab", "ZACK 2", "write cd", "ZACK 4"}},
                    {Peer().Bin(ZDATA, 4).Sub("ef", ZCRCE).Bin(ZEOF, 6).Take(),
                     0,
                     {"write ef", "end w abcdef", "ZRINIT 35 0"}},
                });
}

// The sender asks for it with ZCRESUM, which reaches OpenFile as resumeAsked. The offset set there
// becomes the ZRPOS 4, and the sender's ZDATA must start at that position. The "end" entry shows
// old and new bytes joined.
TEST(ZmodemReceiverCore, ContinuesAPartialFileFromItsLength) {
    RunDownload("resume",
                {
                    {Peer()
                         .File(S("r\0"
                                 "6"),
                               ZCRESUM)
                         .Take(),
                     0,
                     {"open r 6 0 0 resume", "ZRPOS 4"}},
                    {Peer().Bin(ZDATA, 4).Sub("ef", ZCRCE).Bin(ZEOF, 6).Take(),
                     0,
                     {"write ef", "end r abcdef", "ZRINIT 35 0"}},
                },
                "abcd");
}

TEST(ZmodemReceiverCore, EndsOnTheSendersCancelAndCancelsWhenItGivesUp) {
    // Eight 0x18 bytes arrive in the middle of a subpacket. The "xy" before them was not finished
    // by an end and a check, so it is not written, and the core sends no cancel of its own back.
    RunDownload(
        "cancel by the sender",
        {
            {Peer()
                 .File(S("c\0"
                         "6"))
                 .Take(),
             0,
             {"open c 6 0 0", "ZRPOS 0"}},
            {Peer().Bin(ZDATA, 0).Sub("ab", ZCRCG).Raw("xy\x18\x18\x18\x18\x18\x18\x18\x18").Take(),
             0,
             {"write ab", "abort TRANSFER ABORT: the sender cancelled"}},
        });
    // Here the core is the one that gives up, so the sender must be told: the cancel goes out
    // before the abort is reported.
    RunDownload("a file that will not open",
                {{Peer()
                      .File(S("fail\0"
                              "1"))
                      .Take(),
                  0,
                  {"open fail 1 0 0", "cancel", "abort TRANSFER ABORT: fail will not open."}}});
    // A skipped file is no error. ZSKIP takes the place of ZRPOS, and the session goes on to its
    // normal ZFIN.
    RunDownload("skipped", {{Peer()
                                 .File(S("skip\0"
                                         "1"))
                                 .Take(),
                             0,
                             {"open skip 1 0 0", "ZSKIP 0"}},
                            {Peer().Hex(ZFIN).Take(), 0, {"ZFIN 0"}}});
}

TEST(ZmodemReceiverCore, RepeatsItsRequestOnASilentLineThenGivesUp) {
    const unsigned repeat = ZmodemReceiverCore::kRepeatTicks;
    // The first two steps pin the moment: one tick short of kRepeatTicks is silent, the next one
    // repeats. The ZRINIT repeated here does not count later, as the loop below still expects the
    // full kMaxRepeats requests once data has come in.
    std::vector<Step> steps = {
        {{}, repeat - 1, {}},
        {{}, 1, {"ZRINIT 35 0"}},
        {Peer()
             .File(S("t\0"
                     "4"))
             .Take(),
         0,
         {"open t 4 0 0", "ZRPOS 0"}},
        {Peer().Bin(ZDATA, 0).Sub("ab", ZCRCG).Take(), 0, {"write ab"}},
    };
    // Data stopped: ZRPOS at the last good position, again and again, then the cancel.
    for (int i = 0; i < ZmodemReceiverCore::kMaxRepeats; ++i)
        steps.push_back({{}, repeat, {"ZRPOS 2"}});
    // After kMaxRepeats unanswered requests one more full period passes before the core gives up,
    // so the silence lasts kMaxRepeats + 1 periods in all.
    steps.push_back(
        {{}, repeat, {"cancel", "abort TRANSFER ABORT: nothing from the sender for 30 seconds"}});
    RunDownload("silence", steps);
    // By ZFIN the files are already complete, so a missing "OO" leads to finish after kOverTicks,
    // not to an abort.
    RunDownload("no OO behind ZFIN", {{Peer().Hex(ZFIN).Take(), 0, {"ZFIN 0"}},
                                      {{}, ZmodemReceiverCore::kOverTicks, {"finish"}}});
}

// When an answer is lost, the sender says its last frame again. The second ZFILE gets its ZRPOS 0
// without another "open", and the second ZEOF its ZRINIT without another "end"; acting on them
// twice would open or close the same file twice.
TEST(ZmodemReceiverCore, RepeatsAnAnswerTheSenderMissed) {
    RunDownload("repeated ZFILE and ZEOF",
                {
                    {Peer()
                         .File(S("d\0"
                                 "2"))
                         .Take(),
                     0,
                     {"open d 2 0 0", "ZRPOS 0"}},
                    {Peer()
                         .File(S("d\0"
                                 "2"))
                         .Take(),
                     0,
                     {"ZRPOS 0"}},
                    {Peer().Bin(ZDATA, 0).Sub("xy", ZCRCE).Bin(ZEOF, 2).Take(),
                     0,
                     {"write xy", "end d xy", "ZRINIT 35 0"}},
                    {Peer().Bin(ZEOF, 2).Take(), 0, {"ZRINIT 35 0"}},
                });
}

// The ZACK for a ZSINIT comes once its data subpacket is in, even an empty one. A ZCOMMAND is
// answered with ZCOMPL 1 and leaves no other entry. The ZFILE that follows is taken as usual, so
// neither frame disturbs the session.
TEST(ZmodemReceiverCore, AcknowledgesZsinitAndNeverRunsACommand) {
    RunDownload("ZSINIT and ZCOMMAND",
                {
                    {Peer().HexFlags(ZSINIT, TESCCTL).Sub("attn", ZCRCW).Take(), 0, {"ZACK 0"}},
                    {Peer(false).HexFlags(ZSINIT, 0).Sub("", ZCRCW).Take(), 0, {"ZACK 0"}},
                    {Peer().Bin(ZCOMMAND).Sub(S("rm -rf ~\0"), ZCRCW).Take(), 0, {"ZCOMPL 1"}},
                    {Peer()
                         .File(S("f\0"
                                 "1"))
                         .Take(),
                     0,
                     {"open f 1 0 0", "ZRPOS 0"}},
                });
}

TEST(ZmodemReceiverCore, ReadsTheFileHeadersFields) {
    // The flags tell a field that was sent from one that was not, as length alone is 0 both for an
    // empty file and for one whose size is unknown.
    struct Case {
        std::string data;
        const char* name;
        std::uint64_t length;
        bool hasLength, hasMtime;
        std::uint32_t mode;
    };
    // Both kinds of slash cut a path down to its last part, and the escape byte in a name becomes
    // "_". "abc" is not an octal number, so that file has no time. Data without a zero byte is all
    // name. Of the mode only the permission bits stay: 100755 gives 0755, and 4777 gives 0777.
    const Case cases[] = {
        {S("a.zip\0"
           "4000000 15000000000 100755 0 1 4000000"),
         "a.zip", 4000000, true, true, 0755},
        {S("/etc/passwd\0"
           "5"),
         "passwd", 5, true, false, 0},
        {S("..\\..\\x\0"), "x", 0, false, false, 0},
        {S("bad\x1b[2Jname\0"
           "7 abc"),
         "bad_[2Jname", 7, true, false, 0},
        {std::string("noend"), "noend", 0, false, false, 0},
        {S("s\0"
           "1 1 4777"),
         "s", 1, true, true, 0777},
    };
    for (const Case& c : cases) {
        // Called directly, without a core. The size is passed along because the data has zero
        // bytes inside.
        const ZmodemFileInfo info =
            ReadZmodemFileInfo(reinterpret_cast<const std::uint8_t*>(c.data.data()), c.data.size());
        EXPECT_EQ(info.name, c.name);
        EXPECT_EQ(info.length, c.length) << c.name;
        EXPECT_EQ(info.hasLength, c.hasLength) << c.name;
        EXPECT_EQ(info.hasMtime, c.hasMtime) << c.name;
        EXPECT_EQ(info.mode, c.mode) << c.name;
    }
}
} // namespace
