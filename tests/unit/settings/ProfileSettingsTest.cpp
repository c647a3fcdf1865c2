// Loading the settings records from the profile and saving them back.
#include "settings/ProfileSettings.h"
#include "platform/FileSystem.h"
#include "support/LoadedProfile.h"
#include "support/TempDir.h"
#include <cctype>
#include <climits>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {
// The flag set in each group, as "COM1 2400 N 8 1 echo-off N".
std::string Describe(const CommSettings& c) {
    // The groups are written in a fixed order: port, speed, parity, data bits, stop bits, echo,
    // flow control. The expected strings below depend on that order.
    std::string s;
    const std::uint16_t ports[] = {c.Port1, c.Port2, c.Port3, c.Port4};
    const std::uint16_t bauds[] = {c.Baud300,    c.Baud1200,   c.Baud2400,   c.Baud4800,
                                   c.Baud9600,   c.Baud19200,  c.Baud38400,  c.Baud57600,
                                   c.Baud115200, c.Baud230400, c.Baud460800, c.Baud921600};
    // Runs parallel to bauds, so a new speed must go at the same index in both arrays and raise
    // the count passed to one().
    const char* baudNames[] = {"300",   "1200",  "2400",   "4800",   "9600",   "19200",
                               "38400", "57600", "115200", "230400", "460800", "921600"};
    const std::uint16_t parities[] = {c.ParityNone, c.ParityEven, c.ParityOdd, c.ParityMark,
                                      c.ParitySpace};
    const std::uint16_t data[] = {c.DataBits7, c.DataBits8};
    const std::uint16_t stops[] = {c.StopBits1, c.StopBits15, c.StopBits2};
    const char* stopNames[] = {"1", "1.5", "2"};
    const std::uint16_t flows[] = {c.FlowNone, c.FlowXonXoff, c.FlowCtsRts, c.FlowDsrDtr};
    auto one = [&s](const std::uint16_t* flags, int n, auto name) {
        int set = 0;
        for (int i = 0; i < n; ++i)
            set += flags[i];
        // A group must have exactly one flag set. With none or several the text becomes "<0 set>"
        // or "<2 set>", which matches no expected string, so a flag left over from an earlier
        // value shows up as a failure.
        if (set != 1) {
            s += "<" + std::to_string(set) + " set> ";
            return;
        }
        for (int i = 0; i < n; ++i)
            if (flags[i]) s += name(i) + " ";
    };
    one(ports, 4, [](int i) { return "COM" + std::to_string(i + 1); });
    one(bauds, 12, [&](int i) { return std::string(baudNames[i]); });
    one(parities, 5, [](int i) { return std::string(1, "NEOMS"[i]); });
    one(data, 2, [](int i) { return std::to_string(7 + i); });
    one(stops, 3, [&](int i) { return std::string(stopNames[i]); });
    s += c.LocalEcho ? "echo " : "noecho ";
    one(flows, 4, [](int i) { return std::string(1, "NXCD"[i]); });
    // Drops the blank after the last group. The string cannot be empty here, since every group
    // appends something even when its flags are wrong.
    s.pop_back();
    return s;
}

class ProfileSettingsTest : public ::testing::Test {
protected:
    std::string Profile(const std::string& text) { return files.Write("kvtw.INI", text); }
    // Reads into the same settings record each time without clearing it first. Tests that load
    // several profiles in a loop therefore also check that a key missing from the file puts its
    // default back.
    void Load() { LoadSettings(LoadedProfile(files / "kvtw.INI"), settings); }
    // Saves the settings over the profile and expects its [TERMINAL] section to begin with
    // after, or the file to have none when after is "".
    void SaveAndExpectTerminalSection(const std::string& after) {
        std::string error;
        // A failed ASSERT here leaves only this helper, and the calling test goes on with its next
        // statement.
        ASSERT_TRUE(SaveSettings(files / "kvtw.INI", settings, error)) << error;
        const std::string text = ReadAll(files / "kvtw.INI");
        const std::size_t section = text.find("[TERMINAL]");
        if (after.empty()) {
            EXPECT_EQ(section, std::string::npos) << text;
        } else {
            ASSERT_NE(section, std::string::npos) << text;
            // Compares only as many characters as after has, so other sections may follow in the
            // file.
            EXPECT_EQ(text.substr(section, after.size()), after);
        }
    }
    // Adds up the flags, so a result of 1 next to a check of one entry proves that no other entry
    // is selected.
    int SelectedEntries() const {
        int n = 0;
        for (auto s : settings.Directory.Selected)
            n += s;
        return n;
    }

    TempDir files;
    // Loading a profile with a stored Path changes the current directory of the whole process, so
    // each test holds a guard for it. It is declared after files and therefore destroyed before
    // the temporary directory is.
    CurrentDirectoryGuard keepDirectory;
    SettingsRecords settings;
};

