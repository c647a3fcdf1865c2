#include "terminal/VtParser.h"
#include <bit>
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

// The bytes of eight that are not text, each marked by its high bit: a C0 control or DEL, and
// with 8-bit controls a C1 control (x ^ kHighs moves 0x80..0x9F down to 0x00..0x1F). 0 when
// all are text. A byte is wrongly marked only above a rightly marked one, so the lowest mark
// is exact.
inline std::uint64_t StopBytes(std::uint64_t x, bool eightBit) {
    std::uint64_t stop = AnyBelow(x, 0x20) | AnyBelow(x ^ (kOnes * kDel), 1);
    if (eightBit) stop |= AnyBelow(x ^ kHighs, 0x20);
    return stop;
}

// How many of the eight bytes of x (little-endian: the first in memory lowest) are decimal
// digits before the first that is not, 8 when all are. Exact per byte: no carry crosses bytes.
inline int LeadingDigits(std::uint64_t x) {
    const std::uint64_t high = (x & (kOnes * 0xF0)) ^ (kOnes * 0x30);
    const std::uint64_t low = ((x & (kOnes * 0x0F)) + kOnes * 0x06) & (kOnes * 0x10);
    const std::uint64_t notDigit = high | low;
    return notDigit == 0 ? 8 : std::countr_zero(notDigit) >> 3;
}

// The value of the first digits (1..8) bytes of x, all decimal digits, the first the most
// significant. A byte after them below '0' borrows only from the bytes above it, which the
// shift drops; then pairs, fours and eights of digits are combined in place.
inline std::uint64_t DigitsValue(std::uint64_t x, int digits) {
    if (digits <= 4) {
        // The usual parameter: four digits or fewer, their pairs and four combined in the low
        // half.
        std::uint64_t v = ((x - kOnes * '0') << (8 * (4 - digits))) & 0xFFFFFFFFull;
        v = (v * 10 + (v >> 8)) & 0x00FF00FFull;
        return (v * 100 + (v >> 16)) & 0xFFFFull;
    }
    std::uint64_t v = (x - kOnes * '0') << (8 * (8 - digits));
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFull;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFull;
    return (v * 10000 + (v >> 32)) & 0xFFFFFFFFull;
}

constexpr std::uint64_t kPowersOfTen[9] = {1,      10,      100,      1000,     10000,
                                           100000, 1000000, 10000000, 100000000};

inline bool IsText(std::uint8_t b, bool eightBit) {
    if (b < 0x20 || b == kDel) return false;
    return !eightBit || b < 0x80 || b >= 0xA0;
}

// The bytes of a device control string passed on as data: text, and the C0 controls that do
// not end the string.
inline bool IsDcsData(std::uint8_t b, bool eightBit) {
    if (b < 0x20) return b != kEsc && b != kCan && b != kSub;
    return IsText(b, eightBit);
}
} // namespace

const std::uint8_t* VtParser::ScanText(const std::uint8_t* p, const std::uint8_t* end) const {
    const bool eightBit = eightBit_;
    while (end - p >= 8) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        const std::uint64_t stop = StopBytes(x, eightBit);
        if (stop != 0) {
            // Little-endian: the first byte in memory is the lowest of x.
            if constexpr (std::endian::native == std::endian::little)
                return p + (std::countr_zero(stop) >> 3);
            break;
        }
        p += 8;
    }
    while (p < end && IsText(*p, eightBit))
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
        case State::Ground: {
            const std::uint8_t* run = ScanText(p, end);
            if (run != p) {
                dispatch_.Print(p, std::size_t(run - p));
                p = run;
                if (p == end) return;
            }
            const std::uint8_t b = *p++;
            if (b == kEsc && p != end && *p == '[') {
                // ESC [ (what most sequences start with) goes straight to the CSI's marker and
                // parameters, as its bytes one by one through Escape and CsiEntry would.
                ++p;
                Enter(State::CsiEntry);
                if (p != end && *p >= 0x3C && *p <= 0x3F) {
                    marker_ = *p++;
                    state_ = State::CsiParam;
                }
                if (p != end && *p >= 0x30 && *p <= 0x3B) {
                    p = ParamRun(p, end);
                    state_ = State::CsiParam;
                }
                if (p != end && *p >= 0x40 && *p <= 0x7E) {
                    dispatch_.CsiDispatch(params_, marker_, intermediates_, *p++);
                    state_ = State::Ground;
                }
                break;
            }
            if (!Anywhere(b) && b != kDel) dispatch_.Execute(b);
            break;
        }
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
            // The parameter bytes (digits, ':' and ';': 0x30..0x3B), most of a CSI sequence,
            // in one loop; any other byte goes the general way below.
            if (*p >= 0x30 && *p <= 0x3B) {
                p = ParamRun(p, end);
                state_ = State::CsiParam;
                break;
            }
            [[fallthrough]];
        default: {
            std::uint8_t b = *p++;
            // Anywhere acts only on ESC, CAN, SUB and (with 8-bit controls) C1: ask it only then.
            if ((b == kEsc || b == kCan || b == kSub || b >= 0x80) && Anywhere(b)) break;
            if (b >= 0x80) {
                // Inside a sequence, with 8-bit controls the upper half stands for the lower
                // (0xA0..0xFF as 0x20..0x7F); in UTF-8 a byte from 0x80 on belongs to no
                // sequence and is dropped.
                if (!eightBit_) break;
                b &= 0x7F;
            }
            if (b == kDel) break;
            if (state_ == State::Escape || state_ == State::EscapeIntermediate)
                EscapeByte(b);
            else
                SequenceByte(b);
            break;
        }
        }
    }
}

