#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The command line as one text: the arguments after the program name joined by blanks. There
// is no quoting, so an argument that holds blanks counts as several.
std::string JoinArguments(int argc, const char* const* argv);

// The arguments of a command line: the runs of bytes above 32, separated by any bytes up to 32
// (blanks, tabs, control characters).
std::vector<std::string_view> SplitArguments(std::string_view commandLine);

// The port number an argument gives, if it is a whole integer from 1 to 4. The integer is an
// optional "+" or "-", then either decimal digits or "$" and hexadecimal digits (either letter
// case); leading zeros are allowed. Anything else in the argument ("2x") makes it no integer.
std::optional<int> ParsePortNumber(std::string_view argument);

// Whether an argument names a device by its path rather than a port number: it holds a slash
// ("/dev/ttyUSB0", "./ttyX"), which no port number does.
bool IsDevicePath(std::string_view argument);
