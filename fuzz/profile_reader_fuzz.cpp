// Loads arbitrary bytes as a profile file and checks what reading and writing promise: an
// unchanged profile saves back byte for byte; setting a key either is refused for a name or
// value that cannot be stored (and then changes nothing) or changes only that key's line (or
// adds lines), keeps every other line in order, and reads back as set.
#include "platform/Profile.h"
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// One file for the whole run, rewritten by every input and removed at exit; in memory when
// /dev/shm is there, so saving's fsync costs nothing.
struct ScratchFile {
    std::string path;
    ScratchFile() {
        struct stat info;
        const bool shm =
            stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && access("/dev/shm", W_OK) == 0;
        path = std::string(shm ? "/dev/shm" : "/tmp") + "/profile_reader_fuzz." +
               std::to_string(getpid()) + ".ini";
    }
    ~ScratchFile() { unlink(path.c_str()); }
};

void WriteFile(const std::string& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0);
    while (!bytes.empty()) {
        const ssize_t put = write(fd, bytes.data(), bytes.size());
        Check(put > 0);
        bytes.remove_prefix(std::size_t(put));
    }
    Check(close(fd) == 0);
}

std::string ReadFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Check(fd >= 0);
    std::string bytes;
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, std::size_t(got));
    Check(got == 0);
    close(fd);
    return bytes;
}

// Lines as the reader cuts them: at LF, CR LF or a CR alone, no empty line after a final end.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        if (end == text.npos) {
            lines.push_back(text);
            break;
        }
        lines.push_back(text.substr(0, end));
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crlf ? 2 : 1));
    }
    return lines;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The names and values the profile must store: no line break anywhere, names that are not
// trimmed away, cannot close a header (section) or open a header or comment or hold the
// separator (key).
bool Storable(std::string_view section, std::string_view key, std::string_view value) {
    const auto breaks = [](std::string_view s) { return s.find_first_of("\r\n") != s.npos; };
    if (breaks(section) || breaks(key) || breaks(value)) return false;
    if (section.empty() || Trim(section) != section || section.find(']') != section.npos)
        return false;
    if (key.empty() || Trim(key) != key || key.find('=') != key.npos) return false;
    return key.front() != '[' && key.front() != ';' && key.front() != '#';
}

struct Lookup {
    std::string section, key;
    std::optional<std::string> value;
};

std::optional<std::string> FindValue(const ProfileFile& profile, const Lookup& lookup) {
    const std::string* value = profile.Find(lookup.section, lookup.key);
    if (!value) return std::nullopt;
    Check(value->find_first_of("\r\n") == value->npos);
    return *value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFile scratch;
    if (size > 65536) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    WriteFile(scratch.path, input);

    ProfileFile profile;
    std::string error;
    Check(profile.Load(scratch.path, error));

    // Names taken from the input (its first header, its first key), so existing sections and
    // keys are hit, and a value from its tail with whatever bytes it holds.
    std::string section = "COMMUNICATIONS", key = "Baud";
    if (const std::size_t open = input.find('['); open != input.npos)
        if (const std::size_t close = input.find(']', open + 1); close != input.npos)
            section = std::string(Trim(input.substr(open + 1, close - open - 1)));
    if (const std::size_t equals = input.find('='); equals != input.npos) {
        const std::size_t lineStart = input.find_last_of("\r\n", equals);
        const std::size_t from = lineStart == input.npos ? 0 : lineStart + 1;
        key = std::string(Trim(input.substr(from, equals - from)));
    }
    const std::string value(input.substr(size > 24 ? size - 24 : 0));

    std::vector<Lookup> lookups = {{"COMMUNICATIONS", "Baud", {}},
                                   {"keys", "F1", {}},
                                   {"", "", {}},
                                   {section, key, {}},
                                   {section, "F1", {}},
                                   {"PORTS", key, {}}};
    for (Lookup& lookup : lookups)
        lookup.value = FindValue(profile, lookup);

    // Unchanged, the profile writes back the same bytes.
    Check(profile.Save(error));
    Check(ReadFile(scratch.path) == input);

    const bool storable = Storable(section, key, value);
    const bool set = profile.Set(section, key, value, error);
    Check(set == storable);
    Check(profile.Save(error));
    const std::string after = ReadFile(scratch.path);
    if (!set) {
        Check(after == input);
        return 0;
    }

    const std::string* inMemory = profile.Find(section, key);
    Check(inMemory && *inMemory == value);
    ProfileFile reread;
    Check(reread.Load(scratch.path, error));
    const std::string* read = reread.Find(section, key);
    Check(read && *read == value);
    for (const Lookup& lookup : lookups)
        if (!(SameName(lookup.section, section) && SameName(lookup.key, key)))
            Check(FindValue(reread, lookup) == lookup.value);

    // Either one line changed in place, or lines were added and every old line is still there
    // in its order (at most a blank line, a header and the key line).
    const std::vector<std::string_view> oldLines = Lines(input), newLines = Lines(after);
    if (newLines.size() == oldLines.size()) {
        std::size_t changed = 0;
        for (std::size_t i = 0; i < oldLines.size(); ++i)
            changed += oldLines[i] != newLines[i];
        Check(changed <= 1);
    } else {
        Check(newLines.size() > oldLines.size() && newLines.size() <= oldLines.size() + 3);
        std::size_t j = 0;
        for (const std::string_view line : oldLines) {
            while (j < newLines.size() && newLines[j] != line)
                ++j;
            Check(j < newLines.size());
            ++j;
        }
    }
    return 0;
}
