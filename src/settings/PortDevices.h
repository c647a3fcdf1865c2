#pragma once
#include "platform/CommDriver.h"
#include "platform/Profile.h"
#include <array>
#include <string>

// The devices that COM1..COM4 name, from the profile's read-only [PORTS] section (keys COM1 to
// COM4, for instance COM1=/dev/ttyUSB0); "" where the profile names none.
std::array<std::string, kComPorts> ReadPortDevices(const ProfileFile& profile);
