// The virtual modem's SSH line, through the program's comm driver and its dialogs, against
// OpenSSH's sshd on 127.0.0.1 with a host key and a client key made for the test: a key login;
// an unknown host asked about and remembered (the line read back by ssh-keygen -F), then known,
// also once ssh-keygen -H has hashed the file; the terminal's type and size, and a new size sent
// on resize; the host closing the session; a host key declined, and a changed one refused
// before any login; a wrong password refused; the password and keyboard-interactive logins; a
// locked key's passphrase, and an agent; a host that never answers given up after S7; YMODEM
// and ZMODEM downloads and uploads through the session (lrzsz on the host); a flooding
// host's session still escaped and hung up; a refused port BUSY. The program runs on the fake
// host, whose dialogs the test answers.
#include "app/LineQuestions.h"
#include "app/TermApp.h"
#include "common/MenuIds.h"
#include "lines/PortRouter.h"
#include "lines/serial/TermiosComm.h"
#include "platform/fake/FakeHost.h"
#include "support/CommTranscript.h"
#include "support/ProgramFiles.h"
#include "support/SshdProcess.h"
#include "support/TelnetHostProcess.h"
#include "support/TempDir.h"
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

class SshLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = SshdProcess::Unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        std::filesystem::create_directories(dir / "home");
        std::filesystem::create_directories(dir / "downloads");
        std::filesystem::current_path(dir / "downloads");
        SshSettings settings;
        settings.loginName = "root";
        settings.homeDirectory = dir / "home";
        settings.systemKnownHosts = dir / "ssh_known_hosts"; // none
        router.SetSshSettings(settings);
    }

    void Start() {
        app.Records.Paths = MakeProgramDirectory(dir.Path());
        dir.Write("kvtw.INI", "[PORTS]\nCOM1=telnet\n[MODEM]\nInitString=\n");
        app.LoadProfile();
        app.Start("");
        ASSERT_GE(app.Records.State.PortId, 0) << "the virtual modem did not open";
    }
    bool RunUntil(const std::function<bool()>& condition, int seconds = 20) {
        const auto limit = Clock::now() + std::chrono::seconds(seconds);
        while (!condition()) {
            if (Clock::now() > limit) return false;
            pollfd fd{router.GetCommHandle(app.Records.State.PortId), POLLIN, 0};
            poll(&fd, 1, 5);
            host.Advance(5);
        }
        return true;
    }
    bool Read(const std::string& text, int seconds = 20) {
        return RunUntil([&] { return transcript.read.find(text, mark) != std::string::npos; },
                        seconds);
    }
    void Type(const std::string& text) {
        mark = transcript.read.size();
        for (char c : text)
            app.MainWindow().WMChar(std::uint8_t(c));
    }
    void Dial(const SshdProcess& sshd) {
        Type("ATDssh://root@127.0.0.1:" + std::to_string(sshd.Port()) + "\r");
    }
    // The host key dialog, answered with answer; what it said goes into text.
    void AnswerHostKey(int answer, std::string* text = nullptr) {
        host.ScriptDialog([answer, text](FakeHost&, const DialogResource& dialog, void*) {
            EXPECT_STREQ(dialog.name, "SSH_HOST_KEY");
            if (text) *text = dialog.controls[0].text;
            return answer;
        });
    }
    std::string KnownHosts() const { return dir / "home/.ssh/known_hosts"; }

    TempDir dir;
    CurrentDirectoryGuard keep;
    FakeHost host{FakeHost::TestFont()};
    TermiosComm serial;
    PortRouter router{serial, [this] { return host.GetTickCount(); }};
    CommTranscript transcript{router};
    TTermApp app{host, transcript};
    std::size_t mark = 0;
};

