#pragma once
// The VT emulation's byte parser: the DEC/ECMA-48 escape sequence state machine (ground, escape,
// CSI, OSC, DCS, SOS/PM/APC) as a pure core. Bytes go in through Feed; what they mean comes out
// as calls on a VtDispatch. It owns no screen and does no I/O, keeps its state between calls (a
// sequence may be split anywhere) and allocates nothing.
#include <cstddef>
#include <cstdint>

// The numeric parameters of a control sequence (CSI or DCS), in the order received. Each entry
// is a value or empty (nothing between its separators: the control's default applies). An entry
// that followed a ':' is a sub-parameter of the entry before it, as in SGR 38:2::r:g:b, so
// "38:2:1:2:3" is five entries of which the last four are sub-parameters.
class VtParams {
public:
    // More parameters than this are dropped; no control takes more (SGR with sub-parameters
    // needs at most a dozen).
    static constexpr int kMaxParams = 32;
    // Larger values are clamped to this, so a run of digits cannot overflow.
    static constexpr std::uint16_t kMaxValue = 65535;

    int Count() const { return count_; }
    // Whether entry i holds digits (false for an empty entry and for i past the end).
    bool HasValue(int i) const { return i >= 0 && i < count_ && (flags_[i] & kGiven) != 0; }
    // Entry i's value; 0 when empty or absent.
    std::uint16_t Value(int i) const { return HasValue(i) ? values_[i] : 0; }
    // Entry i's value, or fallback when it is empty or absent. Many controls also treat an
    // explicit 0 as the default; they ask ValueOr and map 0 themselves.
    std::uint16_t ValueOr(int i, std::uint16_t fallback) const {
        return HasValue(i) ? values_[i] : fallback;
    }
    // Whether entry i followed a ':' (it belongs to the entry before it).
    bool IsSubParam(int i) const { return i >= 0 && i < count_ && (flags_[i] & kSub) != 0; }
    // Whether entry i is followed by sub-parameters.
    bool HasSubParams(int i) const { return IsSubParam(i + 1); }

private:
    friend class VtParser;
    static constexpr std::uint8_t kGiven = 1, kSub = 2;
    int count_ = 0;
    std::uint16_t values_[kMaxParams] = {};
    std::uint8_t flags_[kMaxParams] = {};
};

// The intermediate bytes (0x20..0x2F) of an escape or control sequence, in the order received.
struct VtIntermediates {
    // A sequence with more is not one any terminal defines: it is consumed without dispatch.
    static constexpr int kMax = 2;
    std::uint8_t Bytes[kMax] = {};
    int Count = 0;

    std::uint8_t operator[](int i) const { return Bytes[i]; }
    // The single intermediate, or 0 when there is none (more than one: 0xFF).
    std::uint8_t Single() const { return Count == 0 ? 0 : Count == 1 ? Bytes[0] : 0xFF; }
};

// What the parser reports. Bytes given by pointer are valid only during the call.
class VtDispatch {
public:
    // A run of text bytes: 0x20..0x7E and, with 8-bit controls off, every byte from 0x80 on
    // (UTF-8, decoded above); with 8-bit controls on, 0x20..0x7E and 0xA0..0xFF. A run may be
    // split anywhere, even inside a UTF-8 character, when the input arrives split.
    virtual void Print(const std::uint8_t* bytes, std::size_t n) = 0;
    // A C0 control (0x00..0x1F but ESC), or with 8-bit controls on a C1 control (0x80..0x9F)
    // that starts no sequence. CAN and SUB are executed too, after they abort a sequence.
    virtual void Execute(std::uint8_t control) = 0;
    // ESC, intermediates, final (0x30..0x7E). ESC \ (the string terminator) is not reported.
    virtual void EscDispatch(const VtIntermediates& intermediates, std::uint8_t final) = 0;
    // CSI; marker is the private marker ('<' '=' '>' '?') or 0; final is 0x40..0x7E.
    virtual void CsiDispatch(const VtParams& params, std::uint8_t marker,
                             const VtIntermediates& intermediates, std::uint8_t final) = 0;
    // An operating system command, whole, once its terminator came: BEL (bellTerminated), or
    // ST (ESC \, or 0x9C with 8-bit controls on), or an ESC starting another sequence. Without
    // the introducer or terminator; at most VtParser::kMaxOscLength bytes (longer: not
    // reported).
    virtual void OscDispatch(const std::uint8_t* data, std::size_t n, bool bellTerminated) = 0;
    // A device control string begins: its parameters and final (0x40..0x7E) are known, and its
    // data follows as DcsPut runs (split as the input was) until DcsUnhook.
    virtual void DcsHook(const VtParams& params, std::uint8_t marker,
                         const VtIntermediates& intermediates, std::uint8_t final) = 0;
    virtual void DcsPut(const std::uint8_t* bytes, std::size_t n) = 0;
    // The string ended: by ST or an ESC starting another sequence (cancelled false), or by CAN
    // or SUB (cancelled true: its data is not to be acted on).
    virtual void DcsUnhook(bool cancelled) = 0;

protected:
    ~VtDispatch() = default;
};

