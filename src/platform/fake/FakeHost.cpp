/*
 * Stands in for a real window in tests, with time, input and dialog answers supplied by the test.
 * Logged services first append a HostCall, then update the remembered state or pass on to
 * SurfaceHost, so whatever a call triggers comes later in the log than the call itself. Timers run
 * off the virtual clock: both Advance and FireNow end in Fire, which hands the timer to the
 * attached window. Dialogs take scripted answers from queues, oldest first, so scripts must be
 * queued before the code that opens the dialog runs.
 */
#include "platform/fake/FakeHost.h"
#include <algorithm>
#include <utility>

namespace {
HostCall MakeCall(HostCall::Kind kind, int a = 0, int b = 0) {
    HostCall call;
    call.kind = kind;
    call.a = a;
    call.b = b;
    return call;
}

HostCall MakeCall(HostCall::Kind kind, const TRect& rect, bool flag, int a = 0, int b = 0) {
    HostCall call = MakeCall(kind, a, b);
    call.rect = rect;
    call.flag = flag;
    return call;
}

// The text is copied into a std::string, so it must be a terminated string and not null.
HostCall MakeTextCall(HostCall::Kind kind, const char* text, int a = 0) {
    HostCall call = MakeCall(kind, a);
    call.text = text;
    return call;
}

// Which font comes back depends on the machine, and a failed load is silent. A test that checks
// glyph pixels gets the same ones everywhere by passing TestFont() to the other constructor.
TerminalFont ConsoleOrTestFont() {
    TerminalFont font;
    std::string error;
    if (LoadPsfFont(kDefaultConsoleFontPath, font, error)) return font;
    return FakeHost::TestFont();
}
} // namespace

FakeHost::FakeHost() : FakeHost(ConsoleOrTestFont()) {}

FakeHost::FakeHost(TerminalFont font) : SurfaceHost(std::move(font)) {
    // A frame, caption and menu bar of plausible sizes, so the size limits add them up.
    metrics_[SystemMetric::CxFrame] = 4;
    metrics_[SystemMetric::CyFrame] = 4;
    metrics_[SystemMetric::CyCaption] = 20;
    metrics_[SystemMetric::CyMenu] = 20;
    // Text runs reach OnTextOut through this registration; without it no TextOut call would be
    // logged.
    SetTextOutObserver(this);
}

TerminalFont FakeHost::TestFont() {
    constexpr int kWidth = 8, kHeight = 16, kAscent = 12;
    TerminalFont font(kWidth, kHeight, kAscent);
    for (int code = 0; code < TerminalFont::kGlyphCount; ++code) {
        if (code == 0 || code == ' ') continue;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Eight successive rows spell the code's bits, lowest first, on the even columns,
                // which is what makes the patterns distinct. Code 65 has bits 0 and 6 set, so rows
                // 0, 6, 8 and 14 get ink at x = 0, 2, 4 and 6.
                const bool patterned = ((code >> (y % 8)) & 1) != 0 && x % 2 == 0;
                font.SetPixel(std::uint8_t(code), x, y, code == 219 || patterned);
            }
    }
    font.SetSource("test font");
    return font;
}

// With a 100 ms timer set at 0, Advance(250) fires at 100 and 200 and leaves the clock at 250, the
// next firing being due at 300.
void FakeHost::Advance(std::uint64_t ms) {
    const std::uint64_t target = now_ + ms;
    for (;;) {
        // The search starts afresh after each firing, because a handler may set or kill timers and
        // so invalidate a kept iterator.
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.due > target) continue;
            if (next == timers_.end() || it->second.due < next->second.due ||
                (it->second.due == next->second.due && it->second.order < next->second.order))
                next = it;
        }
        if (next == timers_.end()) break;
        // A handler that called PassTime may have moved the clock beyond this due time, and it
        // must not run backwards. A 10 ms timer left until 35 fires once at 35 and is next due at
        // 45; the missed periods are not made up.
        now_ = std::max(now_, next->second.due);
        Fire(next);
    }
    now_ = std::max(now_, target);
}

std::optional<unsigned> FakeHost::TimerInterval(unsigned id) const {
    auto it = timers_.find(id);
    if (it == timers_.end()) return std::nullopt;
    return it->second.interval;
}

std::vector<HostCall> FakeHost::CallsOf(HostCall::Kind kind) const {
    std::vector<HostCall> result;
    for (const HostCall& call : calls_)
        if (call.kind == kind) result.push_back(call);
    return result;
}

std::size_t FakeHost::CountOf(HostCall::Kind kind) const {
    return std::size_t(std::count_if(calls_.begin(), calls_.end(),
                                     [kind](const HostCall& call) { return call.kind == kind; }));
}

void FakeHost::ScriptMessageBox(int answer) {
    messageBoxAnswers_.push_back([answer](FakeHost&) { return answer; });
}

