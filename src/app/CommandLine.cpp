/*
 * Joins the arguments into one text and searches it for an option; a single argument "a /o" is
 * split again at its blank and counts.
 */
#include "app/CommandLine.h"

std::string JoinArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

bool HasNoModemInitOption(const std::string& commandLine) {
    bool found = false;
    std::size_t i = 0;
    while (i < commandLine.size()) {
        // Uncast, bytes above 127 would be negative where char is signed and pass for blanks.
        while (i < commandLine.size() && static_cast<unsigned char>(commandLine[i]) <= 32)
            ++i;
        const std::size_t start = i;
        while (i < commandLine.size() && static_cast<unsigned char>(commandLine[i]) > 32)
            ++i;
        if (commandLine.compare(start, i - start, "/o") == 0 && i - start == 2) found = true;
    }
    return found;
}
