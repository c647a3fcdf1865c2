#pragma once
#include "platform/SurfaceHost.h"
#include "platform/fake/BoxGlyphs.h"
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One call of the window services that a test may want to see.
struct HostCall {
    enum class Kind {
        InvalidateRect, // rect, flag = erase
        UpdateWindow,
        ScrollWindow, // rect, a = dx, b = dy
        TextOut,      // rect = the run's cells in pixels, text = codes, fg/bg colours
        MessageBeep,
        CreateCaret, // a = width, b = height
        SetCaretPos, // a = x, b = y
        ShowCaret,
        DestroyCaret,
        SetWindowText,  // text
        ModifyMenu,     // a = id, text
        EnableMenuItem, // a = id, flag = enabled
        CheckMenuItem,  // a = id, flag = checked
        DrawMenuBar,
        MessageBox, // text, caption, a = style
        SetCursor,  // a = cursor
        WinHelp,    // text = help file, a = command
        ShowWindow,
        FileDialog, // caption, text = the preset path
        DirDialog,  // caption, text = the pattern
        RunDialog,  // caption, text = the resource name
        SetTimer,   // a = id, b = interval
        KillTimer,  // a = id
    };
    Kind kind = Kind::UpdateWindow;
    TRect rect{};
    bool flag = false;
    int a = 0;
    int b = 0;
    std::string text;
    std::string caption;
    COLORREF foreground = 0;
    COLORREF background = 0;
};

// A headless host for tests: a virtual clock that fires timers, a log of the calls that matter,
// and scripted answers for message boxes. Painting really happens, into the shared surface, so
// pixels can be checked.
class FakeHost : public SurfaceHost, private TextOutObserver {
public:
    // A message box's answer; it may advance the clock, as if time passed while the box was open.
    using MessageBoxScript = std::function<int(FakeHost& host)>;

    // On the console font when it can be read, otherwise a synthetic one (FakeHost::TestFont).
    FakeHost();
    explicit FakeHost(TerminalFont font);

    // The synthetic font: 8 x 16 cells, ascent 12; code 32 and 0 blank, 219 all ink, every other
    // code a distinct pattern.
    static TerminalFont TestFont();

    // Virtual time.
    std::uint64_t Now() const { return now_; }
    // Moves the clock on by ms, firing every timer that comes due on the way, in time order
    // (timers that handlers set included).
    void Advance(std::uint64_t ms);
    // Time passes inside a handler (work that takes long): the clock moves on by ms and no timer
    // fires; those that came due fire, late, at the next Advance.
    void PassTime(std::uint64_t ms) { now_ += ms; }
    bool TimerSet(unsigned id) const { return timers_.count(id) != 0; }
    std::optional<unsigned> TimerInterval(unsigned id) const;
    // The handle whose input would wake timer id early now, or -1 (no wake armed). The fake
    // host only keeps the wake; it fires every timer on time.
    int WakeHandle(unsigned id) const;
    // Fires timer id now, as its wake would when input arrives: the timer restarts its interval
    // and the wake is used up. Returns false (and fires nothing) when the timer is not set.
    bool FireNow(unsigned id);

    // The log.
    const std::vector<HostCall>& Calls() const { return calls_; }
    std::vector<HostCall> CallsOf(HostCall::Kind kind) const;
    std::size_t CountOf(HostCall::Kind kind) const;
    void ClearCalls() { calls_.clear(); }
    // TextOut runs are logged only while this is on (they are many).
    void RecordTextOut(bool on) { recordTextOut_ = on; }

    // Answers for the next message boxes, in order; with none scripted a box answers IDOK.
    void ScriptMessageBox(int answer);
    void ScriptMessageBox(MessageBoxScript script);

    // Answers for the next file dialogs, in order: the script may move the current directory
    // (as the user browsing would), advance the clock, and set path; it returns OK or not. With
    // none scripted a dialog is cancelled. A dialog for several files takes the same scripts:
    // each line of the path set is one file chosen.
    using FileDialogScript = std::function<bool(FakeHost& host, std::string& path)>;
    void ScriptFileDialog(FileDialogScript script) {
        fileDialogAnswers_.push_back(std::move(script));
    }

    // Answers for the next directory dialogs, in order: the script may move the current
    // directory (as the user browsing would) and advance the clock; it returns the end code.
    // With none scripted a dialog is cancelled.
    using DirDialogScript = std::function<int(FakeHost& host)>;
    void ScriptDirDialog(DirDialogScript script) { dirDialogAnswers_.push_back(std::move(script)); }

    // Answers for the next dialogs run by RunDialog, in order: the script may advance the clock
    // (as if time passed while the dialog was open), may edit the transfer record in place (as
    // the user's OK would leave it; nullptr for a dialog without one) and returns the id the
    // dialog ends with. The fake copies nothing itself, so a script that edits the record and
    // answers IDCANCEL misrepresents the real host. With none scripted a dialog ends with IDOK.
    // A record of the wrong size is refused as the real host refuses it: IDCANCEL, no script.
    using DialogScript =
        std::function<int(FakeHost& host, const DialogResource& resource, void* record)>;
    void ScriptDialog(DialogScript script) { dialogAnswers_.push_back(std::move(script)); }
    void ScriptDialog(int answer) {
        ScriptDialog([answer](FakeHost&, const DialogResource&, void*) { return answer; });
    }

