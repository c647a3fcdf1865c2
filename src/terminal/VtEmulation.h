#pragma once
#include "terminal/CharsetDecoder.h"
#include "terminal/ReplySink.h"
#include "terminal/VtParser.h"
#include "terminal/VtScreen.h"
#include <cstdint>
#include <string>

// What the VT emulation tells the window beyond the screen: the bell, the title and text the
// host offers for the clipboard.
class VtEvents {
public:
    virtual void Bell() {}
    // OSC 0 or 2: the window title (at most VtEmulation::kMaxTitle characters, no controls).
    virtual void Title(const std::u32string& title) { (void)title; }
    // OSC 52: text for the clipboard and / or the primary selection (no controls but tab and
    // line feed). Whether it is taken is the window's choice; the host is never told the
    // clipboard's contents.
    virtual void ClipboardText(const std::u32string& text, bool clipboard, bool primary) {
        (void)text;
        (void)clipboard;
        (void)primary;
    }

protected:
    ~VtEvents() = default;
};

// The VT220/xterm emulation: the host's bytes through the parser and the character set onto a
// VtScreen, answers to the host through a reply sink. What it does not carry out is consumed
// and never shown. Nothing a host sends makes it write a file, run a command or resize the
// window: the size is the window's (Resize), and the window size sequences are ignored.
class VtEmulation : public VtDispatch {
public:
    static constexpr std::size_t kMaxTitle = 256;

    // Mouse reporting the host asked for (?9, ?1000, ?1002, ?1003).
    enum class MouseMode : std::uint8_t { Off, Press, PressRelease, ButtonMotion, AnyMotion };

    VtEmulation(int columns, int rows, ReplySink& replies, VtEvents* events = nullptr,
                ScrolledOffSink* history = nullptr);

    // The host's bytes.
    void Feed(const std::uint8_t* bytes, std::size_t n) { parser_.Feed(bytes, n); }
    void SetCharset(Charset charset);
    Charset GetCharset() const { return decoder_.GetCharset(); }
    void Resize(int columns, int rows) { screen_.Resize(columns, rows); }
    // RIS: screen, modes and parser as new.
    void Reset();
    // The window gained or lost the keyboard focus: a host that asked (?1004) hears CSI I or
    // CSI O.
    void FocusChanged(bool focused);

    const VtScreen& Screen() const { return screen_; }
    VtScreen& Screen() { return screen_; }

    // Modes the keyboard, the paste and the mouse follow.
    bool ApplicationCursorKeys() const { return applicationCursor_; }
    bool ApplicationKeypad() const { return applicationKeypad_; }
    bool BracketedPaste() const { return bracketedPaste_; }
    bool FocusEvents() const { return focusEvents_; }
    MouseMode Mouse() const { return mouse_; }
    bool SgrMouse() const { return sgrMouse_; }
    // ?5: the whole screen in reverse video.
    bool ReverseVideo() const { return reverseVideo_; }

    // VtDispatch
    void Print(const std::uint8_t* bytes, std::size_t n) override;
    void Execute(std::uint8_t control) override;
    void EscDispatch(const VtIntermediates& intermediates, std::uint8_t final) override;
    void CsiDispatch(const VtParams& params, std::uint8_t marker,
                     const VtIntermediates& intermediates, std::uint8_t final) override;
    void OscDispatch(const std::uint8_t* data, std::size_t n, bool bellTerminated) override;
    void DcsHook(const VtParams&, std::uint8_t, const VtIntermediates&, std::uint8_t) override {}
    void DcsPut(const std::uint8_t*, std::size_t) override {}
    void DcsUnhook(bool) override {}

private:
    void PrintPoints(const char32_t* points, std::size_t n);
    void SelectGraphicRendition(const VtParams& params);
    void SetMode(const VtParams& params, bool on);
    void SetPrivateMode(const VtParams& params, bool on);
    // DECRQM: 1 set, 2 reset, 0 not recognised.
    int ModeState(int mode, bool isPrivate) const;
    void Reply(const std::string& text);
    // OSC 52 "selections;base64 text".
    void SetSelections(const std::uint8_t* data, std::size_t n);

    VtParser parser_;
    CharsetDecoder decoder_;
    VtScreen screen_;
    ReplySink& replies_;
    VtEvents* events_;
    bool applicationCursor_ = false;
    bool applicationKeypad_ = false;
    bool bracketedPaste_ = false;
    bool focusEvents_ = false;
    bool sgrMouse_ = false;
    bool reverseVideo_ = false;
    MouseMode mouse_ = MouseMode::Off;
};
