// The Keys and Modem commands: the dialog runs on the live record, OK keeps the user's edit,
// Cancel keeps the old record, and ModalActive is set exactly while the dialog runs.
#include "settings/SettingsCommands.h"
#include "platform/fake/FakeHost.h"
#include "settings/SettingsDialogResources.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

struct CommandCase {
    const char* name;
    void (SettingsCommands::*command)();
    const DialogResource& (*resource)();
    char* (*field)(SettingsRecords&); // a text of the record the dialog edits
};

const CommandCase kCases[] = {
    {"Keys", &SettingsCommands::CmKeys, &KeysDialog,
     [](SettingsRecords& s) { return s.Keys.F[7]; }},
    {"Modem", &SettingsCommands::CmModem, &ModemDialog,
     [](SettingsRecords& s) { return s.Modem.DialSuffix; }},
};

class SettingsCommandsTest : public ::testing::TestWithParam<CommandCase> {
protected:
    SettingsCommandsTest() { std::strcpy(GetParam().field(settings), "old"); }

    // Runs the command with a dialog that writes "new" into the field and ends with answer;
    // notes whether ModalActive was set and which record the dialog got.
    void RunWithAnswer(int answer) {
        host.ScriptDialog([this, answer](FakeHost&, const DialogResource& resource, void* record) {
            modalWhileOpen = state.ModalActive;
            shownResource = &resource;
            shownRecord = record;
            if (answer == IDOK) std::strcpy(GetParam().field(settings), "new");
            return answer;
        });
        (commands.*GetParam().command)();
    }

    FakeHost host{FakeHost::TestFont()};
    TermState state;
    SettingsRecords settings;
    SettingsCommands commands{host, state, settings};
    bool modalWhileOpen = false;
    const DialogResource* shownResource = nullptr;
    void* shownRecord = nullptr;
};

TEST_P(SettingsCommandsTest, OkKeepsTheEditedRecord) {
    const SettingsRecords before = settings;
    RunWithAnswer(IDOK);
    EXPECT_EQ(std::string(GetParam().field(settings)), "new");
    EXPECT_EQ(shownResource, &GetParam().resource());
    EXPECT_NE(shownRecord, nullptr) << "a refused record size would not reach the dialog";
    EXPECT_TRUE(modalWhileOpen);
    EXPECT_FALSE(state.ModalActive);
    // Only the dialog's own record changes.
    EXPECT_EQ(std::memcmp(&settings.Comm, &before.Comm, sizeof before.Comm), 0);
    EXPECT_EQ(std::memcmp(&settings.Directory, &before.Directory, sizeof before.Directory), 0);
}

TEST_P(SettingsCommandsTest, CancelLeavesTheRecord) {
    const SettingsRecords before = settings;
    RunWithAnswer(IDCANCEL);
    EXPECT_EQ(std::memcmp(&settings, &before, sizeof before), 0);
    EXPECT_TRUE(modalWhileOpen);
    EXPECT_FALSE(state.ModalActive);
}

TEST_P(SettingsCommandsTest, RunsTheDialogByItsResourceName) {
    RunWithAnswer(IDCANCEL);
    const auto calls = host.CallsOf(HostCall::Kind::RunDialog);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, GetParam().resource().name);
    EXPECT_EQ(calls[0].caption, GetParam().resource().caption);
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsCommandsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
