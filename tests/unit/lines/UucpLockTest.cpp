// The UUCP lock file: its name, its contents, and taking it against what is already there.
// The device is a plain file here: the lock file is about the name, not the device.
#include "lines/serial/UucpLock.h"
#include "support/EndedProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives the id as its four raw bytes in the machine's own byte order, the other form of lock file
// that Owner reads.
std::string Binary(std::int32_t id) {
    std::string bytes(sizeof id, '\0');
    std::memcpy(bytes.data(), &id, sizeof id);
    return bytes;
}

// Sets the file's modification time seconds into the past.
void MakeOlder(const std::string& path, int seconds) {
    // The first entry is the access time and the second the modification time. AT_SYMLINK_NOFOLLOW
    // would age a link itself and not its target.
    const timespec times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A directory iterator gives names in no set order, so callers compare with an empty list or a
// single name.
std::vector<std::string> Entries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return names;
}

// Works on the text of the path alone. A last part that is just a number says too little, so its
// directory goes in front: /dev/pts/3 gives pts_3. In /5 there is no directory name to add. A
// trailing slash is dropped, and a path without a last part gives an empty name.
TEST(UucpLockName, IsTheDeviceFileNameWithNumbersQualifiedByTheirDirectory) {
    const std::pair<const char*, const char*> cases[] = {
        {"/dev/ttyS0", "LCK..ttyS0"},
        {"/dev/ttyUSB0", "LCK..ttyUSB0"},
        {"/dev/ttyACM12", "LCK..ttyACM12"},
        {"/dev/pts/3", "LCK..pts_3"},
        {"/dev/pts/17/", "LCK..pts_17"},
        {"ttyS1", "LCK..ttyS1"},
        {"/5", "LCK..5"},
        {"/", ""},
        {"", ""},
    };
    for (const auto& [path, name] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(UucpLock::FileNameFor(path), name);
    }
}

// Unlike FileNameFor, FileName looks at the file system: programs that open one device by
// different links must arrive at the same lock name.
TEST(UucpLockName, FollowsSymbolicLinksToTheDevice) {
    const TempDir dir;
    const std::string device = dir.Write("ttyQ7", "");
    fs::create_directories(dir / "serial/by-id");
    fs::create_symlink(device, dir / "serial/by-id/usb-Maker_Adapter-port0");
    // A relative link counts from its own directory: two levels up from serial/by-id is the folder
    // that holds ttyQ7.
    fs::create_symlink("../../ttyQ7", dir / "serial/by-id/relative");

    EXPECT_EQ(UucpLock::FileName(device), "LCK..ttyQ7");
    EXPECT_EQ(UucpLock::FileName(dir / "serial/by-id/usb-Maker_Adapter-port0"), "LCK..ttyQ7");
    EXPECT_EQ(UucpLock::FileName(dir / "serial/by-id/relative"), "LCK..ttyQ7");
    // A path that does not resolve has no name, even though its text would give one.
    EXPECT_EQ(UucpLock::FileName(dir / "missing"), "");
}

// The id is padded with blanks on the left. 2147483647, the largest 32-bit id, has ten digits and
// fills the columns, so the contents are 11 bytes long in each case.
TEST(UucpLockContents, AreTheIdInTenColumnsAndANewline) {
    EXPECT_EQ(UucpLock::Contents(1234), "      1234\n");
    EXPECT_EQ(UucpLock::Contents(1), "         1\n");
    EXPECT_EQ(UucpLock::Contents(2147483647), "2147483647\n");
}

// Four bytes can be either format, so the text reading has to be tried on them: "1234" is the
// number 1234, not the integer its bytes would make. Blanks and line ends around the digits are
// accepted, anything between or after them is not. 2147483648 is one past the largest id and must
// be refused, not wrapped to a negative one.
TEST(UucpLockContents, OwnerReadsTheAsciiAndBinaryFormatsAndNothingElse) {
    const std::pair<std::string, std::optional<pid_t>> cases[] = {
        {"      1234\n", 1234},
        {"1234\n", 1234},
        {"1234", 1234},
        {"  42  \n", 42},
        {"42\r\n", 42},
        {"2147483647\n", 2147483647},
        {Binary(1234), 1234},
        {Binary(4194304), 4194304},
        {"", std::nullopt},
        {"\n", std::nullopt},
        {"          \n", std::nullopt},
        {"abc\n", std::nullopt},
        {"12ab\n", std::nullopt},
        {"12 34\n", std::nullopt},
        {"0\n", std::nullopt}, // kill(0) would ask about our own process group
        {"-5\n", std::nullopt},
        {"2147483648\n", std::nullopt},
        {"1234567890123\n", std::nullopt},
        {Binary(0), std::nullopt},
        {Binary(-1), std::nullopt},
        {"    ", std::nullopt}, // four bytes of text cut short, not a binary id
    };
    for (const auto& [contents, owner] : cases) {
        SCOPED_TRACE(testing::PrintToString(contents));
        EXPECT_EQ(UucpLock::Owner(contents), owner);
    }
}

