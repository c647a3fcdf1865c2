#include "transfer/TransferCaption.h"
#include "common/Timers.h"
#include <algorithm>
#include <cstdio>

void ShowTransferCaption(DesktopHost& desktop, TransferState& transfer, const char* what) {
    // The caption is bounded; a long path is cut there (the file keeps its whole path).
    std::snprintf(transfer.CaptionBase, sizeof transfer.CaptionBase, "%s%s", what,
                  transfer.FileName.c_str());
    desktop.SetWindowText(transfer.CaptionBase);
}

void ShowTransferProgress(DesktopHost& desktop, const TransferState& transfer) {
    // CaptionBase is bounded; the count always fits behind it.
    constexpr std::size_t kCountCapacity = sizeof " (4294967295)";
    char caption[sizeof transfer.CaptionBase + kCountCapacity];
    std::snprintf(caption, sizeof caption, "%s (%lu)", transfer.CaptionBase,
                  static_cast<unsigned long>(transfer.ByteCount));
    desktop.SetWindowText(caption);
    const TransferProgress progress = ProgressText(transfer);
    desktop.ShowProgress(progress.percent, progress.text);
}

void ShowTransferWaiting(DesktopHost& desktop, const char* text) {
    desktop.ShowProgress(-1, text);
}

namespace {
// A byte count as people read it: 512 bytes, 1.5 KB, 12 KB, 3.4 MB.
struct Amount {
    explicit Amount(double bytes) {
        if (bytes < 1024)
            std::snprintf(text, sizeof text, "%.0f bytes", bytes);
        else if (bytes < 10 * 1024)
            std::snprintf(text, sizeof text, "%.1f KB", bytes / 1024);
        else if (bytes < 1024.0 * 1024)
            std::snprintf(text, sizeof text, "%.0f KB", bytes / 1024);
        else
            std::snprintf(text, sizeof text, "%.1f MB", bytes / (1024.0 * 1024));
    }
    char text[24];
};
} // namespace

TransferProgress ProgressText(const TransferState& t) {
    TransferProgress progress;
    // The last block is counted whole; the file ends at its length.
    const double total = double(t.TotalBytes);
    const double done = t.TotalBytes > 0 ? std::min(double(t.ByteCount), total) : t.ByteCount;
    const double seconds = t.ElapsedMs / 1000.0;
    // The rate over the whole transfer: the files of a batch sent before this one count too.
    double before = 0;
    for (const TransferState::DoneFile& file : t.DoneFiles)
        before += double(file.bytes);
    const double rate = seconds > 0 ? (before + done) / seconds : 0;
    char rateText[32] = "";
    if (rate > 0) std::snprintf(rateText, sizeof rateText, ", %s/s", Amount(rate).text);
    // "file 2 of 3, " in a batch of several.
    char place[32] = "";
    if (t.BatchFiles > 1)
        std::snprintf(place, sizeof place, "file %d of %d, ", t.BatchIndex, t.BatchFiles);
    if (t.TotalBytes == 0) {
        std::snprintf(progress.text, sizeof progress.text, "%s%s%s", place, Amount(done).text,
                      rateText);
        return progress;
    }
    progress.percent = int(done * 100 / total);
    char left[32] = "";
    if (rate > 0) {
        const long secondsLeft = long((total - done) / rate + 0.5);
        std::snprintf(left, sizeof left, ", %ld:%02ld left", secondsLeft / 60, secondsLeft % 60);
    }
    std::snprintf(progress.text, sizeof progress.text, "%s%d%% %s of %s%s%s", place,
                  progress.percent, Amount(done).text, Amount(total).text, rateText, left);
    return progress;
}

namespace {
// A count of bytes with its thousands apart, as people read it: "4 000 000".
std::string Grouped(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ' ';
        grouped += digits[i];
    }
    return grouped;
}
std::string LastPart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

std::string TransferResultText(const TransferState& transfer, std::uint32_t elapsedMs) {
    const auto& files = transfer.DoneFiles;
    if (files.empty()) return "";
    std::uint64_t bytes = 0;
    for (const TransferState::DoneFile& file : files)
        bytes += file.bytes;
    std::string text = transfer.Receiving ? "Received " : "Sent ";
    if (files.size() == 1) {
        text += LastPart(files[0].name);
    } else {
        text += std::to_string(files.size()) + " files (";
        for (std::size_t i = 0; i < files.size(); ++i)
            text += (i ? ", " : "") + LastPart(files[i].name);
        text += ")";
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", elapsedMs / 1000.0);
    return text + ", " + Grouped(bytes) + (bytes == 1 ? " byte in " : " bytes in ") + seconds +
           " s";
}
