// The dialogs of a line's questions on the Qt host: a host's key with its three answers, Enter
// cancelling; a secret typed into a field that shows marks unless the host lets it echo.
#include "app/LineQuestions.h"
#include "app/MenuResource.h"
#include "gui/DialogHelpers.h"
#include "platform/fake/FakeHost.h"
#include "platform/qt/MainWindow.h"
#include "platform/qt/QtHost.h"
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {
using namespace gui;

// sendEvent delivers the press synchronously, so the widget has already handled it when this
// returns. No text and no release go with it.
void PressKey(QWidget& widget, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
}

class LineQuestionsTest : public ::testing::Test {
protected:
    // Asks question with act run on its dialog once open.
    void Ask(CommQuestion& question, std::function<void(ResourceDialog&)> act) {
        // The guard and the timer are both set up before AnswerLineQuestion, which comes back only
        // when the question has been dealt with. The zero-delay timer then fires from the dialog's
        // own event loop, which is how act can reach a dialog that blocks this function.
        GuardAgainstStuckDialog(&host.Window());
        QTimer::singleShot(0, &host.Window(), [&] {
            // With no dialog open, act is skipped, and the caller's checks on the question fail
            // instead of a null pointer being followed.
            if (ResourceDialog* dialog = OpenResourceDialog()) act(*dialog);
        });
        AnswerLineQuestion(host, question);
    }
    QtHost host{FakeHost::TestFont(), MainMenu()};
};

TEST_F(LineQuestionsTest, AHostKeyIsAnsweredByItsButtonsAndEnterCancels) {
    // Enter must give the same result as the Cancel button, so that a stray Return never accepts
    // an unknown key.
    const struct {
        int pressed; // 0: Enter
        int choice;
    } cases[] = {{kConnectOnceId, CommQuestion::kOnce},
                 {kConnectAndRememberId, CommQuestion::kRemember},
                 {IDCANCEL, CommQuestion::kCancel},
                 {0, CommQuestion::kCancel}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressed);
        CommQuestion question;
        question.kind = CommQuestion::Kind::HostKey;
        question.caption = "Unknown SSH host";
        question.text = "fingerprint SHA256:abc";
        std::string shown;
        Ask(question, [&](ResourceDialog& dialog) {
            // The texts of all labels are joined, so the check on the fingerprint does not depend
            // on which label carries it.
            for (QLabel* label : dialog.findChildren<QLabel*>())
                shown += label->text().toStdString();
            // The key goes to the dialog itself, not to a focused button, so this exercises the
            // dialog's own handling of Enter.
            if (c.pressed == 0)
                PressKey(dialog, Qt::Key_Return);
            else
                Press(dialog, c.pressed);
        });
        EXPECT_TRUE(question.answered);
        EXPECT_EQ(question.choice, c.choice);
        EXPECT_NE(shown.find("SHA256:abc"), std::string::npos) << shown;
    }
}

TEST_F(LineQuestionsTest, ASecretIsTypedBehindMarksUnlessItMayEcho) {
    for (const bool echo : {false, true}) {
        SCOPED_TRACE(echo);
        CommQuestion question;
        question.kind = CommQuestion::Kind::Secret;
        question.text = "Password for me@host:";
        question.echo = echo;
        // Normal is also the value expected when echo is true, so the mode alone would not show
        // that act was skipped; the check on the answer does.
        QLineEdit::EchoMode mode = QLineEdit::Normal;
        Ask(question, [&](ResourceDialog& dialog) {
            auto* field = qobject_cast<QLineEdit*>(dialog.TransferControl(kSecretFieldId));
            // A failed ASSERT leaves only this lambda: no button gets pressed, and the dialog is
            // left to the guard set in Ask.
            ASSERT_NE(field, nullptr);
            mode = field->echoMode();
            field->insert("s3cret");
            Press(dialog, IDOK);
        });
        EXPECT_EQ(mode, echo ? QLineEdit::Normal : QLineEdit::Password);
        EXPECT_EQ(question.answer, "s3cret");
        // OK on a secret reports kOnce, the same value as connecting once to a host.
        EXPECT_EQ(question.choice, CommQuestion::kOnce);
    }
    // answered means that the dialog is over, not that it was accepted: it is true after Cancel
    // too, with the choice and the empty answer telling the difference.
    CommQuestion cancelled;
    Ask(cancelled, [](ResourceDialog& dialog) { Press(dialog, IDCANCEL); });
    EXPECT_TRUE(cancelled.answered);
    EXPECT_EQ(cancelled.choice, CommQuestion::kCancel);
    EXPECT_EQ(cancelled.answer, "");
}
} // namespace
