#pragma once
#include "platform/ArgumentParser.h"

// The command line parsed with Qt's QCommandLineParser: "-b 9600", "-b9600", "--baud 9600",
// "--baud=9600", options before and after the other arguments, "--" to end the options. The
// arguments are text in UTF-8; one that is not is refused, so that no path is quietly changed
// into another.
class QtArgumentParser : public ArgumentParser {
public:
    ParsedArguments Parse(std::span<const ProgramOption> options,
                          const std::vector<std::string>& arguments) const override;
};
