// The settings commands on the main window: each dialog runs on the live record, OK keeps the
// user's edit, Cancel keeps everything as it was, ModalActive is set while the dialog runs and
// through the follow-up (port reopen, dialing, directory restore).
#include "app/SettingsCommands.h"
#include "app/MenuResource.h"
#include "platform/FileSystem.h"
#include "settings/SettingsDialogResources.h"
#include "support/MainWindowTest.h"
#include <array>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Drives the main window's settings commands against a scripted host and serial line, then
// compares the settings record, the port state and the calls they recorded. A test first scripts
// how the dialog answers and what it edits, then issues the command through WMCommand or the
// command method itself; the scripted function runs inside that call, so it has to be in place
// beforehand. One table of cases runs the same three checks over four record dialogs. The
// remaining tests cover what follows a dialog: reopening the port, dialing after a delay,
// restoring the working directory and handing the driver its device mapping.
struct CommandCase {
    const char* name;
    unsigned menuId;
    const DialogResource& (*resource)();
    void (*edit)(SettingsRecords&); // what the user changes in the dialog's record
};
// GoogleTest finds this overload by argument type because it sits in the same namespace as the
// struct; failures then print the case's name instead of its raw bytes.
void PrintTo(const CommandCase& c, std::ostream* out) {
    *out << c.name;
}

// The edits capture nothing, so each lambda converts to the plain function pointer in the struct.
// The Communications entry must stay first, since a later test takes its edit as kCases[0].
const CommandCase kCases[] = {
    {"Communications", MenuId::Communications, &CommunicationsDialog,
     [](SettingsRecords& s) { s.Comm.LocalEcho = 1, s.Comm.Baud2400 = 0, s.Comm.Baud9600 = 1; }},
    {"Keys", MenuId::Keys, &KeysDialog,
     [](SettingsRecords& s) { std::strcpy(s.Keys.F[7], "logout|"); }},
    {"Modem", MenuId::Modem, &ModemDialog,
     [](SettingsRecords& s) { std::strcpy(s.Modem.DialSuffix, ";|"); }},
    {"Dial", MenuId::Dial, &DialDirectoryDialog,
     [](SettingsRecords& s) { std::strcpy(s.Directory.Name[4], "Board"); }},
};

// The main window on the fake host with COM1 open at 2400 baud and directory entry n numbered
// "nnn", none selected.
class SettingsCommandsTest : public MainWindowTest {
protected:
    // Clearing drops what start-up left in the host's call list and in the sent text, so tests
    // count from zero there. The line's call counters keep set-up's open: openComm is already 1
    // when a test body begins.
    SettingsCommandsTest() {
        UseModemOnCom1();
        StartWindow();
        host.ClearCalls();
        line.ClearSent();
    }

    // The next dialog: notes whether ModalActive was set and what it was shown, then leaves
    // the record as the user's edit would (on OK) and ends with answer.
    void ScriptDialog(int answer, void (*edit)(SettingsRecords&)) {
        // The function runs later, when the command opens the dialog, so answer and edit are
        // captured by value; this method's arguments are gone by then.
        host.ScriptDialog(
            [this, answer, edit](FakeHost&, const DialogResource& resource, void* record) {
                // Read here because the flag is down again once the command returns, so a check
                // after the call could not see it.
                modalWhileOpen = state.ModalActive;
                shownResource = &resource;
                shownRecord = record;
                // The edit goes to the live settings rather than through the record pointer, which
                // is only noted. A null edit stands for OK pressed with nothing changed.
                if (answer == IDOK && edit) edit(records.Settings);
                return answer;
            });
    }
    // Compares every byte, including what lies behind a string's terminator. Build other as a copy
    // of records.Settings, so that such leftover bytes agree.
    bool SameSettings(const SettingsRecords& other) const {
        return std::memcmp(&records.Settings, &other, sizeof other) == 0;
    }

    bool modalWhileOpen = false;
    const DialogResource* shownResource = nullptr;
    void* shownRecord = nullptr;
};

