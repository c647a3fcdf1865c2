#pragma once
#include "platform/CommDriver.h"
#include "platform/Profile.h"
#include <array>
#include <string>

// The devices that COM1..COM4 name, from the profile's read-only [PORTS] section (keys COM1 to
// COM4, for instance COM1=/dev/ttyUSB0); "" where the profile names none.
std::array<std::string, kComPorts> ReadPortDevices(const ProfileFile& profile);

// "/dev/ttyUSB0  FTDI FT232R USB UART (usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0)": the path,
// what the device is and the name of its by-id link, each where known.
std::string PortDeviceLine(const SerialDevice& device);
