// The INI profile reader and writer.
//
// The file's syntax, as read here:
// - A section header is a line whose first non-blank character is '[': the name runs to the
//   next ']' and is trimmed of blanks; anything after the ']' is ignored. A '[' line without
//   a ']' is ignored.
// - A key line is "key=value": the key is what comes before the first '=' and the value what
//   follows it, both trimmed of blanks (spaces and tabs). A value enclosed in a pair of double
//   quotes loses them on reading, so a value may keep leading or trailing blanks.
// - Lines whose first non-blank character is ';' or '#' are comments; other lines without
//   '=' are ignored. Every line is kept as it is.
// - Lines before the first section header belong to no section and are never found.
// - When a section name occurs twice, only the first section counts; within it only the first
//   line of a key counts. Writing changes that same line.
// - Lines end with LF, CR LF or CR alone (as older editors wrote them); the last line may have
//   no end. A UTF-8 byte order mark at the start is skipped when reading and kept when writing.
//   There is no encoding conversion.
#include "platform/Profile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A profile holds a few dozen short lines. Anything much larger is not one, and refusing it
// keeps a stray huge file from being read whole into memory on every profile call.
constexpr std::size_t kMaxProfileSize = std::size_t(1) << 20;
constexpr const char* kTooLarge = "larger than 1 MiB, not a profile";

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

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

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Names compare without regard to the case of ASCII letters; other bytes must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

bool IsQuoted(std::string_view value) {
    return value.size() >= 2 && value.front() == '"' && value.back() == '"';
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != text.npos;
}

// A value as written into its line: enclosed in double quotes when reading it back would
// otherwise trim its blanks or take off quotes of its own.
std::string Encoded(std::string_view value) {
    const bool needsQuotes =
        !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || IsQuoted(value));
    if (!needsQuotes) return std::string(value);
    std::string text;
    text.reserve(value.size() + 2);
    text += '"';
    text += value;
    text += '"';
    return text;
}

std::string Reason(const std::string& path, const char* why) {
    return path + ": " + why;
}
std::string Reason(const std::string& path, int error) {
    return Reason(path, std::strerror(error));
}

// Reads at most limit + 1 bytes of fd, so a file that grows while it is read is still caught.
bool ReadAll(int fd, std::string& data, std::size_t limit, int& error) {
    char chunk[16384];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (got == 0) return true;
        data.append(chunk, std::size_t(got));
        if (data.size() > limit) return true;
    }
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t put = write(fd, data.data(), data.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(std::size_t(put));
    }
    return true;
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == path.npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The file a save must replace: path itself, or the file at the end of its chain of symbolic
// links, so that the links stay links. A link to a file that does not exist yet resolves to
// where that file will be. Sets errno and returns false on a loop or a link that cannot be read.
bool ResolveLinks(const std::string& path, std::string& target) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        char link[PATH_MAX];
        const ssize_t length = readlink(target.c_str(), link, sizeof link);
        if (length < 0) return false;
        if (std::size_t(length) >= sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string next(link, std::size_t(length));
        target = next.front() == '/' ? next : DirectoryOf(target) + "/" + next;
    }
    errno = ELOOP;
    return false;
}

// The permission bits a newly created file gets. The process mask can only be read by setting
// it; it is put back at once (the program has one thread).
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// mkstemp's suffix: six letters or digits in place of "XXXXXX".
constexpr std::size_t kTemporarySuffixSize = 6;

// A temporary file modified this recently may be another program's save that is under way
// (one is written, synced and renamed within moments), so it is left for a later save.
constexpr std::time_t kTemporaryInUseSeconds = 60;

bool IsTemporaryName(std::string_view name, std::string_view base) {
    if (name.size() != base.size() + 1 + kTemporarySuffixSize || !name.starts_with(base) ||
        name[base.size()] != '.')
        return false;
    for (const char c : name.substr(base.size() + 1)) {
        const bool alphanumeric =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric) return false;
    }
    return true;
}

// Removes the temporary files an earlier save left beside target when it was killed before
// its rename: regular files named as Save names them ("kvtw.INI.aB3x9Z"), not modified in the
// last kTemporaryInUseSeconds. Anything else is left alone (a link, a directory, another name).
// Best effort: what cannot be looked at or removed stays, and the save goes on.
void RemoveStaleTemporaries(const std::string& target) {
    const std::string directory = DirectoryOf(target);
    const std::size_t slash = target.rfind('/');
    const std::string base = slash == target.npos ? target : target.substr(slash + 1);
    DIR* listing = opendir(directory.c_str());
    if (!listing) return;
    const int dirFd = dirfd(listing);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(listing)) {
        if (!IsTemporaryName(entry->d_name, base)) continue;
        struct stat info;
        if (fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode)) continue;
        // A time ahead of the clock counts as recent too: the clock may have been set back.
        if (info.st_mtime > now - kTemporaryInUseSeconds) continue;
        unlinkat(dirFd, entry->d_name, 0);
    }
    closedir(listing);
}

