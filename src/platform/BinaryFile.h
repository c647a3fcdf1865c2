#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A file opened for a transfer: created for writing or opened for reading, byte addressed.
// Every operation reports failure; why is in Error() (the system's reason, or "not a regular
// file" for a pipe or device refused).
class BinaryFile {
public:
    BinaryFile() = default;
    ~BinaryFile() { Close(); }
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // Opens path for writing, creating it when it does not exist; an existing regular file is
    // emptied. Anything else of that name is refused: a symbolic link (it is not followed), a
    // directory, a pipe or a device. Opening never waits (a pipe without a reader is refused
    // at once).
    bool Create(const std::string& path);
    // Creates path as a new, empty regular file. Fails when anything of that name exists, a
    // symbolic link included (even one that points nowhere); AlreadyExists() then says so.
    bool CreateNew(const std::string& path);
    // Opens an existing regular file for writing at its end, to go on with it; a symbolic link
    // is not followed, and nothing is created.
    bool OpenToContinue(const std::string& path);
    // The open file's permission bits (mode & 0777, never set-user-id and the like, less what
    // the user's umask takes from new files) and its modification time in seconds since 1970.
    bool SetMode(std::uint32_t mode);
    bool SetModificationTime(std::int64_t seconds);
    // Opens an existing regular file for reading.
    bool OpenForReading(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }

    bool Write(const std::uint8_t* bytes, std::size_t count);
    // Reads up to count bytes; returns the number read (0 at the end), or -1 on failure.
    long Read(std::uint8_t* bytes, std::size_t count);
    // Reads up to count bytes from offset, the position left as it is; as Read.
    long ReadAt(std::uint64_t offset, std::uint8_t* bytes, std::size_t count);
    // The file's length in bytes, or -1 on failure.
    long long Length();
    // Cuts the file (or extends it with zeros) to length bytes; the position is left at length.
    bool Truncate(std::uint64_t length);
    // Closes the file; false when the system reported a failure (data may not be on disk).
    // Closing a file that is not open succeeds.
    bool Close();

    const std::string& Error() const { return error_; }
    // Whether the last failure was that something of that name already exists.
    bool AlreadyExists() const;

private:
    // Reads until count bytes are in, the end of the file or a failure, with
    // readSome(at, wanted, had) reading once as the system does (retried when interrupted).
    template <typename ReadSome>
    long ReadWhole(std::uint8_t* bytes, std::size_t count, ReadSome readSome) {
        std::size_t have = 0;
        while (have < count) {
            const auto got = readSome(bytes + have, count - have, have);
            if (got == 0) break;
            if (got < 0) {
                if (Interrupted()) continue;
                Fail();
                return -1;
            }
            have += std::size_t(got);
        }
        return long(have);
    }
    // Whether the last system call was interrupted by a signal (and is to be made again).
    static bool Interrupted();
    bool Fail();
    // Fails because the name is a pipe, a device or a socket, and says so.
    bool FailNotRegularFile();
    // Opens path with the open flags given, refuses anything but a regular file, and leaves
    // the file in blocking mode.
    bool OpenForWriting(const std::string& path, int flags);
    // The file just opened must be a regular file; anything else is closed again and refused.
    bool KeepIfRegularFile();
    // Closes the file just opened and fails with the system's reason given.
    bool CloseAndFail(int reason);
    int fd_ = -1;
    int errorNumber_ = 0;
    std::string error_;
};
