#pragma once
#include <functional>
#include <string>

// The value of an environment variable, or null when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The environment variable that points COM portNumber (1..4) at a device: DTR_COM1..DTR_COM4.
std::string ComDeviceVariable(int portNumber);

// The device of COM portNumber (1..4): the value of its variable when that is set and not
// empty, otherwise /dev/ttyS0../dev/ttyS3.
std::string ComDevicePath(int portNumber, const EnvironmentLookup& lookup);