TEST_F(SshLineTest, AnUnknownHostIsAskedRememberedAndThenKnownAndTheTerminalIsTold) {
    SshdProcess sshd(dir, dir / "home");
    ASSERT_TRUE(sshd.Listening());
    ASSERT_NO_FATAL_FAILURE(Start());
    std::string asked;
    AnswerHostKey(kConnectAndRememberId, &asked);
    Dial(sshd);
    ASSERT_TRUE(Read("CONNECT")) << transcript.read;
    EXPECT_NE(asked.find("[127.0.0.1]:" + std::to_string(sshd.Port())), std::string::npos) << asked;
    EXPECT_NE(asked.find("ED25519 key's fingerprint is SHA256:"), std::string::npos) << asked;
    // The remembered line is OpenSSH's: its own tool finds the host in it.
    EXPECT_EQ(std::system(("ssh-keygen -F '[127.0.0.1]:" + std::to_string(sshd.Port()) + "' -f " +
                           KnownHosts() + " >/dev/null")
                              .c_str()),
              0)
        << ReadAll(KnownHosts());

    // The ANSI terminal is "ansi" to the host, 80 x 25; a new size reaches it at once.
    Type("echo T=$TERM; stty size\r");
    EXPECT_TRUE(Read("T=ansi\r\n25 80\r\n")) << transcript.read;
    router.SetTerminal("xterm-256color", 100, 30);
    Type("stty size\r");
    EXPECT_TRUE(Read("30 100\r\n")) << transcript.read;

    // The host closing the session is said, then NO CARRIER; the next dial asks nothing, also
    // with the file's names hashed by OpenSSH's tool.
    Type("exit\r");
    EXPECT_TRUE(Read("closed the SSH session.\r\nNO CARRIER\r\n")) << transcript.read;
    SshdProcess::Run("ssh-keygen -q -H -f " + KnownHosts() + " >/dev/null 2>&1");
    ASSERT_EQ(ReadAll(KnownHosts()).rfind("|1|", 0), 0u) << ReadAll(KnownHosts());
    Dial(sshd);
    ASSERT_TRUE(Read("CONNECT")) << transcript.read;
    EXPECT_EQ(host.CountOf(HostCall::Kind::RunDialog), 1u);
    Type("echo T=$TERM\r");
    EXPECT_TRUE(Read("T=xterm-256color\r\n")) << transcript.read;
}

TEST_F(SshLineTest, AHostKeyDeclinedOrChangedEndsTheDialBeforeAnyLogin) {
    SshdProcess sshd(dir, dir / "home");
    ASSERT_NO_FATAL_FAILURE(Start());
    // Declined: nothing is written.
    AnswerHostKey(IDCANCEL);
    Dial(sshd);
    EXPECT_TRUE(Read("was not accepted: nothing was sent to it.\r\nNO CARRIER\r\n"))
        << transcript.read;
    EXPECT_FALSE(std::filesystem::exists(KnownHosts()));

    // Changed: another key on the host's line, which the message names, and no question.
    SshdProcess::Run("ssh-keygen -q -t ed25519 -N '' -f " + (dir / "other"));
    const std::string other = SshdProcess::ReadLine(dir / "other.pub");
    dir.Write("home/.ssh/known_hosts",
              "# keys\n|1|bm90aGluZw==|AAAAAAAAAAAAAAAAAAAAAAAAAAA= " + other +
                  "\n[127.0.0.1]:" + std::to_string(sshd.Port()) + " " + other + "\n");
    Dial(sshd);
    EXPECT_TRUE(Read("NO CARRIER\r\n")) << transcript.read;
    const std::string said = transcript.read.substr(mark);
    EXPECT_NE(said.find("has changed: it is not the one in " + KnownHosts() + " line 3"),
              std::string::npos)
        << said;
    EXPECT_EQ(host.CountOf(HostCall::Kind::RunDialog), 1u) << "no key asked about, no password";
}

