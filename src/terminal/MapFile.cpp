/*
 * Finds the map file on disk and fills the in-memory screens from it. LoadMapScreens takes the
 * name from the profile, has FindMapFile turn it into a path and passes that path to ReadMapFile.
 * Either step can fail; the user then gets a message and the screens are left blank, so the caller
 * has no result to check.
 */
#include "terminal/MapFile.h"
#include "common/ProgramMessage.h"
#include "platform/FileSystem.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {
// The profile's MapFile is read with this capacity: at most 79 characters.
constexpr int kMapNameCapacity = 80;
constexpr std::size_t kScreenBytes = std::size_t(kScreenRows) * kScreenColumns * 2;

// directory must not be empty, since back() needs a character; both calls in FindMapFile come
// after a check for that.
std::string JoinPath(std::string_view directory, const std::string& name) {
    std::string path(directory);
    if (path.back() != '/') path += '/';
    return path + name;
}

} // namespace

std::string FindMapFile(const std::string& name, const char* searchPath,
                        const std::string& programDirectory) {
    if (name.empty()) return {};
    if (FileExists(name.c_str())) return name;
    if (name.front() == '/') return {}; // an absolute name is looked for at that place only
    if (searchPath) {
        std::string_view rest(searchPath);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string_view directory = rest.substr(0, colon);
            // Without a colon this was the last entry: substr(0, npos) took all of it, and the
            // empty rest ends the loop.
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            // An empty entry is the current directory, already tried.
            if (directory.empty()) continue;
            const std::string candidate = JoinPath(directory, name);
            if (FileExists(candidate.c_str())) return candidate;
        }
    }
    if (!programDirectory.empty()) {
        const std::string candidate = JoinPath(programDirectory, name);
        if (FileExists(candidate.c_str())) return candidate;
    }
    return {};
}

bool ReadMapFile(const std::string& path, MapScreens& maps, std::string& error) {
    maps.Blank();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = path + " will not open: " + std::strerror(errno);
        return false;
    }
    std::vector<std::uint8_t> data(kMapFileSize);
    std::size_t have = 0;
    // read may deliver less than asked, so it repeats until end of file or a full buffer; bytes
    // past kMapFileSize are not read.
    while (have < data.size()) {
        const ssize_t got = read(fd, data.data() + have, data.size() - have);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            // The message is built before close, which may change errno.
            error = path + " cannot be read: " + std::strerror(errno);
            close(fd);
            return false;
        }
        have += std::size_t(got);
    }
    close(fd);
    // Whole cells only; the rest stay blank.
    const std::size_t cells = have / 2;
    for (std::size_t cell = 0; cell < cells; ++cell) {
        // Cell 2085 starts at byte 4170: screen index 4170 / 4000 = 1 and inScreen 85, so row 1,
        // column 5.
        const std::size_t screen = cell * 2 / kScreenBytes;
        const std::size_t inScreen = cell % (kScreenBytes / 2);
        const std::size_t row = inScreen / kScreenColumns, column = inScreen % kScreenColumns;
        maps.Chars[screen][row][column] = data[cell * 2];
        maps.Attrs[screen][row][column] = data[cell * 2 + 1];
    }
    return true;
}

void LoadMapScreens(Host& host, const ProfileFile& profile, const char* searchPath,
                    const std::string& programDirectory, MapScreens& maps) {
    char name[kMapNameCapacity];
    GetProfileString(profile, "KV", "MapFile", "quv.clr", name, sizeof name);
    const std::string found = FindMapFile(name, searchPath, programDirectory);
    if (found.empty()) {
        ShowProgramMessage(host, std::string(name) + " not found.");
        // ReadMapFile, which blanks the screens itself, is not reached on this path.
        maps.Blank();
        return;
    }
    std::string error;
    if (!ReadMapFile(found, maps, error)) ShowProgramMessage(host, error);
}
