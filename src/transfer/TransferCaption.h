#pragma once
#include "platform/DesktopHost.h"
#include "transfer/TransferState.h"
#include <cstdint>
#include <string>

// The window caption while a transfer runs: what it does, the file, the bytes so far.

// Sets CaptionBase to what and the transfer's file name ("Downloading: report.txt"), cut at its
// capacity, and shows it as the caption.
void ShowTransferCaption(DesktopHost& desktop, TransferState& transfer, const char* what);
// The caption during a transfer: CaptionBase and the bytes so far, " (1024)"; beside it the
// progress display (ProgressText).
void ShowTransferProgress(DesktopHost& desktop, const TransferState& transfer);

// The progress display for the bytes so far: percent 0..100, or -1 without a total, and a text
// of fixed capacity (it is made after every block): with a known total "18% 12 of 64 KB,
// 3.2 KB/s, 0:15 left", otherwise "12 KB, 3.2 KB/s"; the rate from the steps since the start.
struct TransferProgress {
    int percent = -1;
    char text[96] = "";
};
TransferProgress ProgressText(const TransferState& transfer);
// What a transfer that ended as it should did, for the caption and the log: "Received
// GAME.1.ZIP, 4 000 000 bytes in 1.5 s", "Sent 3 files (a.txt, b.txt, c.txt), 12 345 bytes in
// 0.8 s"; the files by the last part of their names. "" for a transfer that moved no file.
std::string TransferResultText(const TransferState& transfer, std::uint32_t elapsedMs);
// The progress display while the transfer waits for the other side to begin.
void ShowTransferWaiting(DesktopHost& desktop, const char* text);