TEST_F(SshLineTest, AWrongPasswordIsRefusedAndNeverShown) {
    SshdProcess sshd(dir, dir / "home", SshdProcess::Login::Password);
    // No key of the user's: the password is what is left.
    std::filesystem::remove(dir / "home/.ssh/id_ed25519");
    std::filesystem::remove(dir / "home/.ssh/id_ed25519.pub");
    ASSERT_NO_FATAL_FAILURE(Start());
    AnswerHostKey(kConnectOnceId);
    int asked = 0;
    for (int i = 0; i < 3; ++i)
        host.ScriptDialog([&asked](FakeHost&, const DialogResource& dialog, void* record) {
            EXPECT_STREQ(dialog.name, "SSH_SECRET");
            EXPECT_NE(std::string(dialog.controls[0].text).find("Password for root@127.0.0.1"),
                      std::string::npos);
            EXPECT_TRUE(dialog.controls[1].style & DialogControl::kPassword);
            std::strcpy(static_cast<char*>(record), "not-the-password-7");
            ++asked;
            return IDOK;
        });
    Dial(sshd);
    EXPECT_TRUE(Read("Authentication failed: root@127.0.0.1 was not let in.\r\nNO CARRIER\r\n", 60))
        << transcript.read;
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(transcript.read.find("not-the-password"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(KnownHosts())) << "connect once remembers nothing";
}

// Every byte value, the ones a terminal line or ZMODEM would change first, then random ones.
std::string FileBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = char(i < 256 ? i : random() & 0xFF);
    return bytes;
}

