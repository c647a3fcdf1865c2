// The terminal description kvtw against the interpreter: each capability, instantiated by the
// ncurses library's own tput, does on the screen what the capability means; and real ncurses
// programs (dialog, less, nano), run with TERM=kvtw on an 80 x 25 pseudo-terminal, draw
// through the interpreter the screen they mean to draw, with no escape sequence left as text.
//
// The programs run in real time on their pty; a watchdog bounds every run. What they wrote is
// then fed to a terminal window on the fake host in one go.
#include "platform/Color.h"
#include "platform/TerminalFont.h"
#include "platform/fake/FakeHost.h"
#include "platform/fake/MemoryLine.h"
#include "support/LineReplies.h"
#include "support/RunProgram.h"
#include "support/ScreenText.h"
#include "support/TempDir.h"
#include "terminal/AnsiWindow.h"
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

#ifdef KVTW_TERMINFO_DIR
constexpr const char* kTerminfoDir = KVTW_TERMINFO_DIR;
#else
constexpr const char* kTerminfoDir = nullptr;
#endif

// The directory of a program on PATH, or "" when there is none.
std::string FindProgram(const std::string& name) {
    std::istringstream path(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    for (std::string dir; std::getline(path, dir, ':');) {
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// The environment the programs run in: TERM=kvtw from the build's compiled description, the C
// locale (the terminal shows bytes as code page 437, not UTF-8), a home of their own (no
// personal settings), and no size from the environment (the pty's size counts).
std::vector<std::string> KvtwEnvironment(const std::string& home,
                                         std::vector<std::string> more = {}) {
    std::vector<std::string> set{"TERM=kvtw", std::string("TERMINFO=") + kTerminfoDir, "LC_ALL=C",
                                 "HOME=" + home, "LESSHISTFILE=-"};
    set.insert(set.end(), more.begin(), more.end());
    return EnvironmentFor({"LANG", "LANGUAGE", "LC_CTYPE", "LINES", "COLUMNS", "DIALOGRC", "LESS",
                           "LESSOPEN", "LESSCLOSE", "TERMCAP", "NCURSES_NO_UTF8_ACS"},
                          set);
}

// The argument and environment vectors execve takes, made before forking.
class ExecVectors {
public:
    ExecVectors(std::vector<std::string> argv, std::vector<std::string> environment)
        : strings_(std::move(argv)), environment_(std::move(environment)) {
        for (std::string& s : strings_)
            argv_.push_back(s.data());
        argv_.push_back(nullptr);
        for (std::string& s : environment_)
            envp_.push_back(s.data());
        envp_.push_back(nullptr);
    }
    // In the child: runs the program, or ends the child.
    [[noreturn]] void Exec() {
        execve(argv_[0], argv_.data(), envp_.data());
        _exit(127);
    }

private:
    std::vector<std::string> strings_, environment_;
    std::vector<char*> argv_, envp_;
};

// What a program prints on its standard output (the bytes of tput), standard input and error
// from /dev/null.
std::string ProgramOutput(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment) {
    ExecVectors exec(argv, environment);
    int out[2];
    if (pipe(out) != 0) return "";
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(null, 2);
        exec.Exec();
    }
    close(out[1]);
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, std::size_t(n));
    close(out[0]);
    waitpid(pid, nullptr, 0);
    return bytes;
}

// One step of a program's run: once its output holds `after` and it has then been quiet for a
// moment (it waits for input), the keys are typed.
struct Step {
    std::string after;
    std::string keys;
};

// What a program wrote on its pty, and how much of it there was when each step's keys were
// typed (the screen it was waiting on).
struct PtyRun {
    std::string output;
    std::vector<std::size_t> typedAt;
};

// Runs argv on an 80 x 25 pseudo-terminal, types each step's keys in turn and returns all it
// wrote until it ended. A run still going after the bound is killed (and fails the test).
PtyRun RunOnPty(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                const std::vector<Step>& steps, const std::string& directory) {
    winsize size{};
    size.ws_row = kScreenRows;
    size.ws_col = kScreenColumns;
    ExecVectors exec(argv, environment);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        ADD_FAILURE() << "forkpty failed";
        return {};
    }
    if (pid == 0) {
        if (chdir(directory.c_str()) != 0) _exit(126);
        exec.Exec();
    }
    using Clock = std::chrono::steady_clock;
    constexpr auto kBound = std::chrono::seconds(20);
    constexpr int kQuietMs = 300;
    const auto start = Clock::now();
    PtyRun run;
    std::string& output = run.output;
    std::size_t step = 0;
    std::size_t searchedFrom = 0; // where the next step's marker is looked for
    bool ended = false;
    while (!ended) {
        if (Clock::now() - start > kBound) {
            ADD_FAILURE() << argv[0] << " still running after the bound; it wrote " << output.size()
                          << " bytes";
            break;
        }
        pollfd p{master, POLLIN, 0};
        const int ready = poll(&p, 1, kQuietMs);
        if (ready > 0) {
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) {
                ended = true; // the program closed its side: it has ended
            } else {
                output.append(buffer, std::size_t(n));
            }
            continue;
        }
        // Quiet: the program waits for input.
        if (step < steps.size() &&
            output.find(steps[step].after, searchedFrom) != std::string::npos) {
            searchedFrom = output.size();
            run.typedAt.push_back(output.size());
            const std::string& keys = steps[step].keys;
            if (write(master, keys.data(), keys.size()) != ssize_t(keys.size()))
                ADD_FAILURE() << "could not type to " << argv[0];
            ++step;
        }
    }
    EXPECT_EQ(step, steps.size()) << argv[0] << " never showed \""
                                  << steps[std::min(step, steps.size() - 1)].after << "\"";
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    return run;
}

