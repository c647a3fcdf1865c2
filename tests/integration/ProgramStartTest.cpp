// The real kvtw program file: its damage check, before anything else starts.
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

// Only where the build makes the program (with the Qt host).
#ifdef KVTW_PROGRAM
namespace {
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// A copy of the program under another name, with byte at offset (if any) changed.
std::string CopyOfProgram(const TempDir& dir, const std::string& name, long offset = -1) {
    const std::string copy = dir / name;
    std::filesystem::copy_file(KVTW_PROGRAM, copy);
    if (offset >= 0) {
        std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(offset);
        const char old = char(file.get());
        file.seekp(offset);
        file.put(char(old ^ 0x5A));
    }
    return copy;
}

TEST(ProgramStart, AnIntactCopyPassesTheCheckAndNeedsADisplay) {
    TempDir dir;
    const ProgramRun run = RunProgram(CopyOfProgram(dir, "demo"), {}, kNoDisplay);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errorOutput.find("no display"), std::string::npos) << run.errorOutput;
}

TEST(ProgramStart, ADamagedCopySaysSoAndEnds) {
    TempDir dir;
    const auto size = long(std::filesystem::file_size(KVTW_PROGRAM));
    // Damage where it cannot stop the program from reaching its check: the section headers at
    // the end of the file (the loader does not read them), the trailer's length and checksum.
    constexpr long kTrailer = 48;
    for (long offset : {size - kTrailer - 2, size - 30, size - 1}) {
        const ProgramRun run =
            RunProgram(CopyOfProgram(dir, "kvtw" + std::to_string(offset), offset), {}, kNoDisplay);
        EXPECT_EQ(run.exitCode, 2) << offset;
        EXPECT_NE(run.errorOutput.find("is damaged"), std::string::npos) << run.errorOutput;
    }
}

TEST(ProgramStart, ACutCopyIsDamagedToo) {
    TempDir dir;
    const std::string copy = CopyOfProgram(dir, "kvtw");
    std::filesystem::resize_file(copy, std::filesystem::file_size(copy) - 10);
    const ProgramRun run = RunProgram(copy, {}, kNoDisplay);
    EXPECT_EQ(run.exitCode, 2);
}
} // namespace
#endif