// YMODEM and ZMODEM downloads and uploads through the session, lrzsz at the host's shell: what
// arrives is the file, byte for byte, and no transfer reports a fault.
TEST_F(SshLineTest, YmodemAndZmodemThroughTheSessionByteForByte) {
    SshdProcess sshd(dir, dir / "home");
    const std::string file = FileBytes(70 * 1024, 1);
    dir.Write("host/all.bin", file);
    const std::string upload = dir.Write("up/all-up.bin", file);
    std::filesystem::create_directories(dir / "host/in");
    ASSERT_NO_FATAL_FAILURE(Start());
    AnswerHostKey(kConnectOnceId);
    Dial(sshd);
    ASSERT_TRUE(Read("CONNECT")) << transcript.read;
    Type("stty -echo; cd " + (dir / "host") + "\r");
    const struct {
        const char* name;
        const char* command; // at the host's shell, after a marker is printed
        unsigned protocol;
        bool upload;
        std::string arrives;
    } cases[] = {
        {"YMODEM download", "sb all.bin", MenuId::Ymodem, false, dir / "downloads/all.bin"},
        {"ZMODEM download", "sz all.bin", MenuId::Zmodem, false, dir / "downloads/all.1.bin"},
        {"ZMODEM upload", "cd in && rm -f all-up.bin && rz; cd ..", MenuId::Zmodem, true,
         dir / "host/in/all-up.bin"},
        // rb flushes its line as it ends, which on the host's pseudo-terminal throws its last
        // ACK away: the batch still ends as done.
        {"YMODEM upload", "cd in && rm -f all-up.bin && rb; cd ..", MenuId::Ymodem, true,
         dir / "host/in/all-up.bin"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string marker = "READY-" + std::to_string(++n);
        Type("echo " + marker + " && " + c.command + "\r");
        ASSERT_TRUE(Read(marker + "\r\n")) << transcript.read;
        if (c.upload)
            host.ScriptFileDialog([upload](FakeHost&, std::string& path) {
                path = upload;
                return true;
            });
        const std::size_t readAtStart = transcript.read.size();
        app.MainWindow().WMCommand(c.protocol);
        app.MainWindow().WMCommand(c.upload ? MenuId::Upload : MenuId::Download);
        ASSERT_TRUE(app.Records.State.TransferActive);
        EXPECT_TRUE(RunUntil([&] { return !app.Records.State.TransferActive; }, 60));
        // The host's program ends and its shell prompts again: the file is whole by then.
        ASSERT_TRUE(Read("host# ")) << ::testing::PrintToString(transcript.read.substr(
            transcript.read.size() > 600 ? transcript.read.size() - 600 : 0));
        const std::string arrived = ReadAll(c.arrives);
        EXPECT_TRUE(arrived == file) << arrived.size() << " bytes arrived in " << c.arrives;
        for (const HostCall& call : host.Calls())
            EXPECT_NE(call.kind, HostCall::Kind::MessageBox)
                << call.text << ::testing::PrintToString(transcript.read.substr(readAtStart, 400));
        host.ClearCalls();
    }
}

// A host that floods the session (yes) holds up nothing: the escape is seen in its guard time,
// and ATH hangs up.
TEST_F(SshLineTest, AFloodingHostStillLetsTheEscapeAndTheHangUpThrough) {
    SshdProcess sshd(dir, dir / "home");
    ASSERT_NO_FATAL_FAILURE(Start());
    AnswerHostKey(kConnectOnceId);
    Dial(sshd);
    ASSERT_TRUE(Read("CONNECT")) << transcript.read;
    Type("yes\r");
    ASSERT_TRUE(Read("y\r\ny\r\ny\r\n"));
    EXPECT_FALSE(RunUntil([] { return false; }, 1)); // a second of the flood
    host.Advance(1100);
    Type("+++");
    host.Advance(1100);
    // What the host sent within the guard time comes first; then the modem's answer.
    ASSERT_TRUE(Read("\r\nOK\r\n")) << transcript.read.size() << " bytes read";
    Type("ATH\r");
    EXPECT_TRUE(Read("ATH\r\r\nNO CARRIER\r\n")) << transcript.read.substr(mark);
}

// A password, then the right one, asked for in a dialog each: by the password method, and by
// keyboard-interactive (the host's PAM asking "Password:").
TEST_F(SshLineTest, ThePasswordAskedForLogsInByEitherMethod) {
    const std::string why = SshdProcess::NoOwnPassword();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        SshdProcess::Login login;
        const char* prompt;
    } cases[] = {{SshdProcess::Login::Password, "Password for root@127.0.0.1:"},
                 {SshdProcess::Login::KeyboardInteractive, "root@127.0.0.1: Password:"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompt);
        TempDir hostDir;
        SshdProcess sshd(hostDir, dir / "home", c.login, "right-password-3");
        std::filesystem::remove(dir / "home/.ssh/id_ed25519");
        std::filesystem::remove(dir / "home/.ssh/id_ed25519.pub");
        AnswerHostKey(kConnectOnceId);
        std::string asked;
        for (const char* typed : {"wrong-password", "right-password-3"})
            host.ScriptDialog(
                [typed, &asked](FakeHost&, const DialogResource& dialog, void* record) {
                    asked += std::string(dialog.controls[0].text) + "|";
                    EXPECT_TRUE(dialog.controls[1].style & DialogControl::kPassword);
                    std::strcpy(static_cast<char*>(record), typed);
                    return IDOK;
                });
        const std::size_t dialogs = host.CountOf(HostCall::Kind::RunDialog);
        Dial(sshd);
        ASSERT_TRUE(Read("CONNECT", 30)) << transcript.read << ReadAll(hostDir / "sshd.log");
        EXPECT_EQ(host.CountOf(HostCall::Kind::RunDialog), dialogs + 3)
            << "the key, then two passwords";
        EXPECT_NE(asked.find(c.prompt), std::string::npos) << asked;
        Type("echo IN-$((6*7))\r");
        EXPECT_TRUE(Read("IN-42")) << transcript.read;
        Type("exit\r");
        EXPECT_TRUE(Read("NO CARRIER\r\n")) << transcript.read;
    }
    EXPECT_EQ(transcript.read.find("password-3"), std::string::npos);
}