// A terminal window on the fake host, as at window creation, fed what a program wrote.
class TerminfoScreen : public ::testing::Test {
protected:
    TerminfoScreen() : window(host, replies, maps) {
        host.Attach(&window);
        window.ResetTerminal();
        state = line.OpenComm("COM1", 2048, 1024);
        host.UpdateWindow();
    }
    void SetUp() override {
        ASSERT_NE(kTerminfoDir, nullptr) << "tic was not found when the build was configured: "
                                            "install ncurses-bin (scripts/setup.sh test)";
    }
    std::string Require(const std::string& name) {
        const std::string program = FindProgram(name);
        if (program.empty())
            ADD_FAILURE() << name << " is not installed (scripts/setup.sh test installs it)";
        return program;
    }

    void Feed(const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size(); at += 511) {
            const std::size_t count = std::min<std::size_t>(511, bytes.size() - at);
            window.AnsiBuf(std::uint16_t(count),
                           reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
        }
    }
    std::uint8_t Cell(int column, int row) const { return window.ScreenChars[row][column]; }
    int Fore(int column, int row) const {
        return TAnsiWindow::AttrForeground(window.ScreenAttrs[row][column]);
    }
    int Back(int column, int row) const {
        return TAnsiWindow::AttrBackground(window.ScreenAttrs[row][column]);
    }
    // The whole screen, one line a row, for failure messages.
    std::string Picture() const {
        std::string picture;
        for (int r = 0; r < kScreenRows; ++r)
            picture += "|" + ScreenRow(window, r) + "|\n";
        return picture;
    }
    // No cell holds an escape byte or a '[': nothing of a control sequence was shown as text.
    void ExpectNoSequenceAsText() const {
        for (int r = 0; r < kScreenRows; ++r)
            for (int c = 0; c < kScreenColumns; ++c)
                ASSERT_TRUE(Cell(c, r) != 27 && Cell(c, r) != '[')
                    << "a sequence shown as text at row " << r << ", column " << c << "\n"
                    << Picture();
    }
    // The row and column where text starts on the screen, or {-1, -1}.
    std::pair<int, int> Find(const std::string& text) const {
        for (int r = 0; r < kScreenRows; ++r) {
            const std::size_t at = ScreenRow(window, r).find(text);
            if (at != std::string::npos) return {r, int(at)};
        }
        return {-1, -1};
    }

    TempDir home;
    FakeHost host{FakeHost::TestFont()};
    MemoryLine line;
    std::int16_t state = -1;
    LineReplies replies{line, state};
    MapScreens maps;
    TAnsiWindow window;
};

