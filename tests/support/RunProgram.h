#pragma once
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

// A finished program: its exit code (-1 when it did not exit normally) and what it wrote to
// standard error (and, where it was kept, to standard output).
struct ProgramRun {
    int exitCode = -1;
    std::string errorOutput;
    std::string output;
};

// The environment with the variables named in unset left out and those in set (NAME=value)
// put in.
inline std::vector<std::string> EnvironmentFor(const std::vector<std::string>& unset,
                                               const std::vector<std::string>& set = {}) {
    std::vector<std::string> environment;
    const auto named = [](const char* entry, const std::string& name) {
        return std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=';
    };
    for (char** e = environ; *e; ++e) {
        bool keep = true;
        for (const std::string& name : unset)
            keep = keep && !named(*e, name);
        for (const std::string& entry : set)
            keep = keep && !named(*e, entry.substr(0, entry.find('=')));
        if (keep) environment.emplace_back(*e);
    }
    environment.insert(environment.end(), set.begin(), set.end());
    return environment;
}

// Starts program with args and the given environment, standard input from /dev/null and
// standard error into a pipe whose read end goes to errorOutput; with output given, standard
// output into another whose read end goes there. Returns its process id, or -1.
inline pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                          std::vector<std::string> environment, int& errorOutput,
                          int* output = nullptr) {
    errorOutput = -1;
    if (output) *output = -1;
    std::vector<char*> envp, argv;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string programCopy = program;
    argv.push_back(programCopy.data());
    std::vector<std::string> argsCopy = args;
    for (std::string& a : argsCopy)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    int outFds[2] = {-1, -1};
    if (pipe(pipeFds) != 0) return -1;
    if (output && pipe(outFds) != 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    if (output) {
        posix_spawn_file_actions_adddup2(&actions, outFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, outFds[0]);
    }
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (output) close(outFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        if (output) close(outFds[0]);
        return -1;
    }
    errorOutput = pipeFds[0];
    if (output) *output = outFds[0];
    return pid;
}

// Runs program with args, with the environment less the variables named in unset, standard
// input from /dev/null, and waits for it.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::vector<std::string>& unset) {
    ProgramRun run;
    int errorOutput = -1;
    int output = -1;
    const pid_t pid = SpawnProgram(program, args, EnvironmentFor(unset), errorOutput, &output);
    if (pid < 0) return run;
    // Both pipes until both end, so that neither fills while the other is read.
    pollfd ends[2] = {{errorOutput, POLLIN, 0}, {output, POLLIN, 0}};
    std::string* texts[2] = {&run.errorOutput, &run.output};
    char buffer[4096];
    while (ends[0].fd >= 0 || ends[1].fd >= 0) {
        if (poll(ends, 2, -1) < 0) {
            if (errno == EINTR) continue;
            for (pollfd& end : ends)
                if (end.fd >= 0) close(end.fd);
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (ends[i].fd < 0 || ends[i].revents == 0) continue;
            const ssize_t n = read(ends[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, std::size_t(n));
            } else {
                close(ends[i].fd);
                ends[i].fd = -1; // poll passes over it from now on
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

// A program left running while the test acts on it (signals it). One still running when this
// ends, or when Wait's bound passes, is killed, so no test leaves a program behind.
class RunningProgram {
public:
    RunningProgram(const std::string& program, const std::vector<std::string>& args,
                   std::vector<std::string> environment)
        : pid_(SpawnProgram(program, args, std::move(environment), errorOutput_)) {
        if (errorOutput_ >= 0) fcntl(errorOutput_, F_SETFL, O_NONBLOCK);
    }
    ~RunningProgram() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (errorOutput_ >= 0) close(errorOutput_);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    pid_t Pid() const { return pid_; }

    // Waits until the program has ended, at most boundMs of real time (a watchdog, not a
    // measure): exitCode is -1 when it was killed by a signal or had to be killed at the bound.
    ProgramRun Wait(int boundMs) {
        ProgramRun run;
        for (int waited = 0; pid_ > 0; waited += kPollMs) {
            Drain(run.errorOutput);
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
                break;
            }
            if (waited >= boundMs) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                pid_ = -1;
                run.errorOutput +=
                    "[killed: still running after " + std::to_string(boundMs) + " ms]";
                break;
            }
            usleep(kPollMs * 1000);
        }
        Drain(run.errorOutput);
        return run;
    }

private:
    static constexpr int kPollMs = 10;

    void Drain(std::string& into) {
        char buffer[4096];
        for (ssize_t n; errorOutput_ >= 0 && (n = read(errorOutput_, buffer, sizeof buffer)) > 0;)
            into.append(buffer, std::size_t(n));
    }

    int errorOutput_ = -1;
    pid_t pid_ = -1;
};
