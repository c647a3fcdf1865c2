#pragma once
#include "common/TermState.h"
#include "platform/CommDriver.h"
#include "transfer/TransferAbort.h"
#include "transfer/TransferCaption.h"
#include "transfer/TransferHost.h"
#include "transfer/TransferOwner.h"
#include "transfer/TransferState.h"
#include <cstdint>
#include <string>

// What the download and upload steps carry the protocol out on: the port, the window and the
// transfer's record with its file. The operations both sides have in common are here.
struct TransferPort {
    TransferEndSink& end;
    TransferHost host;
    CommDriver& comm;
    const TermState& state;
    TransferState& transfer;

    void Send(const std::uint8_t* bytes, int count) const {
        comm.WriteComm(state.PortId, bytes, count);
    }
    void Beep() const { host.desktop.MessageBeep(0); }
    void ShowProgress() const { ShowTransferProgress(host.desktop, transfer); }
    // The start of a step on timer timerId: false when there is nothing to do on the port. The
    // Abort command ends the transfer (core.Stop()) at the next step, whatever the line does,
    // also while no port is open; without a port the timer stays set and the transfer waits.
    // Otherwise the timer is stopped until the step sets the next one, and the time since the
    // transfer began is taken.
    template <class Core> bool BeginStep(unsigned timerId, Core& core) const {
        if (state.AbortRequested) {
            host.timers.KillTimer(timerId);
            core.Stop();
            return false;
        }
        if (state.PortId < 0) return false;
        host.timers.KillTimer(timerId);
        transfer.ElapsedMs = host.timers.GetTickCount() - transfer.StartTick;
        return true;
    }
    // The next step comes after intervalMs, or as soon as the other side's bytes arrive.
    void NextStep(unsigned timerId, unsigned intervalMs) const {
        host.timers.SetTimer(timerId, intervalMs);
        host.timers.WakeTimerOnInput(timerId, comm.GetCommHandle(state.PortId));
    }
    void Abort(const std::string& message, bool discardInput) const {
        AbortTransfer(end, host.dialogs, comm, state, transfer, message, discardInput);
    }
    // The port's device failed (unplugged, hung up): the transfer ends as an abort saying so.
    // True when it did.
    bool EndedByLostPort(int lineErrors) const {
        if (lineErrors <= 0 || (lineErrors & CE_IOE) == 0) return false;
        Abort(
            AbortText(std::string("the port was lost (") + comm.GetCommFailure(state.PortId) + ")"),
            false);
        return true;
    }
    void FileFailed(const char* operation) const {
        AbortOnFileFailure(end, host.dialogs, comm, state, transfer, operation);
    }
};
