// The main window's own handlers: focus, mouse command, clear screen, command dispatch.
#include "app/TermWindow.h"
#include "app/MenuResource.h"
#include "platform/fake/FakeHost.h"
#include "platform/fake/MemoryLine.h"
#include "support/MainWindowTest.h"
#include <gtest/gtest.h>

namespace {
class TermWindowTest : public MainWindowTest {
protected:
    TermWindowTest() { StartWindow(); }
};

TEST_F(TermWindowTest, FocusShowsTheCaretOnlyWithAPortOpen) {
    ClosePort();
    host.DestroyCaret();
    window.GotoXY(5, 6);
    host.DestroyCaret();
    window.WMSetFocus();
    EXPECT_FALSE(host.Caret().exists);

    OpenPort();
    window.WMSetFocus();
    EXPECT_TRUE(host.Caret().visible);
    EXPECT_EQ(host.Caret().x, 5 * 8);
    EXPECT_EQ(host.Caret().y, 6 * 16 + 12);
    EXPECT_EQ(window.CurX, 5) << "showing the caret does not move the cursor";
}

TEST_F(TermWindowTest, MouseCommandShowsTheStateJustSet) {
    ASSERT_TRUE(state.MouseEnabled);
    host.ClearCalls();
    window.WMCommand(MenuId::Mouse);
    EXPECT_FALSE(state.MouseEnabled);
    EXPECT_EQ(host.MenuText(MenuId::Mouse), "&Mouse [off]");
    EXPECT_EQ(host.CountOf(HostCall::Kind::DrawMenuBar), 1u);
    window.WMCommand(MenuId::Mouse);
    EXPECT_TRUE(state.MouseEnabled);
    EXPECT_EQ(host.MenuText(MenuId::Mouse), "&Mouse [on]");
}

TEST_F(TermWindowTest, ClearScreenKeepsTheCaretOnlyWithAPortOpen) {
    ClosePort();
    const std::string blue = "\x1b[44mtext";
    window.AnsiBuf(std::uint16_t(blue.size()), reinterpret_cast<const std::uint8_t*>(blue.data()));
    window.WMCommand(MenuId::ClearScreen);
    EXPECT_EQ(window.ScreenChars[0][0], ' ');
    EXPECT_EQ(window.ScreenAttrs[24][79], 0x17) << "blanked in the current colours";
    EXPECT_FALSE(host.Caret().exists);

    OpenPort();
    window.WMCommand(MenuId::ClearScreen);
    EXPECT_TRUE(host.Caret().visible);
    EXPECT_EQ(host.Caret().x, 0);
    EXPECT_EQ(line.TakeSent(), "") << "nothing goes to the host";
}

TEST_F(TermWindowTest, CommandsOutsideTheTableDoNothing) {
    host.ClearCalls();
    for (unsigned id : {0u, 100u, 111u, 600u, 640u, 12345u})
        window.WMCommand(id);
    EXPECT_TRUE(host.Calls().empty());
}

TEST(MainMenuResource, BarInOrderWithCommandsAndPopups) {
    std::vector<std::string> bar;
    for (const MenuEntry& entry : MainMenu())
        bar.push_back(entry.text);
    EXPECT_EQ(bar, (std::vector<std::string>{"&Settings", "&Directory", "&Mouse [on]", "&Port [on]",
                                             "&Clear Screen", "&File Transfer", "&View", "&Help"}));
    EXPECT_EQ(MainMenu()[2].kind, MenuEntry::Kind::Command);
    EXPECT_EQ(MainMenu()[2].id, 300u);
    const auto& protocol = MainMenu()[5].items[5];
    ASSERT_EQ(protocol.kind, MenuEntry::Kind::Popup);
    EXPECT_FALSE(protocol.items[0].checked);
    EXPECT_TRUE(protocol.items[1].checked) << "Ymodem checked at start";
}
} // namespace
