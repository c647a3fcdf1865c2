#include "link/SessionLog.h"
#include "common/MenuIds.h"
#include "common/ModalScope.h"
#include "common/ProgramMessage.h"
#include "platform/DialogControls.h"
#include "platform/TerminalFont.h"
#include "terminal/AnsiRecognizer.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kTab = 9;

constexpr int kRawId = 101;
constexpr int kTextId = 102;
constexpr int kTimestampsId = 103;

// The character code page 437 code shows as, in UTF-8.
std::size_t Utf8(char32_t c, std::uint8_t* out) {
    if (c < 0x80) {
        out[0] = std::uint8_t(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = std::uint8_t(0xC0 | (c >> 6));
        out[1] = std::uint8_t(0x80 | (c & 0x3F));
        return 2;
    }
    // Three bytes reach up to U+FFFF, the most this function can encode. U+2592 splits into 2,
    // 0x16 and 0x12 and gives E2 96 92.
    out[0] = std::uint8_t(0xE0 | (c >> 12));
    out[1] = std::uint8_t(0x80 | ((c >> 6) & 0x3F));
    out[2] = std::uint8_t(0x80 | (c & 0x3F));
    return 3;
}
} // namespace

const DialogResource& LogDialog() {
    using namespace DialogControls;
    static constexpr DialogControl controls[] = {
        GroupBox(-1, "Write", 8, 4, 120, 40),
        Radio(kRawId, "&Raw bytes", 14, 14, 100, 10, true),
        Radio(kTextId, "&Text lines", 14, 28, 100, 10),
        CheckBox(kTimestampsId, "Time &stamps (text lines)", 8, 50, 120, 12, kTabStop | kGroup),
        Button(IDOK, "&Ok", 136, 8, 50, 16, true),
        Button(IDCANCEL, "&Cancel", 136, 28, 50, 16),
    };
    static constexpr int transfer[] = {kRawId, kTextId, kTimestampsId};
    static constexpr DialogResource dialog{.name = "LOG_OPTIONS",
                                           .caption = "Log",
                                           .x = 66,
                                           .y = 32,
                                           .cx = 194,
                                           .cy = 70,
                                           .controls = controls,
                                           .transfer = transfer};
    return dialog;
}

SessionLog::SessionLog(DialogHost& dialogs, DesktopHost& desktop, TermState& state, Clock clock)
    : dialogs_(dialogs), desktop_(desktop), state_(state), clock_(std::move(clock)) {}

SessionLog::~SessionLog() {
    // A log still open here resets the menu and title through the host, so the host must outlive
    // this object.
    Stop();
}

std::string SessionLog::LocalTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // The date and time take 19 characters, and n is that count, so the milliseconds start on the
    // ending zero; 7 ms adds ".007 ", with the space that parts the stamp from the text.
    std::snprintf(text + n, sizeof text - n, ".%03d ", int(millis));
    return text;
}

void SessionLog::CmLog() {
    if (Running()) {
        Stop();
        return;
    }
    const ModalScope modal(state_);
    std::string path = path_.empty() ? "kvtw.log" : path_;
    if (!dialogs_.FileDialog("Log File", path)) return;
    LogOptions options = options_;
    if (dialogs_.RunDialog(LogDialog(), &options, sizeof options) != IDOK) return;
    std::string error;
    if (!Start(path, options, error))
        ShowProgramMessage(dialogs_, "The log will not open: " + path + ": " + error);
}

bool SessionLog::Start(const std::string& path, const LogOptions& options, std::string& error) {
    // Stop comes before path_ changes, because flushing the old log can fail and that message
    // names path_. The new path and options are kept even when Create fails, so CmLog offers that
    // path next time.
    Stop();
    path_ = path;
    options_ = options;
    if (!file_.Create(path)) {
        error = file_.Error();
        return false;
    }
    pending_.Clear();
    lineStarted_ = true;
    failed_ = false;
    buffered_ = 0;
    ShowState();
    return true;
}

void SessionLog::Stop() {
    if (!file_.IsOpen()) return;
    Flush();
    file_.Close();
    ShowState();
}

void SessionLog::ShowState() {
    const bool running = file_.IsOpen();
    desktop_.ModifyMenu(MenuId::Log, running ? "Stop &Log" : "Start &Log...");
    const std::string note = running ? " - logging to " + path_ : std::string();
    desktop_.SetTitleNote(note.c_str());
}

