// Decodes arbitrary bytes in the character set the first input byte chooses, and checks what the
// decoder promises: the same code points whether the bytes come whole, split where the second
// input byte says, or one at a time; never more than MaxOutput per call; only Unicode scalar
// values; for UTF-8 the same code points as a plain decoder written from the table of
// well-formed byte sequences; and input without ill-formed parts encodes back to its own bytes.
#include "terminal/CharsetDecoder.h"
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Feeds the bytes in pieces that end at the given offsets (the last runs to the end), each into
// a buffer of exactly MaxOutput code points so that writing past it is caught, then flushes.
std::u32string Decode(CharsetDecoder& decoder, const std::uint8_t* data, std::size_t size,
                      const std::vector<std::size_t>& cuts) {
    std::u32string text;
    std::size_t start = 0;
    auto feed = [&](std::size_t end) {
        std::vector<char32_t> out(CharsetDecoder::MaxOutput(end - start));
        const std::size_t count = decoder.Decode(data + start, end - start, out.data());
        Check(count <= out.size());
        text.append(out.data(), count);
        start = end;
    };
    for (std::size_t cut : cuts)
        feed(cut);
    feed(size);
    char32_t last;
    if (decoder.Flush(&last) == 1) text += last;
    Check(!decoder.HasPending());
    return text;
}

// UTF-8 decoded straight from the table of well-formed sequences: at each place the longest
// start of a well-formed sequence is taken; a whole one is its code point, a part of one (or a
// byte that starts none) is one U+FFFD, and decoding goes on after it.
std::u32string ReferenceUtf8(const std::uint8_t* data, std::size_t size) {
    struct Range {
        std::uint8_t low, high;
    };
    std::u32string text;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t lead = data[i];
        Range second{0x80, 0xBF};
        std::size_t length;
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead == 0xE0)
            length = 3, second = {0xA0, 0xBF};
        else if (lead == 0xED)
            length = 3, second = {0x80, 0x9F};
        else if (lead >= 0xE1 && lead <= 0xEF)
            length = 3;
        else if (lead == 0xF0)
            length = 4, second = {0x90, 0xBF};
        else if (lead == 0xF4)
            length = 4, second = {0x80, 0x8F};
        else if (lead >= 0xF1 && lead <= 0xF3)
            length = 4;
        else
            length = 0;
        if (length == 0) {
            text += CharsetDecoder::kReplacement;
            ++i;
            continue;
        }
        std::size_t matched = 1;
        while (matched < length && i + matched < size) {
            const Range range = matched == 1 ? second : Range{0x80, 0xBF};
            const std::uint8_t b = data[i + matched];
            if (b < range.low || b > range.high) break;
            ++matched;
        }
        if (matched < length) {
            text += CharsetDecoder::kReplacement;
            i += matched;
            continue;
        }
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            point = (point << 6) | (data[i + k] & 0x3F);
        text += point;
        i += length;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const Charset charset = Charset(data[0] % 3);
    const std::size_t split = data[1];
    data += 2;
    size -= 2;

    CharsetDecoder whole(charset);
    const std::u32string text = Decode(whole, data, size, {});

    CharsetDecoder splitDecoder(charset);
    Check(Decode(splitDecoder, data, size, {split < size ? split : size}) == text);

    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < size; ++i)
        everyByte.push_back(i);
    CharsetDecoder byteDecoder(charset);
    Check(Decode(byteDecoder, data, size, everyByte) == text);

    for (char32_t point : text)
        Check(IsScalarValue(point));

    if (charset == Charset::Utf8)
        Check(text == ReferenceUtf8(data, size));
    else
        Check(text.size() == size && whole.MalformedCount() == 0);

    if (whole.MalformedCount() == 0) {
        std::vector<std::uint8_t> bytes;
        for (char32_t point : text) {
            std::uint8_t encoded[kMaxEncodedBytes];
            const std::size_t n = EncodeCodePoint(point, charset, encoded);
            Check(n >= 1 && n <= kMaxEncodedBytes);
            bytes.insert(bytes.end(), encoded, encoded + n);
        }
        Check(bytes == std::vector<std::uint8_t>(data, data + size));
    }
    return 0;
}
