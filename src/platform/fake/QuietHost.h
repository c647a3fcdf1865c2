#pragma once
#include "platform/SurfaceHost.h"

// A host that does what the real one does with pixels (invalidation, painting into the surface,
// scrolling) and nothing else: no log, no timers, no caret or menu. With painting off it does
// not even paint, which leaves the interpreter's own cost. For benchmarks and fuzzing.
class QuietHost : public SurfaceHost {
public:
    explicit QuietHost(TerminalFont font, bool paint = true)
        : SurfaceHost(std::move(font)), paint_(paint) {}

    void InvalidateRect(const TRect* rect, bool erase) override {
        if (paint_) SurfaceHost::InvalidateRect(rect, erase);
    }
    void UpdateWindow() override {
        if (paint_) SurfaceHost::UpdateWindow();
    }
    void ScrollWindow(int dx, int dy, const TRect* rect, const TRect* clip) override {
        if (paint_) SurfaceHost::ScrollWindow(dx, dy, rect, clip);
    }
    void ShowWindow() override {}
    void SetTimer(unsigned, unsigned) override {}
    void KillTimer(unsigned) override {}
    std::uint32_t GetTickCount() override { return 0; }
    int GetSystemMetrics(SystemMetric) override { return 0; }
    void MessageBeep(unsigned) override {}
    void CreateCaret(int, int) override {}
    void SetCaretPos(int, int) override {}
    void ShowCaret() override {}
    void DestroyCaret() override {}
    void SetWindowText(const char*) override {}
    void ModifyMenu(unsigned, const char*) override {}
    void EnableMenuItem(unsigned, bool) override {}
    void CheckMenuItem(unsigned, bool) override {}
    void DrawMenuBar() override {}
    int MessageBox(const char*, const char*, unsigned) override { return IDOK; }
    WindowClass::Cursor SetCursor(WindowClass::Cursor cursor) override { return cursor; }
    void WinHelp(const char*, unsigned) override {}
    bool FileDialog(const char*, std::string&) override { return false; }
    int DirDialog(const char*, const char*) override { return IDCANCEL; }
    int RunDialog(const DialogResource&, void* = nullptr, std::size_t = 0) override {
        return IDCANCEL;
    }

private:
    bool paint_;
};
