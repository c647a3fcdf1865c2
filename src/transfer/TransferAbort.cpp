#include "transfer/TransferEnd.h"
#include "app/TermWindow.h"
#include "common/ProgramMessage.h"
#include <cstdio>

std::string WillNotOpenText(const std::string& fileName) {
    return fileName + " will not open.";
}

std::string FileFailureText(const char* operation, const std::string& fileName,
                            const std::string& reason) {
    return std::string(kTransferAbortText) + ": cannot " + operation + " " + fileName + ": " +
           reason;
}

namespace {
void SendAbortSequence(CommDriver& comm, const TermState& state) {
    const std::uint8_t sequence[2] = {Control::CAN, Control::CAN};
    comm.WriteComm(state.PortId, sequence, 2);
}
} // namespace

void ShowTransferCaption(Host& host, TransferState& transfer, const char* what) {
    // The caption is bounded; a long path is cut there (the file keeps its whole path).
    std::snprintf(transfer.CaptionBase, sizeof transfer.CaptionBase, "%s%s", what,
                  transfer.FileName.c_str());
    host.SetWindowText(transfer.CaptionBase);
}

void ShowTransferProgress(Host& host, const TransferState& transfer) {
    // CaptionBase is bounded; the count always fits behind it.
    constexpr std::size_t kCountCapacity = sizeof " (4294967295)";
    char caption[sizeof transfer.CaptionBase + kCountCapacity];
    std::snprintf(caption, sizeof caption, "%s (%lu)", transfer.CaptionBase,
                  static_cast<unsigned long>(transfer.ByteCount));
    host.SetWindowText(caption);
}

void ShowTransferMessage(Host& host, const std::string& message) {
    ShowProgramMessage(host, message);
}

void AbortTransfer(TTermWindow& window, Host& host, CommDriver& comm, const TermState& state,
                   TransferState& transfer, const std::string& message, bool flushReceiveQueue) {
    transfer.TransferFile.Close();
    if (flushReceiveQueue) comm.FlushComm(state.PortId, kReceiveQueue);
    SendAbortSequence(comm, state);
    window.EndTransfer();
    ShowTransferMessage(host, message);
}

void AbortOnFileFailure(TTermWindow& window, Host& host, CommDriver& comm, const TermState& state,
                        TransferState& transfer, const char* operation) {
    AbortTransfer(window, host, comm, state, transfer,
                  FileFailureText(operation, transfer.FileName, transfer.TransferFile.Error()),
                  false);
}