// The capabilities infocmp reads from a compiled entry, name to value ("" for a flag).
std::map<std::string, std::string> Capabilities(const std::string& infocmp,
                                                const std::string& entry) {
    std::map<std::string, std::string> capabilities;
    std::istringstream lines(
        ProgramOutput({infocmp, "-x", "-1", "-A", kTerminfoDir, entry}, KvtwEnvironment("/")));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] != '\t') continue; // comments, the entry's names
        line = line.substr(1, line.size() - 2);        // the tab, the comma
        const std::size_t split = line.find_first_of("=#");
        capabilities[line.substr(0, split)] =
            split == std::string::npos ? "" : line.substr(split + 1);
    }
    return capabilities;
}

TEST_F(TerminfoScreen, TheEntryChecksCleanAndClaimsNothingTheTerminalLacks) {
    const std::string tic = Require("tic");
    const ProgramRun check = RunProgram(tic, {"-c", "-x", KVTW_TERMINFO_FILE}, {});
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_EQ(check.errorOutput, "");

    const std::string infocmp = Require("infocmp");
    const auto kvtw = Capabilities(infocmp, "kvtw");
    for (const char* present :
         {"cols", "lines", "xenl", "cup", "clear", "el", "sgr0", "setaf", "setab", "acsc", "kbs"})
        EXPECT_EQ(kvtw.count(present), 1u) << present;
    EXPECT_EQ(kvtw.at("cols"), "80");
    EXPECT_EQ(kvtw.at("lines"), "25");
    // No wrap, no scrolling region, no inserting or deleting, no reverse scroll, no second
    // screen, no cursor visibility, no clear to the end of the screen or from the line's start,
    // no character set switching, no underline, and no keys the terminal does not send.
    for (const char* absent :
         {"am",    "bs",    "csr",   "il1",   "il",    "dl1",   "dl",    "ich1",  "ich",   "dch1",
          "dch",   "ech",   "ri",    "rin",   "indn",  "hpa",   "vpa",   "smcup", "rmcup", "cnorm",
          "civis", "cvvis", "ed",    "el1",   "smacs", "rmacs", "enacs", "smul",  "rmul",  "dim",
          "kcuu1", "kcud1", "kcuf1", "kcub1", "khome", "kf1",   "kf9",   "smkx",  "rmkx",  "u9"})
        EXPECT_EQ(kvtw.count(absent), 0u) << absent;

    // kvtw-ansikeys is kvtw and the keys the ANSI Keys setting sends.
    auto ansiKeys = Capabilities(infocmp, "kvtw-ansikeys");
    const std::map<std::string, std::string> keys = {
        {"kcuu1", "\\E[A"},  {"kcud1", "\\E[B"},  {"kcuf1", "\\E[C"}, {"kcub1", "\\E[D"},
        {"khome", "\\E[H"},  {"kend", "\\E[F"},   {"kpp", "\\E[5~"},  {"knp", "\\E[6~"},
        {"kich1", "\\E[2~"}, {"kdch1", "\\E[3~"}, {"kf9", "\\E[20~"}, {"kf10", "\\E[21~"},
        {"kf11", "\\E[23~"}, {"kf12", "\\E[24~"}};
    for (const auto& [name, value] : keys) {
        EXPECT_EQ(ansiKeys[name], value) << name;
        ansiKeys.erase(name);
    }
    EXPECT_EQ(ansiKeys, kvtw);
}

// A capability instantiated by tput, from a start position, and where the cursor must be
// afterwards.
struct CursorCase {
    std::vector<std::string> tput; // capability and parameters
    int startColumn, startRow;
    int column, row;
};

