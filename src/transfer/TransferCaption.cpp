#include "transfer/TransferCaption.h"
#include <cstdio>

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
