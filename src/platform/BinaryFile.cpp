#include "platform/BinaryFile.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool BinaryFile::Fail() {
    error_ = std::strerror(errno);
    return false;
}

bool BinaryFile::Create(const std::string& path) {
    Close();
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ >= 0 || Fail();
}

bool BinaryFile::OpenForReading(const std::string& path) {
    Close();
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) return Fail();
    struct stat info;
    int reason = 0;
    if (fstat(fd_, &info) != 0)
        reason = errno;
    else if (!S_ISREG(info.st_mode))
        reason = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    if (reason == 0) return true;
    // close may change errno; the reason given is the one found above.
    close(fd_);
    fd_ = -1;
    errno = reason;
    return Fail();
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

long BinaryFile::Read(std::uint8_t* bytes, std::size_t count) {
    std::size_t have = 0;
    while (have < count) {
        const ssize_t got = read(fd_, bytes + have, count - have);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            Fail();
            return -1;
        }
        have += std::size_t(got);
    }
    return long(have);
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
