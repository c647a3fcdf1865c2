#include "terminal/MapFile.h"
#include "common/ProgramMessage.h"
#include "platform/BinaryFile.h"
#include "platform/FileSystem.h"
#include <string_view>
#include <vector>

namespace {
// The profile's MapFile is read with this capacity: at most 79 characters.
constexpr int kMapNameCapacity = 80;
constexpr std::size_t kScreenBytes = std::size_t(kScreenRows) * kScreenColumns * 2;
constexpr const char* kNotRegularFile = " is not a regular file.";

// directory must not be empty, since back() needs a character; both calls in FindMapFile come
// after a check for that.
std::string JoinPath(std::string_view directory, const std::string& name) {
    std::string path(directory);
    if (path.back() != '/') path += '/';
    return path + name;
}

// Whether candidate is the map file; otherwise it is kept in notRegular when it is the first
// place with something of the name that is not a regular file.
bool IsMapFile(const std::string& candidate, std::string& notRegular) {
    if (FileExists(candidate.c_str())) return true;
    if (notRegular.empty() && NameExists(candidate.c_str())) notRegular = candidate;
    return false;
}

std::string SearchMapFile(const std::string& name, const char* searchPath,
                          const std::string& programDirectory, std::string& notRegular) {
    if (name.empty()) return {};
    if (IsMapFile(name, notRegular)) return name;
    if (name.front() == '/') return {}; // an absolute name is looked for at that place only
    if (searchPath) {
        std::string_view rest(searchPath);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string_view directory = rest.substr(0, colon);
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
            // An empty entry is the current directory, already tried.
            if (directory.empty()) continue;
            const std::string candidate = JoinPath(directory, name);
            if (IsMapFile(candidate, notRegular)) return candidate;
        }
    }
    if (!programDirectory.empty()) {
        const std::string candidate = JoinPath(programDirectory, name);
        if (IsMapFile(candidate, notRegular)) return candidate;
    }
    return {};
}

} // namespace

std::string FindMapFile(const std::string& name, const char* searchPath,
                        const std::string& programDirectory, std::string* notRegular) {
    std::string other;
    const std::string found = SearchMapFile(name, searchPath, programDirectory, other);
    if (notRegular) *notRegular = found.empty() ? other : std::string();
    return found;
}

bool ReadMapFile(const std::string& path, MapScreens& maps, std::string& error) {
    maps.Blank();
    // Looked at before opening: opening a device can act on it, and reading one (/dev/zero)
    // would give bytes that are no map. The file service checks again once the file is open.
    if (NameExists(path.c_str()) && !FileExists(path.c_str())) {
        error = path + kNotRegularFile;
        return false;
    }
    BinaryFile file;
    if (!file.OpenForReading(path)) {
        error = path + " will not open: " + file.Error();
        return false;
    }
    std::vector<std::uint8_t> data(kMapFileSize);
    const long got = file.Read(data.data(), data.size());
    if (got < 0) {
        error = path + " cannot be read: " + file.Error();
        return false;
    }
    const std::size_t have = std::size_t(got);
    // Whole cells only; the rest stay blank.
    const std::size_t cells = have / 2;
    for (std::size_t cell = 0; cell < cells; ++cell) {
        const std::size_t screen = cell * 2 / kScreenBytes;
        const std::size_t inScreen = cell % (kScreenBytes / 2);
        const std::size_t row = inScreen / kScreenColumns, column = inScreen % kScreenColumns;
        maps.Chars[screen][row][column] = data[cell * 2];
        maps.Attrs[screen][row][column] = data[cell * 2 + 1];
    }
    return true;
}

void LoadMapScreens(DialogHost& host, const ProfileFile& profile, const char* searchPath,
                    const std::string& programDirectory, MapScreens& maps) {
    char name[kMapNameCapacity];
    GetProfileString(profile, "KV", "MapFile", "quv.clr", name, sizeof name);
    std::string notRegular;
    const std::string found = FindMapFile(name, searchPath, programDirectory, &notRegular);
    if (found.empty()) {
        ShowProgramMessage(host, notRegular.empty() ? std::string(name) + " not found."
                                                    : notRegular + kNotRegularFile);
        maps.Blank();
        return;
    }
    std::string error;
    if (!ReadMapFile(found, maps, error)) ShowProgramMessage(host, error);
}
