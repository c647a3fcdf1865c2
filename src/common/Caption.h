#pragma once

// The program's caption: the main window's title and every message box's caption.
inline constexpr const char* kProgramCaption = "KVTW 1.01";
