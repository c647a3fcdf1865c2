#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>

// The character sets the VT screen reads from the line and writes typed text in.
enum class Charset : std::uint8_t {
    Utf8,   // the default
    Latin1, // ISO 8859-1: each byte is the code point of the same value
    Cp437,  // the IBM PC set
};

// A streaming decoder from the bytes of the line to Unicode code points.
//
// Controls stay themselves in every set: bytes 0x00-0x1F and 0x7F give U+0000-U+001F and U+007F
// (in code page 437 too, where the PC would show them as symbols), so the caller can act on C0
// and DEL before anything is printed. Latin-1's 0x80-0x9F give the C1 controls U+0080-U+009F.
//
// UTF-8 is decoded as the Unicode standard recommends (and WHATWG's decoder does): each maximal
// subpart of an ill-formed sequence becomes one U+FFFD, and the byte that broke a sequence starts
// afresh, so a bad byte never swallows the good text after it. Overlong forms, surrogates
// (U+D800-U+DFFF) and values above U+10FFFF are ill-formed. A sequence cut by the end of one
// Decode call is completed by the next; the output does not depend on how the bytes were split.
class CharsetDecoder {
public:
    static constexpr char32_t kReplacement = 0xFFFD;
    // The most code points one Decode call of n bytes writes: one per byte, and one more for a
    // sequence carried over from the last call that the first byte breaks.
    static constexpr std::size_t MaxOutput(std::size_t n) { return n + 1; }

    explicit CharsetDecoder(Charset charset = Charset::Utf8) : charset_(charset) {}

    Charset GetCharset() const { return charset_; }
    // Switches the set. A partial UTF-8 sequence pending is dropped without output (Flush first
    // to have it end in U+FFFD).
    void SetCharset(Charset charset) {
        charset_ = charset;
        Reset();
    }

    // Decodes n bytes into out, which has room for MaxOutput(n) code points; returns how many
    // were written. Bytes of a UTF-8 sequence not yet complete are kept for the next call.
    std::size_t Decode(const std::uint8_t* bytes, std::size_t n, char32_t* out);

    // Decodes n bytes and hands the code points to sink(const char32_t* points, size_t count) in
    // runs, through a fixed buffer on the stack (no allocation).
    template <typename Sink> void Decode(const std::uint8_t* bytes, std::size_t n, Sink&& sink) {
        char32_t run[MaxOutput(kSinkRun)];
        while (n > 0) {
            const std::size_t take = std::min(n, kSinkRun);
            const std::size_t count = Decode(bytes, take, run);
            if (count > 0) sink(static_cast<const char32_t*>(run), count);
            bytes += take;
            n -= take;
        }
    }

    // Ends the input: a pending partial UTF-8 sequence becomes one U+FFFD written to out (room
    // for one). Returns how many code points were written (0 or 1).
    std::size_t Flush(char32_t* out);
    // Forgets a pending partial sequence without output (a terminal reset).
    void Reset() {
        needed_ = 0;
        lower_ = kContinuationLow;
        upper_ = kContinuationHigh;
    }
    // Whether bytes of an incomplete UTF-8 sequence are waiting for the next call.
    bool HasPending() const { return needed_ != 0; }

    // How many U+FFFD this decoder has put out for ill-formed input since it was made.
    std::uint64_t MalformedCount() const { return malformed_; }

private:
    // How many bytes the sink form decodes at a time.
    static constexpr std::size_t kSinkRun = 256;
    // The range of a UTF-8 continuation byte.
    static constexpr std::uint8_t kContinuationLow = 0x80;
    static constexpr std::uint8_t kContinuationHigh = 0xBF;

    std::size_t DecodeUtf8(const std::uint8_t* bytes, std::size_t n, char32_t* out);

    Charset charset_;
    // The UTF-8 sequence in progress: continuation bytes still needed (0: none), the value so
    // far, and the range the next byte must lie in (narrower than 0x80-0xBF only after E0, ED,
    // F0 and F4, which is how overlongs, surrogates and values past U+10FFFF are refused).
    std::uint8_t needed_ = 0;
    std::uint8_t lower_ = kContinuationLow;
    std::uint8_t upper_ = kContinuationHigh;
    char32_t value_ = 0;
    std::uint64_t malformed_ = 0;
};

// The longest encoding of one code point (UTF-8's four bytes).
inline constexpr std::size_t kMaxEncodedBytes = 4;

// Encodes one code point, as typed text goes on the line, into out (room for kMaxEncodedBytes);
// returns the byte count. UTF-8 writes surrogates and values past U+10FFFF as U+FFFD (EF BF BD);
// Latin-1 and code page 437 write '?' for what they lack. The inverse of CharsetDecoder for every
// code point the decoder can give.
std::size_t EncodeCodePoint(char32_t point, Charset charset, std::uint8_t* out);

// Whether a code point is a Unicode scalar value: at most U+10FFFF and not a surrogate.
constexpr bool IsScalarValue(char32_t point) {
    return point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
}
