#pragma once
#include "common/TermState.h"
#include "platform/CommDriver.h"
#include "platform/DialogHost.h"
#include "transfer/TransferOwner.h"
#include "transfer/TransferState.h"
#include <string>

// How a transfer that fails ends: the texts of its messages, and the abort itself.

inline constexpr const char* kTransferAbortText = "TRANSFER ABORT";

// "TRANSFER ABORT: <reason>": the message of a transfer that was ended, saying why.
std::string AbortText(const std::string& reason);

// "<name> will not open.": a file that could not be created or opened.
std::string WillNotOpenText(const std::string& fileName);
// The message of a file operation that failed during a transfer, for instance
// "TRANSFER ABORT: cannot write report.txt: No space left on device".
std::string FileFailureText(const char* operation, const std::string& fileName,
                            const std::string& reason);

// Ends a transfer as an abort: closes the file if one is open (a failure to close is not
// reported again), flushes the receive queue when asked, writes CAN CAN, calls EndTransfer and
// then shows message (caption "KVTW 1.01", exclamation icon).
void AbortTransfer(TransferEndSink& end, DialogHost& dialogs, CommDriver& comm,
                   const TermState& state, TransferState& transfer, const std::string& message,
                   bool flushReceiveQueue);

// The transfer file failed in operation ("write", "close", ...): the transfer ends as an abort
// whose message names the file and the system's reason.
void AbortOnFileFailure(TransferEndSink& end, DialogHost& dialogs, CommDriver& comm,
                        const TermState& state, TransferState& transfer, const char* operation);

// Shows a transfer's message box: after EndTransfer, so the receive poll already runs.
void ShowTransferMessage(DialogHost& dialogs, const std::string& message);