// A key with a passphrase: asked for, a wrong one asked again, the right one logs in. Then the
// same key held by an SSH agent, and no key file: the agent logs in, nothing is asked.
TEST_F(SshLineTest, ALockedKeyAsksItsPassphraseAndAnAgentAsksNothing) {
    SshdProcess sshd(dir, dir / "home");
    const std::string key = dir / "home/.ssh/id_ed25519";
    SshdProcess::Run("ssh-keygen -q -p -P '' -N 'right-phrase-5' -f " + key + " >/dev/null");
    ASSERT_NO_FATAL_FAILURE(Start());
    AnswerHostKey(kConnectAndRememberId);
    std::string asked;
    for (const char* typed : {"wrong-phrase", "right-phrase-5"})
        host.ScriptDialog([typed, &asked](FakeHost&, const DialogResource& dialog, void* record) {
            asked += std::string(dialog.controls[0].text) + "|";
            std::strcpy(static_cast<char*>(record), typed);
            return IDOK;
        });
    Dial(sshd);
    ASSERT_TRUE(Read("CONNECT")) << transcript.read;
    EXPECT_NE(asked.find("Passphrase for the key " + key +
                         ":|That passphrase does not open the "
                         "key.\nPassphrase for the key " +
                         key + ":|"),
              std::string::npos)
        << asked;
    Type("exit\r");
    ASSERT_TRUE(Read("NO CARRIER\r\n")) << transcript.read;

    // The agent, in the foreground until the test ends it, given the key unlocked.
    const std::string agent = dir / "agent.sock";
    const pid_t agentPid = fork();
    if (agentPid == 0) {
        execlp("ssh-agent", "ssh-agent", "-D", "-a", agent.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 200 && !std::filesystem::exists(agent); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    SshdProcess::Run("ssh-keygen -q -p -P 'right-phrase-5' -N '' -f " + key + " >/dev/null");
    SshdProcess::Run("SSH_AUTH_SOCK=" + agent + " ssh-add -q " + key + " </dev/null");
    SshSettings settings;
    settings.loginName = "root";
    settings.homeDirectory = dir / "home";
    settings.systemKnownHosts = dir / "ssh_known_hosts";
    settings.agentSocket = agent;
    router.SetSshSettings(settings);
    std::filesystem::remove(key);
    std::filesystem::remove(key + ".pub");
    const std::size_t dialogs = host.CountOf(HostCall::Kind::RunDialog);
    Dial(sshd);
    const bool connected = Read("CONNECT");
    kill(agentPid, SIGTERM);
    waitpid(agentPid, nullptr, 0);
    EXPECT_TRUE(connected) << transcript.read;
    EXPECT_EQ(host.CountOf(HostCall::Kind::RunDialog), dialogs);
}

// A host that takes the connection and then says nothing: the dial runs its S7 seconds (on the
// program's clock) beside a window that goes on, then NO ANSWER says what it waited for.
TEST_F(SshLineTest, AHostThatNeverAnswersIsGivenUpAfterS7) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    ASSERT_NO_FATAL_FAILURE(Start());
    Type("ATS7=5\r");
    ASSERT_TRUE(Read("OK\r\n"));
    Type("ATDssh://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "\r");
    // A second of real time: the handshake waits, the window goes on.
    EXPECT_FALSE(RunUntil([&] { return false; }, 1));
    EXPECT_EQ(transcript.read.find("NO ANSWER", mark), std::string::npos);
    host.Advance(5000);
    EXPECT_TRUE(Read("The SSH host had not answered yet.\r\nNO ANSWER\r\n")) << transcript.read;
    close(listener);
}

TEST_F(SshLineTest, ARefusedPortIsBusyAndSaysSo) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string port = std::to_string(RefusingPort());
    Type("ATDssh://127.0.0.1:" + port + "\r");
    EXPECT_TRUE(Read("refused the connection on port " + port + ".\r\nBUSY\r\n"))
        << transcript.read;
}
} // namespace