// Profile() is not called, so the file does not exist when it is loaded. That must give a full set
// of defaults, leave the current directory alone and select the first directory entry.
TEST_F(ProfileSettingsTest, NoProfileGivesTheDefaults) {
    const std::string before = GetCurrentDirectory();
    Load();
    EXPECT_EQ(Describe(settings.Comm), "COM1 2400 N 8 1 noecho N");
    EXPECT_EQ(GetCurrentDirectory(), before);
    for (int i = 0; i < kFunctionKeys; ++i)
        EXPECT_STREQ(settings.Keys.F[i], "");
    EXPECT_STREQ(settings.Modem.InitString, "ATQ0V1X3|");
    EXPECT_STREQ(settings.Modem.DialPrefix, "ATDT");
    EXPECT_STREQ(settings.Modem.DialSuffix, "|");
    for (int i = 0; i < kDirectoryEntries; ++i) {
        EXPECT_STREQ(settings.Directory.Name[i], "");
        EXPECT_STREQ(settings.Directory.PhoneNumber[i], "");
    }
    EXPECT_EQ(settings.Directory.Selected[0], 1);
    EXPECT_EQ(SelectedEntries(), 1);
}

struct LineCase {
    // One key and value without a section; the test puts the [Communications] header in front of
    // it.
    const char* profile;
    const char* expected;
};
void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.profile;
}

class CommunicationsValues : public ProfileSettingsTest,
                             public ::testing::WithParamInterface<LineCase> {};

// Comparing the whole description, not just the group under test, shows that one line changes its
// own group and leaves the others at their defaults.
TEST_P(CommunicationsValues, SelectExactlyOneFlagPerGroup) {
    Profile(std::string("[Communications]\n") + GetParam().profile + "\n");
    Load();
    EXPECT_EQ(Describe(settings.Comm), GetParam().expected) << GetParam().profile;
}

