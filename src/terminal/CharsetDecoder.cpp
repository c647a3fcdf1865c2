#include "terminal/CharsetDecoder.h"
#include "platform/TerminalFont.h"
#include <cstring>

namespace {
// Eight bytes at once are plain ASCII when none of them has its high bit set.
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::size_t kWordBytes = sizeof(std::uint64_t);
} // namespace

std::size_t CharsetDecoder::Decode(const std::uint8_t* bytes, std::size_t n, char32_t* out) {
    switch (charset_) {
    case Charset::Utf8: return DecodeUtf8(bytes, n, out);
    case Charset::Latin1:
        for (std::size_t i = 0; i < n; ++i)
            out[i] = bytes[i];
        return n;
    case Charset::Cp437:
        // The PC's symbols for 0x00-0x1F and 0x7F are not used: those stay controls.
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t b = bytes[i];
            out[i] = b < 0x80 ? char32_t(b) : kCp437ToUnicode[b];
        }
        return n;
    }
    return 0;
}

std::size_t CharsetDecoder::DecodeUtf8(const std::uint8_t* bytes, std::size_t n, char32_t* out) {
    // The state lives in locals while the loop runs, and goes back to the members at the end.
    std::uint8_t needed = needed_;
    std::uint8_t lower = lower_;
    std::uint8_t upper = upper_;
    char32_t value = value_;
    char32_t* o = out;
    std::size_t i = 0;
    while (i < n) {
        if (needed == 0) {
            while (n - i >= kWordBytes) {
                std::uint64_t word;
                std::memcpy(&word, bytes + i, kWordBytes);
                if (word & kHighBits) break;
                for (std::size_t k = 0; k < kWordBytes; ++k)
                    o[k] = bytes[i + k];
                o += kWordBytes;
                i += kWordBytes;
            }
            while (i < n && bytes[i] < 0x80)
                *o++ = bytes[i++];
            if (i == n) break;
            // A lead byte: how many continuation bytes follow, and the range of the first one.
            // C0, C1 (overlong two-byte forms), F5-FF (past U+10FFFF) and a stray continuation
            // byte are each a maximal subpart of their own.
            const std::uint8_t b = bytes[i++];
            if (b >= 0xC2 && b <= 0xDF) {
                needed = 1;
                value = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                needed = 2;
                value = b & 0x0F;
                if (b == 0xE0) lower = 0xA0; // below: overlong
                if (b == 0xED) upper = 0x9F; // above: surrogates
            } else if (b >= 0xF0 && b <= 0xF4) {
                needed = 3;
                value = b & 0x07;
                if (b == 0xF0) lower = 0x90; // below: overlong
                if (b == 0xF4) upper = 0x8F; // above: past U+10FFFF
            } else {
                *o++ = kReplacement;
                ++malformed_;
            }
            continue;
        }
        const std::uint8_t b = bytes[i];
        const bool continues = b >= lower && b <= upper;
        lower = kContinuationLow;
        upper = kContinuationHigh;
        if (!continues) {
            // The bytes so far are a maximal subpart: one U+FFFD for them, and b, not consumed,
            // is read again as the start of what follows.
            needed = 0;
            *o++ = kReplacement;
            ++malformed_;
            continue;
        }
        ++i;
        value = (value << 6) | (b & 0x3F);
        if (--needed == 0) *o++ = value;
    }
    needed_ = needed;
    lower_ = lower;
    upper_ = upper;
    value_ = value;
    return std::size_t(o - out);
}

std::size_t CharsetDecoder::Flush(char32_t* out) {
    if (needed_ == 0) return 0;
    Reset();
    *out = kReplacement;
    ++malformed_;
    return 1;
}

std::size_t EncodeCodePoint(char32_t point, Charset charset, std::uint8_t* out) {
    switch (charset) {
    case Charset::Utf8:
        if (!IsScalarValue(point)) point = CharsetDecoder::kReplacement;
        if (point < 0x80) {
            out[0] = std::uint8_t(point);
            return 1;
        }
        if (point < 0x800) {
            out[0] = std::uint8_t(0xC0 | (point >> 6));
            out[1] = std::uint8_t(0x80 | (point & 0x3F));
            return 2;
        }
        if (point < 0x10000) {
            out[0] = std::uint8_t(0xE0 | (point >> 12));
            out[1] = std::uint8_t(0x80 | ((point >> 6) & 0x3F));
            out[2] = std::uint8_t(0x80 | (point & 0x3F));
            return 3;
        }
        out[0] = std::uint8_t(0xF0 | (point >> 18));
        out[1] = std::uint8_t(0x80 | ((point >> 12) & 0x3F));
        out[2] = std::uint8_t(0x80 | ((point >> 6) & 0x3F));
        out[3] = std::uint8_t(0x80 | (point & 0x3F));
        return 4;
    case Charset::Latin1:
        out[0] = point <= 0xFF ? std::uint8_t(point) : std::uint8_t('?');
        return 1;
    case Charset::Cp437: out[0] = Cp437CodeFor(point).value_or(std::uint8_t('?')); return 1;
    }
    return 0;
}
