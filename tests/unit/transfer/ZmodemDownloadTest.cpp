// Where a ZMODEM download is written: under "<name>.partial" while it comes, under its name (or
// a numbered one) once complete, with its mode and time; a partial file is continued.
#include "transfer/ZmodemDownload.h"
#include "support/TempDir.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {
namespace fs = std::filesystem;

// A file that cannot be opened also reads as "", so an empty result does not prove that the file
// exists.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ZmodemDownloadTest : public ::testing::Test {
protected:
    // The tests open downloads by bare name, so the current directory has to be the temporary one
    // before a test body runs. The file in the other directory is what the link tests point at;
    // its text must still be "kept" afterwards.
    ZmodemDownloadTest() {
        fs::current_path(downloads.Path());
        outside.Write("target", "kept");
    }

    ZmodemFileInfo Info(const std::string& name, std::uint64_t length) {
        ZmodemFileInfo info;
        info.name = name;
        info.length = length;
        info.hasLength = true;
        return info;
    }

    // Downloads bytes (from offset on) for info; returns the final name, "" on failure.
    std::string Download(const ZmodemFileInfo& info, bool resume, const std::string& bytes,
                         std::uint64_t expectOffset = 0) {
        BinaryFile file;
        std::string partial;
        // A value no case expects, so an offset left unset fails the check below.
        std::uint64_t offset = 99;
        if (!OpenZmodemDownload(file, info, resume, partial, offset)) return "";
        EXPECT_EQ(offset, expectOffset) << info.name;
        EXPECT_TRUE(fs::exists(partial));
        EXPECT_NE(partial.find(".partial"), std::string::npos) << partial;
        // The caller passes the whole file and just the part behind the offset is written: with
        // "abc" on disk and "abcdef" as bytes, offset 3 writes "def".
        EXPECT_TRUE(file.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset,
                               bytes.size() - offset));
        std::string finalName, error;
        EXPECT_TRUE(FinishZmodemDownload(file, info, partial, finalName, error)) << error;
        EXPECT_FALSE(fs::exists(partial)) << "the partial name is gone";
        return finalName;
    }

    // Declared first, so it is constructed before the constructor body changes the directory and
    // destroyed after both temporary directories.
    CurrentDirectoryGuard keep;
    TempDir downloads;
    TempDir outside;
};

TEST_F(ZmodemDownloadTest, ACompleteFileGetsItsNameModeAndTime) {
    ZmodemFileInfo info = Info("game one.zip", 5);
    info.mtime = 1000000000;
    info.hasMtime = true;
    info.mode = 0640;
    info.hasMode = true;
    EXPECT_EQ(Download(info, false, "abcde"), "game one.zip");
    EXPECT_EQ(Contents("game one.zip"), "abcde");
    struct stat st;
    ASSERT_EQ(stat("game one.zip", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_mtime, 1000000000);

    // The user's umask holds: a sender cannot make a download writable by others.
    const mode_t before = umask(022);
    ZmodemFileInfo open = Info("open.sh", 2);
    open.mode = 0777;
    open.hasMode = true;
    EXPECT_EQ(Download(open, false, "ok"), "open.sh");
    // The mask belongs to the whole process, so it is put back before an ASSERT can leave the test
    // early. 0777 without the bits of 022 is 0755.
    umask(before);
    ASSERT_EQ(stat("open.sh", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(ZmodemDownloadTest, ATakenNameIsNumberedAndWhatTookItStays) {
    const struct {
        const char* what;
        void (*take)(const TempDir& d, const TempDir& outside);
    } cases[] = {
        {"a file", [](const TempDir& d, const TempDir&) { d.Write("f.txt", "old"); }},
        {"a directory",
         [](const TempDir& d, const TempDir&) { fs::create_directory(d / "f.txt"); }},
        {"a link outside",
         [](const TempDir& d, const TempDir& o) { fs::create_symlink(o / "target", d / "f.txt"); }},
    };
    for (const auto& c : cases) {
        // Leftovers of the case before would change which number is free. For a symbolic link
        // remove_all deletes the link itself, not its target.
        fs::remove_all(downloads / "f.txt");
        fs::remove_all(downloads / "f.1.txt");
        c.take(downloads, outside);
        EXPECT_EQ(Download(Info("f.txt", 3), false, "new"), "f.1.txt") << c.what;
        EXPECT_EQ(Contents("f.1.txt"), "new") << c.what;
        EXPECT_EQ(Contents(outside / "target"), "kept") << c.what;
    }
}

TEST_F(ZmodemDownloadTest, APartialFileIsContinuedOnlyWhenAllowedAndAPrefixInLength) {
    // The partial file is judged by its length: 3 bytes of 6 are continued at offset 3, but 8
    // bytes cannot be the start of a 6-byte file. One that is not continued is not overwritten
    // either. The download then runs under another partial name, as Download() checks that its own
    // is gone at the end.
    const struct {
        const char* what;
        bool resume;
        const char* partial; // what "r.bin.partial" holds before
        std::uint64_t offset;
        const char* otherPartialLeft; // a partial file left as it was ("" none)
    } cases[] = {
        {"resumed", true, "abc", 3, ""},
        {"not allowed", false, "abc", 0, "r.bin.partial"},
        {"longer than the file", true, "abcdefgh", 0, "r.bin.partial"},
    };
    for (const auto& c : cases) {
        // An "r.bin" left by the case before would take the name and force a numbered one.
        for (const auto& entry : fs::directory_iterator(downloads.Path()))
            fs::remove_all(entry);
        downloads.Write("r.bin.partial", c.partial);
        EXPECT_EQ(Download(Info("r.bin", 6), c.resume, "abcdef", c.offset), "r.bin") << c.what;
        EXPECT_EQ(Contents("r.bin"), "abcdef") << c.what;
        if (*c.otherPartialLeft) {
            EXPECT_EQ(Contents(c.otherPartialLeft), c.partial) << c.what;
        }
    }
}

TEST_F(ZmodemDownloadTest, APartialNameThatIsALinkIsNeverContinued) {
    // Writing through this link would change a file outside the download directory. The download
    // has to pick another partial name, leaving both the link and its target alone.
    fs::create_symlink(outside / "target", downloads / "l.txt.partial");
    EXPECT_EQ(Download(Info("l.txt", 4), true, "data"), "l.txt");
    EXPECT_EQ(Contents(outside / "target"), "kept");
    EXPECT_TRUE(fs::is_symlink(downloads / "l.txt.partial"));
}

TEST_F(ZmodemDownloadTest, AnUnfinishedDownloadLeavesOnlyThePartialName) {
    BinaryFile file;
    std::string partial;
    std::uint64_t offset = 0;
    // The final name comes from FinishZmodemDownload, which is not called here, so closing leaves
    // 5 of the 10 bytes under the partial name. The second download starts at offset 5 and adds
    // "rest.".
    ASSERT_TRUE(OpenZmodemDownload(file, Info("u.txt", 10), true, partial, offset));
    const std::uint8_t half[5] = {'h', 'a', 'l', 'f', '!'};
    ASSERT_TRUE(file.Write(half, 5));
    file.Close(); // the line was cut
    EXPECT_EQ(partial, "u.txt.partial");
    EXPECT_FALSE(fs::exists("u.txt"));
    // The next download of it continues from the partial file.
    EXPECT_EQ(Download(Info("u.txt", 10), true, "half!rest.", 5), "u.txt");
    EXPECT_EQ(Contents("u.txt"), "half!rest.");
}
} // namespace
