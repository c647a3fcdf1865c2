#pragma once
#include <string>

// The program's command line as one text: the arguments joined by blanks.
std::string JoinArguments(int argc, const char* const* argv);

// Whether the command line holds the argument "/o" (exactly those two characters, lower-case o):
// arguments are the runs of characters between blanks or control characters (bytes up to 32).
bool HasNoModemInitOption(const std::string& commandLine);
