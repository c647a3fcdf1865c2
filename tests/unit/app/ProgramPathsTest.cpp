/*
 * Checks that DeriveProgramPaths puts the profile, the help file and the directory beside the
 * program it is given.
 */
#include "app/ProgramPaths.h"
#include <gtest/gtest.h>

namespace {
TEST(ProgramPaths, ProfileAndHelpLieBesideTheProgramUnderItsName) {
    struct Case {
        const char* program;
        const char* profile;
        const char* help;
        const char* directory;
    };
    // The part from the file name's last dot gives way to the new extension, so kvtw.1.2 becomes
    // kvtw.1.INI. A leading dot, as in .kvtw, does not count, nor does one in a directory such as
    // term.v1. The directory keeps its closing slash.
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
} // namespace
