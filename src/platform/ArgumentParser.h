#pragma once
#include <span>
#include <string>
#include <vector>

// The options a program takes on its command line, and what a parser made of its arguments.
// The parsing itself is the host's (the Qt host uses Qt's command-line parser); the program
// says which options there are and reads the result.

// One option: its names without dashes (one letter for "-b", longer for "--baud"), the name of
// its value in the help ("" for an option that takes none) and a line about what it does.
struct ProgramOption {
    std::vector<std::string> names;
    std::string valueName;
    std::string description;
};

struct ParsedArguments {
    // Why the arguments could not be parsed (an unknown option, a value missing); "" when they
    // were.
    std::string error;
    // For each option, in the order of the specs: the values it was given, in the order given
    // (an option without a value has one "" for each time it was given); empty when it was not.
    std::vector<std::vector<std::string>> values;
    // The arguments that are not options, in order ("--" ends the options).
    std::vector<std::string> positional;
};

class ArgumentParser {
public:
    virtual ~ArgumentParser() = default;
    // Parses arguments (the program's name not among them) against options.
    virtual ParsedArguments Parse(std::span<const ProgramOption> options,
                                  const std::vector<std::string>& arguments) const = 0;
};
