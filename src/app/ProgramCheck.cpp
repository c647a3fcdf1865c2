#include "app/ProgramCheck.h"
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The checksum is SHA-256, written here rather than taken from zlib's CRC-32: the build tool that
// stamps the program is made from this file alone and links nothing else, and a 256-bit digest
// catches every pattern of damage (bursts, many scattered bytes, a block of zeros from a bad
// copy) with no realistic chance of a false "intact", where 32 bits leave one in four billion.
// Hashing a few megabytes takes milliseconds, so start-up does not feel it.

namespace {

using Digest = std::array<unsigned char, kProgramCheckDigestSize>;
using TrailerBytes = std::array<unsigned char, kProgramCheckTrailerSize>;

constexpr std::size_t kLengthOffset = sizeof kProgramCheckMagic;
constexpr std::size_t kDigestOffset = kLengthOffset + sizeof(std::uint64_t);
constexpr std::size_t kChunkSize = 32 * 1024;

class Sha256 {
public:
    void Update(const unsigned char* data, std::size_t size) {
        totalBytes_ += size;
        while (size > 0) {
            if (fill_ == 0 && size >= sizeof block_) {
                Compress(data);
                data += sizeof block_;
                size -= sizeof block_;
                continue;
            }
            const std::size_t take = std::min(size, sizeof block_ - fill_);
            std::memcpy(block_ + fill_, data, take);
            fill_ += take;
            data += take;
            size -= take;
            if (fill_ == sizeof block_) {
                Compress(block_);
                fill_ = 0;
            }
        }
    }

    Digest Finish() {
        const std::uint64_t bitLength = totalBytes_ * 8;
        block_[fill_++] = 0x80;
        if (fill_ > 56) {
            std::memset(block_ + fill_, 0, sizeof block_ - fill_);
            Compress(block_);
            fill_ = 0;
        }
        std::memset(block_ + fill_, 0, 56 - fill_);
        for (int i = 0; i < 8; ++i)
            block_[56 + i] = static_cast<unsigned char>(bitLength >> (56 - 8 * i));
        Compress(block_);
        Digest digest;
        for (std::size_t i = 0; i < 8; ++i)
            for (std::size_t j = 0; j < 4; ++j)
                digest[4 * i + j] = static_cast<unsigned char>(state_[i] >> (24 - 8 * j));
        return digest;
    }

private:
    static std::uint32_t Rotate(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

    void Compress(const unsigned char* block) {
        static constexpr std::uint32_t kRound[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
            0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
            0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
            0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
            0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
            0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
            0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
            0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
            0xc67178f2};
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = std::uint32_t(block[4 * i]) << 24 | std::uint32_t(block[4 * i + 1]) << 16 |
                   std::uint32_t(block[4 * i + 2]) << 8 | std::uint32_t(block[4 * i + 3]);
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 =
                Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
        std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t s1 = Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25);
            const std::uint32_t choice = (e & f) ^ (~e & g);
            const std::uint32_t t1 = h + s1 + choice + kRound[i] + w[i];
            const std::uint32_t s0 = Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22);
            const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            const std::uint32_t t2 = s0 + majority;
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state_[0] += a;
        state_[1] += b;
        state_[2] += c;
        state_[3] += d;
        state_[4] += e;
        state_[5] += f;
        state_[6] += g;
        state_[7] += h;
    }

