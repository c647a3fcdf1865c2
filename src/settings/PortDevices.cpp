#include "settings/PortDevices.h"
#include "platform/Profile.h"

std::array<std::string, kComPorts> ReadPortDevices(const std::string& profilePath) {
    std::array<std::string, kComPorts> devices;
    ProfileFile profile;
    std::string error;
    if (!profile.Load(profilePath, error)) return devices;
    for (int i = 0; i < kComPorts; ++i)
        if (const std::string* device = profile.Find("PORTS", "COM" + std::to_string(i + 1)))
            devices[std::size_t(i)] = *device;
    return devices;
}
