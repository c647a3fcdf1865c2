#include "dtr/DtrArguments.h"

#include "dtr/PortBase.h"

namespace {

bool IsSeparator(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// The value of a hexadecimal or decimal digit of the given base, or -1.
int DigitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < base ? value : -1;
}

} // namespace

std::string JoinArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

std::vector<std::string_view> SplitArguments(std::string_view commandLine) {
    std::vector<std::string_view> arguments;
    std::size_t i = 0;
    while (i < commandLine.size()) {
        while (i < commandLine.size() && IsSeparator(commandLine[i]))
            ++i;
        const std::size_t start = i;
        while (i < commandLine.size() && !IsSeparator(commandLine[i]))
            ++i;
        if (i > start) arguments.push_back(commandLine.substr(start, i - start));
    }
    return arguments;
}

std::optional<int> ParsePortNumber(std::string_view argument) {
    std::size_t i = 0;
    bool negative = false;
    if (i < argument.size() && (argument[i] == '+' || argument[i] == '-')) {
        negative = argument[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < argument.size() && argument[i] == '$') {
        base = 16;
        ++i;
    }
    if (i == argument.size()) return std::nullopt; // no digits

    // The magnitude is only followed while it can still be a port number, so a long run of
    // digits cannot overflow; every digit is still checked.
    int magnitude = 0;
    bool tooLarge = false;
    for (; i < argument.size(); ++i) {
        const int digit = DigitValue(argument[i], base);
        if (digit < 0) return std::nullopt;
        if (!tooLarge) {
            magnitude = magnitude * base + digit;
            tooLarge = magnitude > kComPorts;
        }
    }
    if (tooLarge || magnitude < 1 || negative) return std::nullopt;
    return magnitude;
}

bool IsDevicePath(std::string_view argument) {
    return argument.find('/') != std::string_view::npos;
}
