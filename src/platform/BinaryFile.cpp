#include "platform/BinaryFile.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Opening for writing: a final symbolic link is not followed, a pipe or device does not make
// open wait (or become the controlling terminal); the file is checked to be a regular one
// before anything is written.
constexpr int kWriteFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
} // namespace

bool BinaryFile::Fail() {
    errorNumber_ = errno;
    error_ = std::strerror(errorNumber_);
    return false;
}

bool BinaryFile::FailNotRegularFile() {
    // The system has no reason of its own for this ("Invalid argument" would mislead).
    errorNumber_ = EINVAL;
    error_ = "not a regular file";
    return false;
}

bool BinaryFile::AlreadyExists() const {
    return errorNumber_ == EEXIST;
}

bool BinaryFile::CloseAndFail(int reason) {
    // close may change errno; the reason given is the one found before.
    close(fd_);
    fd_ = -1;
    errno = reason;
    return Fail();
}

bool BinaryFile::KeepIfRegularFile() {
    struct stat info;
    if (fstat(fd_, &info) != 0) return CloseAndFail(errno);
    if (S_ISDIR(info.st_mode)) return CloseAndFail(EISDIR);
    if (!S_ISREG(info.st_mode)) {
        CloseAndFail(EINVAL);
        return FailNotRegularFile();
    }
    return true;
}

bool BinaryFile::OpenForWriting(const std::string& path, int flags) {
    Close();
    fd_ = open(path.c_str(), flags, 0666);
    if (fd_ < 0) return Fail();
    if (!KeepIfRegularFile()) return false;
    // From here on writes wait for the disk as usual.
    const int status = fcntl(fd_, F_GETFL);
    if (status < 0 || fcntl(fd_, F_SETFL, status & ~O_NONBLOCK) != 0) return CloseAndFail(errno);
    return true;
}

bool BinaryFile::Create(const std::string& path) {
    // What is plainly no regular file is not even opened: opening a device can act on it (a
    // serial port raises its modem lines). The check after opening still decides.
    Close();
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (!S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode)) return FailNotRegularFile();
        errno = S_ISDIR(info.st_mode) ? EISDIR : ELOOP;
        return Fail();
    }
    // Emptied only once it is known to be a regular file: O_TRUNC would act at open, on
    // whatever the name turned out to be.
    if (!OpenForWriting(path, kWriteFlags)) return false;
    if (ftruncate(fd_, 0) != 0) return CloseAndFail(errno);
    return true;
}

bool BinaryFile::CreateNew(const std::string& path) {
    // With O_CREAT, O_EXCL fails on any existing name and never follows a final symbolic link.
    return OpenForWriting(path, kWriteFlags | O_EXCL);
}

bool BinaryFile::OpenToContinue(const std::string& path) {
    if (!OpenForWriting(path, (kWriteFlags & ~O_CREAT) | O_APPEND)) return false;
    return true;
}

bool BinaryFile::SetMode(std::uint32_t mode) {
    // Less what the user's umask takes from every new file: a sender cannot make a download
    // writable by others, or executable, where the user's own files would not be.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd_, mode_t(mode & 0777) & ~mask) != 0) return Fail();
    return true;
}

bool BinaryFile::SetModificationTime(std::int64_t seconds) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), 0}};
    if (futimens(fd_, times) != 0) return Fail();
    return true;
}

bool BinaryFile::OpenForReading(const std::string& path) {
    Close();
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) return Fail();
    return KeepIfRegularFile();
}

bool BinaryFile::Write(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = write(fd_, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return Fail();
        }
        bytes += written;
        count -= std::size_t(written);
    }
    return true;
}

bool BinaryFile::Interrupted() {
    return errno == EINTR;
}

long BinaryFile::ReadAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t count) {
    return ReadWhole(bytes, count,
                     [this, offset](std::uint8_t* at, std::size_t want, std::size_t have) {
                         return pread(fd_, at, want, off_t(offset + have));
                     });
}

long BinaryFile::Read(std::uint8_t* bytes, std::size_t count) {
    return ReadWhole(bytes, count, [this](std::uint8_t* at, std::size_t want, std::size_t) {
        return read(fd_, at, want);
    });
}

long long BinaryFile::Length() {
    struct stat info;
    if (fstat(fd_, &info) != 0) {
        Fail();
        return -1;
    }
    return info.st_size;
}

bool BinaryFile::Truncate(std::uint64_t length) {
    if (ftruncate(fd_, off_t(length)) != 0) return Fail();
    if (lseek(fd_, off_t(length), SEEK_SET) < 0) return Fail();
    return true;
}

bool BinaryFile::Close() {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0 || Fail();
}