void FakeHost::ScriptMessageBox(MessageBoxScript script) {
    messageBoxAnswers_.push_back(std::move(script));
}

// Empty both for an id no menu call has named and for one whose text was not set, for instance
// when it was merely enabled.
std::optional<std::string> FakeHost::MenuText(unsigned id) const {
    auto it = menu_.find(id);
    return it == menu_.end() ? std::nullopt : it->second.text;
}

std::optional<bool> FakeHost::MenuEnabled(unsigned id) const {
    auto it = menu_.find(id);
    return it == menu_.end() ? std::nullopt : it->second.enabled;
}

std::optional<bool> FakeHost::MenuChecked(unsigned id) const {
    auto it = menu_.find(id);
    return it == menu_.end() ? std::nullopt : it->second.checked;
}

void FakeHost::ShowWindow() {
    Log(MakeCall(HostCall::Kind::ShowWindow));
    shown_ = true;
}

void FakeHost::SetTimer(unsigned id, unsigned intervalMs) {
    Log(MakeCall(HostCall::Kind::SetTimer, int(id), int(intervalMs)));
    // Setting an existing id replaces it, with a fresh due time and a new place among ties. An
    // interval of 0 is kept as given but counts as 1 ms.
    timers_[id] = Timer{intervalMs, now_ + std::max(intervalMs, 1u), timerOrder_++};
}

void FakeHost::KillTimer(unsigned id) {
    Log(MakeCall(HostCall::Kind::KillTimer, int(id)));
    timers_.erase(id);
    // The wake goes too, so a later timer with the same id does not inherit it.
    wakes_.erase(id);
}

void FakeHost::WakeTimerOnInput(unsigned id, int handle) {
    if (handle < 0)
        wakes_.erase(id);
    else
        wakes_[id] = handle;
}

bool FakeHost::FireNow(unsigned id) {
    const auto timer = timers_.find(id);
    if (timer == timers_.end()) return false;
    Fire(timer);
    return true;
}

// A firing restarts the timer's interval from now and uses its wake up.
void FakeHost::Fire(std::map<unsigned, Timer>::iterator timer) {
    // The id is copied and the due time renewed before the handler runs, since the handler may
    // kill this timer or set it anew. The iterator must not be used after WMTimer.
    const unsigned id = timer->first;
    // At least 1 ms ahead: with an interval of 0 the timer would stay due and Advance would not
    // end.
    timer->second.due = now_ + std::max(timer->second.interval, 1u);
    wakes_.erase(id);
    if (TWindow* window = AttachedWindow()) window->WMTimer(id);
}

int FakeHost::WakeHandle(unsigned id) const {
    const auto wake = wakes_.find(id);
    return wake == wakes_.end() ? -1 : wake->second;
}

void FakeHost::InvalidateRect(const TRect* rect, bool erase) {
    // A null rect is logged as the whole client area, while the base class still gets the null.
    Log(MakeCall(HostCall::Kind::InvalidateRect, rect ? *rect : GetClientRect(), erase));
    SurfaceHost::InvalidateRect(rect, erase);
}

void FakeHost::UpdateWindow() {
    Log(MakeCall(HostCall::Kind::UpdateWindow));
    SurfaceHost::UpdateWindow();
}

void FakeHost::ScrollWindow(int dx, int dy, const TRect* rect, const TRect* clip) {
    Log(MakeCall(HostCall::Kind::ScrollWindow, rect ? *rect : GetClientRect(), false, dx, dy));
    SurfaceHost::ScrollWindow(dx, dy, rect, clip);
}

int FakeHost::GetSystemMetrics(SystemMetric metric) {
    // A metric not set in the constructor reads as 0, and the lookup adds it to the map.
    return metrics_[metric];
}

void FakeHost::MessageBeep(unsigned type) {
    Log(MakeCall(HostCall::Kind::MessageBeep, int(type)));
}

void FakeHost::CreateCaret(int width, int height) {
    Log(MakeCall(HostCall::Kind::CreateCaret, width, height));
    // A new caret starts hidden at the old position, so ShowCaret must follow.
    caret_ = CaretState{true, false, caret_.x, caret_.y, width, height};
}

void FakeHost::SetCaretPos(int x, int y) {
    Log(MakeCall(HostCall::Kind::SetCaretPos, x, y));
    caret_.x = x;
    caret_.y = y;
}

void FakeHost::ShowCaret() {
    Log(MakeCall(HostCall::Kind::ShowCaret));
    if (caret_.exists) caret_.visible = true;
}

void FakeHost::DestroyCaret() {
    Log(MakeCall(HostCall::Kind::DestroyCaret));
    caret_.exists = false;
    caret_.visible = false;
}

void FakeHost::ShowProgress(int percent, const char* text) {
    progressPercent_ = percent;
    if (text)
        progressText_ = text;
    else
        progressText_.reset();
}