// A value that is not recognised gives the default of its group and not the nearest choice: 76800
// gives 2400, and port 5 gives COM1. One letter is enough for parity and flow control, in either
// case. StopBits=15 stands for 1.5, and LocalEcho=1 does not count as yes.
INSTANTIATE_TEST_SUITE_P(Table, CommunicationsValues,
                         ::testing::Values(LineCase{"Parity=even", "COM1 2400 E 8 1 noecho N"},
                                           LineCase{"Parity=e", "COM1 2400 E 8 1 noecho N"},
                                           LineCase{"Parity=x", "COM1 2400 N 8 1 noecho N"},
                                           LineCase{"Parity=", "COM1 2400 N 8 1 noecho N"},
                                           LineCase{"Parity=Mark", "COM1 2400 M 8 1 noecho N"},
                                           LineCase{"Parity=space", "COM1 2400 S 8 1 noecho N"},
                                           LineCase{"Parity=odd", "COM1 2400 O 8 1 noecho N"},
                                           LineCase{"LocalEcho=yes", "COM1 2400 N 8 1 echo N"},
                                           LineCase{"LocalEcho=1", "COM1 2400 N 8 1 noecho N"},
                                           LineCase{"StopBits=15", "COM1 2400 N 8 1.5 noecho N"},
                                           LineCase{"StopBits=2", "COM1 2400 N 8 2 noecho N"},
                                           LineCase{"StopBits=3", "COM1 2400 N 8 1 noecho N"},
                                           LineCase{"Baud=110", "COM1 2400 N 8 1 noecho N"},
                                           LineCase{"Baud=38400", "COM1 38400 N 8 1 noecho N"},
                                           LineCase{"Baud=300", "COM1 300 N 8 1 noecho N"},
                                           LineCase{"Baud=57600", "COM1 57600 N 8 1 noecho N"},
                                           LineCase{"Baud=115200", "COM1 115200 N 8 1 noecho N"},
                                           LineCase{"Baud=921600", "COM1 921600 N 8 1 noecho N"},
                                           LineCase{"Baud=76800", "COM1 2400 N 8 1 noecho N"},
                                           LineCase{"ComPort=5", "COM1 2400 N 8 1 noecho N"},
                                           LineCase{"ComPort=0", "COM1 2400 N 8 1 noecho N"},
                                           LineCase{"ComPort=4", "COM4 2400 N 8 1 noecho N"},
                                           LineCase{"DataBits=7", "COM1 2400 N 7 1 noecho N"},
                                           LineCase{"DataBits=6", "COM1 2400 N 8 1 noecho N"},
                                           LineCase{"FlowControl=xon", "COM1 2400 N 8 1 noecho X"},
                                           LineCase{"FlowControl=cts", "COM1 2400 N 8 1 noecho C"},
                                           LineCase{"FlowControl=D", "COM1 2400 N 8 1 noecho D"},
                                           LineCase{"FlowControl=q", "COM1 2400 N 8 1 noecho N"}),
                         // The profile line with '_' for each sign: Parity_even.
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and wants each one to be unique. Two lines that differ only
                             // in their signs would therefore clash.
                             std::string name = info.param.profile;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST_F(ProfileSettingsTest, DialSelectsOneEntryOrTheFirst) {
    // Dial counts from 1 while the array counts from 0, so "4" selects index 3 and "8" selects
    // index 7. Values out of range, such as "0" and "9", and text that is no number select index
    // 0.
    const std::pair<const char*, int> cases[] = {{"0", 0}, {"4", 3}, {"9", 0}, {"x", 0}, {"8", 7}};
    for (const auto& [value, entry] : cases) {
        Profile(std::string("[DIRECTORY]\nDial=") + value + "\n");
        Load();
        EXPECT_EQ(settings.Directory.Selected[entry], 1) << value;
        // The record carries over from one case to the next, so this also fails if the entry
        // selected by the previous case stays set.
        EXPECT_EQ(SelectedEntries(), 1) << value;
    }
}

TEST_F(ProfileSettingsTest, TextsAreCutToTheirCapacities) {
    // The limits differ by kind of text. Of the same 80 characters the init string keeps 79 and a
    // macro keeps all 80, while names and phone numbers stop at 32. The 33 digits below are just
    // one over that limit.
    const std::string eighty(80, 'm');
    Profile("[MODEM]\nInitString=" + eighty + "\n[KEYS]\nF8=" + eighty + "\n[DIRECTORY]\nName3=" +
            std::string(40, 'n') + "\nPhoneNumber8=" + std::string(33, '5') + "\n");
    Load();
    EXPECT_EQ(std::string(settings.Modem.InitString), std::string(79, 'm'));
    EXPECT_EQ(std::string(settings.Keys.F[7]), eighty) << "a macro keeps 80 characters";
    EXPECT_EQ(std::string(settings.Directory.Name[2]), std::string(32, 'n'));
    EXPECT_EQ(std::string(settings.Directory.PhoneNumber[7]), std::string(32, '5'));
}

TEST_F(ProfileSettingsTest, StoredDirectoryBecomesCurrentAndBadOnesChangeNothing) {
    TempDir elsewhere;
    Profile("[CURRENT DIRECTORY]\nPath=" + elsewhere.Path() + "\n");
    Load();
    // The system reports the current directory with symbolic links resolved, so the temporary path
    // has to be made canonical before the two can be compared.
    EXPECT_EQ(GetCurrentDirectory(), std::filesystem::canonical(elsewhere.Path()).string());
    // A path that cannot be entered is passed over without falling back to any default, so the
    // process stays in the directory set by the first load.
    for (const char* bad : {"C:\\TERM", "/no/such/directory"}) {
        Profile(std::string("[CURRENT DIRECTORY]\nPath=") + bad + "\n");
        Load();
        EXPECT_EQ(GetCurrentDirectory(), std::filesystem::canonical(elsewhere.Path()).string());
    }
}

TEST_F(ProfileSettingsTest, SaveOnAnUnchangedDefaultStartWritesTheDefaultForms) {
    Load();
    std::string error;
    ASSERT_TRUE(SaveSettings(files / "kvtw.INI", settings, error)) << error;
    const std::string text = ReadAll(files / "kvtw.INI");
    // The newline added to each line makes the match reach the end of the value. "F1=" must then
    // be empty, and "Baud=2400" would not match a longer number.
    for (const char* line :
         {"ComPort=1", "Baud=2400", "Parity=N", "DataBits=8", "StopBits=1", "LocalEcho=N",
          "FlowControl=N", "F1=", "F8=", "InitString=ATQ0V1X3|", "DialPrefix=ATDT", "DialSuffix=|"})
        EXPECT_NE(text.find(std::string(line) + "\n"), std::string::npos) << line;
    // The path written is the current directory at the time of saving, although no profile ever
    // stored one.
    EXPECT_NE(text.find("Path=" + GetCurrentDirectory() + "\n"), std::string::npos);
    EXPECT_EQ(text.find("[DIRECTORY]"), std::string::npos) << "Save Settings writes no entries";
    // In the stated order.
    EXPECT_LT(text.find("ComPort="), text.find("FlowControl="));
    // Together these checks fix the order of the groups: communications, current directory,
    // function keys, modem.
    EXPECT_LT(text.find("FlowControl="), text.find("Path="));
    EXPECT_LT(text.find("Path="), text.find("F1="));
    EXPECT_LT(text.find("F8="), text.find("InitString="));
}

TEST_F(ProfileSettingsTest, SaveThenLoadGivesTheSameRecords) {
    Load();
    SettingsRecords saved = settings;
    CommSettings& c = saved.Comm;
    // The loaded record already has COM1, 2400 and the other defaults set. Without this reset the
    // flags set below would come on top of them, leaving two in a group.
    c = {};
    c.Port3 = c.Baud38400 = c.ParitySpace = c.DataBits7 = c.StopBits15 = c.LocalEcho = 1;
    c.FlowDsrDtr = 1;
    std::snprintf(saved.Keys.F[0], kMacroCapacity, "%s", "ATZ|");
    // All 80 characters are expected back after the load, so kMacroCapacity must be at least 81 to
    // leave room for the closing null.
    std::snprintf(saved.Keys.F[7], kMacroCapacity, "%s", std::string(80, 'k').c_str());
    std::snprintf(saved.Modem.DialPrefix, kMacroCapacity, "%s", "ATDP");
    std::snprintf(saved.Directory.Name[4], kEntryCapacity, "%s", "Board five");
    std::snprintf(saved.Directory.PhoneNumber[4], kEntryCapacity, "%s", "555-0105");
    // Entry 0 is still selected from the load, so the record now has three entries selected. The
    // file stores a single number in Dial, so this choice cannot survive the round trip.
    saved.Directory.Selected[1] = saved.Directory.Selected[4] = 1;
    std::string error;
    ASSERT_TRUE(SaveSettings(files / "kvtw.INI", saved, error)) << error;
    // The directory entries need a call of their own, because SaveSettings does not write them.
    // Both calls work on the same file, so the second must keep what the first one wrote.
    ASSERT_TRUE(SaveDirectory(files / "kvtw.INI", saved.Directory, error)) << error;

    Load();
    EXPECT_EQ(Describe(settings.Comm), "COM3 38400 S 7 1.5 echo D");
    EXPECT_STREQ(settings.Keys.F[0], "ATZ|");
    EXPECT_EQ(std::string(settings.Keys.F[7]), std::string(80, 'k'));
    EXPECT_STREQ(settings.Modem.DialPrefix, "ATDP");
    EXPECT_STREQ(settings.Directory.Name[4], "Board five");
    EXPECT_STREQ(settings.Directory.PhoneNumber[4], "555-0105");
    EXPECT_EQ(settings.Directory.Selected[0], 1) << "only the entry Dial names is selected";
    EXPECT_EQ(SelectedEntries(), 1);
}

TEST_F(ProfileSettingsTest, AHigherSpeedIsSavedAsItsNumber) {
    Load();
    SettingsRecords saved = settings;
    // The flags of a group are independent numbers, so the old speed must be cleared by hand when
    // another is set.
    saved.Comm.Baud2400 = 0;
    saved.Comm.Baud460800 = 1;
    std::string error;
    ASSERT_TRUE(SaveSettings(files / "kvtw.INI", saved, error)) << error;
    EXPECT_NE(ReadAll(files / "kvtw.INI").find("Baud=460800\n"), std::string::npos);
    Load();
    EXPECT_EQ(Describe(settings.Comm), "COM1 460800 N 8 1 noecho N");
}

TEST_F(ProfileSettingsTest, ALongInitStringComesBackCut) {
    Load();
    // The record takes all 80 characters, one more than loading allows for this field, so what
    // comes back is 79 long. A macro of the same length would come back whole.
    std::snprintf(settings.Modem.InitString, kMacroCapacity, "%s", std::string(80, 'i').c_str());
    std::string error;
    ASSERT_TRUE(SaveSettings(files / "kvtw.INI", settings, error));
    Load();
    EXPECT_EQ(std::string(settings.Modem.InitString), std::string(79, 'i'));
}

TEST_F(ProfileSettingsTest, SavingKeepsCommentsAndUnknownSections) {
    // The section and key are in small letters on purpose. Saving must find them regardless of
    // case and reuse the line; otherwise a second "Baud=" line would appear beside the user's own.
    const std::string handWritten = "; my terminal\n"
                                    "[PORTS]\n"
                                    "COM1 = /dev/ttyUSB0   ; the adapter\n"
                                    "\n"
                                    "[communications]\n"
                                    "baud=9600\n"
                                    "# keep me\n"
                                    "[DIRECTORY]\n"
                                    "Name1=Home\n"
                                    "Dial=2\n";
    Profile(handWritten);
    Load();
    std::string error;
    ASSERT_TRUE(SaveSettings(files / "kvtw.INI", settings, error)) << error;
    ASSERT_TRUE(SaveDirectory(files / "kvtw.INI", settings.Directory, error)) << error;
    const std::string text = ReadAll(files / "kvtw.INI");
    // Each piece includes its line end, and the [PORTS] piece its inner blanks and the empty line
    // after it, so tidying up the spacing would fail the test too. "Dial=2" is there because
    // loading selected the second entry and SaveDirectory keeps that choice.
    for (const char* kept : {"; my terminal\n", "[PORTS]\nCOM1 = /dev/ttyUSB0   ; the adapter\n\n",
                             "[communications]\n", "# keep me\n", "Dial=2\n", "Name1=Home\n"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept;
    EXPECT_NE(text.find("baud=9600\n"), std::string::npos) << "replaced in place, key kept";
    EXPECT_EQ(text.find("Baud="), std::string::npos);
}

TEST_F(ProfileSettingsTest, AProfileThatCannotBeWrittenIsReportedAndKept) {
    Load();
    std::string error;
    // The parent directories do not exist, and saving is expected to fail instead of creating
    // them. The error text must contain the path, so that the user can tell which file was meant.
    const std::string missingDirectory = files / "no/such/dir/kvtw.INI";
    EXPECT_FALSE(SaveSettings(missingDirectory, settings, error));
    EXPECT_NE(error.find("no/such/dir"), std::string::npos) << error;
    EXPECT_FALSE(SaveDirectory(missingDirectory, settings.Directory, error));
}
// The port devices as four strings, COM1 first.
std::vector<std::string> Devices(const SettingsRecords& settings) {
    // Copying into std::string makes the comparisons below go by content; comparing the character
    // arrays themselves would compare addresses.
    std::vector<std::string> devices;
    for (const char* device : settings.Ports.Device)
        devices.push_back(device);
    return devices;
}

TEST_F(ProfileSettingsTest, PortDevicesAreReadFromThePortsSection) {
    // Section and key names match in any case, and the quotes around a value are removed while the
    // blank inside them stays. COM5 is no known port, and the COM2 line belongs to another
    // section, so COM2 remains empty.
    Profile("[ports]\ncom1=/dev/ttyUSB0\nCom3 = \"/dev/serial/by-id/usb-A B\"\nCOM5=/x\n"
            "[OTHER]\nCOM2=/dev/other\n");
    Load();
    EXPECT_EQ(Devices(settings),
              (std::vector<std::string>{"/dev/ttyUSB0", "", "/dev/serial/by-id/usb-A B", ""}));
    // An empty profile must clear the devices read just before, since the record is the same one.
    Profile("");
    Load();
    EXPECT_EQ(Devices(settings), (std::vector<std::string>(4, "")));
}

TEST_F(ProfileSettingsTest, SavingWritesOnlyThePortDevicesThatChanged) {
    struct Case {
        const char* name;
        std::string before;
        std::vector<std::string> devices; // COM1..COM4 when saved
        std::string after;                // the [PORTS] part of the file afterwards
    };
    // In [PORTS] a semicolon after the value is part of the device text, which is why the second
    // row saves "/dev/ttyUSB0  ; the adapter" as the unchanged value. A device with a leading
    // blank is written in quotes so that the blank survives reading. A device set back to empty
    // keeps its line as "COM2=", and an empty device with no line adds none.
    const Case cases[] = {
        {"defaults add no section", "", {"", "", "", ""}, ""},
        {"a hand-written section stays as written",
         "[PORTS]\ncom1 = /dev/ttyUSB0  ; the adapter\n; COM2 is the modem\n",
         {"/dev/ttyUSB0  ; the adapter", "", "", ""},
         "[PORTS]\ncom1 = /dev/ttyUSB0  ; the adapter\n; COM2 is the modem\n"},
        {"a new device is added, a changed one replaced in place",
         "[PORTS]\nCOM1=/dev/ttyUSB0\n[KEYS]\n",
         {"/dev/ttyACM0", "", " /dev/odd name", ""},
         "[PORTS]\nCOM1=/dev/ttyACM0\nCOM3=\" /dev/odd name\"\n[KEYS]\n"},
        {"a port given back its default reads empty",
         "[PORTS]\nCOM2=/dev/ttyUSB1\n",
         {"", "", "", ""},
         "[PORTS]\nCOM2=\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Profile(c.before);
        Load();
        // Stands in for the user's edits: the devices are replaced after the load, so that saving
        // can compare them with what the file holds.
        for (int i = 0; i < kComPorts; ++i)
            std::snprintf(settings.Ports.Device[i], kDevicePathCapacity, "%s",
                          c.devices[std::size_t(i)].c_str());
        std::string error;
        ASSERT_TRUE(SaveSettings(files / "kvtw.INI", settings, error)) << error;
        const std::string text = ReadAll(files / "kvtw.INI");
        const std::size_t ports = text.find("[PORTS]");
        if (c.after.empty()) {
            EXPECT_EQ(ports, std::string::npos) << text;
            continue;
        }
        ASSERT_NE(ports, std::string::npos) << text;
        // The third row's expected text runs on to "[KEYS]", which proves that the new COM3 line
        // was put at the end of its own section and not at the end of the file.
        EXPECT_EQ(text.substr(ports, c.after.size()), c.after);
        // A new record is used so that the devices compared can only have come from the file, not
        // from the values set above.
        SettingsRecords reread;
        LoadSettings(LoadedProfile(files / "kvtw.INI"), reread);
        EXPECT_EQ(Devices(reread), c.devices) << "read back as saved";
    }
}

TEST_F(ProfileSettingsTest, ALongDevicePathIsKeptWhole) {
    // The path is 218 characters long, 18 for the prefix and 200 for the rest, so
    // kDevicePathCapacity must be at least 219.
    const std::string path = "/dev/serial/by-id/" + std::string(200, 'x');
    Profile("[PORTS]\nCOM4=" + path + "\n");
    Load();
    EXPECT_EQ(std::string(settings.Ports.Device[3]), path);
}
} // namespace

namespace {
TEST_F(ProfileSettingsTest, TheViewIsReadFromItsOwnSection) {
    struct Case {
        const char* profile;
        int zoom;
        int vga;
        // The default lets the rows that do not concern the scroll bar leave it out.
        int bar = 0;
    };
    // Zoom accepts 1 to 4. A number outside that range is not moved to the nearest limit: both 0
    // and 5 give 1, as does text. An unknown palette such as EGA counts as the standard one.
    const Case cases[] = {
        {"", 1, 0},
        {"[COMMUNICATIONS]\nBaud=9600\n", 1, 0},
        {"[VIEW]\nZoom=3\nPalette=VGA\n", 3, 1},
        {"[view]\nzoom = 4\npalette = vga\n", 4, 1},
        {"[VIEW]\nZoom=2\nPalette=Standard\n", 2, 0},
        {"[VIEW]\nZoom=0\nPalette=EGA\n", 1, 0},
        {"[VIEW]\nZoom=5\n", 1, 0},
        {"[VIEW]\nZoom=x\n", 1, 0},
        {"[VIEW]\nScrollBar=Yes\n", 1, 0, 1},
        {"[VIEW]\nScrollBar=n\n", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        Profile(c.profile);
        Load();
        EXPECT_EQ(settings.View.Zoom, c.zoom);
        EXPECT_EQ(settings.View.VgaColours, c.vga);
        EXPECT_EQ(settings.View.ScrollBar, c.bar);
    }
}

TEST_F(ProfileSettingsTest, TheViewIsSavedOnlyOnceItIsChosen) {
    struct Case {
        const char* name;
        std::string before;
        int zoom, vga;
        int bar;
        std::string view; // the [VIEW] part of the file afterwards; "" for none
    };
    // A value that differs from its default is written, and so is one whose key the file already
    // has. That is why the last row ends with "Zoom=1" and "Palette=Standard" instead of losing
    // its lines: the old 3 and VGA would otherwise come back at the next load.
    const Case cases[] = {
        {"a profile that never chose gets no section", "[KEYS]\nF1=x\n", 1, 0, 0, ""},
        {"a chosen zoom", "", 2, 0, 0, "[VIEW]\nZoom=2\n"},
        {"a chosen palette", "", 1, 1, 0, "[VIEW]\nPalette=VGA\n"},
        {"the scroll bar chosen", "", 1, 0, 1, "[VIEW]\nScrollBar=Y\n"},
        {"back to the defaults, where the file has the keys", "[VIEW]\nZoom=3\nPalette=VGA\n", 1, 0,
         0, "[VIEW]\nZoom=1\nPalette=Standard\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Profile(c.before);
        Load();
        settings.View.Zoom = std::uint16_t(c.zoom);
        settings.View.VgaColours = std::uint16_t(c.vga);
        settings.View.ScrollBar = std::uint16_t(c.bar);
        std::string error;
        ASSERT_TRUE(SaveSettings(files / "kvtw.INI", settings, error)) << error;
        const std::string text = ReadAll(files / "kvtw.INI");
        const std::size_t view = text.find("[VIEW]");
        // With nothing chosen and no key in the file, not even an empty section header may be
        // added.
        if (c.view.empty()) {
            EXPECT_EQ(view, std::string::npos) << text;
            continue;
        }
        ASSERT_NE(view, std::string::npos) << text;
        EXPECT_EQ(text.substr(view, c.view.size()), c.view);
        SettingsRecords reread;
        LoadSettings(LoadedProfile(files / "kvtw.INI"), reread);
        EXPECT_EQ(reread.View.Zoom, c.zoom);
        EXPECT_EQ(reread.View.VgaColours, c.vga);
        EXPECT_EQ(reread.View.ScrollBar, c.bar);
    }
}
TEST_F(ProfileSettingsTest, AnsiKeysAreReadFromTheTerminalSection) {
    const std::pair<const char*, bool> cases[] = {
        {"", false},
        {"[TERMINAL]\nAnsiKeys=Y\n", true},
        {"[terminal]\nansikeys=yes\n", true},
        {"[TERMINAL]\nAnsiKeys=N\n", false},
        {"[TERMINAL]\nAnsiKeys=1\n", false},
        {"[KEYS]\nAnsiKeys=Y\n", false},
    };
    for (const auto& [text, on] : cases) {
        SCOPED_TRACE(text);
        Profile(text);
        // Starting from the opposite value makes the check meaningful. If loading left the field
        // untouched, the rows expecting the default would fail as well.
        settings.Terminal.AnsiKeys = !on;
        Load();
        EXPECT_EQ(settings.Terminal.AnsiKeys, on);
    }
}

TEST_F(ProfileSettingsTest, TheHistorySizeIsReadFromTheTerminalSection) {
    // Numbers out of range are moved to the nearest limit, so -3 gives 0 and 2000000 gives 100000.
    // Text that is not wholly a number, such as "12x" or an empty value, gives the default of
    // 10000. Note that 0 is a valid size and not a missing one.
    const std::pair<const char*, int> cases[] = {
        {"", 10000},
        {"[TERMINAL]\nScrollback=500\n", 500},
        {"[TERMINAL]\nScrollback=0\n", 0},
        {"[TERMINAL]\nScrollback=-3\n", 0},
        {"[TERMINAL]\nScrollback=2000000\n", 100000},
        {"[TERMINAL]\nScrollback=lots\n", 10000},
        {"[TERMINAL]\nScrollback=12x\n", 10000},
        {"[TERMINAL]\nScrollback=\n", 10000},
    };
    for (const auto& [text, rows] : cases) {
        SCOPED_TRACE(text);
        Profile(text);
        // No row expects -1, so a load that did not set the field would be noticed in every case.
        settings.Terminal.Scrollback = -1;
        Load();
        EXPECT_EQ(settings.Terminal.Scrollback, rows);
    }
}

TEST(WholeNumberTextTest, BlanksAroundASignAndDigitsOnly) {
    // An empty optional means the text is no whole number, which keeps it distinct from a real 0.
    // Digits beyond the range of long still count as a number and stop at the limit. The lower
    // limit is -LONG_MAX, one above the smallest long on two's complement machines.
    const std::pair<const char*, std::optional<long>> cases[] = {
        {"500", 500},
        {" 12\t", 12},
        {"-3", -3},
        {"+7", 7},
        {"0", 0},
        {"", {}},
        {"  ", {}},
        {"12x", {}},
        {"ten", {}},
        {"1 2", {}},
        {"-", {}},
        {"5.0", {}},
        {"99999999999999999999999", LONG_MAX},
        {"-99999999999999999999999", -LONG_MAX},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(WholeNumberText(text), number) << '"' << text << '"';
}

TEST_F(ProfileSettingsTest, SavingWritesTheHistorySizeWhenChosenOrAlreadyInTheFile) {
    const struct {
        const char* name;
        std::string before;
        int rows;
        std::string after; // the [TERMINAL] part of the file afterwards; "" for none
    } cases[] = {
        {"the default adds nothing", "", 10000, ""},
        {"another size is written", "", 500, "[TERMINAL]\nScrollback=500\n"},
        {"a size in the file is kept up to date", "[TERMINAL]\nScrollback=500\n", 10000,
         "[TERMINAL]\nScrollback=10000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Profile(c.before);
        Load();
        // In the last row this is the default size, yet it must be written because the file still
        // says 500 and would bring that back.
        settings.Terminal.Scrollback = c.rows;
        SaveAndExpectTerminalSection(c.after);
    }
}

TEST_F(ProfileSettingsTest, SavingWritesAnsiKeysOnlyWhenTheFileMeansOtherwise) {
    struct Case {
        const char* name;
        std::string before;
        bool on;
        std::string after; // the [TERMINAL] part of the file afterwards; "" for none
    };
    // Saving compares meanings, not spellings. "yes ; mine" already reads as on, so that line
    // keeps its case, blanks and remark, whereas switching off a stored Y must write N explicitly.
    const Case cases[] = {
        {"off adds no section", "", false, ""},
        {"on is written", "", true, "[TERMINAL]\nAnsiKeys=Y\n"},
        {"a line that says the same stays", "[TERMINAL]\nansikeys = yes ; mine\n", true,
         "[TERMINAL]\nansikeys = yes ; mine\n"},
        {"turned off is written", "[TERMINAL]\nAnsiKeys=Y\n", false, "[TERMINAL]\nAnsiKeys=N\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Profile(c.before);
        Load();
        settings.Terminal.AnsiKeys = c.on;
        SaveAndExpectTerminalSection(c.after);
        // Reading into a fresh record also covers the row where nothing was written: off must then
        // come from the default.
        SettingsRecords reread;
        LoadSettings(LoadedProfile(files / "kvtw.INI"), reread);
        EXPECT_EQ(reread.Terminal.AnsiKeys, c.on) << "read back as saved";
    }
}

TEST_F(ProfileSettingsTest, TheTerminalKindCharacterSetBackspaceFontAndClipboard) {
    using Kind = TerminalOptions::Emulation;
    using Set = TerminalOptions::CharacterSet;
    struct Case {
        const char* terminal; // the [TERMINAL] lines read
        Kind kind;
        Set characters;
        bool backspaceDelete;
        int fontSize;
        bool hostClipboard;
    };
    // A name that is not known gives the default: xterm gives Ansi and EBCDIC gives Utf8. The font
    // size behaves in two ways: a number is held between 6 and 72, so 2 gives 6 and 1000 gives 72,
    // while text such as "big" gives 16.
    const Case cases[] = {
        {"", Kind::Ansi, Set::Utf8, true, 16, false},
        {"Emulation=VT\nCharacterSet=latin-1\nBackspace=bs\nFontSize=20\nHostClipboard=yes\n",
         Kind::Vt, Set::Latin1, false, 20, true},
        {"Emulation=vt\nCharacterSet=CP437\nFontSize=2\n", Kind::Vt, Set::Cp437, true, 6, false},
        {"Emulation=xterm\nCharacterSet=EBCDIC\nBackspace=?\nFontSize=big\nHostClipboard=?\n",
         Kind::Ansi, Set::Utf8, true, 16, false},
        {"FontSize=1000\n", Kind::Ansi, Set::Utf8, true, 72, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminal);
        Profile(std::string("[TERMINAL]\n") + c.terminal);
        Load();
        EXPECT_EQ(settings.Terminal.Kind, c.kind);
        EXPECT_EQ(settings.Terminal.Characters, c.characters);
        EXPECT_EQ(settings.Terminal.BackspaceDelete, c.backspaceDelete);
        EXPECT_EQ(settings.Terminal.FontSize, c.fontSize);
        EXPECT_EQ(settings.Terminal.HostClipboard, c.hostClipboard);
    }
    // Defaults add nothing; what differs is written and read back.
    Profile("");
    Load();
    // The file is empty and the record holds only defaults, so no [TERMINAL] section may appear.
    // This also leaves the file without the section for the save below.
    SaveAndExpectTerminalSection("");
    settings.Terminal.Kind = Kind::Vt;
    settings.Terminal.Characters = Set::Cp437;
    settings.Terminal.BackspaceDelete = false;
    settings.Terminal.FontSize = 24;
    settings.Terminal.HostClipboard = true;
    // The five keys must follow the header directly and in this order, since the text is compared
    // as one piece.
    SaveAndExpectTerminalSection("[TERMINAL]\nEmulation=VT\nCharacterSet=CP437\nBackspace=BS\n"
                                 "FontSize=24\nHostClipboard=Y\n");
    SettingsRecords reread;
    LoadSettings(LoadedProfile(files / "kvtw.INI"), reread);
    EXPECT_EQ(reread.Terminal.Kind, Kind::Vt);
    EXPECT_EQ(reread.Terminal.Characters, Set::Cp437);
    EXPECT_FALSE(reread.Terminal.BackspaceDelete);
    EXPECT_EQ(reread.Terminal.FontSize, 24);
    EXPECT_TRUE(reread.Terminal.HostClipboard);
}

TEST_F(ProfileSettingsTest, TheZmodemStartIsReadAndSavedFromTheTransferSection) {
    using Start = TerminalOptions::ZmodemStart;
    // The value is matched in any case, and a word that is not known gives Ask. The setting is
    // kept in the terminal options although its line belongs to [TRANSFER].
    const std::pair<const char*, Start> cases[] = {
        {"", Start::Ask},
        {"[TRANSFER]\nZmodemStart=auto\n", Start::Auto},
        {"[TRANSFER]\nZmodemStart=Never\n", Start::Never},
        {"[TRANSFER]\nZmodemStart=sometimes\n", Start::Ask},
    };
    for (const auto& [profile, start] : cases) {
        SCOPED_TRACE(profile);
        Profile(profile);
        Load();
        EXPECT_EQ(settings.Terminal.ZmodemStarts, start);
    }
    Profile("");
    Load();
    settings.Terminal.ZmodemStarts = Start::Auto;
    std::string error;
    ASSERT_TRUE(SaveSettings(files / "kvtw.INI", settings, error)) << error;
    // Searching for header and key as one string proves that the line was written under [TRANSFER]
    // and not into [TERMINAL].
    EXPECT_NE(ReadAll(files / "kvtw.INI").find("[TRANSFER]\nZmodemStart=Auto\n"),
              std::string::npos);
}

} // namespace
