// The dtr program itself: its command line, the DTR_COMn variables, its output streams and exit
// codes. Every run points the ports at test devices, never at the machine's serial ports.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct ProgramRun {
    std::string standardOutput;
    std::string standardError;
    int exitCode = -1;
};

std::string ReadToEnd(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t count;
    while ((count = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(count));
    return text;
}

// Runs dtr with arguments, COM1..COM4 set to ports (the environment otherwise as ours, without
// any DTR_COMn of its own).
ProgramRun RunDtr(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& ports) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "DTR_COM", 7) != 0) environment.emplace_back(*entry);
    for (std::size_t i = 0; i < ports.size(); ++i)
        environment.push_back("DTR_COM" + std::to_string(i + 1) + "=" + ports[i]);

    std::vector<char*> argv{const_cast<char*>(DTR_PROGRAM)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    ProgramRun run;
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, DTR_PROGRAM, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    if (spawned == 0) {
        // The answers are a line or two, far below a pipe's capacity: reading one stream to
        // its end first cannot block the other.
        run.standardOutput = ReadToEnd(out[0]);
        run.standardError = ReadToEnd(err[0]);
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            run.exitCode = WEXITSTATUS(status);
    }
    close(out[0]);
    close(err[0]);
    return run;
}

const std::vector<std::string> kMissingPorts = {
    "/nonexistent-dtr-test/com1", "/nonexistent-dtr-test/com2", "/nonexistent-dtr-test/com3",
    "/nonexistent-dtr-test/com4"};

TEST(DtrProgram, NoArgumentShowsTheSyntax) {
    const ProgramRun run = RunDtr({}, kMissingPorts);
    EXPECT_EQ(run.standardOutput, "SYNTAX: DTR {1-4} [on|off]\r\n");
    EXPECT_EQ(run.standardError, "");
    EXPECT_EQ(run.exitCode, 1);
}

TEST(DtrProgram, ArgumentsAreJoinedAndSplitAgain) {
    // "5" and "on" in one argument: still the port number 5, the syntax message.
    const ProgramRun run = RunDtr({"5 on"}, kMissingPorts);
    EXPECT_EQ(run.standardOutput, "SYNTAX: DTR {1-4} [on|off]\r\n");
    EXPECT_EQ(run.exitCode, 1);
}

TEST(DtrProgram, VariableNamesTheDeviceOfEachPort) {
    const ProgramRun run = RunDtr({"2", "on"}, kMissingPorts);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.standardError, "dtr: COM2 (/nonexistent-dtr-test/com2): no such device\r\n");
    EXPECT_EQ(run.exitCode, 2);
}

TEST(DtrProgram, PseudoTerminalAnswersWithoutModemLines) {
    int master = -1;
    int slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    const ProgramRun run = RunDtr({"1"}, {name});
    close(slave);
    close(master);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.standardError, std::string("dtr: COM1 (") + name +
                                     "): the device has no modem control lines (its driver "
                                     "offers none)\r\n");
    EXPECT_EQ(run.exitCode, 2);
}

// The program's answers to the arguments beside the port number: --help and --version on
// standard output with exit code 0, and a device given by its path, named alone in messages.
TEST(DtrProgram, HelpVersionAndDevicePaths) {
    const std::string version = std::string("dtr ") + DTR_EXPECTED_VERSION + "\r\n";
    const struct {
        std::vector<std::string> arguments;
        std::string outputStart; // the start of standard output
        std::string error;       // standard error, whole
        int exitCode;
    } rows[] = {
        {{"--help"}, "Usage: dtr {1-4|DEVICE} [on|off]\r\n", "", 0},
        {{"--help", "2", "on"}, "Usage: dtr {1-4|DEVICE} [on|off]\r\n", "", 0},
        {{"--version"}, version, "", 0},
        {{"/nonexistent-dtr-test/ttyUSB0"},
         "",
         "dtr: /nonexistent-dtr-test/ttyUSB0: no such device\r\n",
         2},
        {{"/nonexistent-dtr-test/ttyUSB0", "on"},
         "",
         "dtr: /nonexistent-dtr-test/ttyUSB0: no such device\r\n",
         2},
        {{"/dev/null", "off"}, "", "dtr: /dev/null: not a terminal device\r\n", 2},
        {{"-h"}, "SYNTAX: DTR {1-4} [on|off]\r\n", "", 1},
    };
    for (const auto& row : rows) {
        const ProgramRun run = RunDtr(row.arguments, kMissingPorts);
        const std::string what = row.arguments.front();
        EXPECT_EQ(run.standardOutput.rfind(row.outputStart, 0), 0u)
            << what << ": " << run.standardOutput;
        if (row.outputStart.empty() || what == "--version") {
            EXPECT_EQ(run.standardOutput, row.outputStart) << what;
        }
        EXPECT_EQ(run.standardError, row.error) << what;
        EXPECT_EQ(run.exitCode, row.exitCode) << what;
    }
}

TEST(DtrProgram, DevicePathOnAPseudoTerminal) {
    int master = -1;
    int slave = -1;
    char name[128] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    const ProgramRun run = RunDtr({name, "on"}, kMissingPorts);
    close(slave);
    close(master);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.standardError,
              std::string("dtr: ") + name +
                  ": the device has no modem control lines (its driver offers none)\r\n");
    EXPECT_EQ(run.exitCode, 2);
}

} // namespace
