#include "lines/serial/UucpLock.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The HDB ASCII format: the id right-aligned in ten characters, then a newline.
constexpr int kOwnerWidth = 10;
// A lock file is this short; anything longer is not one we can read.
constexpr std::size_t kLongestContents = 64;
// Taking the lock: make it; if there is one, look at it and remove it if stale; make it again.
// A lock file that turns up again at every try is being taken by someone else just then.
constexpr int kTakeAttempts = 3;
// No process id is higher: the kernel's own limit (PID_MAX_LIMIT on 64-bit systems).
constexpr std::int32_t kHighestProcessId = 4 * 1024 * 1024;
// Lock files can be read by everyone, as the other programs expect.
constexpr mode_t kLockFileMode = 0644;

bool UsableDirectory(const std::string& directory) {
    struct stat status {};
    return stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           access(directory.c_str(), W_OK | X_OK) == 0;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

enum class Made { Created, Exists, Failed };

// Writes our lock file whole under a temporary name in directory, then links it to lockPath:
// the link either makes the lock, complete, or finds one there.
Made MakeLockFile(const std::string& directory, const std::string& lockPath) {
    std::string temporary = directory + "/LTMP.XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return Made::Failed;
    const bool written =
        WriteAll(fd, UucpLock::Contents(getpid())) && fchmod(fd, kLockFileMode) == 0;
    const bool closed = close(fd) == 0;
    Made made = Made::Failed;
    if (written && closed) {
        if (link(temporary.c_str(), lockPath.c_str()) == 0) {
            made = Made::Created;
        } else if (errno == EEXIST) {
            made = Made::Exists;
        }
    }
    unlink(temporary.c_str());
    return made;
}

enum class Found { Gone, Owner, Unreadable };

struct LockLook {
    Found found = Found::Gone;
    pid_t owner = 0;
    time_t modified = 0;
};

// What the lock file at lockPath says.
LockLook LookAt(const std::string& lockPath) {
    LockLook look;
    const int fd = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        struct stat status {};
        if (errno == ENOENT || lstat(lockPath.c_str(), &status) != 0) return look;
        look.found = Found::Unreadable;
        look.modified = status.st_mtime;
        return look;
    }
    look.found = Found::Unreadable;
    struct stat status {};
    if (fstat(fd, &status) == 0) look.modified = status.st_mtime;
    char buffer[kLongestContents + 1];
    std::size_t got = 0;
    for (;;) {
        const ssize_t part = read(fd, buffer + got, sizeof buffer - got);
        if (part < 0 && errno == EINTR) continue;
        if (part <= 0) break;
        got += static_cast<std::size_t>(part);
        if (got == sizeof buffer) break;
    }
    close(fd);
    if (got <= kLongestContents) {
        if (const std::optional<pid_t> owner = UucpLock::Owner(std::string_view(buffer, got))) {
            look.found = Found::Owner;
            look.owner = *owner;
        }
    }
    return look;
}

// A process that exists, whoever it belongs to (EPERM: it is someone else's).
bool Alive(pid_t pid) {
    return kill(pid, 0) == 0 || errno != ESRCH;
}

bool OlderThanGrace(time_t modified) {
    const time_t now = time(nullptr);
    const time_t age = now > modified ? now - modified : modified - now;
    return age > UucpLock::kUnreadableGraceSeconds;
}

} // namespace

const std::vector<std::string>& UucpLock::DefaultDirectories() {
    static const std::vector<std::string> directories = {"/run/lock", "/var/lock"};
    return directories;
}

UucpLock::UucpLock(UucpLock&& other) noexcept
    : path_(std::move(other.path_)), owned_(std::exchange(other.owned_, false)) {
    other.path_.clear();
}

UucpLock& UucpLock::operator=(UucpLock&& other) noexcept {
    if (this != &other) {
        Release();
        path_ = std::move(other.path_);
        owned_ = std::exchange(other.owned_, false);
        other.path_.clear();
    }
    return *this;
}

