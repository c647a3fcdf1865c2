/*
 * Words the messages of a failed transfer and carries out the abort. A file failure is first
 * turned into its message and then takes the same path as other aborts. That path deals with the
 * file, the port and the window in one fixed order.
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
    comm.WriteComm(state.PortId, sequence, 2);
}
} // namespace

void ShowTransferMessage(Host& host, const std::string& message) {
    ShowProgramMessage(host, message);
}

void AbortTransfer(TransferEndSink& end, Host& host, CommDriver& comm, const TermState& state,
                   TransferState& transfer, const std::string& message, bool flushReceiveQueue) {
    transfer.TransferFile.Close();
    // Before EndTransfer, because bytes left in the queue would go to the terminal's receive poll
    // once it runs again.
    if (flushReceiveQueue) comm.FlushComm(state.PortId, kReceiveQueue);
    SendAbortSequence(comm, state);
    end.EndTransfer();
    ShowTransferMessage(host, message);
}

void AbortOnFileFailure(TransferEndSink& end, Host& host, CommDriver& comm, const TermState& state,
                        TransferState& transfer, const char* operation) {
    // The message is built before AbortTransfer is entered, so Error() is read before the file is
    // closed there.
    AbortTransfer(end, host, comm, state, transfer,
                  FileFailureText(operation, transfer.FileName, transfer.TransferFile.Error()),
                  false);
}
