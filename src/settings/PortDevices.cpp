/*
 * Fills one slot per port from keys numbered one higher; a key the profile lacks leaves its string
 * empty.
 */
#include "settings/PortDevices.h"

std::array<std::string, kComPorts> ReadPortDevices(const ProfileFile& profile) {
    std::array<std::string, kComPorts> devices;
    for (int i = 0; i < kComPorts; ++i)
        if (const std::string* device = profile.Find("PORTS", "COM" + std::to_string(i + 1)))
            devices[std::size_t(i)] = *device;
    return devices;
}