    // What the window shows.
    struct CaretState {
        bool exists = false;
        bool visible = false;
        int x = 0, y = 0, width = 0, height = 0;
    };
    const CaretState& Caret() const { return caret_; }
    const std::string& WindowText() const { return windowText_; }
    // The note shown after the caption ("" for none).
    const std::string& TitleNote() const { return titleNote_; }
    // The far end's title shown between the caption and the note ("" for none).
    const std::string& HostTitle() const { return hostTitle_; }
    // The progress display: its text and percent; no text while none is shown.
    const std::optional<std::string>& ProgressText() const { return progressText_; }
    int ProgressPercent() const { return progressPercent_; }
    // The scroll bar as the window last set it (maximum negative: none). Its width counts as
    // 0 here, so that the size limits are the same with and without it.
    struct ScrollBarState {
        int maximum = -1;
        int position = 0;
        int page = 0;
    };
    const ScrollBarState& ScrollBar() const { return scrollBar_; }
    // The clipboard and the primary selection, which a test may also fill as the desktop would.
    std::u32string& Clipboard(bool primarySelection) {
        return primarySelection ? primary_ : clipboard_;
    }
    std::optional<std::string> MenuText(unsigned id) const;
    std::optional<bool> MenuEnabled(unsigned id) const;
    std::optional<bool> MenuChecked(unsigned id) const;

    // Window services.
    void ShowWindow() override;
    bool WindowShown() const { return shown_; }
    void SetTimer(unsigned id, unsigned intervalMs) override;
    void KillTimer(unsigned id) override;
    void WakeTimerOnInput(unsigned id, int handle) override;
    std::uint32_t GetTickCount() override { return std::uint32_t(now_); }
    // Glyphs whose pictures are known exactly (BoxGlyphs), at the zoom.
    GlyphSource* ScalableGlyphs() override {
        glyphs_.SetZoom(GetZoom());
        return &glyphs_;
    }
    void InvalidateRect(const TRect* rect, bool erase) override;
    void UpdateWindow() override;
    void ScrollWindow(int dx, int dy, const TRect* rect, const TRect* clip) override;
    // Counted, not logged: the poll says it after every poll that emptied the line.
    void OutputSettled() override { ++outputSettled_; }
    int OutputSettledCount() const { return outputSettled_; }
    int GetSystemMetrics(SystemMetric metric) override;
    void MessageBeep(unsigned type) override;
    void CreateCaret(int width, int height) override;
    void SetCaretPos(int x, int y) override;
    void ShowCaret() override;
    void DestroyCaret() override;
    void SetWindowText(const char* text) override;
    void SetTitleNote(const char* note) override { titleNote_ = note ? note : ""; }
    void SetHostTitle(const char* title) override { hostTitle_ = title ? title : ""; }
    void ShowProgress(int percent, const char* text) override;
    void SetScrollBar(int maximum, int position, int page) override {
        scrollBar_ = {maximum, position, page};
    }
    void SetClipboardText(const std::u32string& text, bool primarySelection) override {
        Clipboard(primarySelection) = text;
    }
    std::u32string GetClipboardText(bool primarySelection) override {
        return Clipboard(primarySelection);
    }
    void ModifyMenu(unsigned id, const char* text) override;
    void EnableMenuItem(unsigned id, bool enabled) override;
    void CheckMenuItem(unsigned id, bool checked) override;
    void DrawMenuBar() override;
    int MessageBox(const char* text, const char* caption, unsigned style) override;
    WindowClass::Cursor SetCursor(WindowClass::Cursor cursor) override;
    bool FileDialog(const char* caption, std::string& path) override;
    bool FilesDialog(const char* caption, const std::string& pattern,
                     std::vector<std::string>& paths) override;
    int DirDialog(const char* caption, const char* pattern) override;
    int RunDialog(const DialogResource& resource, void* record = nullptr,
                  std::size_t recordSize = 0) override;
    void WinHelp(const char* helpFile, unsigned command) override;

private:
    struct Timer {
        unsigned interval;
        std::uint64_t due;
        std::uint64_t order; // ties fire in the order the timers were set
    };
    void Fire(std::map<unsigned, Timer>::iterator timer);
    struct MenuState {
        std::optional<std::string> text;
        std::optional<bool> enabled;
        std::optional<bool> checked;
    };

    void OnTextOut(int x, int y, COLORREF text, COLORREF background, const std::uint8_t* codes,
                   int count) override;
    void Log(HostCall call) { calls_.push_back(std::move(call)); }

    bool shown_ = false;
    std::uint64_t now_ = 0;
    std::uint64_t timerOrder_ = 0;
    std::map<unsigned, Timer> timers_;
    std::map<unsigned, int> wakes_;
    std::vector<HostCall> calls_;
    bool recordTextOut_ = true;
    std::deque<MessageBoxScript> messageBoxAnswers_;
    std::deque<FileDialogScript> fileDialogAnswers_;
    std::deque<DirDialogScript> dirDialogAnswers_;
    std::deque<DialogScript> dialogAnswers_;
    CaretState caret_;
    std::string windowText_;
    std::string titleNote_;
    std::string hostTitle_;
    std::optional<std::string> progressText_;
    int progressPercent_ = -1;
    std::map<unsigned, MenuState> menu_;
    std::map<SystemMetric, int> metrics_;
    ScrollBarState scrollBar_;
    int outputSettled_ = 0;
    BoxGlyphs glyphs_;
    std::u32string clipboard_;
    std::u32string primary_;
    WindowClass::Cursor cursor_ = WindowClass::Cursor::Arrow;
};