bool VtParser::Anywhere(std::uint8_t b) {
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

void VtParser::StartParam(bool sub) {
    if (params_.count_ == VtParams::kMaxParams) {
        dropParams_ = true;
        return;
    }
    params_.values_[params_.count_] = 0;
    params_.flags_[params_.count_] = sub ? VtParams::kSub : 0;
    ++params_.count_;
}

void VtParser::Param(std::uint8_t b) {
    // The first parameter byte, whatever it is, opens the first entry.
    if (params_.count_ == 0) StartParam(false);
    if (b == ';' || b == ':') {
        StartParam(b == ':');
        return;
    }
    if (dropParams_) return;
    const int i = params_.count_ - 1;
    const unsigned v = params_.values_[i] * 10u + unsigned(b - '0');
    params_.values_[i] = std::uint16_t(v > VtParams::kMaxValue ? VtParams::kMaxValue : v);
    params_.flags_[i] |= VtParams::kGiven;
}

const std::uint8_t* VtParser::ParamRun(const std::uint8_t* p, const std::uint8_t* end) {
    // The entry count and the drop flag kept in registers for the run (a store to the byte-wide
    // flags would otherwise make the compiler load both again), written back at its end.
    int count = params_.count_;
    bool drop = dropParams_;
    // StartParam on the registers.
    const auto start = [&](bool sub) {
        if (count == VtParams::kMaxParams) {
            drop = true;
            return;
        }
        params_.values_[count] = 0;
        params_.flags_[count] = sub ? VtParams::kSub : 0;
        ++count;
    };
    if (count == 0) start(false);
    do {
        const std::uint8_t b = *p;
        if (b == ';' || b == ':') {
            ++p;
            start(b == ':');
            continue;
        }
        if (drop) {
            ++p;
            continue;
        }
        // A run of digits, its value kept in a register until the run ends, clamped: the same
        // as Param clamping at every digit, since the value only grows.
        const int i = count - 1;
        std::uint64_t v = params_.values_[i];
        // Whether digits may follow what was converted at once.
        bool more = true;
        if constexpr (std::endian::native == std::endian::little) {
            // Up to eight digits at once when eight bytes are at hand.
            if (end - p >= 8) {
                std::uint64_t x;
                std::memcpy(&x, p, 8);
                const int digits = LeadingDigits(x);
                // v is 0 but for digits continued from the last batch.
                const std::uint64_t value = DigitsValue(x, digits);
                v = v == 0 ? value : v * kPowersOfTen[digits] + value;
                if (v > VtParams::kMaxValue) v = VtParams::kMaxValue;
                p += digits;
                more = digits == 8;
            }
        }
        while (more && p < end && *p >= '0' && *p <= '9') {
            v = v * 10u + unsigned(*p++ - '0');
            if (v > VtParams::kMaxValue) v = VtParams::kMaxValue;
        }
        params_.values_[i] = std::uint16_t(v);
        params_.flags_[i] |= VtParams::kGiven;
        // The separator after the digits, the usual next byte, taken in the same turn.
        if (p < end && (*p == ';' || *p == ':')) start(*p++ == ':');
    } while (p < end && *p >= 0x30 && *p <= 0x3B);
    params_.count_ = count;
    dropParams_ = drop;
    return p;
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
            Param(b);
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
