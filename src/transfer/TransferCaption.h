#pragma once
#include "platform/DesktopHost.h"
#include "transfer/TransferState.h"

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
// The progress display while the transfer waits for the other side to begin.
void ShowTransferWaiting(DesktopHost& desktop, const char* text);
