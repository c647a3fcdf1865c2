#include "terminal/VtParser.h"
#include <cstring>

namespace {
constexpr std::uint8_t kBel = 0x07, kCan = 0x18, kSub = 0x1A, kEsc = 0x1B, kDel = 0x7F;
// The 8-bit forms of the controls that open or close a sequence.
constexpr std::uint8_t kDcs8 = 0x90, kSos8 = 0x98, kCsi8 = 0x9B, kSt8 = 0x9C, kOsc8 = 0x9D,
                       kPm8 = 0x9E, kApc8 = 0x9F;

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// Whether any byte of x is below n (n <= 0x80). Exact as a whole, though not per byte: a borrow
// may mark a byte above a marked one, which does not change whether any is marked.
constexpr std::uint64_t AnyBelow(std::uint64_t x, std::uint8_t n) {
    return (x - kOnes * n) & ~x & kHighs;
}

// The bytes of eight (in memory order, the first in the low byte) that are not text: a C0
// control or DEL, and with 8-bit controls a C1 control (x ^ kHighs moves 0x80..0x9F down to
// 0x00..0x1F). The lowest byte marked is the first that is not text: AnyBelow marks no byte
// wrongly below the first it marks rightly.
inline std::uint64_t NotText(std::uint64_t x, bool eightBit) {
    std::uint64_t stop = AnyBelow(x, 0x20) | AnyBelow(x ^ (kOnes * kDel), 1);
    if (eightBit) stop |= AnyBelow(x ^ kHighs, 0x20);
    return stop;
}

// The number of decimal digits eight bytes start with (8: all of them are).
inline int LeadingDigits(std::uint64_t x) {
    const std::uint64_t y = x ^ (kOnes * '0'); // a digit's byte becomes 0..9
    // Marked: a byte with a high nibble, or a low nibble above 9 (adding 6 carries into bit 4).
    const std::uint64_t marked =
        (y & (kOnes * 0xF0)) | (((y & (kOnes * 0x0F)) + kOnes * 6) & (kOnes * 0x10));
    return marked == 0 ? 8 : __builtin_ctzll(marked) / 8;
}

// The value of the first count (1..8) bytes of x, all digits.
inline std::uint32_t DigitsValue(std::uint64_t x, int count) {
    // The digits moved to the top bytes behind zeros, which are leading zeros, then pairs,
    // quads and the eight combined.
    std::uint64_t v = ((x & (kOnes * 0x0F)) << (8 * (8 - count)));
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFull;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFull;
    v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFull;
    return std::uint32_t(v);
}

// Text bytes by mode: bit 0 with 8-bit controls off, bit 1 with them on.
struct TextTable {
    std::uint8_t bits[256] = {};
    constexpr TextTable() {
        for (int b = 0x20; b < 0x100; ++b) {
            if (b == kDel) continue;
            bits[b] = (b >= 0x80 && b < 0xA0) ? 1 : 3;
        }
    }
};
constexpr TextTable kTextTable;

inline bool IsText(std::uint8_t b, bool eightBit) {
    return (kTextTable.bits[b] & (eightBit ? 2 : 1)) != 0;
}

// The bytes of a device control string passed on as data: text, and the C0 controls that do
// not end the string.
inline bool IsDcsData(std::uint8_t b, bool eightBit) {
    if (b < 0x20) return b != kEsc && b != kCan && b != kSub;
    return IsText(b, eightBit);
}
} // namespace

// The scans of the ground loop are put into Feed itself: as calls they cost a fifth of the
// throughput on streams dense with control sequences (measured with GCC 12 and libvterm's
// parser as the yardstick).
#define KVTW_HOT_PATH [[gnu::always_inline]] inline

// Most bytes inside a sequence are none of these: they are told apart here, inline.
inline bool VtParser::Anywhere(std::uint8_t b) {
    if (b >= 0x20 && (b < 0x80 || b >= 0xA0 || !eightBit_)) return false;
    return AnywhereControl(b);
}

KVTW_HOT_PATH const std::uint8_t* VtParser::ScanText(const std::uint8_t* p,
                                                     const std::uint8_t* end) const {
    const bool eightBit = eightBit_;
    while (end - p >= 8) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        if (const std::uint64_t stop = NotText(x, eightBit); stop != 0)
            return p + __builtin_ctzll(stop) / 8;
        p += 8;
    }
    const std::uint8_t mask = eightBit ? 2 : 1;
    while (p < end && (kTextTable.bits[*p] & mask) != 0)
        ++p;
    return p;
}

const std::uint8_t* VtParser::ScanDcsData(const std::uint8_t* p, const std::uint8_t* end) const {
    while (p < end && IsDcsData(*p, eightBit_))
        ++p;
    return p;
}