TEST_F(TerminfoScreen, CursorCapabilitiesMoveWhereTheyMean) {
    const std::string tput = Require("tput");
    const CursorCase cases[] = {
        {{"cup", "4", "9"}, 0, 0, 9, 4}, {{"cup", "24", "79"}, 0, 0, 79, 24},
        {{"home"}, 30, 10, 0, 0},        {{"cuu1"}, 30, 10, 30, 9},
        {{"cud1"}, 30, 10, 30, 11},      {{"cuf1"}, 30, 10, 31, 10},
        {{"cub1"}, 30, 10, 29, 10},      {{"cuu", "7"}, 30, 10, 30, 3},
        {{"cud", "12"}, 30, 10, 30, 22}, {{"cuf", "45"}, 30, 10, 75, 10},
        {{"cub", "23"}, 30, 10, 7, 10},  {{"cr"}, 30, 10, 0, 10},
        {{"nel"}, 30, 10, 0, 11},        {{"ht"}, 30, 10, 32, 10},
        {{"clear"}, 30, 10, 0, 0},
    };
    for (const CursorCase& c : cases) {
        std::vector<std::string> argv{tput, "-T", "kvtw"};
        argv.insert(argv.end(), c.tput.begin(), c.tput.end());
        const std::string bytes = ProgramOutput(argv, KvtwEnvironment(home.Path()));
        ASSERT_FALSE(bytes.empty()) << c.tput[0] << ": tput gave nothing";
        window.GotoXY(std::int16_t(c.startColumn), std::int16_t(c.startRow));
        Feed(bytes);
        EXPECT_EQ(window.CurX, c.column) << c.tput[0];
        EXPECT_EQ(window.CurY, c.row) << c.tput[0];
        EXPECT_TRUE(window.EscBuffer.Empty()) << c.tput[0] << " left a sequence pending";
    }
    ExpectNoSequenceAsText();
}

TEST_F(TerminfoScreen, ClearsSaveRestoreAndTheCursorReport) {
    const std::string tput = Require("tput");
    const auto cap = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {tput, "-T", "kvtw"});
        return ProgramOutput(args, KvtwEnvironment(home.Path()));
    };
    Feed("0123456789");
    window.GotoXY(4, 0);
    Feed(cap({"el"}));
    EXPECT_EQ(ScreenText(window, 0), "0123");

    window.GotoXY(12, 6);
    Feed(cap({"sc"}) + cap({"cup", "20", "3"}) + cap({"rc"}));
    EXPECT_EQ(window.CurX, 12);
    EXPECT_EQ(window.CurY, 6);

    // The report the terminal sends for u7 has the form u6 describes (row and column 1-based).
    window.GotoXY(8, 4);
    line.TakeSent();
    Feed(cap({"u7"}));
    EXPECT_EQ(line.TakeSent(), cap({"u6", "4", "8"}));

    Feed(cap({"clear"}));
    for (int r = 0; r < kScreenRows; ++r)
        EXPECT_EQ(ScreenText(window, r), "") << "row " << r;
}

// A curses colour number: red is bit 0, green bit 1, blue bit 2.
TEST_F(TerminfoScreen, ColourNumbersShowTheCursesColours) {
    const std::string tput = Require("tput");
    for (int colour = 0; colour < 8; ++colour) {
        const auto cap = [&](const char* name) {
            return ProgramOutput({tput, "-T", "kvtw", name, std::to_string(colour)},
                                 KvtwEnvironment(home.Path()));
        };
        Feed(cap("setaf") + cap("setab"));
        for (const int shown : {window.Foreground, window.Background}) {
            const COLORREF rgb = ColorTable[shown];
            EXPECT_EQ(GetRValue(rgb) != 0, (colour & 1) != 0) << "colour " << colour;
            EXPECT_EQ(GetGValue(rgb) != 0, (colour & 2) != 0) << "colour " << colour;
            EXPECT_EQ(GetBValue(rgb) != 0, (colour & 4) != 0) << "colour " << colour;
        }
    }
}