// Keeps the device and the locks in separate folders, so that a listing of locks_ shows nothing
// but what Take and Release left there.
class UucpLockTest : public ::testing::Test {
protected:
    std::string LockPath() const { return locks_ / "LCK..ttyQ1"; }
    UucpLock::Outcome Take(UucpLock& lock) const { return lock.Take({locks_.Path()}, device_); }

    TempDir devices_;
    TempDir locks_;
    // The initializer writes into devices_, which therefore has to be declared before it.
    std::string device_ = devices_.Write("ttyQ1", "");
    std::string ours_ = UucpLock::Contents(getpid());
};

TEST_F(UucpLockTest, TakingWritesOurIdAndReleasingRemovesIt) {
    {
        UucpLock lock;
        ASSERT_EQ(Take(lock), UucpLock::Outcome::Taken);
        EXPECT_EQ(lock.Path(), LockPath());
        EXPECT_EQ(ReadAll(LockPath()), ours_);
        struct stat status {};
        ASSERT_EQ(stat(LockPath().c_str(), &status), 0);
        // The mask strips the file type bits from st_mode and leaves the permissions.
        EXPECT_EQ(status.st_mode & 0777, 0644u) << "every program can read who holds it";
        EXPECT_EQ(Entries(locks_.Path()), std::vector<std::string>{"LCK..ttyQ1"})
            << "no temporary file is left";

        lock.Release();
        EXPECT_FALSE(fs::exists(LockPath()));
        EXPECT_EQ(lock.Path(), "");
        // The same object can take the lock again after a release; this second lock is the one the
        // destructor has to remove.
        ASSERT_EQ(Take(lock), UucpLock::Outcome::Taken);
    }
    EXPECT_FALSE(fs::exists(LockPath())) << "the destructor releases it";
}

// What a lock file already there holds, and whether taking the lock goes ahead.
struct ExistingCase {
    const char* what;
    std::string contents;
    // 0 leaves the time of writing as it is; anything above moves it back by that many seconds.
    int ageSeconds;
    UucpLock::Outcome outcome;
};

TEST_F(UucpLockTest, ALockFileAlreadyThereHoldsUnlessItIsStale) {
    // A minute past the grace period, so that a slow test run cannot bring the age back to its
    // edge.
    constexpr int kOld = UucpLock::kUnreadableGraceSeconds + 60;
    // The parent outlives this test, and its id is not ours, which would give NamesUs instead of
    // Held.
    const pid_t live = getppid();
    const pid_t ended = EndedProcessId();
    // Where an id can be read, the process decides and the age does not: a live one holds even an
    // old file, an ended one loses a new one. Age counts where no id can be read, since another
    // program may have created the file and not yet written to it. For init, an ordinary user's
    // kill(1, 0) fails with EPERM, which still means that the process exists.
    const ExistingCase cases[] = {
        {"a live process", UucpLock::Contents(live), kOld, UucpLock::Outcome::Held},
        {"a live process, unpadded", std::to_string(live) + "\n", kOld, UucpLock::Outcome::Held},
        {"a live process, binary", Binary(live), kOld, UucpLock::Outcome::Held},
        {"init, whoever may signal it", UucpLock::Contents(1), 0, UucpLock::Outcome::Held},
        {"an ended process", UucpLock::Contents(ended), 0, UucpLock::Outcome::Taken},
        {"an ended process, binary", Binary(ended), 0, UucpLock::Outcome::Taken},
        {"garbage just written", "garbage\n", 0, UucpLock::Outcome::Held},
        {"empty just now", "", 0, UucpLock::Outcome::Held},
        {"garbage for long", "garbage\n", kOld, UucpLock::Outcome::Taken},
        {"empty for long", "", kOld, UucpLock::Outcome::Taken},
        {"too long to be a lock", std::string(200, '7'), kOld, UucpLock::Outcome::Taken},
    };
    for (const ExistingCase& row : cases) {
        SCOPED_TRACE(row.what);
        locks_.Write("LCK..ttyQ1", row.contents);
        if (row.ageSeconds > 0) MakeOlder(LockPath(), row.ageSeconds);

        UucpLock lock;
        EXPECT_EQ(Take(lock), row.outcome);
        if (row.outcome == UucpLock::Outcome::Held) {
            EXPECT_EQ(ReadAll(LockPath()), row.contents) << "left as it was";
            EXPECT_EQ(lock.Path(), "");
        } else {
            EXPECT_EQ(ReadAll(LockPath()), ours_) << "the stale lock replaced by ours";
        }
        // After Held this must do nothing, as the file belongs to someone else; after Taken it
        // removes ours. The next line checks both.
        lock.Release();
        EXPECT_EQ(fs::exists(LockPath()), row.outcome == UucpLock::Outcome::Held);
        // Clears a held file away for the next row. Removing a file that is already gone is no
        // error.
        fs::remove(LockPath());
        EXPECT_TRUE(Entries(locks_.Path()).empty()) << "no temporary file is left";
    }
}

