// Finding, reading and loading the map file.
#include "terminal/MapFile.h"
#include "TerminalFixture.h"
#include "support/LoadedProfile.h"
#include "support/TempDir.h"
#include <filesystem>
#include <sys/stat.h>

namespace {
// A whole map file whose cells encode screen, row and column, with screen 2's top left cell
// a yellow full block.
std::string PatternMapFile() {
    std::string bytes;
    for (int s = 0; s < 7; ++s)
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) {
                // A cell is two bytes, the character and then its attribute. The character runs
                // from 0 to 6 * 25 + 24 = 174, so it fits a byte and differs for each row of each
                // screen. The whole file is 7 * 25 * 80 * 2 = 28,000 bytes.
                bytes += char(s * 25 + r);
                bytes += char(c);
            }
    // One screen takes 25 * 80 * 2 = 4000 bytes, so offset 4000 is the first character of screen 2
    // and 4001 its attribute.
    bytes[4000] = char(219);
    bytes[4001] = 14;
    return bytes;
}

class MapFileSearch : public ::testing::Test {
protected:
    // The current directory changes only after all members are built, keep among them.
    MapFileSearch() { std::filesystem::current_path(cwd.Path()); }
    TempDir cwd, first, second, program;
    // Declared last, so it is destroyed first, while the temporary directories still exist. Placed
    // above them, it would outlive them.
    CurrentDirectoryGuard keep;
};

TEST_F(MapFileSearch, NameAsReadThenPathThenProgramDirectory) {
    const std::string path = first.Path() + ":" + second.Path() + "/";
    // The files are written from the last place searched to the first, and the earlier ones stay.
    // Each new file must win over those further on, so each step proves the rank of one place.
    program.Write("quv.clr", "p");
    EXPECT_EQ(FindMapFile("quv.clr", path.c_str(), program.Path()), program / "quv.clr");
    second.Write("quv.clr", "2");
    EXPECT_EQ(FindMapFile("quv.clr", path.c_str(), program.Path()), second / "quv.clr")
        << "a directory ending in / gets no second one";
    first.Write("quv.clr", "1");
    EXPECT_EQ(FindMapFile("quv.clr", path.c_str(), program.Path()), first / "quv.clr");
    cwd.Write("quv.clr", "c");
    // A match in the current directory comes back as the name given, with no directory put before
    // it.
    EXPECT_EQ(FindMapFile("quv.clr", path.c_str(), program.Path()), "quv.clr");
}

TEST_F(MapFileSearch, DirectoriesNamedLikeTheFileAreSkipped) {
    std::filesystem::create_directory(cwd / "quv.clr");
    std::filesystem::create_directory(first / "quv.clr");
    second.Write("quv.clr", "2");
    // The empty entry between the two colons must neither end the search nor give a match; the
    // current directory holds only a directory of that name.
    const std::string path = first.Path() + "::" + second.Path();
    EXPECT_EQ(FindMapFile("quv.clr", path.c_str(), ""), second / "quv.clr");
}

TEST_F(MapFileSearch, NamesWithADirectoryPart) {
    second.Write("maps/a.clr", "a");
    const std::string path = first.Path() + ":" + second.Path();
    // The directory part is kept and appended to each directory of the path, rather than being cut
    // down to the bare file name.
    EXPECT_EQ(FindMapFile("maps/a.clr", path.c_str(), ""), second / "maps/a.clr");
    cwd.Write("maps/a.clr", "a");
    EXPECT_EQ(FindMapFile("maps/a.clr", path.c_str(), ""), "maps/a.clr");
    // An absolute name is looked for at that place only.
    EXPECT_EQ(FindMapFile("/maps/a.clr", path.c_str(), ""), "");
    const std::string absolute = first / "b.clr";
    first.Write("b.clr", "b");
    EXPECT_EQ(FindMapFile(absolute, nullptr, ""), absolute);
}

// A null path and an empty one both leave no directories to search, and an empty result means not
// found. The program's directory is given in the second call but holds no such file.
TEST_F(MapFileSearch, NowhereAndNoPath) {
    EXPECT_EQ(FindMapFile("quv.clr", nullptr, ""), "");
    EXPECT_EQ(FindMapFile("quv.clr", "", program.Path()), "");
}

class MapFileLoad : public TerminalFixture {
protected:
    // An empty current directory, so nothing is found there by chance.
    MapFileLoad() { std::filesystem::current_path(files.Path()); }
    // Each call writes to the same file name, so a profile must be loaded before the next one is
    // made, as the loop over several map files does.
    std::string Profile(const std::string& mapFile) {
        return files.Write("kvtw.INI", "[KV]\nMapFile=" + mapFile + "\n");
    }
    TempDir files;
    CurrentDirectoryGuard keep;
};

TEST_F(MapFileLoad, AWholeFileFillsAllSevenScreensAndEscM2ShowsScreen2) {
    const std::string map = files.Write("screens.clr", PatternMapFile());
    LoadMapScreens(host, LoadedProfile(Profile(map)), nullptr, "", maps);
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u);
    // The last cell of the last screen: 6 * 25 + 24 = 174 and column 79. It is right only if all
    // the bytes were read and laid out in order.
    EXPECT_EQ(maps.Chars[6][24][79], 6 * 25 + 24);
    EXPECT_EQ(maps.Attrs[6][24][79], 79);
    // M2 counts screens from 1 while the arrays count from 0, so it shows maps.Chars[1].
    Feed(Esc("M2"));
    EXPECT_EQ(window.ScreenChars[0][0], 219);
    EXPECT_EQ(window.ScreenAttrs[0][0], 14);
    EXPECT_EQ(window.ScreenChars[3][5], 25 + 3);
    // Yellow on black in the top left corner, as the glyph of code 219.
    EXPECT_EQ(host.GetSurface().At(3, 3), PixelFromColor(RGB(255, 255, 0)));
}

