/*
 * Checks how a profile, a text file of bracketed sections with key=value lines, is read, changed
 * and saved, using real files in a temporary directory. The fixture's helpers put exact bytes on
 * disk, run a ProfileFile through Load, Set and Save in that order, and hand back the resulting
 * bytes and the directory's listing. The reading helpers load the file anew, so they see what
 * reached the disk and not what an earlier ProfileFile held. Tables of cases share the fixture
 * through derived classes, one struct per case, while single tests cover failures, limits, file
 * modes, symbolic links and files left by interrupted saves.
 */
#include "platform/Profile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// This is 1048576 bytes, and the bound is inclusive: a file of exactly this size loads, while the
// one eight bytes larger in the tests below is refused.
constexpr std::size_t kLimit = std::size_t(1) << 20; // the largest profile that is read

// Each test gets a directory of its own, removed afterwards.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string, and dir_ takes it only after the call has filled in the real name.
        std::string pattern = (fs::temp_directory_path() / "kvtw-profile-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // One test takes write permission away from the directory, and its entries could not be
        // deleted until the owner has it back. Errors go into a code that is dropped, so cleaning
        // up never throws.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir_, ignored);
    }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    void Put(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary that is flushed and closed at the end of this statement, so
        // the bytes are in the file before the next step loads it. Binary mode keeps CR, LF and
        // CRLF as the case spells them.
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
    }
    std::string Get(const std::string& name) const { return ReadAll(PathOf(name)); }
    // Lists the names directly in the test's directory, links and subdirectories included, but
    // does not descend. Iteration order is unspecified, hence the sort; lists compared with the
    // result must be sorted too.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Reads section/key from the file loaded anew; "<default>" when the default was given.
    std::string Read(const char* section, const char* key, const std::string& name = "kvtw.INI") {
        char buffer[256];
        const int count = GetProfileString(Loaded(PathOf(name)), section, key, "<default>", buffer,
                                           sizeof buffer);
        // The returned count has to be the length without the terminating zero. Since this is
        // checked here, every case that reads through this helper also tests the return value.
        EXPECT_EQ(count, int(std::strlen(buffer)));
        return buffer;
    }
    int ReadInt(const char* section, const char* key, int defaultValue,
                const std::string& name = "kvtw.INI") {
        return GetProfileInt(Loaded(PathOf(name)), section, key, defaultValue);
    }
    // Sets one key as a save command does: the file loaded, changed and saved; false with the
    // reason in error when any step failed.
    static bool WriteAt(const std::string& path, const char* section, const char* key,
                        const char* value, std::string* error = nullptr) {
        ProfileFile profile;
        std::string reason;
        // The chain stops at the first step that fails, so reason belongs to that step, and a
        // refused Set never gets as far as Save.
        const bool ok = profile.Load(path, reason) && profile.Set(section, key, value, reason) &&
                        profile.Save(reason);
        if (!ok && error) *error = reason;
        return ok;
    }
    bool Write(const char* section, const char* key, const char* value,
               const std::string& name = "kvtw.INI", std::string* error = nullptr) {
        return WriteAt(PathOf(name), section, key, value, error);
    }
    // The file at path as the program reads it: unreadable reads as empty.
    static ProfileFile Loaded(const std::string& path) {
        ProfileFile profile;
        std::string error;
        // The result is dropped on purpose: callers use this to see what the getters return after
        // a failed load, which must be the default.
        profile.Load(path, error);
        return profile;
    }

    fs::path dir_;
};

// A parameterised case's name: its description with every other character made '_'.
struct CaseName {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        std::string name = info.param.what;
        // gtest accepts only letters, digits and underscores in these names and needs them unique
        // within a suite, so two descriptions must not differ in punctuation alone. For example,
        // "line without = ignored" becomes "line_without___ignored". The cast matters because
        // isalnum is undefined for negative char values.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    }
};

// ---- Reading ------------------------------------------------------------------------------

struct ReadCase {
    const char* what;
    std::string file;
    const char* section;
    const char* key;
    std::string expected;
};
// gtest finds this overload through the argument's namespace when it prints a parameter; otherwise
// it would dump the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.what;
}

class ProfileReadTest : public ProfileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ProfileReadTest, FindsTheValue) {
    const ReadCase& c = GetParam();
    Put("kvtw.INI", c.file);
    EXPECT_EQ(Read(c.section, c.key), c.expected) << c.what;
}