// Makes a rename in directory durable; a failure here leaves a complete file either way.
void SyncDirectory(const std::string& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Whole number from the start of a value: blanks skipped, an optional sign, then decimal
// digits up to the first other character ("12abc" is 12). No digits at all ("", "abc", "+")
// is 0; there are no other bases ("0x10" is 0). Beyond the int range the result is clamped.
int WholeNumber(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const long long limit = negative ? -(long long)INT_MIN : INT_MAX;
    long long number = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        number = number * 10 + (text[at] - '0');
        if (number > limit) number = limit; // stays clamped; no overflow however long
    }
    return int(negative ? -number : number);
}

} // namespace

bool ProfileFile::Load(const std::string& path, std::string& error) {
    path_ = path;
    loaded_ = false;
    lines_.clear();
    ends_.clear();
    newEnd_ = LineEnd::Lf;
    sections_.clear();
    if (path.empty()) {
        error = "no profile file name";
        return false;
    }

    // Looked at before opening, so a device is never opened (that can have effects of its own);
    // the open is non-blocking so a pipe put in its place meanwhile cannot hang the read.
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            loaded_ = true;
            return true;
        }
        error = Reason(path, errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        error = Reason(path, EISDIR);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = Reason(path, "not a regular file");
        return false;
    }
    if (std::uint64_t(info.st_size) > kMaxProfileSize) {
        error = Reason(path, kTooLarge);
        return false;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = Reason(path, errno);
        return false;
    }
    std::string data;
    int readError = 0;
    bool regular = true;
    bool ok = fstat(fd, &info) == 0;
    if (!ok) readError = errno;
    if (ok && !S_ISREG(info.st_mode)) ok = regular = false;
    ok = ok && ReadAll(fd, data, kMaxProfileSize, readError);
    close(fd);
    if (!ok) {
        error = regular ? Reason(path, readError) : Reason(path, "not a regular file");
        return false;
    }
    if (data.size() > kMaxProfileSize) {
        error = Reason(path, kTooLarge);
        return false;
    }

    std::size_t start = 0;
    while (start < data.size()) {
        const std::size_t end = data.find_first_of("\r\n", start);
        if (end == data.npos) {
            lines_.push_back(data.substr(start));
            ends_.push_back(LineEnd::None);
            break;
        }
        lines_.push_back(data.substr(start, end - start));
        if (data[end] == '\n') {
            ends_.push_back(LineEnd::Lf);
            start = end + 1;
        } else if (end + 1 < data.size() && data[end + 1] == '\n') {
            ends_.push_back(LineEnd::CrLf);
            start = end + 2;
        } else {
            ends_.push_back(LineEnd::Cr);
            start = end + 1;
        }
    }
    // New lines follow the file's first line end.
    if (!ends_.empty() && ends_.front() != LineEnd::None) newEnd_ = ends_.front();
    Index();
    loaded_ = true;
    return true;
}

std::string_view ProfileFile::EndText(LineEnd end) {
    switch (end) {
    case LineEnd::Lf: return "\n";
    case LineEnd::CrLf: return "\r\n";
    case LineEnd::Cr: return "\r";
    case LineEnd::None: break;
    }
    return {};
}

void ProfileFile::Index() {
    sections_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        std::string_view text = lines_[i];
        std::size_t offset = 0; // where text begins in the line
        if (i == 0 && text.starts_with(kByteOrderMark)) offset = kByteOrderMark.size();
        text.remove_prefix(offset);
        std::size_t first = 0;
        while (first < text.size() && IsBlank(text[first]))
            ++first;
        if (first == text.size()) continue; // blank: not the end of a section's content

        if (text[first] == '[') {
            const std::size_t close = text.find(']', first + 1);
            if (close != text.npos) {
                sections_.push_back(
                    {std::string(Trim(text.substr(first + 1, close - first - 1))), i, {}});
                continue;
            }
        }
        if (sections_.empty()) continue;
        Section& section = sections_.back();
        section.lastLine = i;
        if (text[first] == ';' || text[first] == '#' || text[first] == '[') continue;
        const std::size_t equals = text.find('=');
        if (equals == text.npos) continue;
        const std::string_view name = Trim(text.substr(0, equals));
        if (name.empty()) continue;
        std::size_t valueStart = equals + 1;
        while (valueStart < text.size() && IsBlank(text[valueStart]))
            ++valueStart;
        std::string_view value = Trim(text.substr(valueStart));
        if (IsQuoted(value)) value = value.substr(1, value.size() - 2);
        section.keys.push_back({std::string(name), std::string(value), i, offset + valueStart});
    }
}

const ProfileFile::Section* ProfileFile::FindSection(std::string_view name) const {
    for (const Section& section : sections_)
        if (SameName(section.name, name)) return &section;
    return nullptr;
}