void FakeHost::SetWindowText(const char* text) {
    Log(MakeTextCall(HostCall::Kind::SetWindowText, text));
    windowText_ = text;
}

void FakeHost::ModifyMenu(unsigned id, const char* text) {
    Log(MakeTextCall(HostCall::Kind::ModifyMenu, text, int(id)));
    menu_[id].text = text;
}

void FakeHost::EnableMenuItem(unsigned id, bool enabled) {
    // The braces stand for an empty rect and pick the overload that carries a flag.
    Log(MakeCall(HostCall::Kind::EnableMenuItem, {}, enabled, int(id)));
    menu_[id].enabled = enabled;
}

void FakeHost::CheckMenuItem(unsigned id, bool checked) {
    Log(MakeCall(HostCall::Kind::CheckMenuItem, {}, checked, int(id)));
    menu_[id].checked = checked;
}

void FakeHost::DrawMenuBar() {
    Log(MakeCall(HostCall::Kind::DrawMenuBar));
}

int FakeHost::MessageBox(const char* text, const char* caption, unsigned style) {
    HostCall call = MakeTextCall(HostCall::Kind::MessageBox, text, int(style));
    call.caption = caption;
    Log(std::move(call));
    if (messageBoxAnswers_.empty()) return IDOK;
    // The script leaves the queue before it runs, so it may itself open a box, which takes the
    // next answer, or queue more.
    MessageBoxScript script = std::move(messageBoxAnswers_.front());
    messageBoxAnswers_.pop_front();
    return script(*this);
}

WindowClass::Cursor FakeHost::SetCursor(WindowClass::Cursor cursor) {
    Log(MakeCall(HostCall::Kind::SetCursor, int(cursor)));
    return std::exchange(cursor_, cursor);
}

bool FakeHost::FileDialog(const char* caption, std::string& path) {
    // Logged before the script runs, so the entry holds the preset path and not the one chosen.
    HostCall call = MakeTextCall(HostCall::Kind::FileDialog, path.c_str());
    call.caption = caption;
    Log(std::move(call));
    if (fileDialogAnswers_.empty()) return false;
    FileDialogScript script = std::move(fileDialogAnswers_.front());
    fileDialogAnswers_.pop_front();
    return script(*this, path);
}

// Runs as a single FileDialog, logged with the pattern as its text. On cancel paths is left alone;
// an answer with nothing but line breaks clears it and returns false.
bool FakeHost::FilesDialog(const char* caption, const std::string& pattern,
                           std::vector<std::string>& paths) {
    std::string chosen = pattern;
    if (!FileDialog(caption, chosen)) return false;
    paths.clear();
    std::size_t start = 0;
    while (start <= chosen.size()) {
        // Without a further line break the end is the string's size, and the next start then lies
        // beyond it and stops the loop. "a\n\nbc" gives "a" and "bc", the empty line being
        // skipped.
        const std::size_t end = std::min(chosen.find('\n', start), chosen.size());
        if (end > start) paths.push_back(chosen.substr(start, end - start));
        start = end + 1;
    }
    return !paths.empty();
}

int FakeHost::DirDialog(const char* caption, const char* pattern) {
    HostCall call = MakeTextCall(HostCall::Kind::DirDialog, pattern);
    call.caption = caption;
    Log(std::move(call));
    if (dirDialogAnswers_.empty()) return IDCANCEL;
    DirDialogScript script = std::move(dirDialogAnswers_.front());
    dirDialogAnswers_.pop_front();
    return script(*this);
}

int FakeHost::RunDialog(const DialogResource& resource, void* record, std::size_t recordSize) {
    HostCall call = MakeTextCall(HostCall::Kind::RunDialog, resource.name);
    call.caption = resource.caption;
    Log(std::move(call));
    // A refused record is still logged but uses up no script, so the queued answer waits for the
    // next dialog.
    if (!AcceptTransferRecord(resource, record, recordSize)) return IDCANCEL;
    if (dialogAnswers_.empty()) return IDOK;
    DialogScript script = std::move(dialogAnswers_.front());
    dialogAnswers_.pop_front();
    return script(*this, resource, record);
}

void FakeHost::WinHelp(const char* helpFile, unsigned command) {
    Log(MakeTextCall(HostCall::Kind::WinHelp, helpFile, int(command)));
}

void FakeHost::OnTextOut(int x, int y, COLORREF text, COLORREF background,
                         const std::uint8_t* codes, int count) {
    if (!recordTextOut_) return;
    HostCall call = MakeCall(HostCall::Kind::TextOut, count);
    // With 8 x 16 cells, three codes at (16, 32) give the rect {16, 32, 40, 48}.
    call.rect = {x, y, x + count * Font().Width(), y + Font().Height()};
    // Copied by length, because a run may contain code 0.
    call.text.assign(reinterpret_cast<const char*>(codes), std::size_t(count));
    call.foreground = text;
    call.background = background;
    Log(std::move(call));
}
