// make_map_file OUTPUT: writes the terminal's map file, seven demonstration screens of 80 x 25
// cells (28,000 bytes). The bytes go to OUTPUT.tmp first, which is then renamed to OUTPUT, so
// OUTPUT is always either the old file or the whole new one.
#include "MapFileScreens.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kUsageError = 2;

// Writes the bytes to path. Returns the reason when that fails.
std::optional<std::string> WriteWhole(const std::string& path,
                                      const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return std::strerror(errno);
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int reason = errno;
    if (ok && std::fflush(file) != 0) {
        ok = false;
        reason = errno;
    }
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    if (ok) return std::nullopt;
    return std::strerror(reason);
}

int Fail(const std::string& message, const std::string& temporary) {
    std::fprintf(stderr, "make_map_file: %s\n", message.c_str());
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return EXIT_FAILURE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0') {
        std::fprintf(stderr, "usage: make_map_file OUTPUT\n");
        return kUsageError;
    }
    const std::string output = argv[1];
    const std::string temporary = output + ".tmp";

    const std::vector<std::uint8_t> bytes = MapFile::BuildMapFile();
    if (bytes.size() != MapFile::kFileBytes)
        return Fail("built " + std::to_string(bytes.size()) + " bytes instead of " +
                        std::to_string(MapFile::kFileBytes),
                    temporary);

    if (const auto reason = WriteWhole(temporary, bytes))
        return Fail("cannot write " + temporary + ": " + *reason, temporary);

    std::error_code renameError;
    std::filesystem::rename(temporary, output, renameError);
    if (renameError)
        return Fail("cannot rename " + temporary + " to " + output + ": " + renameError.message(),
                    temporary);
    return EXIT_SUCCESS;
}
