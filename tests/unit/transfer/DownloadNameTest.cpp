// Where a YMODEM download is written: the name from its header, or the first free numbered name
// when that one is taken, in the current directory, never over what is there.
#include "transfer/DownloadName.h"
#include "platform/BinaryFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The table pins where the extension starts: at the first full stop after the first character. So
// "a..b" splits into "a" and "..b" and gives "a.1..b", while ".a.b" skips its leading full stop
// and gives ".a.1.b".
TEST(NumberedNameTest, PutsTheNumberBeforeTheExtension) {
    const struct {
        const char* name;
        int number;
        const char* numbered;
    } cases[] = {
        {"report.txt", 1, "report.1.txt"},
        {"readme", 2, "readme.2"},
        {"verylong.tex", 999, "verylong.999.tex"},
        {"a b.txt", 3, "a b.3.txt"},
        {"name.", 1, "name.1."},
        {"a..b", 1, "a.1..b"},
        {".pro", 1, ".pro.1"}, // a name that starts with its only full stop has no extension
        {".a.b", 1, ".a.1.b"},
        {".", 1, "..1"},
        {"..", 1, "..1."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberedName(c.name, c.number), c.numbered) << c.name;
}

class CreateDownloadFileTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so keep exists before the current directory
    // changes. Download passes bare names, which therefore land in downloads.
    CreateDownloadFileTest() {
        fs::current_path(downloads.Path());
        outside.Write("target.txt", "kept");
    }

    // Creates the download under name, writes "new" into it and returns the name created ("" when
    // none was).
    std::string Download(const std::string& name) {
        BinaryFile file;
        // A marker other than "" shows whether a failed call touched the name, even if it only
        // cleared it.
        std::string created = "unset";
        if (!CreateDownloadFile(file, name, created)) {
            EXPECT_FALSE(file.IsOpen());
            EXPECT_EQ(created, "unset") << "left alone on failure";
            return "";
        }
        const std::uint8_t bytes[3] = {'n', 'e', 'w'};
        EXPECT_TRUE(file.Write(bytes, 3));
        // Closed before returning, so the tests read a finished file.
        EXPECT_TRUE(file.Close());
        return created;
    }

    // Declared first, so it is destroyed last, after both temporary directories.
    CurrentDirectoryGuard keep;
    TempDir downloads;
    TempDir outside;
};

TEST_F(CreateDownloadFileTest, ATakenNameIsNumberedAndWhatTookItStays) {
    const struct {
        const char* what;
        std::function<void(const TempDir& d, const TempDir& outside)> take; // takes "f.txt"
    } cases[] = {
        {"a file", [](const TempDir& d, const TempDir&) { d.Write("f.txt", "old"); }},
        {"a directory",
         [](const TempDir& d, const TempDir&) { fs::create_directory(d / "f.txt"); }},
        {"a link to a file outside",
         [](const TempDir& d, const TempDir& o) {
             fs::create_symlink(o / "target.txt", d / "f.txt");
         }},
        {"a link to nothing outside",
         [](const TempDir& d, const TempDir& o) {
             // A check that follows links would call this name free, and creating through the link
             // would make nowhere.txt outside. The last check in the loop catches that.
             fs::create_symlink(o / "nowhere.txt", d / "f.txt");
         }},
        {"a pipe", [](const TempDir& d, const TempDir&) { mkfifo((d / "f.txt").c_str(), 0600); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one fixture: an f.1.txt left by the case before would push this one to
        // f.2.txt. remove_all deletes a link itself, not its target, so target.txt survives.
        for (const auto& entry : fs::directory_iterator(downloads.Path()))
            fs::remove_all(entry.path());
        c.take(downloads, outside);
        // symlink_status does not follow links, so a link replaced by a file would show as a
        // changed type.
        const fs::file_type taken = fs::symlink_status("f.txt").type();

        EXPECT_EQ(Download("f.txt"), "f.1.txt");
        EXPECT_EQ(ReadAll("f.1.txt"), "new");
        EXPECT_EQ(fs::symlink_status("f.txt").type(), taken);
        // Only the plain file holds "old"; reading the pipe would block and the directory has no
        // contents to read.
        if (taken == fs::file_type::regular) {
            EXPECT_EQ(ReadAll("f.txt"), "old");
        }
        EXPECT_EQ(ReadAll(outside / "target.txt"), "kept");
        EXPECT_FALSE(fs::exists(outside / "nowhere.txt"));
    }
}

TEST_F(CreateDownloadFileTest, EachDownloadOfATakenNameGetsTheNextFreeNumber) {
    EXPECT_EQ(Download("f.txt"), "f.txt");
    EXPECT_EQ(Download("f.txt"), "f.1.txt");
    // Puts a gap in the sequence: with f.txt and f.1.txt taken, the next download fills 2, and the
    // one after steps over 3 to 4.
    downloads.Write("f.3.txt", "three");
    EXPECT_EQ(Download("f.txt"), "f.2.txt");
    EXPECT_EQ(Download("f.txt"), "f.4.txt");
    EXPECT_EQ(ReadAll("f.3.txt"), "three");
    EXPECT_EQ(Download("noext"), "noext");
    EXPECT_EQ(Download("noext"), "noext.1");
}

TEST_F(CreateDownloadFileTest, GivesUpWhenEveryNumberedNameIsTaken) {
    downloads.Write("f.txt", "0");
    // With f.txt itself this takes 1000 names, the whole range tried, as 999 is the last number.
    for (int n = 1; n <= 999; ++n)
        downloads.Write("f." + std::to_string(n) + ".txt", std::to_string(n));
    EXPECT_EQ(Download("f.txt"), "");
    EXPECT_FALSE(fs::exists("f.1000.txt"));
    EXPECT_EQ(ReadAll("f.999.txt"), "999");
    EXPECT_EQ(ReadAll("f.txt"), "0");
}

// The directory itself and its parent are names already taken, numbered as any other.
TEST_F(CreateDownloadFileTest, TheDirectoryItselfAndItsParentAreTakenNames) {
    const struct {
        const char* name;
        const char* first;
        const char* second;
    } cases[] = {{".", "..1", "..2"}, {"..", "..1.", "..2."}};
    // The first download creates "..1", which is then taken too, so the second moves on to "..2".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Download(c.name), c.first);
        EXPECT_EQ(Download(c.name), c.second);
        EXPECT_EQ(ReadAll(c.first), "new");
        EXPECT_EQ(fs::symlink_status(c.first).type(), fs::file_type::regular);
    }
}

} // namespace
