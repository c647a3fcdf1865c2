#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The UUCP lock file of a serial device: the lock that minicom, cu and many other serial programs
// take and test before they open a device. It is a file "LCK..<device>" in a
// lock directory shared by every program, holding its owner's process id as ten characters,
// right-aligned, and a newline (the HDB ASCII format).
//
// A lock file that names a live process other than this one holds the device. One that names
// a process that has ended, or that cannot be read or says nothing sensible and has been so for
// longer than a writer needs to fill it, is stale: it is removed and ours takes its place. Ours
// is written whole under a name of its own and then linked to the lock's name, so that nobody
// ever sees it half written and of two programs only one gets it.
class UucpLock {
public:
    enum class Outcome {
        Taken,      // our lock file is in place
        NamesUs,    // a lock file naming this process is there (see Keep)
        Held,       // a live process other than this one holds the device
        NoLockFile, // no lock directory can be written to, or the file could not be made
    };

    // The directories the program uses by default, in the order they are tried.
    static const std::vector<std::string>& DefaultDirectories();

    // A lock file that cannot be read, or holds no process id, is left alone this long: a
    // program that makes its lock file empty and then writes its id has written it within
    // milliseconds, and a busy machine may take longer.
    static constexpr int kUnreadableGraceSeconds = 5;

    UucpLock() = default;
    ~UucpLock() { Release(); }
    UucpLock(UucpLock&& other) noexcept;
    UucpLock& operator=(UucpLock&& other) noexcept;
    UucpLock(const UucpLock&) = delete;
    UucpLock& operator=(const UucpLock&) = delete;

    // Takes the lock file of the device at devicePath in the first of directories that exists
    // and can be written to. A device path that does not resolve is NoLockFile: opening it
    // fails and says why.
    Outcome Take(const std::vector<std::string>& directories, const std::string& devicePath);
    // Makes a lock file found naming this process ours, to remove at Release. Take leaves it
    // alone at first, because another port of this process may hold it: that port's flock then
    // stops the open, and Release leaves the file to it. Once the device is ours, the file is
    // either a leftover of an earlier process that had our id or nobody's, and is kept.
    void Keep();
    // Removes our lock file, if it still names this process (a program that wrongly took it for
    // stale may have put its own there). Does nothing when there is none.
    void Release();

    // The lock file this holds, whether or not it is ours to remove; empty when none.
    const std::string& Path() const { return path_; }

    // The name of the lock file of the device at resolvedPath (symbolic links already followed):
    // "LCK.." and the device's file name. A file name that is only a number says nothing on its
    // own (a pseudo-terminal's /dev/pts/3), so its directory's name comes first: "LCK..pts_3",
    // our own choice of name for those. Empty for a path without a file name.
    static std::string FileNameFor(std::string_view resolvedPath);
    // The lock file's name for the device at devicePath after following symbolic links, so that
    // /dev/serial/by-id/... and the /dev/ttyUSB0 it points to lock alike; empty when the path
    // does not resolve.
    static std::string FileName(const std::string& devicePath);
    // The contents of a lock file owned by pid.
    static std::string Contents(pid_t pid);
    // The owner a lock file names: the HDB ASCII format (spaces, digits, a newline), or the
    // older binary one (the id as 4 bytes); nothing when the contents are neither.
    static std::optional<pid_t> Owner(std::string_view contents);

private:
    std::string path_;
    bool owned_ = false;
};
