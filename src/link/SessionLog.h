#pragma once
#include "common/PString.h"
#include "common/TermState.h"
#include "platform/BinaryFile.h"
#include "platform/DesktopHost.h"
#include "platform/DialogHost.h"
#include "platform/DialogResource.h"
#include "terminal/CharsetDecoder.h"
#include "terminal/VtParser.h"
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The choices of the Log dialog, laid out as its transfer record: two radio buttons and a check
// box, a 16-bit word each.
struct LogOptions {
    std::uint16_t Raw = 0;        // the received bytes as they came
    std::uint16_t Text = 1;       // the text the screen shows, as lines
    std::uint16_t Timestamps = 0; // text lines begin with the time they began
};

// The dialog that asks how to log: "Raw bytes" or "Text lines", and "Time stamps".
const DialogResource& LogDialog();

// A log of the session: what the port delivers to the terminal goes to a file chosen by the
// user, either raw, byte for byte, or as text: the characters the screen shows, in UTF-8, one
// line per line feed, escape sequences left out, optionally each line beginning with the time
// it began. The Log command starts and stops it; while it runs the caption carries a note
// saying so. File transfers do not go through the terminal and are not logged.
class SessionLog {
public:
    // The time a text line began, as written before it ("2026-12-20 23:59:01.123 ").
    using Clock = std::function<std::string()>;

    SessionLog(DialogHost& dialogs, DesktopHost& desktop, TermState& state,
               Clock clock = LocalTime);
    ~SessionLog();
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // The Log command: while a log runs, stops it; otherwise asks for a file and the form, and
    // starts it. A file that cannot be written is said in a message box and nothing runs.
    void CmLog();
    // Starts a log into path (created, or emptied); false with the reason in error when it
    // cannot be written.
    bool Start(const std::string& path, const LogOptions& options, std::string& error);
    void Stop();
    bool Running() const { return file_.IsOpen(); }

    // Bytes the port delivered to the terminal, in order.
    void Received(const std::uint8_t* bytes, int count);
    // What happened to the line ("COM1 lost: /dev/ttyUSB0: hung up"), as a line of its own
    // after "*** " in the text form (with its time stamp); the raw form holds only the port's
    // bytes and gets nothing.
    void Note(const std::string& text);
    // The terminal the text form reads the bytes as: the ANSI one (code page 437, its escape
    // sequences), or with vt the VT one (its sequences, the text in charset).
    void ReadAsVt(bool vt, Charset charset = Charset::Utf8);

    static std::string LocalTime();

private:
    void Write(const std::uint8_t* bytes, std::size_t count);
    void WriteText(std::uint8_t byte);
    // A character of the text form, as UTF-8, its line's time stamp before it when it begins
    // one.
    void WriteCharacter(char32_t c);
    void EndLine();

    // The VT terminal's text: what its parser says is text and line ends, nothing of the rest.
    class VtText : public VtDispatch {
    public:
        explicit VtText(SessionLog& log) : log_(log) {}
        void Print(const std::uint8_t* bytes, std::size_t n) override;
        void Execute(std::uint8_t control) override;
        void EscDispatch(const VtIntermediates&, std::uint8_t) override {}
        void CsiDispatch(const VtParams&, std::uint8_t, const VtIntermediates&,
                         std::uint8_t) override {}
        void OscDispatch(const std::uint8_t*, std::size_t, bool) override {}
        void DcsHook(const VtParams&, std::uint8_t, const VtIntermediates&, std::uint8_t) override {
        }
        void DcsPut(const std::uint8_t*, std::size_t) override {}
        void DcsUnhook(bool) override {}
        CharsetDecoder decoder;

    private:
        SessionLog& log_;
    };
    void Flush();
    void ShowState();

    DialogHost& dialogs_;
    DesktopHost& desktop_;
    TermState& state_;
    Clock clock_;
    BinaryFile file_;
    std::string path_;
    LogOptions options_;
    ShortString pending_; // the escape sequence under way, as the interpreter holds it
    bool vt_ = false;
    VtText vtText_{*this};
    VtParser vtParser_{vtText_};
    bool lineStarted_ = true; // the next character begins a line (its time stamp first)
    bool failed_ = false;     // a write failed: said once, the log stopped
    // Text waits here and goes to the file in large writes.
    std::uint8_t buffer_[4096] = {};
    std::size_t buffered_ = 0;
};
