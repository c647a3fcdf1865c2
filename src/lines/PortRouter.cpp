/*
 * Sends each comm call to the serial driver or to a virtual modem: by port name when opening, by
 * id afterwards. SetDevicePath marks the ports that are modems, OpenComm builds the modem and
 * gives it an id from kModemIdBase up, and the calls that take an id pass other ids to serial_ and
 * look up their own with Find. Closed modem ports mostly answer IE_NOPEN. The phonebook, resolver
 * and terminal settings are shared by all modems.
 */
#include "lines/PortRouter.h"
#include "lines/tcp/TcpLine.h"
#include "platform/Profile.h"

#include <strings.h>

// Numbers are compared in the form PhonebookKey gives them, so two spellings with the same key are
// one entry. Targets are stored without being checked here.
Phonebook ReadPhonebook(const ProfileFile& profile) {
    Phonebook phonebook;
    // The first of a number written twice counts, as the first of a key does everywhere.
    for (const auto& [number, target] : profile.Entries("PHONEBOOK"))
        phonebook.emplace(PhonebookKey(number), target);
    return phonebook;
}

PortRouter::PortRouter(CommDriver& serial, VirtualModem::Clock clock,
                       VirtualModem::LineFactory lines)
    : serial_(serial), clock_(std::move(clock)), lines_(std::move(lines)) {
    // The default factory reads ssh_ when it is called, so settings given after construction count
    // for the SSH lines made from then on.
    if (!lines_)
        lines_ = [this](const DialTarget& target) -> std::unique_ptr<ModemLine> {
            if (target.ssh) return std::make_unique<SshLine>(target, resolver_, ssh_);
            return std::make_unique<TcpLine>(target, resolver_);
        };
}

// Members go in reverse order of declaration: modems_ is last in the class and so goes first,
// while the resolver and phonebook its modems use still exist.
PortRouter::~PortRouter() = default;

// Id 66 is index 2, the modem of COM3. The range check must come before the indexing, since serial
// ids lie outside the array.
PortRouter::ModemPort* PortRouter::Find(std::int16_t id) {
    if (!IsModemId(id)) return nullptr;
    ModemPort& port = modems_[std::size_t(id - kModemIdBase)];
    return port.modem ? &port : nullptr;
}

VirtualModem* PortRouter::Modem(int comNumber) {
    if (comNumber < 1 || comNumber > kComPorts) return nullptr;
    return modems_[std::size_t(comNumber - 1)].modem.get();
}

// Takes effect at the next OpenComm; a modem already open is found by its id and keeps running.
// For a modem port the serial driver is given an empty path.
void PortRouter::SetDevicePath(int comNumber, const std::string& path) {
    if (comNumber < 1 || comNumber > kComPorts) return;
    const bool modem = strcasecmp(path.c_str(), kVirtualModemDevice) == 0;
    virtual_[std::size_t(comNumber - 1)] = modem;
    serial_.SetDevicePath(comNumber, modem ? std::string() : path);
}

std::vector<SerialDevice> PortRouter::ListDevices() {
    std::vector<SerialDevice> devices = serial_.ListDevices();
    // Offered beside the devices, so that the Serial Ports dialog shows how to choose it.
    devices.push_back({kVirtualModemDevice, "", "the virtual modem: dials telnet and SSH hosts"});
    return devices;
}

// The test for 0 guards the index: a name that is no COM port goes to the serial driver.
const char* PortRouter::GetCommDevice(const char* name) {
    const int number = ComPortNumber(name);
    if (number != 0 && virtual_[std::size_t(number - 1)]) return kVirtualModemDevice;
    return serial_.GetCommDevice(name);
}

std::int16_t PortRouter::OpenComm(const char* name, std::uint16_t receiveQueue,
                                  std::uint16_t transmitQueue) {
    const int number = ComPortNumber(name);
    if (number == 0 || !virtual_[std::size_t(number - 1)])
        return serial_.OpenComm(name, receiveQueue, transmitQueue);
    ModemPort& port = modems_[std::size_t(number - 1)];
    // A second open is refused, so that it does not replace a modem that may be in a connection.
    if (port.modem) return IE_OPEN;
    port.modem = std::make_unique<VirtualModem>(clock_, lines_, &phonebook_);
    // Without a handle the modem is dropped again, so Find sees the port as closed and a later
    // open can succeed.
    if (port.modem->Handle() < 0) {
        port.modem.reset();
        return IE_MEMORY;
    }
    // Starts from default settings, whatever an earlier open left. COM4 gets Id 64 + 4 - 1 = 67,
    // and SetCommState later routes by this field.
    port.dcb = DCB{};
    port.dcb.Id = std::int16_t(kModemIdBase + number - 1);
    port.refused = false;
    port.modem->SetSpeed(port.dcb.BaudRate);
    // SetTerminal reaches only modems open at that moment, so a new one is told the remembered
    // terminal here.
    port.modem->SetTerminal(terminalType_, columns_, rows_);
    return port.dcb.Id;
}

