#pragma once
#include "support/ForwardingComm.h"
#include <string>

// The port driver as the program has it, keeping a copy of every byte the program read.
class CommTranscript : public ForwardingComm {
public:
    using ForwardingComm::ForwardingComm;
    int ReadComm(std::int16_t id, std::uint8_t* buffer, int count) override {
        const int n = ForwardingComm::ReadComm(id, buffer, count);
        if (n > 0) read.append(reinterpret_cast<const char*>(buffer), std::size_t(n));
        return n;
    }

    std::string read;
};