    std::uint32_t state_[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    unsigned char block_[64] = {};
    std::size_t fill_ = 0;
    std::uint64_t totalBytes_ = 0;
};

// Closes the descriptor when the check is done, whichever way it ends.
class FileDescriptor {
public:
    FileDescriptor() = default;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int Get() const { return fd_; }
    // Closes now and returns close's result, so a writer sees a late write error.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_ = -1;
};

std::string Reason(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

// Reads size bytes at offset. Returns 0 on success, otherwise the errno value; a file that ends
// early (it shrank while being read) counts as an I/O error.
int ReadAt(int fd, unsigned char* buffer, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ssize_t got = ::pread(fd, buffer, size, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return EIO;
        buffer += got;
        size -= std::size_t(got);
        offset += std::uint64_t(got);
    }
    return 0;
}

int WriteAt(int fd, const unsigned char* buffer, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ssize_t put = ::pwrite(fd, buffer, size, off_t(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        buffer += put;
        size -= std::size_t(put);
        offset += std::uint64_t(put);
    }
    return 0;
}

// The SHA-256 of the file's first length bytes. Returns 0 or the errno value.
int HashPrefix(int fd, std::uint64_t length, Digest& digest) {
    Sha256 hash;
    std::array<unsigned char, kChunkSize> chunk;
    for (std::uint64_t offset = 0; offset < length;) {
        const std::size_t size =
            std::size_t(std::min<std::uint64_t>(chunk.size(), length - offset));
        if (const int error = ReadAt(fd, chunk.data(), size, offset)) return error;
        hash.Update(chunk.data(), size);
        offset += size;
    }
    digest = hash.Finish();
    return 0;
}

std::uint64_t DecodeLength(const unsigned char* bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

TrailerBytes EncodeTrailer(std::uint64_t length, const Digest& digest) {
    TrailerBytes trailer;
    std::memcpy(trailer.data(), kProgramCheckMagic, sizeof kProgramCheckMagic);
    for (std::size_t i = 0; i < sizeof(std::uint64_t); ++i)
        trailer[kLengthOffset + i] = static_cast<unsigned char>(length >> (8 * i));
    std::memcpy(trailer.data() + kDigestOffset, digest.data(), digest.size());
    return trailer;
}

bool HasMagic(const TrailerBytes& trailer) {
    return std::memcmp(trailer.data(), kProgramCheckMagic, sizeof kProgramCheckMagic) == 0;
}

// Opens path and finds its size; a path that is not a regular file (a directory, a device, a
// pipe that would never end) is refused. O_NONBLOCK keeps the open itself from waiting on a pipe
// with no writer; it changes nothing for a regular file. Returns "" or the reason, naming the path.
std::string OpenRegular(const std::string& path, int flags, FileDescriptor& fd,
                        std::uint64_t& size) {
    fd.Reset(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0) return Reason(path, errno);
    struct stat info;
    if (::fstat(fd.Get(), &info) != 0) return Reason(path, errno);
    if (S_ISDIR(info.st_mode)) return Reason(path, EISDIR);
    if (!S_ISREG(info.st_mode)) return path + ": not a regular file";
    size = std::uint64_t(info.st_size);
    return {};
}

} // namespace

ProgramCheckResult CheckProgramFile(const std::string& path, std::string& detail) {
    FileDescriptor fd;
    std::uint64_t size = 0;
    detail = OpenRegular(path, O_RDONLY, fd, size);
    if (!detail.empty()) return ProgramCheckResult::Unreadable;
    if (size < kProgramCheckTrailerSize) {
        detail = "the file is too short to hold a checksum";
        return ProgramCheckResult::NoChecksum;
    }
    const std::uint64_t dataLength = size - kProgramCheckTrailerSize;
    TrailerBytes trailer;
    if (const int error = ReadAt(fd.Get(), trailer.data(), trailer.size(), dataLength)) {
        detail = Reason(path, error);
        return ProgramCheckResult::Unreadable;
    }
    if (!HasMagic(trailer)) {
        detail = "no checksum was appended";
        return ProgramCheckResult::NoChecksum;
    }
    if (DecodeLength(trailer.data() + kLengthOffset) != dataLength) {
        detail = "the recorded length does not match the file's size";
        return ProgramCheckResult::Damaged;
    }
    Digest digest;
    if (const int error = HashPrefix(fd.Get(), dataLength, digest)) {
        detail = Reason(path, error);
        return ProgramCheckResult::Unreadable;
    }
    if (std::memcmp(digest.data(), trailer.data() + kDigestOffset, digest.size()) != 0) {
        detail = "the checksum does not match";
        return ProgramCheckResult::Damaged;
    }
    detail.clear();
    return ProgramCheckResult::Intact;
}

bool AppendChecksum(const std::string& path, std::string& error) {
    FileDescriptor fd;
    std::uint64_t size = 0;
    error = OpenRegular(path, O_RDWR, fd, size);
    if (!error.empty()) return false;
    // A trailer already there (an earlier run of the build step) is replaced, not stamped over.
    std::uint64_t dataLength = size;
    if (size >= kProgramCheckTrailerSize) {
        TrailerBytes old;
        if (const int readError =
                ReadAt(fd.Get(), old.data(), old.size(), size - kProgramCheckTrailerSize)) {
            error = Reason(path, readError);
            return false;
        }
        const std::uint64_t recorded = DecodeLength(old.data() + kLengthOffset);
        if (HasMagic(old) && recorded == size - kProgramCheckTrailerSize) dataLength = recorded;
    }
    Digest digest;
    if (const int hashError = HashPrefix(fd.Get(), dataLength, digest)) {
        error = Reason(path, hashError);
        return false;
    }
    const TrailerBytes trailer = EncodeTrailer(dataLength, digest);
    if (const int writeError = WriteAt(fd.Get(), trailer.data(), trailer.size(), dataLength)) {
        error = Reason(path, writeError);
        return false;
    }
    if (::fsync(fd.Get()) != 0 || fd.Close() != 0) {
        error = Reason(path, errno);
        return false;
    }
    return true;
}