void VtParser::Feed(const std::uint8_t* bytes, std::size_t n) {
    const std::uint8_t* p = bytes;
    const std::uint8_t* const end = bytes + n;
    while (p < end) {
        switch (state_) {
        case State::Ground:
            // Text and the CSI sequences between its runs are most of what a host sends: they
            // are taken in this loop, which goes back to the switch only for other states.
            do {
                const std::uint8_t* run = ScanText(p, end);
                if (run != p) {
                    dispatch_.Print(p, std::size_t(run - p));
                    p = run;
                    if (p == end) return;
                }
                const std::uint8_t b = *p++;
                if (b == kEsc && p != end && *p == '[') {
                    Enter(State::CsiEntry);
                    p = CsiRun(p + 1, end);
                } else if (!Anywhere(b) && b != kDel) {
                    dispatch_.Execute(b);
                }
            } while (p != end && state_ == State::Ground);
            break;
        case State::OscString: {
            const std::uint8_t* run = ScanText(p, end);
            if (run != p) {
                OscPut(p, std::size_t(run - p));
                p = run;
                if (p == end) return;
            }
            const std::uint8_t b = *p++;
            // BEL ends the command as ST does (what hosts written for xterm send); the other C0
            // controls and DEL are dropped from it.
            if (b == kBel) {
                if (!oscOverflow_) dispatch_.OscDispatch(osc_, oscLength_, true);
                state_ = State::Ground;
            } else {
                Anywhere(b);
            }
            break;
        }
        case State::DcsPassthrough: {
            const std::uint8_t* run = ScanDcsData(p, end);
            if (run != p) {
                dispatch_.DcsPut(p, std::size_t(run - p));
                p = run;
                if (p == end) return;
            }
            Anywhere(*p++); // else DEL: dropped
            break;
        }
        case State::DcsIgnore:
        case State::IgnoredString:
            // Everything up to the terminator is dropped.
            Anywhere(*p++);
            break;
        case State::CsiEntry:
        case State::CsiParam:
            p = CsiRun(p, end);
            // A byte that is neither a parameter nor a final one: intermediates, controls and
            // the rest take the general way.
            if (p != end && state_ != State::Ground) SequenceOrEscapeByte(*p++);
            break;
        default: SequenceOrEscapeByte(*p++); break;
        }
    }
}

KVTW_HOT_PATH const std::uint8_t* VtParser::CsiRun(const std::uint8_t* p, const std::uint8_t* end) {
    if (p == end) return p;
    if (state_ == State::CsiEntry && *p >= 0x3C && *p <= 0x3F) {
        marker_ = *p++;
        state_ = State::CsiParam;
    }
    if (const std::uint8_t* run = ScanParams(p, end); run != p) {
        state_ = State::CsiParam;
        p = run;
    }
    if (p != end && *p >= 0x40 && *p <= 0x7E) {
        dispatch_.CsiDispatch(params_, marker_, intermediates_, *p++);
        state_ = State::Ground;
    }
    return p;
}

KVTW_HOT_PATH const std::uint8_t* VtParser::ScanParams(const std::uint8_t* p,
                                                       const std::uint8_t* end) {
    if (p == end || *p < '0' || *p > ';') return p;
    // The entry being read is kept in locals and stored when it ends: stores through the
    // object would make the compiler reload it after each byte, since p may point anywhere.
    int count = params_.count_;
    bool drop = dropParams_;
    std::uint32_t value = 0, flags = 0;
    if (count == 0) {
        count = 1; // the first parameter byte, whatever it is, opens the first entry
    } else if (!drop) {
        // An entry that the previous Feed left open.
        value = params_.entries_[count - 1] & 0xFFFF;
        flags = params_.entries_[count - 1] & ~0xFFFFu;
    }
    for (;;) {
        const std::uint8_t* const digits = p;
        // Eight bytes at once while they are there and the entry has no digits yet: the
        // length of the number from their mask, its value without a branch a digit.
        if (end - p >= 8 && value == 0) {
            std::uint64_t x;
            std::memcpy(&x, p, 8);
            const int count = LeadingDigits(x);
            if (count < 8) {
                value = count == 0 ? 0 : DigitsValue(x, count);
                if (value > VtParams::kMaxValue) value = VtParams::kMaxValue;
                p += count;
            }
        }
        for (unsigned digit; p < end && (digit = unsigned(*p) - '0') <= 9; ++p) {
            value = value * 10 + digit; // at most 65535 * 10 + 9: no overflow
            if (value > VtParams::kMaxValue) value = VtParams::kMaxValue;
        }
        if (p != digits) flags |= VtParams::kGiven;
        if (p == end || (*p != ';' && *p != ':')) break;
        if (!drop) params_.entries_[count - 1] = value | flags;
        if (count == VtParams::kMaxParams)
            drop = true;
        else
            ++count;
        value = 0;
        flags = *p == ':' ? VtParams::kSub : 0;
        ++p;
    }
    if (!drop) params_.entries_[count - 1] = value | flags;
    params_.count_ = count;
    dropParams_ = drop;
    return p;
}

