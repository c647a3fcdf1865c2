/*
 * Compares what the path functions return with tables of expected strings. A program path goes
 * through DeriveProgramPaths to give a profile, a help file and a directory beside it, and
 * UserDirectoriesFrom turns three values, which may be null, into a user's directories.
 * PathsForUser then takes a derived result, a writable flag and such directories, and decides
 * whose profile is used. The tables work on made-up paths, while the last test asks
 * DirectoryWritable about a real temporary directory.
 */
#include "app/ProgramPaths.h"
#include "support/TempDir.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
TEST(ProgramPaths, ProfileAndHelpLieBesideTheProgramUnderItsName) {
    struct Case {
        const char* program;
        const char* profile;
        const char* help;
        const char* directory;
    };
    // The ending is cut at the last dot of the file name, so kvtw.1.2 gives kvtw.1.INI. A dot in a
    // directory (/opt/term.v1/) does not count, nor does one that begins the name: .kvtw becomes
    // .kvtw.INI, not .INI.
    const Case cases[] = {
        {"/opt/kvtw/kvtw", "/opt/kvtw/kvtw.INI", "/opt/kvtw/kvtw.HLP", "/opt/kvtw/"},
        {"/opt/term.v1/kvtw", "/opt/term.v1/kvtw.INI", "/opt/term.v1/kvtw.HLP", "/opt/term.v1/"},
        {"/home/u/.local/bin/kvtw", "/home/u/.local/bin/kvtw.INI", "/home/u/.local/bin/kvtw.HLP",
         "/home/u/.local/bin/"},
        {"/term/DEMO.EXE", "/term/DEMO.INI", "/term/DEMO.HLP", "/term/"},
        {"/term.v1/KVTW.EXE", "/term.v1/KVTW.INI", "/term.v1/KVTW.HLP", "/term.v1/"},
        {"/bin/.kvtw", "/bin/.kvtw.INI", "/bin/.kvtw.HLP", "/bin/"},
        {"/bin/kvtw.1.2", "/bin/kvtw.1.INI", "/bin/kvtw.1.HLP", "/bin/"},
    };
    for (const Case& c : cases) {
        const ProgramPaths paths = DeriveProgramPaths(c.program);
        EXPECT_EQ(paths.ProfilePath, c.profile) << c.program;
        EXPECT_EQ(paths.HelpPath, c.help) << c.program;
        EXPECT_EQ(paths.ProgramDirectory, c.directory) << c.program;
    }
}

TEST(ProgramPaths, TheUsersDirectoriesFollowTheXdgRules) {
    struct Case {
        const char* configHome;
        const char* dataHome;
        const char* home;
        const char* config;
        const char* data;
    };
    // Null and "" mean the same. The two directories are worked out apart: with /xdg/config set
    // and no home, config still stands while data comes out as "", the sign for no directory. A
    // relative home counts as none.
    const Case cases[] = {
        {nullptr, nullptr, "/home/u", "/home/u/.config", "/home/u/.local/share"},
        {"/xdg/config", "/xdg/data", "/home/u", "/xdg/config", "/xdg/data"},
        {"", "", "/home/u", "/home/u/.config", "/home/u/.local/share"},
        // A relative value is ignored, as the rules say.
        {"config", "data", "/home/u", "/home/u/.config", "/home/u/.local/share"},
        {"/xdg/config", nullptr, nullptr, "/xdg/config", ""},
        {nullptr, nullptr, nullptr, "", ""},
        {nullptr, nullptr, "relative", "", ""},
    };
    for (const Case& c : cases) {
        const UserDirectories user = UserDirectoriesFrom(c.configHome, c.dataHome, c.home);
        EXPECT_EQ(user.configHome, c.config) << (c.home ? c.home : "no home");
        EXPECT_EQ(user.dataHome, c.data) << (c.home ? c.home : "no home");
    }
}

TEST(ProgramPaths, AProgramDirectoryTheUserCannotWriteGivesTheUserAProfileOfTheirOwn) {
    const UserDirectories user{"/home/u/.config", "/home/u/.local/share"};
    struct Case {
        const char* program;
        bool writable;
        UserDirectories user;
        const char* profile;
        const char* shared;
        const char* data;
    };
    // Not writable and a config directory known: the profile moves to config/kvtw/ and the one
    // beside the program becomes the shared one. In every other row the shared path and the data
    // directory are "". The last row shows that a missing data directory does not stop the profile
    // from moving.
    const Case cases[] = {
        {"/usr/lib/kvtw/kvtw", false, user, "/home/u/.config/kvtw/kvtw.INI",
         "/usr/lib/kvtw/kvtw.INI", "/home/u/.local/share/kvtw"},
        // A copy under another name keeps its own profile name.
        {"/usr/lib/kvtw/demo", false, user, "/home/u/.config/kvtw/demo.INI",
         "/usr/lib/kvtw/demo.INI", "/home/u/.local/share/kvtw"},
        // A single-user install, or no home to put a profile in: as always.
        {"/home/u/.local/lib/kvtw/kvtw", true, user, "/home/u/.local/lib/kvtw/kvtw.INI", "", ""},
        {"/usr/lib/kvtw/kvtw", false, {"", ""}, "/usr/lib/kvtw/kvtw.INI", "", ""},
        {"/usr/lib/kvtw/kvtw", false, {"/c", ""}, "/c/kvtw/kvtw.INI", "/usr/lib/kvtw/kvtw.INI", ""},
    };
    for (const Case& c : cases) {
        const ProgramPaths program = DeriveProgramPaths(c.program);
        const ProgramPaths paths = PathsForUser(program, c.writable, c.user);
        EXPECT_EQ(paths.ProfilePath, c.profile) << c.program;
        EXPECT_EQ(paths.SharedProfilePath, c.shared) << c.program;
        EXPECT_EQ(paths.DataDirectory, c.data) << c.program;
        EXPECT_EQ(paths.HelpPath, program.HelpPath) << "the help stays beside the program";
        EXPECT_EQ(paths.ProgramDirectory, program.ProgramDirectory);
    }
}

TEST(ProgramPaths, ADirectoryWithoutWritePermissionIsNotWritable) {
    TempDir dir;
    EXPECT_TRUE(DirectoryWritable(dir.Path() + "/"));
    EXPECT_FALSE(DirectoryWritable(dir.Path() + "/missing"));
    // Root passes permission checks whatever the mode bits say, so the check below would fail for
    // it. The two above hold for root too.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
    EXPECT_FALSE(DirectoryWritable(dir.Path() + "/"));
    // EXPECT_FALSE does not leave the test when it fails, so the permissions are given back before
    // TempDir removes the directory either way.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
}
} // namespace