// WithParamInterface adds GetParam to a fixture that already has a test base class, so the
// parameterized tests share the set-up of the plain ones.
class RecordDialogTest : public SettingsCommandsTest,
                         public ::testing::WithParamInterface<CommandCase> {};

// The same edit is applied to a copy taken beforehand and, by the dialog, to the live record. Any
// change the command made outside that edit would show up as a difference.
TEST_P(RecordDialogTest, OkKeepsTheEditOfItsOwnRecordOnly) {
    SettingsRecords expected = records.Settings;
    GetParam().edit(expected);
    ScriptDialog(IDOK, GetParam().edit);
    window.WMCommand(GetParam().menuId);
    EXPECT_TRUE(SameSettings(expected));
    EXPECT_EQ(shownResource, &GetParam().resource());
    EXPECT_NE(shownRecord, nullptr) << "a refused record size would not reach the dialog";
    EXPECT_TRUE(modalWhileOpen);
    EXPECT_FALSE(state.ModalActive);
}

// The script gets no edit, so this checks that the command itself neither touches the record nor
// starts any of the steps that follow OK.
TEST_P(RecordDialogTest, CancelLeavesEverything) {
    const SettingsRecords before = records.Settings;
    ScriptDialog(IDCANCEL, nullptr);
    window.WMCommand(GetParam().menuId);
    EXPECT_TRUE(SameSettings(before));
    EXPECT_TRUE(modalWhileOpen);
    EXPECT_FALSE(state.ModalActive);
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u);
    EXPECT_EQ(line.Calls().openComm + line.Calls().closeComm, 1) << "only set-up's open";
    // Five seconds is well past the one-second delay after which an accepted Dial dialog sends its
    // number, so a wrongly started dial would show in the sent text.
    host.Advance(5000);
    EXPECT_EQ(line.Sent(), "") << "nothing dialed";
}

TEST_P(RecordDialogTest, RunsTheDialogByItsResourceName) {
    ScriptDialog(IDCANCEL, nullptr);
    window.WMCommand(GetParam().menuId);
    // The fixture cleared the host's calls after start-up, so exactly one entry means that the
    // command opened one dialog.
    const auto calls = host.CallsOf(HostCall::Kind::RunDialog);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, GetParam().resource().name);
    EXPECT_EQ(calls[0].caption, GetParam().resource().caption);
}

// The generator puts the case name into the test name, so names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Settings, RecordDialogTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The counters include set-up's open: one close and a second open make openComm 2. The rate is
// still 2400 because the record was not edited.
TEST_F(SettingsCommandsTest, CommunicationsOkReopensThePortEvenWithoutChanges) {
    ScriptDialog(IDOK, nullptr);
    window.CmCommunications();
    EXPECT_EQ(line.Calls().closeComm, 1);
    EXPECT_EQ(line.Calls().openComm, 2);
    EXPECT_GE(state.PortId, 0);
    EXPECT_EQ(line.LastSetState().BaudRate, 2400);
}

TEST_F(SettingsCommandsTest, CommunicationsOkOpensWithTheNewSettings) {
    // The Port command closes the port that set-up opened; the negative PortId checked next is the
    // sign of a closed port.
    window.CmPort(); // closed first: OK opens a closed port too
    ASSERT_LT(state.PortId, 0);
    // The table's Communications edit swaps Baud2400 for Baud9600, which is why 9600 must be the
    // rate last set on the line.
    ScriptDialog(IDOK, kCases[0].edit);
    window.CmCommunications();
    EXPECT_GE(state.PortId, 0);
    EXPECT_EQ(line.LastSetState().BaudRate, 9600);
}

