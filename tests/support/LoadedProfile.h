#pragma once
#include "platform/Profile.h"
#include <string>

// The profile at path as the program reads it once at start: a missing file reads as empty.
inline ProfileFile LoadedProfile(const std::string& path) {
    ProfileFile profile;
    std::string unreadable;
    profile.Load(path, unreadable);
    return profile;
}