class VtParser {
public:
    // Longer operating system commands are dropped: titles and colour queries are short, and a
    // hostile host must not grow memory.
    static constexpr std::size_t kMaxOscLength = 4096;

    explicit VtParser(VtDispatch& dispatch) : dispatch_(dispatch) {}

    // Parses n bytes, continuing whatever sequence the previous call left open.
    void Feed(const std::uint8_t* bytes, std::size_t n);
    // Whether 0x80..0x9F are C1 controls (CSI 0x9B, OSC 0x9D, DCS 0x90, ST 0x9C, ...): on for a
    // single-byte character set. Off (the default) for UTF-8, where those bytes are text.
    void SetEightBitControls(bool on) { eightBit_ = on; }
    bool EightBitControls() const { return eightBit_; }
    // Back to ground, dropping any open sequence (an open device control string is unhooked
    // as cancelled).
    void Reset();

private:
    enum class State : std::uint8_t {
        Ground,
        Escape,
        EscapeIntermediate,
        CsiEntry,
        CsiParam,
        CsiIntermediate,
        CsiIgnore,
        OscString,
        DcsEntry,
        DcsParam,
        DcsIntermediate,
        DcsPassthrough,
        DcsIgnore,
        IgnoredString, // SOS, PM, APC: consumed to their terminator
    };

    // Where the run of text (Ground, OscString) or of string data (DcsPassthrough) that starts
    // at p ends.
    const std::uint8_t* ScanText(const std::uint8_t* p, const std::uint8_t* end) const;
    const std::uint8_t* ScanDcsData(const std::uint8_t* p, const std::uint8_t* end) const;
    // ESC, CAN, SUB and (with 8-bit controls) C1 act alike in every state: true when b was one
    // of them and has been acted on.
    bool Anywhere(std::uint8_t b);
    // Ends the string being received, if any: dispatches or unhooks it, or drops it.
    void LeaveString(bool cancelled);
    // Goes to s, clearing what a sequence starting there collects.
    void Enter(State s);
    // Keeps an intermediate byte; false when there are already as many as a sequence can have.
    bool Collect(std::uint8_t b);
    void StartParam(bool sub);
    void Param(std::uint8_t b);
    // Param for the parameter bytes (0x30..0x3B) from p on, at least one: returns the first
    // byte that is not one.
    const std::uint8_t* ParamRun(const std::uint8_t* p, const std::uint8_t* end);
    void EscapeByte(std::uint8_t b);
    // A byte of a CSI sequence or a DCS header, in one of their four states each.
    void SequenceByte(std::uint8_t b);
    void OscPut(const std::uint8_t* p, std::size_t n);

    VtDispatch& dispatch_;
    State state_ = State::Ground;
    bool eightBit_ = false;
    bool dropParams_ = false;  // the parameter count reached kMaxParams
    bool dropEscape_ = false;  // an ESC sequence with too many intermediates
    bool oscOverflow_ = false; // the command grew past kMaxOscLength
    std::uint8_t marker_ = 0;
    VtIntermediates intermediates_;
    VtParams params_;
    std::size_t oscLength_ = 0;
    std::uint8_t osc_[kMaxOscLength];
};
