#include "lines/serial/SerialDevices.h"
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// Longer sysfs strings are cut: a description is one line of a dialog.
constexpr std::size_t kMaxSysfsText = 64;

// The kinds of UART the kernel reports as a port's "type" (its PORT_ numbers), for those a PC
// or a serial card has; others are described without a kind.
constexpr std::string_view kUartKinds[] = {
    "",        "8250",  "16450",    "16550",  "16550A", "Cirrus", "16650",
    "16650V2", "16750", "Startech", "16C950", "16654",  "16850",  "RSA",
};

// "ttyUSB12" -> {"ttyUSB", 12}; a name without a trailing number (or with a very long one) has
// -1.
std::pair<std::string, long> SplitNumber(const std::string& name) {
    std::size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
        --digits;
    if (digits == name.size() || name.size() - digits > 9) return {name, -1};
    return {name.substr(0, digits), std::stol(name.substr(digits))};
}

// Names in list order: by stem, then by number as a value, then as written.
bool ListedBefore(const std::string& a, const std::string& b) {
    const auto [stemA, numberA] = SplitNumber(a);
    const auto [stemB, numberB] = SplitNumber(b);
    return std::tie(stemA, numberA, a) < std::tie(stemB, numberB, b);
}

// The names in a directory, sorted; none when it cannot be read. An entry that goes away while
// it is read ends the reading, never the program.
std::vector<std::string> EntryNames(const fs::path& directory) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error))
        names.push_back(entry->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool HasPrefixAndNumber(const std::string& name, std::string_view prefix) {
    const auto [stem, number] = SplitNumber(name);
    return number >= 0 && stem == prefix;
}

// The first line of a small sysfs file, control bytes made blanks and blanks at either end
// taken off, cut to kMaxSysfsText bytes at a character boundary; "" when it cannot be read.
std::string ReadSysfsText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "";
    std::string text;
    std::getline(in, text);
    if (text.size() > kMaxSysfsText) {
        std::size_t cut = kMaxSysfsText;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut; // not inside a UTF-8 sequence
        text.resize(cut);
    }
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    return text.substr(start);
}

// The UART kind a ttyS port reports; -1 when it cannot be read.
int UartType(const fs::path& ttyClass) {
    const std::string text = ReadSysfsText(ttyClass / "type");
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return -1;
    return text.size() > 6 ? -1 : std::stoi(text);
}

// "FTDI FT232R USB UART": the manufacturer and product of the USB device the tty belongs to
// (its device, or the device of its interface, a few levels up); "" when it is none.
std::string UsbDescription(const fs::path& ttyClass) {
    std::error_code error;
    fs::path dir = fs::canonical(ttyClass / "device", error);
    if (error) return "";
    for (int level = 0; level < 4 && !dir.empty() && dir != dir.root_path();
         ++level, dir = dir.parent_path()) {
        if (!fs::exists(dir / "idVendor", error)) continue;
        const std::string manufacturer = ReadSysfsText(dir / "manufacturer");
        const std::string product = ReadSysfsText(dir / "product");
        // Many products already begin with their maker's name.
        if (manufacturer.empty() || product.starts_with(manufacturer)) return product;
        if (product.empty()) return manufacturer;
        return manufacturer + " " + product;
    }
    return "";
}

std::string Describe(const std::string& name, const fs::path& ttyClass) {
    if (HasPrefixAndNumber(name, "ttyS")) {
        const int type = UartType(ttyClass);
        if (type > 0 && type < int(std::size(kUartKinds)))
            return std::string(kUartKinds[type]) + " UART";
        return "UART";
    }
    return UsbDescription(ttyClass);
}

} // namespace

std::vector<SerialDevice> FindSerialDevices(const std::string& devRoot,
                                            const std::string& sysRoot) {
    const fs::path ttyClasses = fs::path(sysRoot) / "class" / "tty";
    // The tty names to list, in list order, with the by-id link of each that has one.
    std::map<std::string, std::string, bool (*)(const std::string&, const std::string&)> found(
        &ListedBefore);
    for (const std::string& name : EntryNames(ttyClasses)) {
        const bool usb = HasPrefixAndNumber(name, "ttyUSB") || HasPrefixAndNumber(name, "ttyACM");
        const bool uart = HasPrefixAndNumber(name, "ttyS") && UartType(ttyClasses / name) > 0;
        if (usb || uart) found.emplace(name, "");
    }

    // The links in sorted order, so that of several links to one device the same one wins on
    // every run.
    std::error_code error;
    const fs::path byId = fs::path(devRoot) / "serial" / "by-id";
    const fs::path devices = fs::canonical(devRoot, error);
    if (!error)
        for (const std::string& link : EntryNames(byId)) {
            const fs::path target = fs::canonical(byId / link, error);
            if (error || target.parent_path() != devices) continue;
            std::string& stable = found[target.filename().string()];
            if (stable.empty()) stable = (byId / link).string();
        }

    std::vector<SerialDevice> list;
    for (const auto& [name, stable] : found) {
        const fs::path node = fs::path(devRoot) / name;
        if (!fs::exists(node, error)) continue;
        list.push_back({node.string(), stable, Describe(name, ttyClasses / name)});
    }
    return list;
}