UucpLock::Outcome UucpLock::Take(const std::vector<std::string>& directories,
                                 const std::string& devicePath) {
    Release();
    const std::string* directory = nullptr;
    for (const std::string& candidate : directories) {
        if (UsableDirectory(candidate)) {
            directory = &candidate;
            break;
        }
    }
    if (directory == nullptr) return Outcome::NoLockFile;
    const std::string name = FileName(devicePath);
    if (name.empty()) return Outcome::NoLockFile;
    const std::string lockPath = *directory + "/" + name;

    for (int attempt = 0; attempt < kTakeAttempts; ++attempt) {
        switch (MakeLockFile(*directory, lockPath)) {
        case Made::Created:
            path_ = lockPath;
            owned_ = true;
            return Outcome::Taken;
        case Made::Failed: return Outcome::NoLockFile;
        case Made::Exists: break;
        }
        const LockLook look = LookAt(lockPath);
        if (look.found == Found::Gone) continue; // its owner removed it as we looked
        if (look.found == Found::Owner) {
            if (look.owner == getpid()) {
                path_ = lockPath;
                return Outcome::NamesUs;
            }
            if (Alive(look.owner)) return Outcome::Held;
        } else if (!OlderThanGrace(look.modified)) {
            return Outcome::Held;
        }
        // Stale. One we may not remove (another user's, in a directory with the sticky bit)
        // keeps us from making ours, but nobody holds the device: go on without a lock file.
        if (unlink(lockPath.c_str()) != 0 && errno != ENOENT) return Outcome::NoLockFile;
    }
    return Outcome::Held;
}

void UucpLock::Keep() {
    if (!path_.empty()) owned_ = true;
}

void UucpLock::Release() {
    if (owned_) {
        const LockLook look = LookAt(path_);
        if (look.found == Found::Owner && look.owner == getpid()) unlink(path_.c_str());
    }
    path_.clear();
    owned_ = false;
}

std::string UucpLock::FileNameFor(std::string_view resolvedPath) {
    while (resolvedPath.size() > 1 && resolvedPath.back() == '/')
        resolvedPath.remove_suffix(1);
    const std::size_t slash = resolvedPath.rfind('/');
    const std::string_view base =
        slash == std::string_view::npos ? resolvedPath : resolvedPath.substr(slash + 1);
    if (base.empty()) return {};
    std::string name = "LCK..";
    if (base.front() >= '0' && base.front() <= '9' && slash != std::string_view::npos &&
        slash > 0) {
        const std::string_view parent = resolvedPath.substr(0, slash);
        name.append(parent.substr(parent.rfind('/') + 1));
        name.push_back('_');
    }
    name.append(base);
    return name;
}

std::string UucpLock::FileName(const std::string& devicePath) {
    char* resolved = realpath(devicePath.c_str(), nullptr);
    if (resolved == nullptr) return {};
    std::string name = FileNameFor(resolved);
    free(resolved);
    return name;
}

std::string UucpLock::Contents(pid_t pid) {
    char text[32];
    std::snprintf(text, sizeof text, "%*ld\n", kOwnerWidth, static_cast<long>(pid));
    return text;
}

std::optional<pid_t> UucpLock::Owner(std::string_view contents) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t at = 0;
    while (at < contents.size() && contents[at] == ' ')
        ++at;
    long long id = 0;
    std::size_t digits = 0;
    constexpr std::size_t kMostDigits = 12; // more than any process id has
    for (; at < contents.size() && contents[at] >= '0' && contents[at] <= '9'; ++at) {
        if (++digits > kMostDigits) return std::nullopt;
        id = id * 10 + (contents[at] - '0');
    }
    while (at < contents.size() && isSpace(contents[at]))
        ++at;
    // Zero or less would make kill() ask about whole process groups.
    if (digits > 0 && at == contents.size() && id > 0 && id <= INT_MAX)
        return static_cast<pid_t>(id);

    // Four bytes that are no process id (text cut short as it is written) are no binary lock.
    std::int32_t binary = 0;
    if (contents.size() == sizeof binary) {
        std::memcpy(&binary, contents.data(), sizeof binary);
        if (binary > 0 && binary <= kHighestProcessId) return static_cast<pid_t>(binary);
    }
    return std::nullopt;
}