// The edit moves the choice from COM1 to COM2, whose open is scripted to fail. The flag has to be
// sampled inside the message box, since only there can the test tell that the follow-up still
// counts as modal.
TEST_F(SettingsCommandsTest, CommunicationsOkOnAPortHeldElsewhereReportsItWhileModal) {
    line.ScriptOpenResult("COM2", IE_OPEN);
    bool modalAtMessage = false;
    host.ScriptMessageBox([this, &modalAtMessage](FakeHost&) {
        modalAtMessage = state.ModalActive;
        return IDOK;
    });
    ScriptDialog(IDOK, [](SettingsRecords& s) { s.Comm.Port1 = 0, s.Comm.Port2 = 1; });
    window.CmCommunications();
    const auto boxes = host.CallsOf(HostCall::Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Device already open: COM2 (/dev/ttyUSB0)");
    EXPECT_TRUE(modalAtMessage);
    EXPECT_FALSE(state.ModalActive);
    // No fallback to COM1 takes place: after the failed open the window has no port at all, though
    // the record names COM2.
    EXPECT_LT(state.PortId, 0);
    EXPECT_EQ(records.Settings.Comm.Port2, 1) << "the new settings stay for the Port command";
    EXPECT_EQ(records.Settings.Comm.Port1, 0);
}

TEST_F(SettingsCommandsTest, DialOkDialsTheFirstSelectedEntryOneSecondLater) {
    // Entries are indexed from 0 and numbered from 1, so index 2 holds "333" and index 5 holds
    // "666". Only the lower one is dialed.
    ScriptDialog(IDOK,
                 [](SettingsRecords& s) { s.Directory.Selected[2] = s.Directory.Selected[5] = 1; });
    window.CmDial();
    // Stops one millisecond short of the delay; the further step of 1 reaches 1000 exactly, which
    // pins the moment of dialing from both sides.
    host.Advance(999);
    EXPECT_EQ(line.Sent(), "");
    host.Advance(1);
    EXPECT_EQ(line.TakeSent(), "ATDT333\r");
    EXPECT_TRUE(state.Dialing);
}

// The selection is kept although it cannot be used. Waiting 5000 ms rules out a dial that was
// merely put off.
TEST_F(SettingsCommandsTest, DialOkWithNoPortOpenStoresTheDirectoryAndDialsNothing) {
    window.CmPort();
    ASSERT_LT(state.PortId, 0);
    ScriptDialog(IDOK, [](SettingsRecords& s) { s.Directory.Selected[2] = 1; });
    window.CmDial();
    EXPECT_EQ(records.Settings.Directory.Selected[2], 1);
    host.Advance(5000);
    EXPECT_FALSE(state.Dialing);
    EXPECT_EQ(line.Sent(), "");
}

// The current directory dialog: where the process stands after each way it can end.
struct DirectoryCase {
    const char* name;
    int answer;
    bool removeStart; // the directory the dialog opened in is gone when it ends
    bool endsInSub;   // otherwise back where it opened
};
void PrintTo(const DirectoryCase& c, std::ostream* out) {
    *out << c.name;
}

class CurrentDirectoryTest : public SettingsCommandsTest,
                             public ::testing::WithParamInterface<DirectoryCase> {
protected:
    // The working directory belongs to the whole process, so a move made here would reach later
    // tests. Members are destroyed in reverse order, so keep outlives place.
    CurrentDirectoryGuard keep;
    TempDir place;
};

TEST_P(CurrentDirectoryTest, EndsWhereTheUserWentOnlyOnOk) {
    std::filesystem::create_directories(place / "start");
    std::filesystem::create_directories(place / "sub");
    // Canonical paths have symbolic links resolved, so they can be compared as text with the
    // directory the process reports. The directories must exist before this call, hence the order.
    const std::string start = std::filesystem::canonical(place / "start").string();
    const std::string sub = std::filesystem::canonical(place / "sub").string();
    ASSERT_TRUE(SetCurrentDirectory(start.c_str()));
    // These locals hide the fixture's member of the same name. The script may capture them by
    // reference because it runs inside WMCommand, while they are still alive.
    bool modalWhileOpen = false, movedAtOnce = false;
    host.ScriptDirDialog([&](FakeHost&) {
        modalWhileOpen = state.ModalActive;
        SetCurrentDirectory(sub.c_str()); // the user moves in the dialog's lists
        movedAtOnce = GetCurrentDirectory() == sub;
        // Works because start is empty and the process has already moved to sub. Cancel then has
        // no directory to return to.
        if (GetParam().removeStart) std::filesystem::remove(start);
        return GetParam().answer;
    });
    window.WMCommand(MenuId::CurrentDirectory);
    // Ok ends in sub, Cancel goes back to start, and CancelStartGone ends in sub because start was
    // removed.
    EXPECT_EQ(GetCurrentDirectory(), GetParam().endsInSub ? sub : start);
    EXPECT_TRUE(modalWhileOpen);
    EXPECT_TRUE(movedAtOnce);
    EXPECT_FALSE(state.ModalActive);
    EXPECT_EQ(host.CountOf(HostCall::Kind::MessageBox), 0u);
    const auto calls = host.CallsOf(HostCall::Kind::DirDialog);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].caption, "Current Directory Settings");
    EXPECT_EQ(calls[0].text, "*.*");
}

