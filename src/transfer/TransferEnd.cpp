/*
 * Words the messages of a failed transfer, ends it as an abort and keeps the byte count in the
 * caption current. AbortTransfer is finished with the file and the port before it hands the window
 * back to the terminal. The text builders touch no state; the reason for a failure is passed in by
 * the caller.
 */
#include "transfer/TransferEnd.h"
#include "app/TermWindow.h"
#include "common/Caption.h"
#include <cstdio>

std::string WillNotOpenText(const std::string& fileName) {
    return fileName + " will not open.";
}

std::string FileFailureText(const char* operation, const std::string& fileName,
                            const std::string& reason) {
    return std::string(kTransferAbortText) + ": cannot " + operation + " " + fileName + ": " +
           reason;
}

void SendAbortSequence(CommDriver& comm, const TermState& state) {
    const std::uint8_t sequence[2] = {Control::CAN, Control::CAN};
    comm.WriteComm(state.PortId, sequence, 2);
}

void ShowTransferProgress(Host& host, const TransferState& transfer) {
    // CaptionBase is bounded; the count always fits behind it.
    constexpr std::size_t kCountCapacity = sizeof " (4294967295)";
    // Both sizes count a terminating null, so the longest text, 81 + 13 characters, fits with its
    // own.
    char caption[sizeof transfer.CaptionBase + kCountCapacity];
    std::snprintf(caption, sizeof caption, "%s (%lu)", transfer.CaptionBase,
                  static_cast<unsigned long>(transfer.ByteCount));
    host.SetWindowText(caption);
}

void ShowTransferMessage(Host& host, const std::string& message) {
    host.MessageBox(message.c_str(), kProgramCaption, MB_OK | MB_ICONEXCLAMATION);
}

void AbortTransfer(TTermWindow& window, Host& host, CommDriver& comm, const TermState& state,
                   TransferState& transfer, const std::string& message, bool flushReceiveQueue) {
    transfer.TransferFile.Close();
    if (flushReceiveQueue) comm.FlushComm(state.PortId, kReceiveQueue);
    SendAbortSequence(comm, state);
    // Ahead of the message, so the terminal is already back while the box waits for an answer.
    window.EndTransfer();
    ShowTransferMessage(host, message);
}
