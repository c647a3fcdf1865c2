#pragma once
#include "platform/Host.h"
#include "transfer/TransferState.h"
#include <string>

// The window caption while a transfer runs: what it does, the file, the bytes so far.

// Sets CaptionBase to what and the transfer's file name ("Downloading: report.txt"), cut at its
// capacity, and shows it as the caption.
void ShowTransferCaption(Host& host, TransferState& transfer, const char* what);
// The caption during a transfer: CaptionBase and the bytes so far, " (1024)"; beside it the
// progress display (ProgressText).
void ShowTransferProgress(Host& host, const TransferState& transfer);

// The progress display's text for the bytes so far: with a known total "18% 12 of 64 KB,
// 3.2 KB/s, 0:15 left", otherwise "12 KB, 3.2 KB/s"; the rate from the steps since the start.
// percent: 0..100, or -1 without a total.
std::string ProgressText(const TransferState& transfer, int& percent);
// The progress display while the transfer waits for the other side to begin.
void ShowTransferWaiting(Host& host, const char* text);