INSTANTIATE_TEST_SUITE_P(Settings, CurrentDirectoryTest,
                         ::testing::Values(DirectoryCase{"Ok", IDOK, false, true},
                                           DirectoryCase{"Cancel", IDCANCEL, false, false},
                                           // Cannot go back: stays, and says nothing.
                                           DirectoryCase{"CancelStartGone", IDCANCEL, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The Serial Ports dialog: the devices the driver finds are shown, the record holds the
// mapping; OK gives it to the driver and reopens the port, Cancel changes nothing.
class PortsCommandTest : public SettingsCommandsTest {
protected:
    // The base constructor has already started the window, so this entry is only in the record and
    // the driver has not been given it. The second device has a by-id path and the first has none,
    // which covers both forms of the device line.
    PortsCommandTest() {
        std::strcpy(records.Settings.Ports.Device[1], "/dev/pts/7");
        line.SetDevices({{"/dev/ttyS0", "", "16550A UART"},
                         {"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_A1-if00-port0", "FTDI"}});
    }
    // The next Serial Ports dialog: notes what it showed, then sets COM1..COM4 to devices and
    // ends with answer (the fake copies nothing back, so only OK edits).
    void ScriptPorts(int answer, std::vector<std::string> devices = {}) {
        // The device list is copied into the function, as the caller's temporary is gone when the
        // dialog opens.
        host.ScriptDialog(
            [this, answer, devices](FakeHost&, const DialogResource& resource, void* record) {
                modalWhileOpen = state.ModalActive;
                shownRecord = record;
                const auto& ports = *static_cast<const PortDevices*>(record);
                // Copies the strings before the edit below, so shownDevices holds what the user
                // saw on opening.
                for (const char* device : ports.Device)
                    shownDevices.push_back(device);
                for (const DialogControl& control : resource.controls) {
                    if (control.kind == DialogControl::Kind::LeftText && control.id > 200)
                        shownLines.push_back(control.text);
                    if (control.kind == DialogControl::Kind::Edit)
                        shownChoices.push_back(control.choices.size());
                }
                // Ports beyond the end of the list keep their device: a list of one entry changes
                // COM1 and leaves COM2 at "/dev/pts/7".
                if (answer == IDOK)
                    for (std::size_t i = 0; i < devices.size(); ++i)
                        std::strcpy(records.Settings.Ports.Device[i], devices[i].c_str());
                return answer;
            });
    }

    std::vector<std::string> shownDevices, shownLines;
    std::vector<std::size_t> shownChoices;
};

// A device line is the path, two blanks and the description; a device with a by-id path adds that
// path's last part in brackets. The (4, 2) below means four fields with two choices each.
TEST_F(PortsCommandTest, ShowsTheMappingAndTheDevicesFound) {
    ScriptPorts(IDCANCEL);
    window.WMCommand(MenuId::Ports);
    const auto calls = host.CallsOf(HostCall::Kind::RunDialog);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "SETTINGS_PORTS");
    EXPECT_EQ(calls[0].caption, "Serial Ports");
    EXPECT_EQ(shownRecord, &records.Settings.Ports) << "the record reached the dialog";
    EXPECT_EQ(shownDevices, (std::vector<std::string>{"", "/dev/pts/7", "", ""}));
    EXPECT_EQ(shownLines,
              (std::vector<std::string>{"/dev/ttyS0  16550A UART",
                                        "/dev/ttyUSB0  FTDI (usb-FTDI_A1-if00-port0)"}));
    EXPECT_EQ(shownChoices, (std::vector<std::size_t>(4, 2))) << "each field offers both";
    EXPECT_TRUE(modalWhileOpen);
    EXPECT_FALSE(state.ModalActive);
}

TEST_F(PortsCommandTest, OkGivesTheDriverTheDevicesAndReopensThePort) {
    // The blank in front and the tab behind test the trimming, and the empty second string
    // replaces the "/dev/pts/7" from set-up.
    ScriptPorts(IDOK, {" /dev/serial/by-id/usb-FTDI_A1-if00-port0\t", "", "/dev/ttyS0", ""});
    window.WMCommand(MenuId::Ports);
    const std::array<std::string, kComPorts> expected = {"/dev/serial/by-id/usb-FTDI_A1-if00-port0",
                                                         "", "/dev/ttyS0", ""};
    EXPECT_EQ(line.DevicePaths(), expected) << "blanks at the ends taken off; \"\": default";
    EXPECT_EQ(std::string(records.Settings.Ports.Device[0]), expected[0]) << "kept so";
    EXPECT_EQ(line.Calls().closeComm, 1);
    EXPECT_EQ(line.Calls().openComm, 2);
    EXPECT_GE(state.PortId, 0);
    EXPECT_EQ(line.LastSetState().BaudRate, 2400) << "with the line settings as they were";
    EXPECT_FALSE(state.ModalActive);
}

// The driver takes the new mapping before the open is tried, so a failed open leaves the port
// closed but the mapping in place.
TEST_F(PortsCommandTest, OkOnADeviceThatWillNotOpenReportsItAndKeepsTheMapping) {
    line.ScriptOpenResult("COM1", IE_HARDWARE);
    ScriptPorts(IDOK, {"/dev/ttyUSB9"});
    window.CmPorts();
    const auto boxes = host.CallsOf(HostCall::Kind::MessageBox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Hardware not present: COM1 (/dev/ttyUSB0)");
    EXPECT_LT(state.PortId, 0);
    EXPECT_EQ(line.DevicePaths()[0], "/dev/ttyUSB9") << "Port can try it again";
}

TEST_F(PortsCommandTest, CancelChangesNothing) {
    const SettingsRecords before = records.Settings;
    ScriptPorts(IDCANCEL);
    window.CmPorts();
    EXPECT_TRUE(SameSettings(before));
    // The counter covers the whole test, so zero shows that neither set-up nor the cancelled
    // dialog passed the driver a path.
    EXPECT_EQ(line.Calls().setDevicePath, 0);
    EXPECT_EQ(line.Calls().openComm + line.Calls().closeComm, 1) << "only set-up's open";
    EXPECT_FALSE(state.ModalActive);
}

// COM1 comes from the dialog and COM2 from the fixture's constructor. Searching for the header and
// both lines as one string also fixes their order and that nothing stands between them.
TEST_F(PortsCommandTest, OnlySaveSettingsWritesTheMappingToThePortsSection) {
    ScriptPorts(IDOK, {"/dev/ttyUSB0"});
    window.CmPorts();
    EXPECT_EQ(ReadAll(records.Paths.ProfilePath).find("[PORTS]"), std::string::npos)
        << "OK writes nothing";
    window.WMCommand(MenuId::SaveSettings);
    const std::string text = ReadAll(records.Paths.ProfilePath);
    EXPECT_NE(text.find("[PORTS]\nCOM1=/dev/ttyUSB0\nCOM2=/dev/pts/7\n"), std::string::npos)
        << text;
}

} // namespace