// Each line-drawing character of acsc, sent as its byte, shows the glyph curses means by it.
TEST_F(TerminfoScreen, LineDrawingBytesAreTheCp437Glyphs) {
    const std::map<char, char32_t> meant = {
        {'`', 0x2666}, // diamond
        {'a', 0x2592}, // checker board
        {'f', 0x00B0}, // degree
        {'g', 0x00B1}, // plus/minus
        {'h', 0x2591}, // board of squares
        {'j', 0x2518}, {'k', 0x2510}, {'l', 0x250C}, {'m', 0x2514},
        {'n', 0x253C}, {'q', 0x2500}, {'t', 0x251C}, {'u', 0x2524},
        {'v', 0x2534}, {'w', 0x252C}, {'x', 0x2502}, {'y', 0x2264}, // less or equal
        {'z', 0x2265},                                              // greater or equal
        {'{', 0x03C0},                                              // pi
        {'}', 0x00A3},                                              // pound
        {'~', 0x2219},                                              // bullet
        {'0', 0x2588},                                              // block
    };
    const std::string acsc =
        ProgramOutput({Require("tput"), "-T", "kvtw", "acsc"}, KvtwEnvironment(home.Path()));
    ASSERT_EQ(acsc.size() % 2, 0u) << acsc;
    ASSERT_EQ(acsc.size() / 2, meant.size()) << acsc;
    for (std::size_t i = 0; i < acsc.size(); i += 2) {
        const std::uint8_t byte = std::uint8_t(acsc[i + 1]);
        ASSERT_TRUE(meant.count(acsc[i])) << "acsc maps " << acsc[i];
        EXPECT_EQ(kCp437ToUnicode[byte], meant.at(acsc[i])) << "acsc " << acsc[i];
        // A control byte would be acted on, or taken by flow control, instead of shown.
        EXPECT_TRUE(byte >= 32 || byte == 4) << "acsc " << acsc[i];
    }
}

TEST_F(TerminfoScreen, DialogDrawsItsBoxInLineDrawingGlyphs) {
    const std::string dialog = Require("dialog");
    const PtyRun run =
        RunOnPty({dialog, "--backtitle", "KVTW test", "--colors", "--msgbox",
                  "Hello from the host, \\Zrreversed\\Zn", "8", "40"},
                 KvtwEnvironment(home.Path()), {{"Hello from the host", "\r"}}, home.Path());
    Feed(run.output);
    ExpectNoSequenceAsText();

    const auto [textRow, textColumn] = Find("Hello from the host");
    ASSERT_GE(textRow, 0) << Picture();
    // The box: 40 x 8 around the text, corners, edges and the line above the button.
    const auto [top, left] = Find("\xDA\xC4\xC4\xC4");
    ASSERT_GE(top, 0) << Picture();
    const int right = left + 39;
    const int bottom = top + 7;
    ASSERT_LT(bottom, kScreenRows) << Picture();
    EXPECT_EQ(Cell(right, top), 0xBF) << Picture();
    EXPECT_EQ(Cell(left, bottom), 0xC0) << Picture();
    EXPECT_EQ(Cell(right, bottom), 0xD9) << Picture();
    for (int c = left + 1; c < right; ++c) {
        EXPECT_EQ(Cell(c, top), 0xC4) << "column " << c << "\n" << Picture();
        EXPECT_EQ(Cell(c, bottom), 0xC4) << "column " << c << "\n" << Picture();
    }
    int separators = 0;
    for (int r = top + 1; r < bottom; ++r) {
        if (Cell(left, r) == 0xC3) {
            ++separators;
            EXPECT_EQ(Cell(right, r), 0xB4) << Picture();
            continue;
        }
        EXPECT_EQ(Cell(left, r), 0xB3) << "row " << r << "\n" << Picture();
        EXPECT_EQ(Cell(right, r), 0xB3) << "row " << r << "\n" << Picture();
    }
    EXPECT_EQ(separators, 1) << Picture();
    EXPECT_TRUE(textRow > top && textRow < bottom && textColumn > left && textColumn < right)
        << Picture();
    EXPECT_GT(Find("OK").first, textRow) << Picture();
    // The backdrop title on the top row, and the colours: black text on white in the box, a
    // blue backdrop around it.
    EXPECT_EQ(Find("KVTW test"), std::make_pair(0, 1)) << Picture();
    EXPECT_EQ(Fore(textColumn, textRow), 0);
    EXPECT_EQ(Back(textColumn, textRow), 7);
    EXPECT_EQ(Back(left / 2, top + 3), 1);
    // Reverse video within the box's colours: white on black.
    const auto [reversedRow, reversedColumn] = Find("reversed");
    ASSERT_EQ(reversedRow, textRow) << Picture();
    for (int c = reversedColumn; c < reversedColumn + 8; ++c) {
        EXPECT_EQ(Fore(c, reversedRow), 7) << "column " << c;
        EXPECT_EQ(Back(c, reversedRow), 0) << "column " << c;
    }
    EXPECT_EQ(Back(reversedColumn - 2, reversedRow), 7);
}

