/*
 * Puts a question to the user in a dialog and writes the reply back into the same CommQuestion. A
 * host key gets three buttons; other kinds get one text field with Ok and Cancel. Both paths set
 * answered, even after a cancel, so the decision itself must be read from choice.
 */
#include "app/LineQuestions.h"
#include "platform/DialogControls.h"

#include <array>
#include <cstring>

using namespace DialogControls;

void AnswerLineQuestion(DialogHost& host, CommQuestion& question) {
    if (question.kind == CommQuestion::Kind::HostKey) {
        const std::array<DialogControl, 4> controls = {
            Label(-1, question.text.c_str(), 8, 8, 300, 48),
            Button(kConnectOnceId, "Connect &once", 8, 62, 90, 16),
            Button(kConnectAndRememberId, "Connect and &remember", 104, 62, 120, 16),
            Button(IDCANCEL, "&Cancel", 248, 62, 60, 16, true)};
        const DialogResource dialog = {.name = "SSH_HOST_KEY",
                                       .caption = question.caption.c_str(),
                                       .x = 40,
                                       .y = 30,
                                       .cx = 316,
                                       .cy = 86,
                                       .controls = controls};
        const int answer = host.RunDialog(dialog);
        // Any result other than the two connect buttons counts as a cancel, so nothing is accepted
        // by default.
        question.choice = answer == kConnectAndRememberId ? CommQuestion::kRemember
                          : answer == kConnectOnceId      ? CommQuestion::kOnce
                                                          : CommQuestion::kCancel;
        question.answered = true;
        return;
    }
    DialogControl field = Edit(kSecretFieldId, 8, 42, 236, 12, kSecretCapacity);
    // Replaces the style that Edit gave the field, so border, scrolling and tab stop are named
    // here again.
    field.style = DialogControl::kBorder | DialogControl::kAutoHScroll | DialogControl::kTabStop |
                  (question.echo ? 0u : DialogControl::kPassword);
    const std::array<DialogControl, 4> controls = {Label(-1, question.text.c_str(), 8, 8, 236, 30),
                                                   field, Button(IDOK, "&Ok", 252, 8, 50, 16, true),
                                                   Button(IDCANCEL, "&Cancel", 252, 28, 50, 16)};
    static constexpr int kTransfer[] = {kSecretFieldId};
    const DialogResource dialog = {.name = "SSH_SECRET",
                                   .caption = question.caption.c_str(),
                                   .x = 40,
                                   .y = 30,
                                   .cx = 310,
                                   .cy = 62,
                                   .controls = controls,
                                   .transfer = kTransfer};
    char record[kSecretCapacity] = {};
    const int answer = host.RunDialog(dialog, record, sizeof record);
    question.choice = answer == IDOK ? CommQuestion::kOnce : CommQuestion::kCancel;
    // strnlen stops at the record's end if there is no zero in it. After a cancel, answer is left
    // as it was.
    if (answer == IDOK) question.answer.assign(record, strnlen(record, sizeof record));
    // Clears the typed secret from the stack. Writes through a volatile pointer must be carried
    // out, while a plain memset of a buffer that is not read again may be dropped.
    volatile char* wipe = record;
    for (std::size_t i = 0; i < sizeof record; ++i)
        wipe[i] = 0;
    question.answered = true;
}
