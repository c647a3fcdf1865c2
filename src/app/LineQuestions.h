#pragma once
#include "platform/CommQuestion.h"
#include "platform/DialogHost.h"

// The dialogs that put a line's questions to the user (an SSH host's key, a password).
inline constexpr int kConnectOnceId = 101;
inline constexpr int kConnectAndRememberId = 102;
inline constexpr int kSecretFieldId = 101;
// The longest answer a secret's field takes.
inline constexpr int kSecretCapacity = 256;

// Asks question in its dialog, modally, and answers it: a host's key with connect once, connect
// and remember, or cancel (Escape and the close box cancel too, and so does Enter: nothing is
// trusted by a key pressed in passing); a secret with the text typed (shown as marks unless the
// host said it may be echoed), or cancel. The field's copy of the secret is wiped.
void AnswerLineQuestion(DialogHost& host, CommQuestion& question);
