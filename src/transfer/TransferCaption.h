#pragma once
#include "platform/Host.h"
#include "transfer/TransferState.h"

// The window caption while a transfer runs: what it does, the file, the bytes so far.

// Sets CaptionBase to what and the transfer's file name ("Downloading: report.txt"), cut at its
// capacity, and shows it as the caption.
void ShowTransferCaption(Host& host, TransferState& transfer, const char* what);
// The caption during a transfer: CaptionBase and the bytes so far, " (1024)".
void ShowTransferProgress(Host& host, const TransferState& transfer);
