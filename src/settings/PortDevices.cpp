/*
 * Reads the device path of each COM port from the profile, and separately formats one serial
 * device as a line of text; neither keeps state.
 */
#include "settings/PortDevices.h"

std::array<std::string, kComPorts> ReadPortDevices(const ProfileFile& profile) {
    std::array<std::string, kComPorts> devices;
    // Slot 0 holds COM1, hence i + 1 in the key.
    for (int i = 0; i < kComPorts; ++i)
        if (const std::string* device = profile.Find("PORTS", "COM" + std::to_string(i + 1)))
            devices[std::size_t(i)] = *device;
    return devices;
}

std::string PortDeviceLine(const SerialDevice& device) {
    std::string line = device.path;
    if (!device.description.empty()) line += "  " + device.description;
    if (!device.stableName.empty()) {
        const std::size_t slash = device.stableName.rfind('/');
        // Two spaces follow the path once: without a description, the link name takes them.
        line += device.description.empty() ? "  (" : " (";
        // "by-id/usb-X" gives "usb-X"; a name without a slash stays whole.
        line += device.stableName.substr(slash == std::string::npos ? 0 : slash + 1) + ")";
    }
    return line;
}
