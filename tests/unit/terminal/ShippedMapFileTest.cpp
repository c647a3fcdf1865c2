// The map file the build makes and installs beside the program, as the terminal shows it.
#include "TerminalFixture.h"
#include "support/LoadedProfile.h"
#include "support/TempDir.h"
#include "terminal/MapFile.h"
#include <filesystem>

namespace {
class ShippedMapFile : public TerminalFixture {
protected:
    // The whole screen as text, rows joined by newlines.
    std::string ScreenText() const {
        std::string text;
        for (int r = 0; r < kScreenRows; ++r)
            text += Row(r) + "\n";
        return text;
    }
    TempDir program;
};

TEST_F(ShippedMapFile, IsFoundBesideTheProgramAndEachScreenShowsItsTitle) {
    ASSERT_EQ(std::filesystem::file_size(KVTW_MAP_FILE), kMapFileSize);
    std::filesystem::copy_file(KVTW_MAP_FILE, program / "quv.clr");
    CurrentDirectoryGuard keep;
    std::filesystem::current_path(program.Path() + "/..");
    LoadMapScreens(host, LoadedProfile(program / "kvtw.INI"), "/nonexistent", program.Path(), maps);
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u);
    for (int n = 1; n <= 7; ++n) {
        Feed(Esc("M") + char('0' + n));
        EXPECT_NE(ScreenText().find("Map screen " + std::to_string(n) + " of 7"), std::string::npos)
            << "screen " << n;
    }
    Feed(Esc("M2"));
    // The attribute chart shows each attribute in its own colours: 1E somewhere in yellow on
    // blue.
    bool found = false;
    for (int r = 0; r < kScreenRows && !found; ++r)
        for (int c = 0; c + 1 < kScreenColumns && !found; ++c)
            found = Row(r).substr(c, 2) == "1E" && Attr(c, r) == 0x1E;
    EXPECT_TRUE(found);
}
} // namespace