TEST_F(TerminfoScreen, LessPagesForwardAndBack) {
    const std::string less = Require("less");
    std::string text;
    for (int n = 1; n <= 40; ++n) {
        char lineText[16];
        std::snprintf(lineText, sizeof lineText, "line %02d", n);
        text += lineText;
        if (n == 30) text += " " + std::string(72, 'a') + std::string(20, 'b'); // 100 wide
        text += "\n";
    }
    home.Write("file.txt", text);
    // The first page, the next one, back to the first (repainted: the terminal cannot scroll
    // backward), then quit. LESS=-d: no warning that it cannot.
    const PtyRun run =
        RunOnPty({less, "file.txt"}, KvtwEnvironment(home.Path(), {"LESS=-d"}),
                 {{"line 24", " "}, {"line 40", "b"}, {"line 01", "q"}}, home.Path());
    ASSERT_EQ(run.typedAt.size(), 3u);
    Feed(run.output.substr(0, run.typedAt[1]));
    ExpectNoSequenceAsText();

    // Line 30 is wrapped at the last column; the rows run on in order to line 40.
    const int row30 = Find("line 30").first;
    ASSERT_GE(row30, 5) << Picture();
    ASSERT_LE(row30 + 12, kLastRow) << Picture();
    EXPECT_EQ(ScreenRow(window, row30), "line 30 " + std::string(72, 'a')) << Picture();
    EXPECT_EQ(ScreenText(window, row30 + 1), std::string(20, 'b')) << Picture();
    for (int n = 31; n <= 40; ++n)
        EXPECT_EQ(ScreenText(window, row30 + 2 + n - 31), "line " + std::to_string(n)) << Picture();
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(ScreenText(window, row30 - r), "line " + std::to_string(30 - r)) << Picture();
    // less's prompt, in reverse video, on the last row.
    const auto [endRow, endColumn] = Find("(END)");
    EXPECT_EQ(endRow, kLastRow) << Picture();
    if (endRow == kLastRow) {
        EXPECT_EQ(Fore(endColumn, endRow), 0);
        EXPECT_EQ(Back(endColumn, endRow), 7);
    }

    // Back on the first page.
    Feed(run.output.substr(run.typedAt[1]));
    ExpectNoSequenceAsText();
    for (int r = 0; r < kLastRow; ++r) {
        char lineText[16];
        std::snprintf(lineText, sizeof lineText, "line %02d", r + 1);
        EXPECT_EQ(ScreenText(window, r), lineText) << Picture();
    }
}

TEST_F(TerminfoScreen, NanoEditsAndAsksBeforeLeaving) {
    const std::string nano = Require("nano");
    // Type a line, ask to leave, then decline saving at its prompt.
    const PtyRun run = RunOnPty(
        {nano, "-I", "notes.txt"}, KvtwEnvironment(home.Path()),
        {{"Exit", "Typed on KVTW"}, {"KVTW", "\x18"}, {"Save modified buffer", "n"}}, home.Path());
    ASSERT_EQ(run.typedAt.size(), 3u);
    // The screen nano waits on with its question.
    Feed(run.output.substr(0, run.typedAt[2]));
    ExpectNoSequenceAsText();
    EXPECT_NE(ScreenRow(window, 0).find("notes.txt"), std::string::npos) << Picture();
    const auto [typedRow, typedColumn] = Find("Typed on KVTW");
    EXPECT_GE(typedRow, 1) << Picture();
    EXPECT_EQ(typedColumn, 0) << Picture();
    EXPECT_GT(Find("Save modified buffer").first, typedRow) << Picture();
    EXPECT_NE(ScreenRow(window, kLastRow).find("Cancel"), std::string::npos) << Picture();

    // Leaving, nano turns bracketed paste off with a sequence of its own, not one of the
    // description's: the terminal shows it as text on the bottom row, where the cursor is.
    Feed(run.output.substr(run.typedAt[2]));
    EXPECT_EQ(ScreenText(window, kLastRow), "\x1b[?2004l") << Picture();
}

} // namespace