// Each row is one parsing rule. Blanks around names and values are trimmed first, then one
// enclosing pair of quotes is removed, so blanks inside quotes survive: k="  padded " keeps two in
// front and one behind. A single quote character is no pair and stays. LF, CRLF and a lone CR each
// end a line, even mixed in one file. With duplicates the first section and the first key win, so
// a key that is only in a second [A] is not found.
const ReadCase kReadCases[] = {
    {"plain", "[MODEM]\nDialPrefix=ATDT\n", "MODEM", "DialPrefix", "ATDT"},
    {"missing section", "[MODEM]\nDialPrefix=ATDT\n", "KEYS", "DialPrefix", "<default>"},
    {"missing key", "[MODEM]\nDialPrefix=ATDT\n", "MODEM", "DialSuffix", "<default>"},
    {"empty value is not the default", "[KEYS]\nF1=\n", "KEYS", "F1", ""},
    {"blank value is empty", "[KEYS]\nF1 =  \t\n", "KEYS", "F1", ""},
    {"names ignore case", "[Communications]\nBAUD=9600\n", "COMMUNICATIONS", "baud", "9600"},
    {"only ASCII letters fold", "[\xC3\x84]\nk=1\n", "\xC3\xA4", "k", "<default>"},
    {"blanks around equals sign", "[A]\n  key \t=\t value x  \n", "A", "key", "value x"},
    {"name of header trimmed", "[  CURRENT DIRECTORY ] trailing text\nPath=/tmp\n",
     "CURRENT DIRECTORY", "Path", "/tmp"},
    {"quotes removed", "[A]\nk=\"  padded \"\n", "A", "k", "  padded "},
    {"one quote kept", "[A]\nk=\"\n", "A", "k", "\""},
    {"unmatched quote kept", "[A]\nk=\"abc\n", "A", "k", "\"abc"},
    {"quotes inside kept", "[A]\nk=say \"hi\"\n", "A", "k", "say \"hi\""},
    {"equals sign in value", "[A]\nk=b=c\n", "A", "k", "b=c"},
    {"semicolon in value is no comment", "[A]\nk=x ; y\n", "A", "k", "x ; y"},
    {"semicolon comment", "[A]\n;k=1\n", "A", "k", "<default>"},
    {"hash comment", "[A]\n  #k=1\n", "A", "k", "<default>"},
    {"bracket line is no key", "[A]\n[k=1\n", "A", "[k", "<default>"},
    {"line without = ignored", "[A]\njunk\nk=1\n", "A", "k", "1"},
    {"before any section", "k=1\n[A]\n", "A", "k", "<default>"},
    {"first duplicate key", "[A]\nk=1\nk=2\n", "A", "k", "1"},
    {"first duplicate section", "[A]\nk=1\n[B]\n[a]\nk=2\n", "A", "k", "1"},
    {"later duplicate section unseen", "[A]\nx=1\n[A]\nk=2\n", "A", "k", "<default>"},
    {"CRLF", "[A]\r\nk=1\r\nj=\r\n", "A", "k", "1"},
    {"CRLF empty value", "[A]\r\nk=1\r\nj=\r\n", "A", "j", ""},
    {"CR alone", "[A]\rk=1\rj=2\r", "A", "j", "2"},
    {"CR alone, no end on last line", "[A]\rk=1\rj=last", "A", "j", "last"},
    {"CR alone then CRLF", "[A]\r\rk=1\r\n", "A", "k", "1"},
    {"CR alone after a key ends it", "[A]\nk=1\rj=2\n", "A", "k", "1"},
    {"no end on last line", "[A]\nk=last", "A", "k", "last"},
    {"byte order mark", "\xEF\xBB\xBF[A]\nk=1\n", "A", "k", "1"},
    {"bytes kept", "[A]\nk=\xB0\xB1\xFF\n", "A", "k", "\xB0\xB1\xFF"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProfileReadTest, ::testing::ValuesIn(kReadCases), CaseName());

TEST_F(ProfileTest, MissingFileGivesTheDefaults) {
    EXPECT_EQ(Read("MODEM", "InitString"), "<default>");
    EXPECT_EQ(ReadInt("DIRECTORY", "Dial", 7), 7);
    ProfileFile profile;
    std::string error;
    // A file that does not exist loads successfully as an empty profile. WriteAt depends on this,
    // since its chain would otherwise stop before the first save could create the file.
    EXPECT_TRUE(profile.Load(PathOf("kvtw.INI"), error));
    EXPECT_EQ(profile.Find("MODEM", "InitString"), nullptr);
}

TEST_F(ProfileTest, StringIsCutToTheCapacity) {
    Put("kvtw.INI", "[A]\nk=abcdef\n");
    const std::string path = PathOf("kvtw.INI");
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // The capacity counts the terminating zero: with 4, "abcdef" is cut to "abc" and 3 is
    // returned, and with 1 only the zero fits. The default is cut the same way, so "default" in 5
    // bytes becomes "defa", and a null default gives an empty string.
    EXPECT_EQ(GetProfileString(Loaded(path), "A", "k", "", buffer, 4), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(GetProfileString(Loaded(path), "A", "k", "", buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetProfileString(Loaded(path), "A", "missing", "default", buffer, 5), 4);
    EXPECT_STREQ(buffer, "defa");
    EXPECT_EQ(GetProfileString(Loaded(path), "A", "missing", nullptr, buffer, 5), 0);
    EXPECT_STREQ(buffer, "");

    // The buffer is filled again because the last call left a zero in its first byte. An 'x' still
    // there afterwards shows that not even a terminator was written for a capacity of zero or
    // less.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(GetProfileString(Loaded(path), "A", "k", "", buffer, 0), 0);
    EXPECT_EQ(GetProfileString(Loaded(path), "A", "k", "", buffer, -5), 0);
    EXPECT_EQ(buffer[0], 'x') << "nothing is copied without room";
}

struct NumberCase {
    const char* what;
    const char* value; // nullptr: the key is missing
    int expected;
};
void PrintTo(const NumberCase& c, std::ostream* out) {
    *out << c.what;
}

class ProfileNumberTest : public ProfileTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(ProfileNumberTest, TakesTheLeadingWholeNumber) {
    const NumberCase& c = GetParam();
    // A null value leaves the key out altogether. The table needs both forms, because a missing
    // key gives the default 77 while a key without digits gives 0.
    Put("kvtw.INI", c.value ? std::string("[A]\nk=") + c.value + "\n" : "[A]\n");
    EXPECT_EQ(ReadInt("A", "k", 77), c.expected) << (c.value ? c.value : "(missing)");
}

// Parsing skips a leading blank, takes an optional sign and then decimal digits, and stops at the
// first other character: "12abc" gives 12, and "0x10" gives 0 because it stops at the x. Values
// out of range are clamped and do not wrap, so 99999999999 gives INT_MAX. The two exact limits are
// listed as well, to show that they are still read as themselves.
const NumberCase kNumberCases[] = {
    {"missing key", nullptr, 77},
    {"plain", "12", 12},
    {"quoted with a leading blank", "\" 12\"", 12},
    {"plus sign", "+3", 3},
    {"minus sign", "-1", -1},
    {"letters after the digits", "12abc", 12},
    {"no digits", "abc", 0},
    {"empty value", "", 0},
    {"lone minus sign", "-", 0},
    {"hex prefix", "0x10", 0},
    {"leading zeros", "007", 7},
    {"too large", "99999999999", INT_MAX},
    {"too small", "-99999999999", INT_MIN},
    {"largest", "2147483647", INT_MAX},
    {"smallest", "-2147483648", INT_MIN},
    {"blank inside", "1 2", 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProfileNumberTest, ::testing::ValuesIn(kNumberCases), CaseName());

TEST_F(ProfileTest, FilesThatCannotBeReadAreReportedAndGiveDefaults) {
    fs::create_directory(PathOf("dir.INI"));
    // Nothing ever opens this pipe for writing, so a Load that waited for a writer would hang the
    // test here.
    ASSERT_EQ(mkfifo(PathOf("fifo.INI").c_str(), 0600), 0);
    // The section and key take 8 bytes and the filler takes the whole limit, so the file is 8
    // bytes too large although its beginning would parse well.
    Put("huge.INI", "[A]\nk=1\n" + std::string(kLimit, ';'));
    for (const char* name : {"dir.INI", "fifo.INI", "huge.INI"}) {
        const std::string path = PathOf(name);
        ProfileFile profile;
        std::string error;
        EXPECT_FALSE(profile.Load(path, error)) << name;
        // With a start position of 0, rfind can match only at the beginning, so this asks whether
        // the message starts with the path. The wording of the reason is left open because it
        // differs between the three files.
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
        EXPECT_EQ(GetProfileInt(Loaded(path), "A", "k", 5), 5) << name;
        EXPECT_FALSE(WriteAt(path, "A", "k", "2")) << name;
    }
    EXPECT_EQ(Get("huge.INI").size(), 8 + kLimit) << "an unreadable file is never replaced";
}

TEST_F(ProfileTest, ProfileOfExactlyTheLimitIsRead) {
    std::string text = "[A]\nk=1\n";
    // The filler is one unended comment line that brings the file to exactly the limit: 8 bytes of
    // text and 1048568 semicolons.
    text += std::string(kLimit - text.size(), ';');
    Put("kvtw.INI", text);
    EXPECT_EQ(Read("A", "k"), "1");
}

TEST_F(ProfileTest, UnreadableFileIsReportedWithTheSystemsReason) {
    // Root may open a file whatever its mode bits say, so the load would succeed and the test
    // would have nothing to observe.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    Put("kvtw.INI", "[A]\nk=1\n");
    ASSERT_EQ(chmod(PathOf("kvtw.INI").c_str(), 0), 0);
    ProfileFile profile;
    std::string error;
    EXPECT_FALSE(profile.Load(PathOf("kvtw.INI"), error));
    EXPECT_EQ(error, PathOf("kvtw.INI") + ": " + std::strerror(EACCES));
}

// ---- Writing ------------------------------------------------------------------------------

TEST_F(ProfileTest, WritingCreatesTheFileWithTheUsualMode) {
    // The mask belongs to the whole process and decides the mode of new files: 0666 without 022 is
    // 0644. Fixing it makes the result independent of the environment. The write below is checked
    // with EXPECT and not ASSERT, so that a failure still reaches the line that restores the old
    // mask.
    const mode_t oldMask = umask(022);
    std::string error;
    EXPECT_TRUE(Write("COMMUNICATIONS", "Baud", "2400", "kvtw.INI", &error)) << error;
    umask(oldMask);
    EXPECT_EQ(Get("kvtw.INI"), "[COMMUNICATIONS]\nBaud=2400\n");
    struct stat info;
    ASSERT_EQ(stat(PathOf("kvtw.INI").c_str(), &info), 0);
    // The mask drops the file type bits but keeps set-user-ID, set-group-ID and sticky, so one of
    // those being set would fail the test too.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"kvtw.INI"});
}

struct WriteCase {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};
void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.what;
}

class ProfileWriteTest : public ProfileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ProfileWriteTest, ChangesOnlyWhatIsWritten) {
    const WriteCase& c = GetParam();
    Put("kvtw.INI", c.before);
    std::string error;
    ASSERT_TRUE(Write(c.section, c.key, c.value, "kvtw.INI", &error)) << c.what << ": " << error;
    EXPECT_EQ(Get("kvtw.INI"), c.after) << c.what;
    // Whatever form the value took in the file, reading must give it back unchanged. Reading trims
    // blanks and strips one pair of quotes, so " lead" has to be stored in quotes, and a value
    // that already has quotes at both ends gets a second pair: "q" is stored as ""q"". A quote at
    // one end only is never stripped and needs nothing.
    EXPECT_EQ(Read(c.section, c.key), c.value) << c.what;
    EXPECT_EQ(Entries(), std::vector<std::string>{"kvtw.INI"}) << "no temporary file is left";
}

// The case table below builds some of its expected texts from this string while the program
// starts. Objects in one source file are initialised from top to bottom, so this has to stay above
// the table.
const std::string kKept = "; KVTW settings\n"
                          "[PORTS]\n"
                          "COM1 = /dev/ttyUSB0\n"
                          "\n"
                          "[Communications]\n"
                          "  baud = 1200\n"
                          "# parity follows\n"
                          "Parity=E\n"
                          "\n"
                          "[KEYS]\n"
                          "F1=ATZ|\n";

// A replaced value changes only its own part of the line: the key's spelling, the blanks around
// the equals sign and the line's end stay. A new key goes after the section's last line that is
// not blank, which leaves the blank line before the next header in place. A new section is set off
// by one blank line, unless the file is empty or already ends with one. Added lines use the kind
// of line end the file has, and an unended last line is ended first if something follows it.
const WriteCase kWriteCases[] = {
    {"key replaced in place", kKept, "COMMUNICATIONS", "Baud", "9600",
     "; KVTW settings\n[PORTS]\nCOM1 = /dev/ttyUSB0\n\n[Communications]\n  baud = 9600\n"
     "# parity follows\nParity=E\n\n[KEYS]\nF1=ATZ|\n"},
    {"new key after the section's last line", kKept, "communications", "DataBits", "8",
     "; KVTW settings\n[PORTS]\nCOM1 = /dev/ttyUSB0\n\n[Communications]\n  baud = 1200\n"
     "# parity follows\nParity=E\nDataBits=8\n\n[KEYS]\nF1=ATZ|\n"},
    {"new section at the end", kKept, "MODEM", "DialPrefix", "ATDT",
     kKept + "\n[MODEM]\nDialPrefix=ATDT\n"},
    {"new key in the last section", kKept, "KEYS", "F2", "", kKept + "F2=\n"},
    {"new key after a trailing comment", "[A]\nx=1\n; about B\n\n[B]\n", "A", "y", "2",
     "[A]\nx=1\n; about B\ny=2\n\n[B]\n"},
    {"new key in an empty section", "[A]\n\n[B]\n", "A", "y", "2", "[A]\ny=2\n\n[B]\n"},
    {"no blank line doubled", "[A]\nx=1\n\n", "B", "y", "2", "[A]\nx=1\n\n[B]\ny=2\n"},
    {"last line gets its end", "[A]\nx=1", "B", "y", "2", "[A]\nx=1\n\n[B]\ny=2\n"},
    {"key after an unended last line", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2\n"},
    {"replaced unended last line", "[A]\nx=1", "A", "x", "3", "[A]\nx=3"},
    {"empty file", "", "A", "k", "v", "[A]\nk=v\n"},
    {"first duplicate replaced", "[A]\nk=1\nk=2\n[a]\nk=3\n", "A", "K", "9",
     "[A]\nk=9\nk=2\n[a]\nk=3\n"},
    {"quoted value replaced", "[A]\nk = \"old\"\n", "A", "k", "new", "[A]\nk = new\n"},
    {"CRLF kept for a new key", "[A]\r\nx=1\r\n", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
    {"CRLF kept for a new section", "[A]\r\nx=1\r\n", "B", "y", "2",
     "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
    {"each line keeps its own end", "[A]\nx=1\r\nz=0\n", "A", "x", "2", "[A]\nx=2\r\nz=0\n"},
    {"CR kept for a new key", "[A]\rx=1\r", "A", "y", "2", "[A]\rx=1\ry=2\r"},
    {"CR kept for a new section", "[A]\rx=1\r", "B", "y", "2", "[A]\rx=1\r\r[B]\ry=2\r"},
    {"CR alone replaced in place", "[A]\rx=1\r\r\nz=0", "A", "x", "2", "[A]\rx=2\r\r\nz=0"},
    {"byte order mark kept", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
    {"lines before any section kept", "x=1\n", "A", "x", "2", "x=1\n\n[A]\nx=2\n"},
    {"leading blank quoted", "[A]\n", "A", "k", " lead", "[A]\nk=\" lead\"\n"},
    {"trailing tab quoted", "[A]\n", "A", "k", "trail\t", "[A]\nk=\"trail\t\"\n"},
    {"own quotes kept", "[A]\nk=1\n", "A", "k", "\"q\"", "[A]\nk=\"\"q\"\"\n"},
    {"lone quote as is", "[A]\n", "A", "k", "\"", "[A]\nk=\"\n"},
    {"quote at one end as is", "[A]\n", "A", "k", "\"x", "[A]\nk=\"x\n"},
    {"comment-like value", "[A]\n", "A", "k", "; not a comment", "[A]\nk=; not a comment\n"},
    {"name with inner blank", "", "CURRENT DIRECTORY", "Path", "/home/user/My Files",
     "[CURRENT DIRECTORY]\nPath=/home/user/My Files\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProfileWriteTest, ::testing::ValuesIn(kWriteCases), CaseName());

struct RefusedCase {
    const char* what;
    std::string section, key, value;
};
void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.what;
}

class ProfileRefusedTest : public ProfileTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ProfileRefusedTest, LeavesTheFileAsItWas) {
    const RefusedCase& c = GetParam();
    // CRLF ends and a trailing comment make any rewrite visible, even one that only normalised the
    // file.
    const std::string before = "[A]\r\nk=1\r\n; note\r\n";
    Put("kvtw.INI", before);
    std::string error;
    EXPECT_FALSE(Write(c.section.c_str(), c.key.c_str(), c.value.c_str(), "kvtw.INI", &error))
        << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(Get("kvtw.INI"), before) << c.what;
    EXPECT_EQ(Entries(), std::vector<std::string>{"kvtw.INI"});
}

// Each of these would read back as something else if it were written. The value "v\r\nother=1"
// would add a second key, the key "k=j" would come back as k with the value "j=v", and ";k" would
// become a comment. Names with outer blanks would be trimmed on reading and then no longer match.
const RefusedCase kRefusedCases[] = {
    {"LF in section", "A\n[B", "k", "v"},
    {"CR in key", "A", "k\r", "v"},
    {"line injected by value", "A", "k", "v\r\nother=1"},
    {"LF in value", "A", "k", "v\n"},
    {"empty section", "", "k", "v"},
    {"bracket in section", "A]x", "k", "v"},
    {"blank around section", " A", "k", "v"},
    {"empty key", "A", "", "v"},
    {"equals sign in key", "A", "k=j", "v"},
    {"key opening a section", "A", "[k", "v"},
    {"key as semicolon comment", "A", ";k", "v"},
    {"key as hash comment", "A", "#k", "v"},
    {"blank around key", "A", "k ", "v"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProfileRefusedTest, ::testing::ValuesIn(kRefusedCases), CaseName());

TEST_F(ProfileTest, RefusedWriteCreatesNoFile) {
    // Loading the missing file succeeds, so it is the refused value that ends the chain, before
    // anything is created.
    EXPECT_FALSE(Write("A", "k", "two\nlines"));
    EXPECT_TRUE(Entries().empty());
}

TEST_F(ProfileTest, ManyChangesThenOneSaveKeepTheRest) {
    Put("kvtw.INI", "[KEYS]\nF1=one\n[X]\nkeep=me\n");
    ProfileFile profile;
    std::string error;
    ASSERT_TRUE(profile.Load(PathOf("kvtw.INI"), error)) << error;
    ASSERT_TRUE(profile.Set("KEYS", "F1", "uno", error)) << error;
    ASSERT_TRUE(profile.Set("KEYS", "F2", " dos ", error)) << error;
    // This finds the line set two steps earlier, as names ignore case. The line keeps its first
    // spelling, so the saved file has F1=eins and no f1.
    ASSERT_TRUE(profile.Set("KEYS", "f1", "eins", error)) << error;
    ASSERT_NE(profile.Find("keys", "F2"), nullptr);
    EXPECT_EQ(*profile.Find("keys", "F2"), " dos ") << "seen before saving";
    EXPECT_EQ(Get("kvtw.INI"), "[KEYS]\nF1=one\n[X]\nkeep=me\n") << "nothing written yet";
    ASSERT_TRUE(profile.Save(error)) << error;
    EXPECT_EQ(Get("kvtw.INI"), "[KEYS]\nF1=eins\nF2=\" dos \"\n[X]\nkeep=me\n");
}

TEST_F(ProfileTest, ProfileIsNeverWrittenPastWhatCanBeReadBack) {
    std::string text = "[A]\nk=1\n";
    text += std::string(kLimit - text.size() - 10, ';');
    Put("kvtw.INI", text);
    std::string error;
    // The file is 10 bytes under the limit. Replacing the one-byte value with 20 bytes adds 19 and
    // would end 9 bytes over it, so the write must fail and leave the text alone.
    EXPECT_FALSE(Write("A", "k", std::string(20, 'v').c_str(), "kvtw.INI", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Get("kvtw.INI"), text);
    // Two bytes in place of one still leave the file 9 bytes under the limit, so the refusal above
    // came from the size and not from the file being nearly full.
    EXPECT_TRUE(Write("A", "k", "22"));
}

TEST_F(ProfileTest, SaveAfterAFailedLoadIsRefused) {
    fs::create_directory(PathOf("kvtw.INI"));
    ProfileFile profile;
    std::string error;
    EXPECT_FALSE(profile.Load(PathOf("kvtw.INI"), error));
    // After a failed load the object does not know what is at the path, and saving would put an
    // almost empty profile in its place. Callers have to load successfully before they save.
    EXPECT_FALSE(profile.Save(error));
    EXPECT_TRUE(fs::is_directory(PathOf("kvtw.INI")));
}

// ---- Replacing the file -------------------------------------------------------------------

TEST_F(ProfileTest, SaveIntoAMissingDirectoryFailsWithTheReason) {
    const std::string path = PathOf("gone/kvtw.INI");
    std::string error;
    EXPECT_FALSE(WriteAt(path, "A", "k", "v", &error));
    EXPECT_EQ(error, path + ": " + std::strerror(ENOENT));
    EXPECT_TRUE(Entries().empty());
}

TEST_F(ProfileTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
    // The temporary file's name is longer than a file name may be, so it cannot be created.
    const std::string name(NAME_MAX - 3, 'p');
    // Where NAME_MAX is 255 this name has 252 bytes and is itself allowed. A save adds a dot and
    // six characters for its new file, which makes 259.
    Put(name, "[A]\nk=1\n");
    std::string error;
    EXPECT_FALSE(Write("A", "k", "2", name, &error));
    // The message names the profile the caller asked for, not the temporary file that could not be
    // created.
    EXPECT_EQ(error, PathOf(name) + ": " + std::strerror(ENAMETOOLONG));
    EXPECT_EQ(Get(name), "[A]\nk=1\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{name});
}

TEST_F(ProfileTest, SaveIntoAReadOnlyDirectoryFailsAndKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    Put("kvtw.INI", "[A]\nk=1\n");
    // Reading and searching the directory remain possible, so the load works and the failure comes
    // from the save, which has to create a file here. The profile itself is still writable; a save
    // that wrote into it directly would succeed and fail this test.
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    std::string error;
    EXPECT_FALSE(Write("A", "k", "2", "kvtw.INI", &error));
    EXPECT_EQ(error, PathOf("kvtw.INI") + ": " + std::strerror(EACCES));
    EXPECT_EQ(Get("kvtw.INI"), "[A]\nk=1\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"kvtw.INI"});
}

// A save killed before its rename leaves its new file; the next save removes such files, and
// only those: a name made as a save makes it, a regular file, not modified in the last minute.
TEST_F(ProfileTest, SaveRemovesTheNewFilesThatKilledSavesLeft) {
    struct Entry {
        const char* name;
        enum { File, Directory, Link } kind;
        bool old; // modified an hour ago; otherwise just now
        bool removed;
    };
    const Entry entries[] = {
        {"kvtw.INI.aB3x9Z", Entry::File, true, true},
        {"kvtw.INI.000000", Entry::File, true, true},
        {"kvtw.INI.Qw3rty", Entry::File, false, false}, // may be another program's save
        {"kvtw.INI.abcde", Entry::File, true, false},   // five, not six
        {"kvtw.INI.abcdefg", Entry::File, true, false}, // seven
        {"kvtw.INI.ab-def", Entry::File, true, false},
        {"kvtw.INI.bak", Entry::File, true, false},
        {"kvtw.ini.abcdef", Entry::File, true, false}, // another file's name
        {"other.INI.abcdef", Entry::File, true, false},
        {"kvtw.INI.dir123", Entry::Directory, true, false},
        {"kvtw.INI.link12", Entry::Link, true, false},
    };
    Put("kvtw.INI", "[A]\nk=1\n");
    Put("target", "kept");
    // The two entries are the access and the modification time. An hour is far beyond the minute
    // for which a new file is spared.
    const timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const Entry& entry : entries) {
        const std::string path = PathOf(entry.name);
        if (entry.kind == Entry::File) Put(entry.name, "[A]\nk=0\n");
        if (entry.kind == Entry::Directory) fs::create_directory(path);
        if (entry.kind == Entry::Link) fs::create_symlink("target", path);
        if (entry.old) {
            // The time is set after the entry is made, because creating or writing it would make
            // it new again. The flag ages the link itself and not "target"; otherwise the link
            // could be spared merely for being recent, and the check that only regular files go
            // would prove nothing.
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), anHourAgo, AT_SYMLINK_NOFOLLOW), 0);
        }
    }

    EXPECT_TRUE(Write("A", "k", "2"));

    // The profile and the link's target must survive too, so they are in the list from the start.
    // It is sorted afterwards to match the order Entries returns.
    std::vector<std::string> expected{"kvtw.INI", "target"};
    for (const Entry& entry : entries)
        if (!entry.removed) expected.push_back(entry.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected);
    EXPECT_EQ(Get("kvtw.INI"), "[A]\nk=2\n");
    EXPECT_EQ(Get("target"), "kept");
}

TEST_F(ProfileTest, LeftNewFilesGoFromBesideTheFileALinkLeadsTo) {
    fs::create_directory(PathOf("real"));
    Put("real/kvtw.INI", "[A]\nk=1\n");
    Put("real/kvtw.INI.aB3x9Z", "left");
    // This one has a fitting name and is made old enough below, so only its place beside the link,
    // and not beside the real file, can be what spares it.
    Put("kvtw.INI.aB3x9Z", "not the profile's");
    fs::create_symlink("real/kvtw.INI", PathOf("kvtw.INI"));
    const timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    for (const char* name : {"real/kvtw.INI.aB3x9Z", "kvtw.INI.aB3x9Z"})
        ASSERT_EQ(utimensat(AT_FDCWD, PathOf(name).c_str(), anHourAgo, 0), 0);

    EXPECT_TRUE(Write("A", "k", "2"));

    EXPECT_FALSE(fs::exists(PathOf("real/kvtw.INI.aB3x9Z")));
    EXPECT_EQ(Get("kvtw.INI.aB3x9Z"), "not the profile's");
}

TEST_F(ProfileTest, ReplacedFileKeepsItsMode) {
    Put("kvtw.INI", "[A]\nk=1\n");
    ASSERT_EQ(chmod(PathOf("kvtw.INI").c_str(), 0600), 0);
    // A save puts a new file in the old one's place, so the old mode has to be carried over.
    // Without that, a profile its owner had made private could become readable to others.
    EXPECT_TRUE(Write("A", "k", "2"));
    struct stat info;
    ASSERT_EQ(stat(PathOf("kvtw.INI").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(ProfileTest, SymbolicLinkStaysALinkAndItsTargetChanges) {
    fs::create_directory(PathOf("real"));
    Put("real/kvtw.INI", "[A]\nk=1\n");
    fs::create_symlink("real/kvtw.INI", PathOf("kvtw.INI")); // relative to the link's directory
    fs::create_symlink("real/new.INI", PathOf("dangling.INI"));

    EXPECT_TRUE(Write("A", "k", "2"));
    // The link's target does not exist yet, so the profile loads as empty and the save has to
    // create the file where the link points. Renaming the new file over the link's own name would
    // turn the link into a regular file.
    EXPECT_TRUE(Write("B", "j", "3", "dangling.INI"));

    EXPECT_TRUE(fs::is_symlink(PathOf("kvtw.INI")));
    EXPECT_TRUE(fs::is_symlink(PathOf("dangling.INI")));
    EXPECT_EQ(Get("real/kvtw.INI"), "[A]\nk=2\n");
    EXPECT_EQ(Get("real/new.INI"), "[B]\nj=3\n");
    std::vector<std::string> real;
    // Entries looks only at the top directory, so the target's directory is listed by hand to show
    // that no temporary file stayed there.
    for (const auto& entry : fs::directory_iterator(PathOf("real")))
        real.push_back(entry.path().filename().string());
    std::sort(real.begin(), real.end());
    EXPECT_EQ(real, (std::vector<std::string>{"kvtw.INI", "new.INI"}));
}

TEST_F(ProfileTest, SymbolicLinkLoopIsReported) {
    fs::create_symlink("b.INI", PathOf("a.INI"));
    fs::create_symlink("a.INI", PathOf("b.INI"));
    std::string error;
    EXPECT_FALSE(Write("A", "k", "1", "a.INI", &error));
    // The links lead to each other and no file is ever reached. Only the start of the message is
    // fixed, and it names the path the caller gave, not the other link.
    EXPECT_EQ(error.rfind(PathOf("a.INI") + ": ", 0), 0u) << error;
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.INI", "b.INI"}));
}

} // namespace