void VtParser::SequenceOrEscapeByte(std::uint8_t b) {
    if (Anywhere(b)) return;
    if (b >= 0x80) {
        // Inside a sequence, with 8-bit controls the upper half stands for the lower
        // (0xA0..0xFF as 0x20..0x7F); in UTF-8 a byte from 0x80 on belongs to no sequence and
        // is dropped.
        if (!eightBit_) return;
        b &= 0x7F;
    }
    if (b == kDel) return;
    if (state_ == State::Escape || state_ == State::EscapeIntermediate)
        EscapeByte(b);
    else
        SequenceByte(b);
}

bool VtParser::AnywhereControl(std::uint8_t b) {
    if (b == kEsc) {
        LeaveString(false);
        Enter(State::Escape);
        return true;
    }
    if (b == kCan || b == kSub) {
        LeaveString(true);
        state_ = State::Ground;
        dispatch_.Execute(b);
        return true;
    }
    if (!eightBit_ || b < 0x80 || b > 0x9F) return false;
    LeaveString(false);
    switch (b) {
    case kCsi8: Enter(State::CsiEntry); break;
    case kOsc8: Enter(State::OscString); break;
    case kDcs8: Enter(State::DcsEntry); break;
    case kSos8:
    case kPm8:
    case kApc8: state_ = State::IgnoredString; break;
    case kSt8: state_ = State::Ground; break; // ST alone means nothing
    default:
        state_ = State::Ground;
        dispatch_.Execute(b);
        break;
    }
    return true;
}

void VtParser::LeaveString(bool cancelled) {
    if (state_ == State::OscString) {
        if (!cancelled && !oscOverflow_) dispatch_.OscDispatch(osc_, oscLength_, false);
    } else if (state_ == State::DcsPassthrough) {
        dispatch_.DcsUnhook(cancelled);
    }
}

void VtParser::Enter(State s) {
    state_ = s;
    if (s == State::OscString) {
        oscLength_ = 0;
        oscOverflow_ = false;
        return;
    }
    marker_ = 0;
    intermediates_.Count = 0;
    params_.count_ = 0;
    dropParams_ = false;
    dropEscape_ = false;
}

void VtParser::Reset() {
    LeaveString(true);
    Enter(State::Ground);
}

bool VtParser::Collect(std::uint8_t b) {
    if (intermediates_.Count == VtIntermediates::kMax) return false;
    intermediates_.Bytes[intermediates_.Count++] = b;
    return true;
}

void VtParser::EscapeByte(std::uint8_t b) {
    if (b < 0x20) {
        dispatch_.Execute(b);
        return;
    }
    if (b <= 0x2F) {
        if (!Collect(b)) dropEscape_ = true;
        state_ = State::EscapeIntermediate;
        return;
    }
    if (state_ == State::Escape) {
        switch (b) {
        case '[': Enter(State::CsiEntry); return;
        case ']': Enter(State::OscString); return;
        case 'P': Enter(State::DcsEntry); return;
        case 'X':
        case '^':
        case '_': state_ = State::IgnoredString; return;
        case '\\': state_ = State::Ground; return; // ST: ends a string, or means nothing
        default: break;
        }
    }
    if (!dropEscape_) dispatch_.EscDispatch(intermediates_, b);
    state_ = State::Ground;
}

void VtParser::SequenceByte(std::uint8_t b) {
    // CSI and DCS share the grammar of their header; they differ in what C0 controls do inside
    // it and in where the final byte leads.
    const bool dcs = state_ >= State::DcsEntry;
    if (b < 0x20) {
        if (!dcs) dispatch_.Execute(b);
        return;
    }
    const State paramState = dcs ? State::DcsParam : State::CsiParam;
    const State intermediateState = dcs ? State::DcsIntermediate : State::CsiIntermediate;
    const State ignoreState = dcs ? State::DcsIgnore : State::CsiIgnore;
    switch (state_) {
    case State::CsiIgnore:
        if (b >= 0x40) state_ = State::Ground;
        return;
    case State::CsiEntry:
    case State::DcsEntry:
        if (b >= 0x3C && b <= 0x3F) {
            marker_ = b;
            state_ = paramState;
            return;
        }
        [[fallthrough]];
    case State::CsiParam:
    case State::DcsParam:
        if (b >= 0x30 && b <= 0x3B) {
            ScanParams(&b, &b + 1);
            state_ = paramState;
            return;
        }
        [[fallthrough]];
    default: // the intermediate states
        if (b <= 0x2F) {
            state_ = Collect(b) ? intermediateState : ignoreState;
            return;
        }
        // A parameter byte after an intermediate, or a private marker after the parameters:
        // no control is shaped so.
        if (b <= 0x3F) {
            state_ = ignoreState;
            return;
        }
        break;
    }
    if (dcs) {
        dispatch_.DcsHook(params_, marker_, intermediates_, b);
        state_ = State::DcsPassthrough;
    } else {
        dispatch_.CsiDispatch(params_, marker_, intermediates_, b);
        state_ = State::Ground;
    }
}

void VtParser::OscPut(const std::uint8_t* p, std::size_t n) {
    if (oscOverflow_) return;
    if (n > kMaxOscLength - oscLength_) {
        oscOverflow_ = true;
        return;
    }
    std::memcpy(osc_ + oscLength_, p, n);
    oscLength_ += n;
}
