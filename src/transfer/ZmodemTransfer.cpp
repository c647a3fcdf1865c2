#include "transfer/ZmodemTransfer.h"
#include "transfer/ZmodemDownload.h"
#include <sys/stat.h>

namespace {
// Bytes handed to a core at a time; more wait for the next round of the same step.
constexpr int kReadChunk = 2048;
// The ticks a step gives a core at most, after a pause of the program's own.
constexpr std::uint32_t kMostTicksAStep = 20;
// The transmit queue the link asks of the driver: file data goes out while it has room.
constexpr std::size_t kTransmitRoom = 1024;

// The steps of interval ms the clock has moved on since lastTick, which moves with them. The
// cores' waits go by the clock, not by the steps: steps also come at once with every byte that
// arrives, and the waits must not run out faster for that. After a long pause of the program's
// own, no more than a few at once.
std::uint32_t ClockTicks(std::uint32_t& lastTick, std::uint32_t now, unsigned interval) {
    const std::uint32_t ticks = (now - lastTick) / interval;
    if (ticks > kMostTicksAStep) {
        lastTick = now;
        return kMostTicksAStep;
    }
    lastTick += ticks * interval;
    return ticks;
}

std::string LastPart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

ZmodemReceiver::ZmodemReceiver(TransferEndSink& end, TransferHost host, CommDriver& comm,
                               const TermState& state, TransferState& transfer)
    : port_{end, host, comm, state, transfer} {}

ZmodemReceiver::~ZmodemReceiver() = default;

void ZmodemReceiver::Start() {
    core_ = std::make_unique<ZmodemReceiverCore>(static_cast<ZmodemReceiveEffects&>(*this));
    running_ = true;
    lastTick_ = port_.host.timers.GetTickCount();
    partialName_.clear();
    core_->Start();
}

void ZmodemReceiver::DownloadStep() {
    if (!running_) return;
    if (!port_.BeginStep(TimerId::Download, *core_)) return;
    for (;;) {
        COMSTAT status;
        const int errors = port_.comm.GetCommError(port_.state.PortId, &status);
        if (port_.EndedByLostPort(errors)) {
            running_ = false;
            return;
        }
        if (errors != 0 || status.cbInQue == 0) break;
        std::uint8_t bytes[kReadChunk];
        const int got = port_.comm.ReadComm(port_.state.PortId, bytes, kReadChunk);
        if (got <= 0) break;
        if (core_->Receive(bytes, std::size_t(got)) == ZmodemReceiverCore::Outcome::Ended) return;
    }
    for (std::uint32_t ticks =
             ClockTicks(lastTick_, port_.host.timers.GetTickCount(), TimerInterval::Download);
         ticks > 0; --ticks)
        if (core_->Tick() == ZmodemReceiverCore::Outcome::Ended) return;
    port_.NextStep(TimerId::Download, TimerInterval::Download);
}

void ZmodemReceiver::Send(const std::uint8_t* bytes, std::size_t count) {
    port_.Send(bytes, int(count));
}

ZmodemReceiveEffects::Open ZmodemReceiver::OpenFile(ZmodemFileInfo& info, std::uint64_t& offset) {
    TransferState& t = port_.transfer;
    // A partial file is continued only when the sender asks for it (the user chose so there).
    if (!OpenZmodemDownload(t.TransferFile, info, info.resumeAsked, partialName_, offset))
        return Open::Failed;
    t.FileName = info.name;
    t.FileOpen = true;
    t.TotalBytes = info.hasLength ? info.length : 0;
    t.ByteCount = std::uint32_t(offset);
    ShowTransferCaption(port_.host.desktop, t, "Downloading: ");
    return Open::Opened;
}

bool ZmodemReceiver::WriteData(const std::uint8_t* bytes, std::size_t count) {
    return port_.transfer.TransferFile.Write(bytes, count);
}

bool ZmodemReceiver::EndFile(const ZmodemFileInfo& info) {
    TransferState& t = port_.transfer;
    std::string finalName, error;
    const long long length = t.TransferFile.Length();
    if (!FinishZmodemDownload(t.TransferFile, info, partialName_, finalName, error)) return false;
    t.FileOpen = false;
    t.DoneFiles.push_back({finalName, length > 0 ? std::uint64_t(length) : 0});
    return true;
}

void ZmodemReceiver::ShowProgress(std::uint64_t offset) {
    port_.transfer.ByteCount = std::uint32_t(offset);
    port_.ShowProgress();
}

void ZmodemReceiver::Finish() {
    running_ = false;
    port_.transfer.Completed = true;
    port_.end.EndTransfer();
}

void ZmodemReceiver::Abort(const std::string& message) {
    running_ = false;
    // The file closed by the abort stays under its partial name, which says what it is.
    port_.Abort(message, true);
}

ZmodemSender::ZmodemSender(TransferEndSink& end, TransferHost host, CommDriver& comm,
                           const TermState& state, TransferState& transfer)
    : port_{end, host, comm, state, transfer} {}

ZmodemSender::~ZmodemSender() = default;

void ZmodemSender::Start(const std::vector<std::string>& paths, bool telnet) {
    paths_ = paths;
    failed_.clear();
    started_ = 0;
    core_ = std::make_unique<ZmodemSenderCore>(static_cast<ZmodemSendEffects&>(*this), telnet);
    running_ = true;
    lastTick_ = port_.host.timers.GetTickCount();
    core_->Start();
}

void ZmodemSender::UploadStep() {
    if (!running_) return;
    if (!port_.BeginStep(TimerId::Upload, *core_)) return;
    COMSTAT status;
    const int errors = port_.comm.GetCommError(port_.state.PortId, &status);
    if (port_.EndedByLostPort(errors)) {
        running_ = false;
        return;
    }
    if (errors == 0 && status.cbInQue > 0) {
        std::uint8_t bytes[kReadChunk];
        const int got = port_.comm.ReadComm(port_.state.PortId, bytes, kReadChunk);
        if (got > 0 && core_->Receive(bytes, std::size_t(got)) == ZmodemSenderCore::Outcome::Ended)
            return;
    }
    const std::size_t queued = errors >= 0 ? status.cbOutQue : kTransmitRoom;
    const std::size_t room = queued < kTransmitRoom ? kTransmitRoom - queued : 0;
    const std::uint32_t ticks =
        ClockTicks(lastTick_, port_.host.timers.GetTickCount(), TimerInterval::Upload);
    if (core_->Tick(room, ticks) == ZmodemSenderCore::Outcome::Ended) return;
    port_.NextStep(TimerId::Upload, TimerInterval::Upload);
}

void ZmodemSender::Send(const std::uint8_t* bytes, std::size_t count) {
    port_.Send(bytes, int(count));
}

void ZmodemSender::FlushOutput() {
    port_.comm.FlushComm(port_.state.PortId, kTransmitQueue);
}

bool ZmodemSender::NextFile(ZmodemSendFile& file) {
    TransferState& t = port_.transfer;
    while (!paths_.empty() && failed_.empty()) {
        t.FileName = paths_.front();
        paths_.erase(paths_.begin());
        t.BatchIndex = ++started_;
        if (!t.TransferFile.OpenForReading(t.FileName)) {
            // The batch ends here; the message says which file stopped it.
            failed_ = FileFailureText("open", t.FileName, t.TransferFile.Error());
            return false;
        }
        const long long length = t.TransferFile.Length();
        struct stat info {};
        const bool known = stat(t.FileName.c_str(), &info) == 0;
        file.name = LastPart(t.FileName);
        file.length = length > 0 ? std::uint64_t(length) : 0;
        file.mtime = known ? std::uint64_t(info.st_mtime) : 0;
        file.mode = known ? std::uint32_t(info.st_mode & 0777) : 0644;
        t.TotalBytes = file.length;
        t.ByteCount = 0;
        ShowTransferCaption(port_.host.desktop, t, "Uploading: ");
        return true;
    }
    return false;
}

long ZmodemSender::ReadFile(std::uint64_t offset, std::uint8_t* bytes, std::size_t count) {
    return port_.transfer.TransferFile.ReadAt(offset, bytes, count);
}

void ZmodemSender::CloseFile(bool skipped) {
    TransferState& t = port_.transfer;
    t.TransferFile.Close();
    if (!skipped) t.DoneFiles.push_back({t.FileName, t.TotalBytes});
}

void ZmodemSender::ShowProgress(std::uint64_t offset) {
    port_.transfer.ByteCount = std::uint32_t(offset);
    port_.ShowProgress();
}

void ZmodemSender::Finish() {
    running_ = false;
    port_.transfer.Completed = failed_.empty();
    port_.end.EndTransfer();
    if (!failed_.empty()) ShowTransferMessage(port_.host.dialogs, failed_);
}

void ZmodemSender::Abort(const std::string& message) {
    running_ = false;
    port_.Abort(message, false);
}
