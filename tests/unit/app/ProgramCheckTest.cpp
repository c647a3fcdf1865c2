/*
 * Tests the checksum trailer that AppendChecksum puts at the end of a file and CheckProgramFile
 * verifies. Each test puts its files in a temporary directory; Stamp appends the trailer and
 * returns the resulting bytes, and Check reads the same path again and gives the verdict. The
 * trailer is 48 bytes: eight of magic, the data's length in eight and its SHA-256 in 32. The
 * expected trailer is built here from known digests, so the two functions are not merely checked
 * against each other.
 */
#include "app/ProgramCheck.h"
#include "support/TempDir.h"
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

// POSIX leaves it to the program to declare environ; the spawn test passes it on to the child.
extern char** environ;

namespace {

// Gives a fixed eight bytes, lowest first: 100003 is 0x186A3 and becomes A3 86 01 followed by five
// zero bytes.
std::string LittleEndian(std::uint64_t value) {
    std::string bytes;
    for (int i = 0; i < 8; ++i)
        bytes += char(value >> (8 * i) & 0xff);
    return bytes;
}

// Turns two digits at a time into one byte, so the 64 digits of a SHA-256 give 32 bytes. The input
// must be whole pairs of hex digits.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// A failed stamp is recorded but does not stop the test, since the ASSERT macros cannot be used in
// a function that returns a value. The file is then returned as it stands.
std::string Stamp(const std::string& path) {
    std::string error;
    EXPECT_TRUE(AppendChecksum(path, error)) << error;
    return ReadAll(path);
}

ProgramCheckResult Check(const std::string& path, std::string* detail = nullptr) {
    std::string ignored;
    return CheckProgramFile(path, detail ? *detail : ignored);
}

// Data of a size that takes several reading pieces and ends inside one.
std::string SampleData() {
    std::string data(100'003, '\0');
    std::uint32_t state = 12345;
    for (char& c : data) {
        // The unsigned product wraps modulo 2^32, which makes the sequence the same on each call.
        // The tests rely on that when they call SampleData more than once.
        state = state * 1103515245 + 12345;
        // The low bits of such a generator repeat after very few steps, so the byte is taken from
        // bits 16 to 23.
        c = char(state >> 16);
    }
    return data;
}

TEST(ProgramCheck, TrailerIsMagicLengthAndSha256OfTheData) {
    // Standard vectors, and lengths either side of where SHA-256's padding needs a second block.
    struct Case {
        std::string data;
        const char* sha256;
    };
    // 55 bytes, the padding's one marker byte and its eight length bytes make exactly one 64-byte
    // block. 56 spill into a second block, and 64 fill a block before any padding.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1'000'000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.Write("program", c.data);
        const std::string expected =
            c.data + "KVTWSUM1" + LittleEndian(c.data.size()) + FromHex(c.sha256);
        // Compared inside EXPECT_TRUE so that a failure does not print up to a million bytes.
        EXPECT_TRUE(Stamp(path) == expected) << c.data.size() << " bytes";
        // The old text must be gone afterwards: an intact file empties the detail rather than
        // leaving it alone.
        std::string detail = "stale";
        EXPECT_EQ(Check(path, &detail), ProgramCheckResult::Intact) << c.data.size() << " bytes";
        EXPECT_EQ(detail, "");
    }
}

TEST(ProgramCheck, DamageIsFoundWhereverItIs) {
    using Damage = std::function<void(std::string&)>;
    const std::size_t dataSize = SampleData().size();
    // Offsets from here: magic at 0, length at 8, checksum at 16. Flipping bit 0 of the byte at 8
    // turns a recorded 100003 into 100002.
    const std::size_t trailerStart = dataSize;
    const char* const mismatch = "the checksum does not match";
    const char* const wrongLength = "the recorded length does not match the file's size";
    const char* const noTrailer = "no checksum was appended";
    const char* const tooShort = "the file is too short to hold a checksum";
    struct Case {
        const char* name;
        Damage damage;
        ProgramCheckResult expected;
        const char* detail;
    };
    // The expected details show which finding wins. Without the magic in its place nothing else
    // counts, and a wrong length is reported before a wrong checksum: an inserted byte upsets
    // both, yet gives the length message.
    const Case cases[] = {
        {"untouched", [](std::string&) {}, ProgramCheckResult::Intact, ""},
        {"first data byte flipped", [](std::string& b) { b[0] ^= 1; }, ProgramCheckResult::Damaged,
         mismatch},
        {"last data byte flipped", [&](std::string& b) { b[trailerStart - 1] ^= 0x80; },
         ProgramCheckResult::Damaged, mismatch},
        {"a block of the data zeroed",
         [](std::string& b) { std::fill_n(b.begin() + 40'000, 4096, '\0'); },
         ProgramCheckResult::Damaged, mismatch},
        {"stored checksum byte flipped", [](std::string& b) { b.back() ^= 1; },
         ProgramCheckResult::Damaged, mismatch},
        {"stored length byte flipped", [&](std::string& b) { b[trailerStart + 8] ^= 1; },
         ProgramCheckResult::Damaged, wrongLength},
        {"byte inserted in the data", [](std::string& b) { b.insert(b.begin() + 500, 'x'); },
         ProgramCheckResult::Damaged, wrongLength},
        {"byte removed from the data", [](std::string& b) { b.erase(b.begin() + 500); },
         ProgramCheckResult::Damaged, wrongLength},
        {"magic byte flipped", [&](std::string& b) { b[trailerStart] ^= 1; },
         ProgramCheckResult::NoChecksum, noTrailer},
        {"trailer cut short by one byte", [](std::string& b) { b.pop_back(); },
         ProgramCheckResult::NoChecksum, noTrailer},
        {"trailer cut off", [&](std::string& b) { b.resize(trailerStart); },
         ProgramCheckResult::NoChecksum, noTrailer},
        // The trailer is only looked for in the file's last bytes: one more byte moves it out of
        // place, so the file reads as having none. Searching backwards for the magic could find
        // the same eight bytes inside the program's own data.
        {"byte appended after the trailer", [](std::string& b) { b += '\0'; },
         ProgramCheckResult::NoChecksum, noTrailer},
        {"shorter than a trailer", [](std::string& b) { b.resize(kProgramCheckTrailerSize - 1); },
         ProgramCheckResult::NoChecksum, tooShort},
        {"emptied", [](std::string& b) { b.clear(); }, ProgramCheckResult::NoChecksum, tooShort},
    };
    TempDir dir;
    const std::string path = dir.Write("program", SampleData());
    const std::string stamped = Stamp(path);
    ASSERT_EQ(stamped.size(), dataSize + kProgramCheckTrailerSize);
    for (const Case& c : cases) {
        // Each case starts from the stamped bytes again, so damage does not add up from one case
        // to the next.
        std::string bytes = stamped;
        c.damage(bytes);
        dir.Write("program", bytes);
        std::string detail;
        EXPECT_EQ(Check(path, &detail), c.expected) << c.name;
        EXPECT_EQ(detail, c.detail) << c.name;
    }
}

TEST(ProgramCheck, StampingAgainReplacesTheTrailer) {
    TempDir dir;
    const std::string data = SampleData();
    const std::string path = dir.Write("program", data);
    const std::string once = Stamp(path);
    EXPECT_TRUE(Stamp(path) == once) << "a second stamp changed the file";

    // A trailer left from before the data changed is recomputed, not stamped over.
    std::string changed = once;
    // Byte 7 lies in the data, so the old trailer stays in place but no longer matches.
    changed[7] ^= 1;
    dir.Write("program", changed);
    ASSERT_EQ(Check(path), ProgramCheckResult::Damaged);
    const std::string restamped = Stamp(path);
    // One trailer's worth of extra bytes: the old one was replaced, not followed by a second.
    EXPECT_EQ(restamped.size(), data.size() + kProgramCheckTrailerSize);
    EXPECT_TRUE(restamped.compare(0, data.size(), changed, 0, data.size()) == 0);
    EXPECT_EQ(Check(path), ProgramCheckResult::Intact);
}

TEST(ProgramCheck, WhatCannotBeReadIsUnreadable) {
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    struct Case {
        std::string path;
        std::string detail;
    };
    const Case cases[] = {
        {dir / "missing", dir / "missing" + ": " + std::strerror(ENOENT)},
        {dir.Path(), dir.Path() + ": " + std::strerror(EISDIR)},
        // A pipe with no writer would never end; it is refused at once.
        {fifo, fifo + ": not a regular file"},
    };
    // Checking and stamping must refuse the same path with the same words, so both are held
    // against one expected detail.
    for (const Case& c : cases) {
        std::string detail;
        EXPECT_EQ(Check(c.path, &detail), ProgramCheckResult::Unreadable) << c.path;
        EXPECT_EQ(detail, c.detail);
        std::string error;
        EXPECT_FALSE(AppendChecksum(c.path, error)) << c.path;
        EXPECT_EQ(error, c.detail);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing")) << "stamping made the missing file";
}

TEST(ProgramCheck, StampedExecutableStillRuns) {
    TempDir dir;
    const std::string program = dir / "true";
    std::filesystem::copy_file("/bin/true", program);
    // The owner needs write permission for the stamp and execute permission for the run, whatever
    // the copied file allowed.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const std::string original = ReadAll(program);
    const std::string stamped = Stamp(program);
    ASSERT_EQ(stamped.size(), original.size() + kProgramCheckTrailerSize);
    EXPECT_EQ(Check(program), ProgramCheckResult::Intact);

    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t child = 0;
    // posix_spawn returns the error number itself, so 0 means the child was started.
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only if the child exited by itself rather than by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
