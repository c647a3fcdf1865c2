#include "settings/ProfileSettings.h"
#include "platform/FileSystem.h"
#include "terminal/CellHistory.h"
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <strings.h>

namespace {
constexpr const char* kCommunications = "COMMUNICATIONS";
constexpr const char* kCurrentDirectory = "CURRENT DIRECTORY";
constexpr const char* kKeys = "KEYS";
constexpr const char* kModem = "MODEM";
constexpr const char* kDirectory = "DIRECTORY";
constexpr const char* kPortsSection = "PORTS";
constexpr const char* kView = "VIEW";
constexpr int kLargestZoom = 4; // the cells at most four times their size
constexpr const char* kTerminal = "TERMINAL";
constexpr const char* kTransfer = "TRANSFER";
constexpr std::int32_t kDefaultScrollback = CellHistory::kDefaultLimit;
constexpr long kLargestScrollback = CellHistory::kLargestLimit;

// The letter keys and modem strings are read with this capacity (at most 79 characters).
constexpr int kShortTextCapacity = 80;
// The stored directory is a path of this system: read whole, never cut to a wrong directory.
constexpr int kPathCapacity = PATH_MAX;

using Flag = std::uint16_t CommSettings::*;

// A group of flags chosen by a whole number; the first is the one taken for any other value,
// unless the group names another.
struct NumberChoice {
    Flag flag;
    int value;
    const char* text;
};
// A group of flags chosen by the first letter of a text.
struct LetterChoice {
    Flag flag;
    char letter;
};

constexpr NumberChoice kPorts[] = {{&CommSettings::Port1, 1, "1"},
                                   {&CommSettings::Port2, 2, "2"},
                                   {&CommSettings::Port3, 3, "3"},
                                   {&CommSettings::Port4, 4, "4"}};
constexpr NumberChoice kBauds[] = {
    {&CommSettings::Baud300, 300, "300"},          {&CommSettings::Baud1200, 1200, "1200"},
    {&CommSettings::Baud2400, 2400, "2400"},       {&CommSettings::Baud4800, 4800, "4800"},
    {&CommSettings::Baud9600, 9600, "9600"},       {&CommSettings::Baud19200, 19200, "19200"},
    {&CommSettings::Baud38400, 38400, "38400"},    {&CommSettings::Baud57600, 57600, "57600"},
    {&CommSettings::Baud115200, 115200, "115200"}, {&CommSettings::Baud230400, 230400, "230400"},
    {&CommSettings::Baud460800, 460800, "460800"}, {&CommSettings::Baud921600, 921600, "921600"}};
constexpr NumberChoice kDataBits[] = {{&CommSettings::DataBits7, 7, "7"},
                                      {&CommSettings::DataBits8, 8, "8"}};
constexpr NumberChoice kStopBits[] = {{&CommSettings::StopBits1, 1, "1"},
                                      {&CommSettings::StopBits15, 15, "15"},
                                      {&CommSettings::StopBits2, 2, "2"}};
constexpr LetterChoice kParities[] = {{&CommSettings::ParityNone, 'N'},
                                      {&CommSettings::ParityEven, 'E'},
                                      {&CommSettings::ParityOdd, 'O'},
                                      {&CommSettings::ParityMark, 'M'},
                                      {&CommSettings::ParitySpace, 'S'}};
constexpr LetterChoice kFlows[] = {{&CommSettings::FlowNone, 'N'},
                                   {&CommSettings::FlowXonXoff, 'X'},
                                   {&CommSettings::FlowCtsRts, 'C'},
                                   {&CommSettings::FlowDsrDtr, 'D'}};

template <std::size_t N>
void ChooseNumber(CommSettings& comm, const NumberChoice (&group)[N], int value, Flag otherwise) {
    for (const NumberChoice& choice : group)
        if (choice.value == value) {
            comm.*choice.flag = 1;
            return;
        }
    comm.*otherwise = 1;
}

// Only the first character counts; a to z are taken as upper case, nothing else changes.
char FirstLetter(const char* text) {
    const char c = text[0];
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

template <std::size_t N>
void ChooseLetter(CommSettings& comm, const LetterChoice (&group)[N], const char* text) {
    const char letter = FirstLetter(text);
    for (const LetterChoice& choice : group)
        if (choice.letter == letter) {
            comm.*choice.flag = 1;
            return;
        }
    comm.*group[0].flag = 1;
}

// The saved form of a group: the text of the first flag that is set, in table order.
template <std::size_t N>
const char* NumberText(const CommSettings& comm, const NumberChoice (&g)[N]) {
    for (const NumberChoice& choice : g)
        if (comm.*choice.flag) return choice.text;
    return g[0].text;
}

template <std::size_t N> char Letter(const CommSettings& comm, const LetterChoice (&group)[N]) {
    for (const LetterChoice& choice : group)
        if (comm.*choice.flag) return choice.letter;
    return group[0].letter;
}

std::string KeyName(const char* stem, int number) {
    return stem + std::to_string(number);
}

// A text field as stored: up to its terminating zero, never beyond its capacity.
template <std::size_t N> std::string_view FieldText(const char (&field)[N]) {
    return {field, strnlen(field, N)};
}

// A profile loaded once and written once, so a command's writes land together or not at all.
class ProfileUpdate {
public:
    ProfileUpdate(const std::string& path, const std::string& shared) {
        if (shared.empty() || NameExists(path.c_str())) {
            ok_ = profile_.Load(path, error_);
            return;
        }
        // The user's first save: the shared profile as it is becomes the user's, with this
        // save's changes. One that cannot be read was not read at start either: the save then
        // starts from nothing.
        makeDirectory_ = true;
        std::string unreadable;
        if (profile_.Load(shared, unreadable)) {
            profile_.MoveTo(path);
            ok_ = true;
        } else {
            ok_ = profile_.Load(path, error_);
        }
    }
    void Set(const char* section, const std::string& key, std::string_view value) {
        if (ok_) ok_ = profile_.Set(section, key, value, error_);
    }
    // Sets the key only when the file does not already read as value (a missing key reads as
    // ""), so a line that says the same stays exactly as it was written.
    // Sets a yes/no key only when the file does not already mean value (a missing key means
    // no), so a profile that never turned an option on gets no line for it.
    void SetFlagIfChanged(const char* section, const std::string& key, bool value) {
        const std::string* now = profile_.Find(section, key);
        const bool meant = now != nullptr && FirstLetter(now->c_str()) == 'Y';
        if (meant != value) Set(section, key, value ? "Y" : "N");
    }
    void SetIfChanged(const char* section, const std::string& key, std::string_view value) {
        const std::string* now = profile_.Find(section, key);
        if (now ? *now != value : !value.empty()) Set(section, key, value);
    }
    // Sets the key when the file has it, or when value is not the default: a profile that never
    // chose gets no line for it.
    void SetUnlessDefault(const char* section, const std::string& key, std::string_view value,
                          std::string_view fallback) {
        if (profile_.Find(section, key) || value != fallback) Set(section, key, value);
    }
    bool Save(std::string& error) {
        if (ok_ && makeDirectory_) {
            const std::filesystem::path directory =
                std::filesystem::path(profile_.Path()).parent_path();
            std::error_code failure;
            std::filesystem::create_directories(directory, failure);
            if (failure) {
                ok_ = false;
                error_ = directory.string() + ": " + failure.message();
            }
        }
        if (ok_) ok_ = profile_.Save(error_);
        if (!ok_) error = error_;
        return ok_;
    }

private:
    ProfileFile profile_;
    std::string error_;
    bool ok_ = false;
    bool makeDirectory_ = false; // the user's profile is new: its directory may be too
};
} // namespace

void LoadSettings(const ProfileFile& profile, SettingsRecords& settings,
                  const char* defaultDirectory) {
    CommSettings& comm = settings.Comm;
    std::memset(&comm, 0, sizeof comm);
    std::memset(settings.Directory.Selected, 0, sizeof settings.Directory.Selected);

    ChooseNumber(comm, kPorts, GetProfileInt(profile, kCommunications, "ComPort", 1),
                 &CommSettings::Port1);
    ChooseNumber(comm, kBauds, GetProfileInt(profile, kCommunications, "Baud", 2400),
                 &CommSettings::Baud2400);
    char text[kShortTextCapacity];
    GetProfileString(profile, kCommunications, "Parity", "N", text, sizeof text);
    ChooseLetter(comm, kParities, text);
    ChooseNumber(comm, kDataBits, GetProfileInt(profile, kCommunications, "DataBits", 8),
                 &CommSettings::DataBits8);
    ChooseNumber(comm, kStopBits, GetProfileInt(profile, kCommunications, "StopBits", 1),
                 &CommSettings::StopBits1);
    GetProfileString(profile, kCommunications, "LocalEcho", "N", text, sizeof text);
    comm.LocalEcho = FirstLetter(text) == 'Y' ? 1 : 0;
    GetProfileString(profile, kCommunications, "FlowControl", "N", text, sizeof text);
    ChooseLetter(comm, kFlows, text);

    std::string directory(kPathCapacity, '\0');
    GetProfileString(profile, kCurrentDirectory, "Path", defaultDirectory, directory.data(),
                     kPathCapacity);
    SetCurrentDirectory(directory.c_str()); // one that cannot become current changes nothing

    for (int i = 0; i < kFunctionKeys; ++i)
        GetProfileString(profile, kKeys, KeyName("F", i + 1).c_str(), "", settings.Keys.F[i],
                         int(kMacroCapacity));

    ModemStrings& modem = settings.Modem;
    GetProfileString(profile, kModem, "InitString", "ATQ0V1X3|", modem.InitString,
                     kShortTextCapacity);
    GetProfileString(profile, kModem, "DialPrefix", "ATDT", modem.DialPrefix, kShortTextCapacity);
    GetProfileString(profile, kModem, "DialSuffix", "|", modem.DialSuffix, kShortTextCapacity);

    DialDirectory& dir = settings.Directory;
    for (int i = 0; i < kDirectoryEntries; ++i)
        GetProfileString(profile, kDirectory, KeyName("Name", i + 1).c_str(), "", dir.Name[i],
                         int(kEntryCapacity));
    for (int i = 0; i < kDirectoryEntries; ++i)
        GetProfileString(profile, kDirectory, KeyName("PhoneNumber", i + 1).c_str(), "",
                         dir.PhoneNumber[i], int(kEntryCapacity));
    int dial = GetProfileInt(profile, kDirectory, "Dial", 1);
    if (dial < 1 || dial > kDirectoryEntries) dial = 1;
    dir.Selected[dial - 1] = 1;

    for (int i = 0; i < kComPorts; ++i)
        GetProfileString(profile, kPortsSection, KeyName("COM", i + 1).c_str(), "",
                         settings.Ports.Device[i], int(kDevicePathCapacity));

    ViewSettings& view = settings.View;
    const int zoom = GetProfileInt(profile, kView, "Zoom", 1);
    view.Zoom = std::uint16_t(zoom >= 1 && zoom <= kLargestZoom ? zoom : 1);
    GetProfileString(profile, kView, "Palette", "Standard", text, sizeof text);
    view.VgaColours = strcasecmp(text, "VGA") == 0 ? 1 : 0;
    GetProfileString(profile, kView, "ScrollBar", "N", text, sizeof text);
    view.ScrollBar = FirstLetter(text) == 'Y' ? 1 : 0;
    GetProfileString(profile, kTerminal, "AnsiKeys", "N", text, sizeof text);
    settings.Terminal.AnsiKeys = FirstLetter(text) == 'Y';
    // A number out of range becomes the nearest it can be; anything else the default.
    GetProfileString(profile, kTerminal, "Scrollback", "", text, sizeof text);
    const std::optional<long> rows = WholeNumberText(text);
    settings.Terminal.Scrollback =
        rows ? std::int32_t(std::clamp(*rows, 0L, kLargestScrollback)) : kDefaultScrollback;
    GetProfileString(profile, kTerminal, "Emulation", "ANSI", text, sizeof text);
    settings.Terminal.Kind = strcasecmp(text, "VT") == 0 ? TerminalOptions::Emulation::Vt
                                                         : TerminalOptions::Emulation::Ansi;
    GetProfileString(profile, kTerminal, "CharacterSet", "UTF-8", text, sizeof text);
    settings.Terminal.Characters = CharacterSetNamed(text);
    GetProfileString(profile, kTerminal, "Backspace", "DEL", text, sizeof text);
    settings.Terminal.BackspaceDelete = strcasecmp(text, "BS") != 0;
    GetProfileString(profile, kTerminal, "FontSize", "", text, sizeof text);
    const std::optional<long> pixels = WholeNumberText(text);
    settings.Terminal.FontSize =
        pixels ? std::int32_t(std::clamp<long>(*pixels, TerminalOptions::kMinFontSize,
                                               TerminalOptions::kMaxFontSize))
               : TerminalOptions::kDefaultFontSize;
    GetProfileString(profile, kTerminal, "HostClipboard", "N", text, sizeof text);
    settings.Terminal.HostClipboard = FirstLetter(text) == 'Y';
    GetProfileString(profile, kTransfer, "ZmodemStart", "Ask", text, sizeof text);
    using ZmodemStart = TerminalOptions::ZmodemStart;
    settings.Terminal.ZmodemStarts = strcasecmp(text, "Auto") == 0    ? ZmodemStart::Auto
                                     : strcasecmp(text, "Never") == 0 ? ZmodemStart::Never
                                                                      : ZmodemStart::Ask;
}

TerminalOptions::CharacterSet CharacterSetNamed(const char* name) {
    if (strcasecmp(name, "Latin-1") == 0 || strcasecmp(name, "ISO-8859-1") == 0)
        return TerminalOptions::CharacterSet::Latin1;
    if (strcasecmp(name, "CP437") == 0) return TerminalOptions::CharacterSet::Cp437;
    return TerminalOptions::CharacterSet::Utf8;
}

const char* CharacterSetName(TerminalOptions::CharacterSet characters) {
    switch (characters) {
    case TerminalOptions::CharacterSet::Latin1: return "Latin-1";
    case TerminalOptions::CharacterSet::Cp437: return "CP437";
    case TerminalOptions::CharacterSet::Utf8: break;
    }
    return "UTF-8";
}

std::optional<long> WholeNumberText(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    const bool negative = text.front() == '-';
    if (text.front() == '-' || text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    long number = 0;
    for (const char digit : text)
        number = number > (LONG_MAX - 9) / 10 ? LONG_MAX : number * 10 + (digit - '0');
    return negative ? -number : number;
}

bool SaveSettings(const std::string& profilePath, const SettingsRecords& settings,
                  std::string& error, const std::string& sharedProfilePath) {
    const CommSettings& comm = settings.Comm;
    ProfileUpdate update(profilePath, sharedProfilePath);
    const char parity[2] = {Letter(comm, kParities), 0};
    const char flow[2] = {Letter(comm, kFlows), 0};
    update.Set(kCommunications, "ComPort", NumberText(comm, kPorts));
    update.Set(kCommunications, "Baud", NumberText(comm, kBauds));
    update.Set(kCommunications, "Parity", parity);
    update.Set(kCommunications, "DataBits", NumberText(comm, kDataBits));
    update.Set(kCommunications, "StopBits", NumberText(comm, kStopBits));
    update.Set(kCommunications, "LocalEcho", comm.LocalEcho ? "Y" : "N");
    update.Set(kCommunications, "FlowControl", flow);
    update.Set(kCurrentDirectory, "Path", GetCurrentDirectory());
    for (int i = 0; i < kFunctionKeys; ++i)
        update.Set(kKeys, KeyName("F", i + 1), FieldText(settings.Keys.F[i]));
    update.Set(kModem, "InitString", FieldText(settings.Modem.InitString));
    update.Set(kModem, "DialPrefix", FieldText(settings.Modem.DialPrefix));
    update.Set(kModem, "DialSuffix", FieldText(settings.Modem.DialSuffix));
    // The port devices are often written by hand, with comments and spacing of their own, and
    // a profile that never named one gets no section for them.
    for (int i = 0; i < kComPorts; ++i)
        update.SetIfChanged(kPortsSection, KeyName("COM", i + 1),
                            FieldText(settings.Ports.Device[i]));
    // Likewise the view: a profile keeps its look until the user changes it.
    update.SetUnlessDefault(kView, "Zoom", std::to_string(settings.View.Zoom), "1");
    update.SetFlagIfChanged(kView, "ScrollBar", settings.View.ScrollBar != 0);
    update.SetUnlessDefault(kView, "Palette", settings.View.VgaColours ? "VGA" : "Standard",
                            "Standard");
    update.SetFlagIfChanged(kTerminal, "AnsiKeys", settings.Terminal.AnsiKeys);
    update.SetUnlessDefault(kTerminal, "Scrollback", std::to_string(settings.Terminal.Scrollback),
                            std::to_string(kDefaultScrollback));
    update.SetUnlessDefault(
        kTerminal, "Emulation",
        settings.Terminal.Kind == TerminalOptions::Emulation::Vt ? "VT" : "ANSI", "ANSI");
    update.SetUnlessDefault(kTerminal, "CharacterSet",
                            CharacterSetName(settings.Terminal.Characters), "UTF-8");
    update.SetUnlessDefault(kTerminal, "Backspace",
                            settings.Terminal.BackspaceDelete ? "DEL" : "BS", "DEL");
    update.SetUnlessDefault(kTerminal, "FontSize", std::to_string(settings.Terminal.FontSize),
                            std::to_string(TerminalOptions::kDefaultFontSize));
    update.SetFlagIfChanged(kTerminal, "HostClipboard", settings.Terminal.HostClipboard);
    const auto starts = settings.Terminal.ZmodemStarts;
    update.SetUnlessDefault(kTransfer, "ZmodemStart",
                            starts == TerminalOptions::ZmodemStart::Auto    ? "Auto"
                            : starts == TerminalOptions::ZmodemStart::Never ? "Never"
                                                                            : "Ask",
                            "Ask");
    return update.Save(error);
}

bool SaveDirectory(const std::string& profilePath, const DialDirectory& directory,
                   std::string& error, const std::string& sharedProfilePath) {
    ProfileUpdate update(profilePath, sharedProfilePath);
    for (int i = 0; i < kDirectoryEntries; ++i)
        update.Set(kDirectory, KeyName("Name", i + 1), FieldText(directory.Name[i]));
    for (int i = 0; i < kDirectoryEntries; ++i)
        update.Set(kDirectory, KeyName("PhoneNumber", i + 1), FieldText(directory.PhoneNumber[i]));
    return update.Save(error);
}