const std::string* ProfileFile::Find(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    if (!found) return nullptr;
    for (const Key& entry : found->keys)
        if (SameName(entry.name, key)) return &entry.value;
    return nullptr;
}

std::vector<std::pair<std::string, std::string>>
ProfileFile::Entries(std::string_view section) const {
    std::vector<std::pair<std::string, std::string>> entries;
    if (const Section* found = FindSection(section))
        for (const Key& entry : found->keys)
            entries.emplace_back(entry.name, entry.value);
    return entries;
}

std::size_t ProfileFile::TextSize() const {
    std::size_t size = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        size += lines_[i].size() + EndText(ends_[i]).size();
    }
    return size;
}

std::string ProfileFile::Text() const {
    std::string text;
    text.reserve(TextSize());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        text += lines_[i];
        text += EndText(ends_[i]);
    }
    return text;
}

// Inserts a line before index at; the line before it gets an end if it had none (it was the
// file's last line).
void ProfileFile::InsertLine(std::size_t at, std::string text) {
    if (at > 0 && ends_[at - 1] == LineEnd::None) ends_[at - 1] = newEnd_;
    lines_.insert(lines_.begin() + std::ptrdiff_t(at), std::move(text));
    ends_.insert(ends_.begin() + std::ptrdiff_t(at), newEnd_);
}

bool ProfileFile::Set(std::string_view section, std::string_view key, std::string_view value,
                      std::string& error) {
    // Names must read back exactly as given, and no text may ever start a line of its own.
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) {
        error = "a line break cannot be stored in a profile";
        return false;
    }
    if (section.empty() || Trim(section) != section || section.find(']') != section.npos) {
        error = "section name \"" + std::string(section) + "\" cannot be stored";
        return false;
    }
    if (key.empty() || Trim(key) != key || key.find('=') != key.npos || key.front() == '[' ||
        key.front() == ';' || key.front() == '#') {
        error = "key name \"" + std::string(key) + "\" cannot be stored";
        return false;
    }

    const std::string encoded = Encoded(value);
    const Section* found = FindSection(section);
    const Key* existing = nullptr;
    if (found)
        for (const Key& entry : found->keys)
            if (SameName(entry.name, key)) {
                existing = &entry;
                break;
            }

    // Kept to undo the change if the profile would grow too large to be read back.
    std::vector<std::string> oldLines = lines_;
    std::vector<LineEnd> oldEnds = ends_;
    if (existing) {
        std::string& line = lines_[existing->line];
        line.replace(existing->valueStart, line.npos, encoded);
    } else if (found) {
        InsertLine(found->lastLine + 1, std::string(key) + "=" + encoded);
    } else {
        const bool empty = lines_.empty() || (lines_.size() == 1 && lines_[0] == kByteOrderMark);
        if (!empty && !Trim(lines_.back()).empty()) InsertLine(lines_.size(), "");
        InsertLine(lines_.size(), "[" + std::string(section) + "]");
        InsertLine(lines_.size(), std::string(key) + "=" + encoded);
    }
    if (TextSize() > kMaxProfileSize) {
        lines_ = std::move(oldLines);
        ends_ = std::move(oldEnds);
        error = Reason(path_, "the profile would grow larger than 1 MiB");
        return false;
    }
    Index();
    return true;
}

bool ProfileFile::Save(std::string& error) const {
    if (!loaded_) {
        error = Reason(path_, "the profile was not read, so it is not replaced");
        return false;
    }
    std::string target;
    if (!ResolveLinks(path_, target)) {
        error = Reason(path_, errno);
        return false;
    }

    RemoveStaleTemporaries(target);

    // The new text goes into a file of its own beside the old one; only a complete, synced file
    // is renamed over it, so the old file is whole until the new one is.
    std::string temporary = target + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = Reason(path_, errno);
        return false;
    }
    struct stat old;
    mode_t mode = NewFileMode();
    if (stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
        // Keeps the owner and group where permitted; otherwise the file becomes this user's.
        [[maybe_unused]] const int ownerKept = fchown(fd, old.st_uid, old.st_gid);
    }
    const std::string text = Text();
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        error = Reason(path_, failure);
        return false;
    }
    SyncDirectory(DirectoryOf(target));
    return true;
}

int GetProfileInt(const ProfileFile& profile, const char* section, const char* key,
                  int defaultValue) {
    const std::string* value = section && key ? profile.Find(section, key) : nullptr;
    return value ? WholeNumber(*value) : defaultValue;
}

int GetProfileString(const ProfileFile& profile, const char* section, const char* key,
                     const char* defaultText, char* buffer, int capacity) {
    if (!buffer || capacity <= 0) return 0;
    std::string_view text = defaultText ? defaultText : "";
    if (section && key)
        if (const std::string* value = profile.Find(section, key)) text = *value;
    // A zero byte in the file ends the text, as it would for any reader of the buffer.
    text = text.substr(0, text.find('\0'));
    const std::size_t count = std::min(text.size(), std::size_t(capacity) - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return int(count);
}
