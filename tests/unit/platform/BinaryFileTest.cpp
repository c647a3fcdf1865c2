// The transfer file's ways of being opened for writing, against what may already be at the name:
// nothing, a regular file, links, a directory, pipes and a device.
#include "platform/BinaryFile.h"
#include "support/TempDir.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Opening for writing never waits, not even on a pipe without a reader.
constexpr unsigned kOpenBound = 20; // seconds; every open here returns at once

enum class Operation { Create, CreateNew };

struct Expected {
    bool opens;
    bool alreadyExists; // on failure: the reason is a taken name
};

// What is at the name before the file is opened, and what each operation makes of it.
struct TargetCase {
    const char* what;
    // Makes what is there in the case's directory and returns the path to open.
    std::function<std::string(const TempDir& dir)> make;
    Expected create;
    Expected createNew;
};

class BinaryFileTest : public ::testing::Test {
protected:
    ~BinaryFileTest() override {
        if (reader >= 0) close(reader);
    }

    // A file outside the directory the name is in, for links to point at.
    std::string Outside(const std::string& name) const { return outside / name; }

    // Checks what each case leaves behind besides the file itself.
    void ExpectOutsideUntouched() const {
        EXPECT_EQ(ReadAll(Outside("target.txt")), "kept") << "a link was written through";
        EXPECT_FALSE(fs::exists(Outside("nowhere.txt"))) << "a dangling link made its target";
        if (reader >= 0) {
            char byte;
            // End of file: no writer has it open and nothing is in it.
            EXPECT_EQ(read(reader, &byte, 1), 0) << "the pipe was written to";
        }
    }

    std::vector<TargetCase> Cases() {
        return {
            {"nothing",
             [](const TempDir& d) { return d / "new.bin"; },
             {true, false},
             {true, false}},
            {"a regular file",
             [](const TempDir& d) { return d.Write("old.bin", "old contents"); },
             {true, false},
             {false, true}},
            {"a link to a file",
             [this](const TempDir& d) {
                 fs::create_symlink(Outside("target.txt"), d / "link.bin");
                 return d / "link.bin";
             },
             {false, false},
             {false, true}},
            {"a link to nothing",
             [this](const TempDir& d) {
                 fs::create_symlink(Outside("nowhere.txt"), d / "dangling.bin");
                 return d / "dangling.bin";
             },
             {false, false},
             {false, true}},
            {"a directory",
             [](const TempDir& d) {
                 fs::create_directory(d / "dir.bin");
                 return d / "dir.bin";
             },
             {false, false},
             {false, true}},
            {"a pipe without a reader",
             [](const TempDir& d) {
                 EXPECT_EQ(mkfifo((d / "pipe.bin").c_str(), 0600), 0);
                 return d / "pipe.bin";
             },
             {false, false},
             {false, true}},
            {"a pipe with a reader",
             [this](const TempDir& d) {
                 EXPECT_EQ(mkfifo((d / "read.bin").c_str(), 0600), 0);
                 reader = open((d / "read.bin").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                 EXPECT_GE(reader, 0);
                 return d / "read.bin";
             },
             {false, false},
             {false, true}},
            {"a device",
             [](const TempDir&) { return std::string("/dev/null"); },
             {false, false},
             {false, true}},
        };
    }

    TempDir outside;
    int reader = -1;
};

TEST_F(BinaryFileTest, OnlyARegularFileIsEverWritten) {
    const Watchdog guard(kOpenBound);
    outside.Write("target.txt", "kept");
    for (const Operation operation : {Operation::Create, Operation::CreateNew}) {
        const bool isCreate = operation == Operation::Create;
        for (const TargetCase& c : Cases()) {
            SCOPED_TRACE(std::string(isCreate ? "Create on " : "CreateNew on ") + c.what);
            const Expected expected = isCreate ? c.create : c.createNew;
            TempDir dir;
            const std::string path = c.make(dir);
            const fs::file_type typeBefore = fs::symlink_status(path).type();
            // Only a regular file is read: opening a pipe to read it would wait for a writer.
            const bool wasRegular = typeBefore == fs::file_type::regular;
            const std::string before = wasRegular ? ReadAll(path) : "";

            BinaryFile file;
            const bool opened = isCreate ? file.Create(path) : file.CreateNew(path);
            EXPECT_EQ(opened, expected.opens) << file.Error();
            EXPECT_EQ(file.IsOpen(), expected.opens);
            if (opened) {
                const std::uint8_t bytes[3] = {'n', 'e', 'w'};
                EXPECT_TRUE(file.Write(bytes, 3));
                EXPECT_TRUE(file.Close());
                EXPECT_EQ(ReadAll(path), "new") << "a file that was there is emptied first";
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
            } else {
                EXPECT_FALSE(file.Error().empty());
                EXPECT_EQ(file.AlreadyExists(), expected.alreadyExists);
                EXPECT_EQ(fs::symlink_status(path).type(), typeBefore) << "what was there stays";
                if (wasRegular) {
                    EXPECT_EQ(ReadAll(path), before);
                }
            }
            ExpectOutsideUntouched();
            if (reader >= 0) {
                close(reader);
                reader = -1;
            }
        }
    }
}

TEST_F(BinaryFileTest, AFailureOtherThanATakenNameIsNotReportedAsOne) {
    BinaryFile file;
    ASSERT_FALSE(file.CreateNew(outside / "no/such/dir/file.bin"));
    EXPECT_FALSE(file.AlreadyExists());
    EXPECT_EQ(file.Error(), std::strerror(ENOENT));

    // A later failure of another kind replaces the reason.
    const std::string taken = outside.Write("taken.bin", "x");
    ASSERT_FALSE(file.CreateNew(taken));
    EXPECT_TRUE(file.AlreadyExists());
    ASSERT_FALSE(file.Create(outside.Path()));
    EXPECT_FALSE(file.AlreadyExists());
    EXPECT_EQ(file.Error(), std::strerror(EISDIR));
}

} // namespace
