/*
 * Checks the mapping from a COM port number to a device path, with a map standing in for the
 * process environment. Ports 1 to 4 default to /dev/ttyS0 to /dev/ttyS3, and a non-empty DTR_COMn
 * replaces the path of port n.
 */
#include "dtr/ComDevicePath.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

EnvironmentLookup From(const std::map<std::string, std::string>& environment) {
    // Captured by value: the lookup outlives the temporary map passed in.
    return [environment](const char* name) -> const char* {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    };
}

TEST(ComDevicePath, SerialPortsByDefault) {
    const EnvironmentLookup none = From({});
    EXPECT_EQ(ComDevicePath(1, none), "/dev/ttyS0");
    EXPECT_EQ(ComDevicePath(2, none), "/dev/ttyS1");
    EXPECT_EQ(ComDevicePath(3, none), "/dev/ttyS2");
    EXPECT_EQ(ComDevicePath(4, none), "/dev/ttyS3");
}

TEST(ComDevicePath, VariablePointsOnePortElsewhere) {
    // DTR_COM names no port number, so COM1 must keep its default.
    const EnvironmentLookup environment =
        From({{"DTR_COM2", "/dev/ttyUSB0"}, {"DTR_COM4", ""}, {"DTR_COM", "/dev/null"}});
    EXPECT_EQ(ComDevicePath(1, environment), "/dev/ttyS0");
    EXPECT_EQ(ComDevicePath(2, environment), "/dev/ttyUSB0");
    EXPECT_EQ(ComDevicePath(4, environment), "/dev/ttyS3"); // empty counts as not set
}

} // namespace
