#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A file opened for a transfer: created for writing or opened for reading, byte addressed.
// Every operation reports failure; why is in Error() (the system's reason).
class BinaryFile {
public:
    BinaryFile() = default;
    ~BinaryFile() { Close(); }
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // Creates path for writing; an existing file is emptied.
    bool Create(const std::string& path);
    // Opens an existing regular file for reading.
    bool OpenForReading(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }

    bool Write(const std::uint8_t* bytes, std::size_t count);
    // Reads up to count bytes; returns the number read (0 at the end), or -1 on failure.
    long Read(std::uint8_t* bytes, std::size_t count);
    // The file's length in bytes, or -1 on failure.
    long long Length();
    // Cuts the file (or extends it with zeros) to length bytes; the position is left at length.
    bool Truncate(std::uint64_t length);
    // Closes the file; false when the system reported a failure (data may not be on disk).
    // Closing a file that is not open succeeds.
    bool Close();

    const std::string& Error() const { return error_; }

private:
    bool Fail();
    int fd_ = -1;
    std::string error_;
};