// A file with our own id may be left from an earlier process with the same id or belong to another
// port of this one. The lock cannot tell, so NamesUs leaves the choice to the caller.
TEST_F(UucpLockTest, ALockFileNamingUsIsRemovedOnlyOnceKept) {
    locks_.Write("LCK..ttyQ1", ours_);
    {
        UucpLock lock;
        EXPECT_EQ(Take(lock), UucpLock::Outcome::NamesUs);
        // NamesUs gives the path, where Held leaves it empty.
        EXPECT_EQ(lock.Path(), LockPath());
    } // another port of this process may hold it: left alone
    EXPECT_EQ(ReadAll(LockPath()), ours_);

    UucpLock lock;
    EXPECT_EQ(Take(lock), UucpLock::Outcome::NamesUs);
    // Keep makes the file this lock's own, so that Release then removes it.
    lock.Keep();
    lock.Release();
    EXPECT_FALSE(fs::exists(LockPath()));
}

// Release has to look at the contents again before it removes the file: the name alone does not
// prove that the lock is still ours.
TEST_F(UucpLockTest, ReleasingLeavesALockFileSomeoneElseWroteSince) {
    UucpLock lock;
    ASSERT_EQ(Take(lock), UucpLock::Outcome::Taken);
    const std::string theirs = UucpLock::Contents(getppid());
    locks_.Write("LCK..ttyQ1", theirs);
    lock.Release();
    EXPECT_EQ(ReadAll(LockPath()), theirs);
}

TEST_F(UucpLockTest, AMovedLockIsReleasedOnceByItsNewHolder) {
    UucpLock first;
    ASSERT_EQ(Take(first), UucpLock::Outcome::Taken);
    UucpLock second(std::move(first));
    // The moved-from lock owns nothing any more; if it still removed the file, the port would lose
    // its lock while second holds it.
    first.Release();
    EXPECT_TRUE(fs::exists(LockPath()));
    UucpLock third;
    // Move assignment hands the file over in the same way: it stays in place until third releases
    // it.
    third = std::move(second);
    EXPECT_TRUE(fs::exists(LockPath()));
    EXPECT_EQ(third.Path(), LockPath());
    third.Release();
    EXPECT_FALSE(fs::exists(LockPath()));
}

TEST_F(UucpLockTest, TheFirstDirectoryThatCanBeWrittenToIsUsed) {
    const TempDir other;
    const std::string missing = locks_ / "missing";
    // A plain file where a directory is expected: creating a lock below it fails, and Take goes on
    // to the next entry.
    const std::string notADirectory = locks_.Write("plain-file", "");

    struct DirectoryCase {
        const char* what;
        std::vector<std::string> directories;
        UucpLock::Outcome outcome;
        std::string lockPath;
    };
    const DirectoryCase cases[] = {
        {"the first",
         {other.Path(), locks_.Path()},
         UucpLock::Outcome::Taken,
         other / "LCK..ttyQ1"},
        {"past a missing one",
         {missing, notADirectory, locks_.Path()},
         UucpLock::Outcome::Taken,
         LockPath()},
        {"none usable", {missing, notADirectory}, UucpLock::Outcome::NoLockFile, ""},
        {"none at all", {}, UucpLock::Outcome::NoLockFile, ""},
    };
    for (const DirectoryCase& row : cases) {
        SCOPED_TRACE(row.what);
        // A new lock for each row; its destructor removes the file before the next row starts.
        UucpLock lock;
        EXPECT_EQ(lock.Take(row.directories, device_), row.outcome);
        EXPECT_EQ(lock.Path(), row.lockPath);
        if (!row.lockPath.empty()) {
            EXPECT_EQ(ReadAll(row.lockPath), ours_);
        }
    }
    // Take does not create a lock directory that is missing.
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(UucpLockTest, ADirectoryWeMayNotWriteToIsPassedOver) {
    // Root is not bound by the permission bits, so the 0555 below would not stop it.
    if (geteuid() == 0) GTEST_SKIP() << "root writes to any directory";
    const TempDir closed;
    ASSERT_EQ(chmod(closed.Path().c_str(), 0555), 0);
    UucpLock lock;
    EXPECT_EQ(lock.Take({closed.Path()}, device_), UucpLock::Outcome::NoLockFile);
    // A failed Take leaves the lock object usable: the same one succeeds once a writable directory
    // follows.
    EXPECT_EQ(lock.Take({closed.Path(), locks_.Path()}, device_), UucpLock::Outcome::Taken);
    chmod(closed.Path().c_str(), 0755);
}

TEST_F(UucpLockTest, ADeviceThatDoesNotResolveTakesNoLockFile) {
    UucpLock lock;
    // FileName gives an empty name for such a path, so there is nothing to create even in a
    // writable directory.
    EXPECT_EQ(lock.Take({locks_.Path()}, devices_ / "missing"), UucpLock::Outcome::NoLockFile);
    EXPECT_TRUE(Entries(locks_.Path()).empty());
}

} // namespace
