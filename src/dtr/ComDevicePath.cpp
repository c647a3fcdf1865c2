/*
 * Maps a COM number to a device path, an environment variable taking precedence: port 3 tries
 * DTR_COM3, then gives /dev/ttyS2.
 */
#include "dtr/ComDevicePath.h"

std::string ComDeviceVariable(int portNumber) {
    return "DTR_COM" + std::to_string(portNumber);
}

std::string ComDevicePath(int portNumber, const EnvironmentLookup& lookup) {
    const char* chosen = lookup(ComDeviceVariable(portNumber).c_str());
    if (chosen != nullptr && *chosen != '\0') return chosen;
    return "/dev/ttyS" + std::to_string(portNumber - 1);
}
