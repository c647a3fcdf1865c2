#pragma once
#include "platform/fake/FakeHost.h"
#include <string>
#include <vector>

// The texts of the message boxes the host has shown, in order.
inline std::vector<std::string> MessageTexts(const FakeHost& host) {
    std::vector<std::string> texts;
    for (const HostCall& call : host.CallsOf(HostCall::Kind::MessageBox))
        texts.push_back(call.text);
    return texts;
}
