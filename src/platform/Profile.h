#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// INI profile files: sections of key=value lines.
//
// Section and key names compare without regard to ASCII letter case. A missing file, section
// or key gives the caller's default; a key present with an empty value gives the empty text.
// Writing changes only the line of the key written (or adds the key or section) and keeps
// every other line of the file exactly as it was: comments, blank lines, order, sections the
// program does not know. A file is replaced atomically: a new file is written beside it and
// renamed over it.
class ProfileFile {
public:
    // Reads path; a file that does not exist is an empty profile (not an error). Returns false
    // and says why in error when the file exists but cannot be read.
    bool Load(const std::string& path, std::string& error);

    // The value of section/key, or nullptr when the section or key is missing. The pointer is
    // good until the next Load or Set.
    const std::string* Find(std::string_view section, std::string_view key) const;

    // Every key of section with its value, in the order of the file (a key written twice is
    // there twice); none when the section is missing.
    std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

    // Sets section/key to value, adding the key (at the end of its section) or the section (at
    // the end of the file) as needed. Returns false and changes nothing when a name or the
    // value could not be stored as written (a line break in any of them, a name that would
    // read back differently).
    bool Set(std::string_view section, std::string_view key, std::string_view value,
             std::string& error);

    // Writes the profile to the path it was loaded from: a new file, then a rename over the
    // old one. Returns false and says why in error when that failed; the old file then stays.
    // New files that an earlier save left behind when it was killed before its rename (regular
    // files named as the profile with "." and six letters or digits after it, not modified in
    // the last minute) are removed first.
    bool Save(std::string& error) const;

    const std::string& Path() const { return path_; }
    // Makes the next Save write path instead of the file this was loaded from (which stays as
    // it is): a copy of a profile, with changes of its own.
    void MoveTo(const std::string& path) { path_ = path; }

private:
    enum class LineEnd : unsigned char { None, Lf, CrLf, Cr };
    // The bytes of a line end as it is written back.
    static std::string_view EndText(LineEnd end);

    struct Key {
        std::string name;       // trimmed, as spelled in the file
        std::string value;      // trimmed, enclosing double quotes removed
        std::size_t line;       // index into lines_
        std::size_t valueStart; // where the value begins in its line (after '=' and blanks)
    };
    struct Section {
        std::string name;
        std::size_t lastLine; // its last line that is not blank (the header when all are)
        std::vector<Key> keys;
    };

    void Index();
    const Section* FindSection(std::string_view name) const;
    std::size_t TextSize() const;
    std::string Text() const;
    void InsertLine(std::size_t at, std::string text);

    std::string path_;
    bool loaded_ = false;            // Save refuses to replace a file that could not be read
    std::vector<std::string> lines_; // the file's bytes cut at its line ends, without them
    std::vector<LineEnd> ends_;      // each line's own end, so unchanged lines stay byte-exact
    LineEnd newEnd_ = LineEnd::Lf;   // what new lines get: the first line's end, if it has one
    std::vector<Section> sections_;  // built from lines_ after every change
};

// The key reads over a profile loaded once. A profile whose Load failed reads as empty: every
// key gives its default.

// The key's value as a whole number: leading blanks skipped, an optional sign, then decimal
// digits up to the first other character ("12abc" is 12). A value that does not begin with a
// number ("", "abc") is 0; numbers beyond the int range are clamped. A missing section or key
// gives defaultValue.
int GetProfileInt(const ProfileFile& profile, const char* section, const char* key,
                  int defaultValue);
// Copies the key's value (or defaultText when missing) into buffer, cut to capacity - 1
// characters and zero-terminated; returns the number of characters copied.
int GetProfileString(const ProfileFile& profile, const char* section, const char* key,
                     const char* defaultText, char* buffer, int capacity);