int PortRouter::CloseComm(std::int16_t id) {
    if (!IsModemId(id)) return serial_.CloseComm(id);
    ModemPort* port = Find(id);
    if (!port) return IE_NOPEN;
    port->modem->HangUp();
    // An empty pointer is what marks the port closed: a second close then finds nothing and
    // returns IE_NOPEN.
    port->modem.reset();
    return 0;
}

int PortRouter::GetCommState(std::int16_t id, DCB& dcb) {
    if (!IsModemId(id)) return serial_.GetCommState(id, dcb);
    ModemPort* port = Find(id);
    if (!port) return IE_NOPEN;
    dcb = port->dcb;
    return 0;
}

int PortRouter::SetCommState(const DCB& dcb) {
    if (!IsModemId(dcb.Id)) return serial_.SetCommState(dcb);
    ModemPort* port = Find(dcb.Id);
    if (!port) return IE_NOPEN;
    // Both checks come before the copy, so a refused setting leaves the stored state and the
    // modem's speed as they were.
    if (dcb.BaudRate == 0) return IE_BAUDRATE;
    if (dcb.ByteSize < 5 || dcb.ByteSize > 8) return IE_BYTESIZE;
    port->dcb = dcb;
    port->modem->SetSpeed(dcb.BaudRate);
    return 0;
}

int PortRouter::GetCommError(std::int16_t id, COMSTAT* stat) {
    if (!IsModemId(id)) return serial_.GetCommError(id, stat);
    ModemPort* port = Find(id);
    if (!port) return IE_NOPEN;
    if (stat) {
        const std::size_t waiting = port->modem->Waiting(), queued = port->modem->Queued();
        // The fields hold 16 bits: 70000 waiting bytes would wrap to 4464 without the limit.
        stat->cbInQue = std::uint16_t(waiting > 0xFFFF ? 0xFFFF : waiting);
        stat->cbOutQue = std::uint16_t(queued > 0xFFFF ? 0xFFFF : queued);
    } else {
        // A call without stat gives the modem a turn through Service instead of taking counts.
        port->modem->Service();
    }
    const int errors = port->refused ? CE_TXFULL : 0;
    // Cleared once reported, so refused writes show up as CE_TXFULL in one call only.
    port->refused = false;
    return errors;
}

int PortRouter::ReadComm(std::int16_t id, std::uint8_t* buffer, int count) {
    if (!IsModemId(id)) return serial_.ReadComm(id, buffer, count);
    ModemPort* port = Find(id);
    if (!port) return IE_NOPEN;
    return port->modem->Read(buffer, count);
}

int PortRouter::WriteComm(std::int16_t id, const std::uint8_t* bytes, int count) {
    if (!IsModemId(id)) return serial_.WriteComm(id, bytes, count);
    ModemPort* port = Find(id);
    if (!port) return IE_NOPEN;
    const int written = port->modem->Write(bytes, count);
    // Only a write that took nothing counts as refused; a count of 0 does not.
    if (written == 0 && count > 0) port->refused = true;
    return written;
}

int PortRouter::FlushComm(std::int16_t id, int queue) {
    if (!IsModemId(id)) return serial_.FlushComm(id, queue);
    ModemPort* port = Find(id);
    if (!port) return IE_NOPEN;
    // Any value other than kReceiveQueue discards the output.
    if (queue == kReceiveQueue)
        port->modem->DiscardInput();
    else
        port->modem->DiscardOutput();
    return 0;
}

int PortRouter::SendBreak(std::int16_t id) {
    if (!IsModemId(id)) return serial_.SendBreak(id);
    ModemPort* port = Find(id);
    if (!port) return IE_NOPEN;
    return port->modem->SendBreak() ? 0 : -1;
}

int PortRouter::TransmitQueued(std::int16_t id) {
    if (!IsModemId(id)) return serial_.TransmitQueued(id);
    ModemPort* port = Find(id);
    // The result is a count and not a status, so a closed port has 0 bytes queued.
    if (!port) return 0;
    const std::size_t queued = port->modem->Queued();
    return int(queued > 0xFFFF ? 0xFFFF : queued);
}

const char* PortRouter::GetCommFailure(std::int16_t id) {
    if (!IsModemId(id)) return serial_.GetCommFailure(id);
    // The same text for every modem id, open or not.
    return "the connection failed";
}

void PortRouter::SetTerminal(const char* type, int columns, int rows) {
    // A null type becomes an empty text. The values are kept for modems opened later, and the
    // serial driver is not told.
    terminalType_ = type != nullptr ? type : "";
    columns_ = columns;
    rows_ = rows;
    for (ModemPort& port : modems_)
        if (port.modem) port.modem->SetTerminal(terminalType_, columns_, rows_);
}

int PortRouter::GetCommHandle(std::int16_t id) {
    if (!IsModemId(id)) return serial_.GetCommHandle(id);
    ModemPort* port = Find(id);
    return port ? port->modem->Handle() : -1;
}

// Asks in COM order, so a question on COM1 comes before one on COM3, which is returned once COM1
// has none.
std::shared_ptr<CommQuestion> PortRouter::PendingQuestion() {
    for (ModemPort& port : modems_)
        if (port.modem)
            if (std::shared_ptr<CommQuestion> question = port.modem->Question()) return question;
    return nullptr;
}
