/*
 * Words the messages of a failed transfer and carries out its end. AbortOnFileFailure only builds
 * its text from the transfer's state and leaves the rest to AbortTransfer, so both kinds of abort
 * close, cancel and report in the same order.
 */
#include "transfer/TransferAbort.h"
#include "common/ProgramMessage.h"

std::string WillNotOpenText(const std::string& fileName) {
    return fileName + " will not open.";
}

std::string AbortText(const std::string& reason) {
    return std::string(kTransferAbortText) + ": " + reason;
}

std::string FileFailureText(const char* operation, const std::string& fileName,
                            const std::string& reason) {
    return std::string(kTransferAbortText) + ": cannot " + operation + " " + fileName + ": " +
           reason;
}

namespace {
void SendAbortSequence(CommDriver& comm, const TermState& state) {
    const std::uint8_t sequence[2] = {Control::CAN, Control::CAN};
    // The result is not checked: the abort goes on even if the line takes nothing. SenderCore, for
    // one, needs two CAN in a row before it gives up.
    comm.WriteComm(state.PortId, sequence, 2);
}
} // namespace

void ShowTransferMessage(DialogHost& dialogs, const std::string& message) {
    ShowProgramMessage(dialogs, message);
}

void AbortTransfer(TransferEndSink& end, DialogHost& dialogs, CommDriver& comm,
                   const TermState& state, TransferState& transfer, const std::string& message,
                   bool flushReceiveQueue) {
    transfer.TransferFile.Close();
    if (flushReceiveQueue) comm.FlushComm(state.PortId, kReceiveQueue);
    SendAbortSequence(comm, state);
    end.EndTransfer();
    ShowTransferMessage(dialogs, message);
}

void AbortOnFileFailure(TransferEndSink& end, DialogHost& dialogs, CommDriver& comm,
                        const TermState& state, TransferState& transfer, const char* operation) {
    // The text is built before AbortTransfer closes the file, so Error() is read ahead of that
    // close.
    AbortTransfer(end, dialogs, comm, state, transfer,
                  FileFailureText(operation, transfer.FileName, transfer.TransferFile.Error()),
                  false);
}