TEST_F(MapFileLoad, AShortFileLeavesTheCellsPastItsDataBlank) {
    std::string part = PatternMapFile().substr(0, 4000 + 3); // screen 1 and a cell and a half
    const std::string map = files.Write("short.clr", part);
    // An old value in the very cell that the file cuts in half. Its 4003 bytes end with a
    // character that has no attribute, so a blank here shows that the load clears what was there
    // and drops the odd byte.
    maps.Chars[1][0][1] = 'x';
    LoadMapScreens(host, LoadedProfile(Profile(map)), nullptr, "", maps);
    EXPECT_EQ(maps.Chars[1][0][0], 219);
    EXPECT_EQ(maps.Chars[1][0][1], ' ') << "half a cell is not a cell";
    EXPECT_EQ(maps.Attrs[1][0][1], 0);
    EXPECT_EQ(maps.Chars[6][24][79], ' ');
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u);
}

TEST_F(MapFileLoad, NotFoundIsReportedAndTheScreensAreBlank) {
    maps.Chars[0][0][0] = 'x';
    // There is no profile at this path, so the default name quv.clr is looked for, as the message
    // below shows.
    LoadMapScreens(host, LoadedProfile(files / "none.INI"), nullptr, "", maps);
    auto boxes = host.CallsOf(HostCall::Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "quv.clr not found.");
    EXPECT_EQ(boxes[0].caption, "KVTW 1.01");
    EXPECT_EQ(unsigned(boxes[0].a), MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(maps.Chars[0][0][0], ' ');
    // The text goes onto the screen first, so an empty row after M1 shows that the blank map
    // screen replaced it.
    Feed("text" + Esc("M1"));
    EXPECT_EQ(Text(0), "");
    EXPECT_EQ(Attr(0, 0), 0) << "black on black";
}

TEST_F(MapFileLoad, TheConfiguredNameIsQuotedWhenMissing) {
    LoadMapScreens(host, LoadedProfile(Profile("C:\\MAPS\\A.CLR")), "/usr/bin", "", maps);
    ASSERT_EQ(host.CountOf(HostCall::Kind::MessageBox), 1u);
    // The message has the name just as the profile gives it, backslashes included, with no
    // directory of the path in front.
    EXPECT_EQ(host.CallsOf(HostCall::Kind::MessageBox)[0].text, "C:\\MAPS\\A.CLR not found.");
}

TEST_F(MapFileLoad, AFileThatWillNotOpenIsReportedAndTheScreensAreBlank) {
    std::string error;
    maps.Chars[0][0][0] = 'x';
    // Through LoadMapScreens a missing file ends as "not found"; calling ReadMapFile directly
    // reaches the error from opening it. On failure it returns false, fills in error and still
    // blanks the screens.
    EXPECT_FALSE(ReadMapFile(files / "gone.clr", maps, error));
    EXPECT_EQ(error, files / "gone.clr" + " will not open: No such file or directory");
    EXPECT_EQ(maps.Chars[0][0][0], ' ');
}

// What is there under the name but is no regular file is said to be so, not "not found", and
// is never read: a pipe would wait for a writer, /dev/zero would give 28,000 zero bytes.
TEST_F(MapFileLoad, ANameThatIsNoRegularFileIsSaidToBeOne) {
    const std::string fifo = files / "pipe.clr";
    // Nothing ever writes to this pipe, so code that opened it for an ordinary read would hang the
    // test rather than fail it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(files / "maps.clr");
    struct Case {
        std::string mapFile; // as the profile names it
        std::string path;    // where it is
    };
    const Case cases[] = {
        {files / "maps.clr", files / "maps.clr"},
        {"maps.clr", "maps.clr"}, // in the current directory
        {"/dev/null", "/dev/null"},
        {fifo, fifo},
        {"/dev/zero", "/dev/zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapFile);
        // A new host for each case, so that the one message box counted below belongs to this case
        // alone.
        FakeHost shown{FakeHost::TestFont()};
        maps.Chars[0][0][0] = 'x';
        LoadMapScreens(shown, LoadedProfile(Profile(c.mapFile)), nullptr, "", maps);
        const auto boxes = shown.CallsOf(HostCall::Kind::MessageBox);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.path + " is not a regular file.");
        EXPECT_EQ(maps.Chars[0][0][0], ' ');

        std::string error;
        // Set again because the load above has blanked it. ReadMapFile must refuse such a name by
        // itself, in the same words, without relying on a search before it.
        maps.Chars[0][0][0] = 'x';
        EXPECT_FALSE(ReadMapFile(c.path, maps, error));
        EXPECT_EQ(error, c.path + " is not a regular file.");
        EXPECT_EQ(maps.Chars[0][0][0], ' ');
    }
}

TEST_F(MapFileLoad, ARegularFileFurtherOnWinsOverADirectoryOfTheName) {
    TempDir later;
    std::filesystem::create_directory(files / "quv.clr");
    later.Write("quv.clr", PatternMapFile());
    std::string notRegular;
    EXPECT_EQ(FindMapFile("quv.clr", later.Path().c_str(), "", &notRegular), later / "quv.clr");
    // The directory was passed over first, but the name is reported as not regular only if no
    // regular file turns up later in the search.
    EXPECT_EQ(notRegular, "");
    LoadMapScreens(host, LoadedProfile(files / "none.INI"), later.Path().c_str(), "", maps);
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u);
    // Character 219 at the start of screen 2 comes from the pattern file, so the load really read
    // the file in the later directory.
    EXPECT_EQ(maps.Chars[1][0][0], 219);
}
} // namespace
