#pragma once
#include "lines/modem/VirtualModem.h"
#include "lines/ssh/SshLine.h"
#include "lines/tcp/Resolver.h"
#include "platform/CommDriver.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class ProfileFile;

// The device name that makes a COM port the virtual modem: COM4=telnet in [PORTS].
inline constexpr const char* kVirtualModemDevice = "telnet";

// The phonebook of the virtual modem: the profile's [PHONEBOOK] section, number=host[:port][/raw]
// or number=ssh://[user@]host[:port].
Phonebook ReadPhonebook(const ProfileFile& profile);

// The comm driver of the program: each COM port goes to the serial driver, or, when its device
// is "telnet" (any case), to a virtual modem of its own (VirtualModem over TcpLine, or SshLine
// for an ssh:// target). Above the driver nothing knows which. A port keeps the driver it was
// opened with until it closes.
//
// On a virtual modem, line settings are taken and kept (they mean nothing to TCP; the line rate
// is the speed CONNECT names); GetCommError reports no line errors but CE_TXFULL; the handle
// is readable while bytes wait to be read; a break is telnet's BREAK, sent while online (a
// raw line and command mode have none); closing the port hangs up.
class PortRouter : public CommDriver {
public:
    // Ids of virtual modems: kModemIdBase + the COM number - 1, apart from the serial ones.
    static constexpr std::int16_t kModemIdBase = 64;

    // lines makes the modems' connections (TcpLine unless given); clock is their time.
    PortRouter(CommDriver& serial, VirtualModem::Clock clock,
               VirtualModem::LineFactory lines = nullptr);
    ~PortRouter() override;

    void SetPhonebook(Phonebook phonebook) { phonebook_ = std::move(phonebook); }
    // Where the SSH lines find the user's files (this process's own unless set).
    void SetSshSettings(SshSettings settings) { ssh_ = std::move(settings); }
    // The modem open on COM<comNumber>, or nullptr.
    VirtualModem* Modem(int comNumber);

    std::int16_t OpenComm(const char* name, std::uint16_t receiveQueue,
                          std::uint16_t transmitQueue) override;
    int CloseComm(std::int16_t id) override;
    int GetCommState(std::int16_t id, DCB& dcb) override;
    int SetCommState(const DCB& dcb) override;
    int GetCommError(std::int16_t id, COMSTAT* stat) override;
    int ReadComm(std::int16_t id, std::uint8_t* buffer, int count) override;
    int WriteComm(std::int16_t id, const std::uint8_t* bytes, int count) override;
    int FlushComm(std::int16_t id, int queue) override;
    int SendBreak(std::int16_t id) override;
    int TransmitQueued(std::int16_t id) override;
    const char* GetCommFailure(std::int16_t id) override;
    const char* GetCommDevice(const char* name) override;
    void SetDevicePath(int comNumber, const std::string& path) override;
    // The serial driver's devices, then "telnet", the virtual modem.
    std::vector<SerialDevice> ListDevices() override;
    int GetCommHandle(std::int16_t id) override;
    // The first question of a modem's line that waits for the user.
    std::shared_ptr<CommQuestion> PendingQuestion() override;
    // Every modem's line, and those opened later, tell the host of this terminal.
    void SetTerminal(const char* type, int columns, int rows) override;

private:
    struct ModemPort {
        std::unique_ptr<VirtualModem> modem;
        DCB dcb;
        bool refused = false; // a write was refused since the last GetCommError
    };
    // The open modem port of id, or nullptr (for a serial id too).
    ModemPort* Find(std::int16_t id);
    static bool IsModemId(std::int16_t id) {
        return id >= kModemIdBase && id < kModemIdBase + kComPorts;
    }

    CommDriver& serial_;
    VirtualModem::Clock clock_;
    // The modems' name lookups, on one worker thread; it outlives the modems' lines.
    Resolver resolver_;
    VirtualModem::LineFactory lines_;
    Phonebook phonebook_;
    SshSettings ssh_ = SshSettingsOfThisProcess();
    std::string terminalType_ = "ANSI";
    int columns_ = 80;
    int rows_ = 25;
    std::array<bool, kComPorts> virtual_{};
    std::array<ModemPort, kComPorts> modems_;
};