void SessionLog::Received(const std::uint8_t* bytes, int count) {
    if (!file_.IsOpen() || count <= 0) return;
    if (options_.Raw) {
        Flush();
        Write(bytes, std::size_t(count));
        return;
    }
    if (vt_) {
        vtParser_.Feed(bytes, std::size_t(count));
        Flush();
        return;
    }
    for (int i = 0; i < count; ++i) {
        const AnsiEvent event = RecognizeAnsiByte(pending_, bytes[i]);
        switch (event.kind) {
        case AnsiEvent::Kind::Text: WriteText(bytes[i]); break;
        case AnsiEvent::Kind::PendingAsText:
            for (std::uint8_t j = 0; j < pending_.Length; ++j)
                WriteText(pending_.Chars[j]);
            pending_.Clear();
            break;
        case AnsiEvent::Kind::ControlSequence: pending_.Clear(); break;
        default: break; // part of a sequence, or one that shows nothing
        }
    }
    // What came is on disk before the next poll: a log read while the session runs is current.
    Flush();
}

// A text character: a line feed ends the line; the other control bytes (carriage return,
// backspace, bell) move the cursor or sound and are not text, but a tab stays a tab and an
// escape byte the screen shows (of a sequence it does not know) is its glyph; every other code
// is its code page 437 character.
void SessionLog::WriteText(std::uint8_t byte) {
    if (byte == kLineFeed) {
        EndLine();
        return;
    }
    if (byte < 32 && byte != kTab && byte != kAnsiEscape) return;
    WriteCharacter(byte == kTab ? U'\t' : kCp437ToUnicode[byte]);
}

void SessionLog::Note(const std::string& text) {
    if (!file_.IsOpen() || options_.Raw) return;
    if (!lineStarted_) EndLine();
    if (options_.Timestamps) {
        const std::string stamp = clock_();
        Write(reinterpret_cast<const std::uint8_t*>(stamp.data()), stamp.size());
    }
    const std::string line = "*** " + text + "\n";
    Write(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
    lineStarted_ = true;
    Flush();
}

void SessionLog::EndLine() {
    // An empty line has its time too (the blank that parts a stamp from its text left out), so
    // a pause between two bursts of output reads in the log as when it happened.
    if (lineStarted_ && options_.Timestamps) {
        std::string stamp = clock_();
        if (!stamp.empty() && stamp.back() == ' ') stamp.pop_back();
        Write(reinterpret_cast<const std::uint8_t*>(stamp.data()), stamp.size());
    }
    const std::uint8_t end = '\n';
    Write(&end, 1);
    lineStarted_ = true;
}

void SessionLog::WriteCharacter(char32_t c) {
    if (lineStarted_ && options_.Timestamps) {
        const std::string stamp = clock_();
        Write(reinterpret_cast<const std::uint8_t*>(stamp.data()), stamp.size());
    }
    lineStarted_ = false;
    std::uint8_t utf8[4];
    Write(utf8, Utf8(c, utf8));
}

void SessionLog::ReadAsVt(bool vt, Charset charset) {
    vt_ = vt;
    vtParser_.Reset();
    vtParser_.SetEightBitControls(charset == Charset::Latin1);
    vtText_.decoder.SetCharset(charset);
    pending_.Clear();
}

void SessionLog::VtText::Print(const std::uint8_t* bytes, std::size_t n) {
    decoder.Decode(bytes, n, [this](const char32_t* points, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            log_.WriteCharacter(points[i]);
    });
}

// A line feed ends the line and a tab stays a tab; the other controls show nothing.
void SessionLog::VtText::Execute(std::uint8_t control) {
    if (control == kLineFeed) log_.EndLine();
    if (control == kTab) log_.WriteCharacter(U'\t');
}

void SessionLog::Write(const std::uint8_t* bytes, std::size_t count) {
    // Flushing before bytes that do not fit keeps the file in order and buffered_ within the
    // buffer. A block larger than the whole buffer goes straight to the file, which is in order
    // too, as the flush has just emptied the buffer.
    if (buffered_ + count > sizeof buffer_) Flush();
    if (count > sizeof buffer_) {
        if (!failed_ && !file_.Write(bytes, count)) failed_ = true;
    } else {
        std::copy(bytes, bytes + count, buffer_ + buffered_);
        buffered_ += count;
    }
}

// A log that cannot be written (a full disk) stops, and says so once.
void SessionLog::Flush() {
    if (buffered_ > 0 && !failed_ && !file_.Write(buffer_, buffered_)) failed_ = true;
    buffered_ = 0;
    if (!failed_ || !file_.IsOpen()) return;
    const std::string error = file_.Error();
    file_.Close();
    ShowState();
    ShowProgramMessage(dialogs_, "The log stopped: " + path_ + ": " + error);
}
