// The serial devices found in a tree laid out as sysfs and /dev are: USB adapters and modems
// with their descriptions and by-id names, ttyS ports only where a UART answers, nothing else.
#include "lines/serial/SerialDevices.h"
#include "support/TempDir.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A tree with dev/ and sys/ as a Linux system has them, made piece by piece.
class SerialDevicesTest : public ::testing::Test {
protected:
    std::string Dev() const { return files / "dev"; }
    std::string Sys() const { return files / "sys"; }

    // The device node /dev/name (a plain file stands in for it: nothing is opened).
    void Node(const std::string& name) { files.Write("dev/" + name, ""); }
    // /sys/class/tty/name, with its device link to devicePath under sys/devices when given.
    void TtyClass(const std::string& name, const std::string& devicePath = "") {
        const fs::path cls = files / ("sys/class/tty/" + name);
        fs::create_directories(cls);
        if (devicePath.empty()) return;
        fs::create_directories(files / ("sys/devices/" + devicePath));
        fs::create_directory_symlink("../../../devices/" + devicePath, cls / "device");
    }
    // A USB device directory under sys/devices with its strings; "" leaves one out.
    void UsbDevice(const std::string& path, const std::string& manufacturer,
                   const std::string& product) {
        files.Write("sys/devices/" + path + "/idVendor", "0403\n");
        if (!manufacturer.empty())
            files.Write("sys/devices/" + path + "/manufacturer", manufacturer + "\n");
        if (!product.empty()) files.Write("sys/devices/" + path + "/product", product + "\n");
    }
    // A ttyS port whose driver reports UART type (0: no UART there).
    void SerialPort(const std::string& name, const std::string& type) {
        TtyClass(name, "platform/serial8250/" + name);
        files.Write("sys/class/tty/" + name + "/type", type + "\n");
        Node(name);
    }
    // /dev/serial/by-id/link pointing at ../../target.
    void ById(const std::string& link, const std::string& target) {
        fs::create_directories(files / "dev/serial/by-id");
        fs::create_symlink("../../" + target, files / ("dev/serial/by-id/" + link));
    }

    std::vector<SerialDevice> Found() const { return FindSerialDevices(Dev(), Sys()); }

    TempDir files;
};

TEST_F(SerialDevicesTest, ListsUsbAndUartDevicesWithTheirNamesAndDescriptions) {
    // A USB serial adapter: tty under the interface, the strings on the USB device above it.
    UsbDevice("pci0000:00/usb1/1-1", "FTDI", "FT232R USB UART");
    TtyClass("ttyUSB0", "pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0");
    Node("ttyUSB0");
    ById("usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0", "ttyUSB0");
    // A USB modem board: tty class device directly on the interface; its product names its maker.
    UsbDevice("pci0000:00/usb1/1-2", "Arduino (www.arduino.cc)", "Arduino (www.arduino.cc) Uno R3");
    TtyClass("ttyACM0", "pci0000:00/usb1/1-2/1-2:1.0");
    Node("ttyACM0");
    // A UART that answers and one the kernel made without hardware behind it.
    SerialPort("ttyS0", "4");
    SerialPort("ttyS1", "0");
    // Neither serial devices nor listed: a virtual console, a pty.
    TtyClass("tty1");
    Node("tty1");
    Node("ptmx");

    const std::vector<SerialDevice> expected = {
        {Dev() + "/ttyACM0", "", "Arduino (www.arduino.cc) Uno R3"},
        {Dev() + "/ttyS0", "", "16550A UART"},
        {Dev() + "/ttyUSB0", Dev() + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0",
         "FTDI FT232R USB UART"},
    };
    EXPECT_EQ(Found(), expected);
}

TEST_F(SerialDevicesTest, OrdersNumbersByValueAndSkipsDevicesWithoutANode) {
    for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyUSB1"}) {
        TtyClass(name);
        Node(name);
    }
    TtyClass("ttyUSB3"); // unplugged a moment ago: its node is gone
    std::vector<std::string> paths;
    for (const SerialDevice& device : Found())
        paths.push_back(device.path);
    EXPECT_EQ(paths, (std::vector<std::string>{Dev() + "/ttyUSB1", Dev() + "/ttyUSB2",
                                               Dev() + "/ttyUSB10"}));
}

TEST_F(SerialDevicesTest, DescriptionsAreCleanAndShort) {
    struct Case {
        const char* name;
        std::string manufacturer, product;
        std::string description;
    };
    const Case cases[] = {
        {"only the product", "", "CP2102 USB to UART", "CP2102 USB to UART"},
        {"only the maker", "Prolific", "", "Prolific"},
        {"no strings", "", "", ""},
        {"control bytes and blanks", "  Acme\t", "Cable\x01", "Acme Cable"},
        {"cut to 64 bytes", "", std::string(70, 'x'), std::string(64, 'x')},
        {"cut before a split character", "", std::string(63, 'x') + "\xC3\xA9",
         std::string(63, 'x')},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "ttyUSB" + std::to_string(n);
        const std::string usb = "usb1/1-" + std::to_string(++n);
        UsbDevice(usb, c.manufacturer, c.product);
        TtyClass(name, usb + "/" + name);
        Node(name);
        const std::vector<SerialDevice> found = Found();
        ASSERT_EQ(found.size(), std::size_t(n));
        EXPECT_EQ(found.back().description, c.description);
    }
}

TEST_F(SerialDevicesTest, TheFirstByIdLinkNamesTheDeviceAndOtherTtysItNamesAreListed) {
    TtyClass("ttyUSB0");
    Node("ttyUSB0");
    ById("usb-Maker_B-if00", "ttyUSB0");
    ById("usb-Maker_A-if00", "ttyUSB0");
    ById("usb-Gone-if00", "ttyUSB7"); // a dangling link
    // A tty of another driver that udev counts as serial.
    TtyClass("ttyXRUSB0");
    Node("ttyXRUSB0");
    ById("usb-Exar-if00", "ttyXRUSB0");
    const std::vector<SerialDevice> expected = {
        {Dev() + "/ttyUSB0", Dev() + "/serial/by-id/usb-Maker_A-if00", ""},
        {Dev() + "/ttyXRUSB0", Dev() + "/serial/by-id/usb-Exar-if00", ""},
    };
    EXPECT_EQ(Found(), expected);
}

TEST_F(SerialDevicesTest, NothingIsFoundWhereTheTreesAreMissing) {
    EXPECT_TRUE(Found().empty());
    EXPECT_TRUE(FindSerialDevices(files / "none", files / "none").empty());
}

TEST_F(SerialDevicesTest, UartTypesAreNamedOrCountedAsPresent) {
    SerialPort("ttyS0", "1");
    SerialPort("ttyS1", "99");   // a kind without a name of its own
    SerialPort("ttyS2", "junk"); // not a number: not taken as a UART
    SerialPort("ttyS3", "-1");
    TtyClass("ttyS4"); // no type at all
    Node("ttyS4");
    std::vector<std::string> found;
    for (const SerialDevice& device : Found())
        found.push_back(device.path + " " + device.description);
    EXPECT_EQ(found, (std::vector<std::string>{Dev() + "/ttyS0 8250 UART", Dev() + "/ttyS1 UART"}));
}

} // namespace
