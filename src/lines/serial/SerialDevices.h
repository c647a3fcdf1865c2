#pragma once
#include "platform/CommDriver.h"
#include <string>
#include <vector>

// The serial devices of a Linux system, found in sysfs and /dev without opening any of them
// (opening a tty raises DTR and RTS, which a modem or a board on the line may act on):
//
// - ttyUSB<n> (USB serial adapters) and ttyACM<n> (USB modems and boards), described by the
//   manufacturer and product strings of the USB device they belong to;
// - ttyS<n> only where a UART answers: the kernel makes ttyS0..ttyS31 whether or not there is
//   one, and reports the UART it found as sysfs "type" (0 for none). Such a port is described
//   by its UART's kind ("16550A UART");
// - any other tty that a /dev/serial/by-id link points to (udev makes those only for serial
//   devices).
//
// Each has its node under devRoot (one that has no node is not listed) and, where a
// devRoot/serial/by-id link points to it, that link as its stable name. The list is ordered by
// name, numbers by value (ttyUSB2 before ttyUSB10). devRoot and sysRoot are parameters so that
// a test can give a tree of its own.
std::vector<SerialDevice> FindSerialDevices(const std::string& devRoot = "/dev",
                                            const std::string& sysRoot = "/sys");
