// Reads arbitrary bytes as a received header block, of 133 or 1029 bytes as the first input
// byte chooses, and checks what the reader promises: the name is a short name that cannot
// leave the current directory and carries no control byte, only the data field is read, and a
// header made from what was read reads back the same.
#include "transfer/BlockFormat.h"
#include "transfer/HeaderBlock.h"
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool SameFields(const HeaderFields& a, const HeaderFields& b) {
    return a.Name == b.Name && a.Length == b.Length && a.HasLength == b.HasLength;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint16_t length = data[0] & 1 ? kLongBlockLength : kShortBlockLength;
    ++data;
    --size;

    // Exactly the block's size, so a read past its end is caught.
    std::vector<std::uint8_t> block(length, 0);
    std::copy_n(data, std::min<std::size_t>(size, length), block.begin());

    const HeaderFields fields = ReadHeaderBlock(block.data(), length);
    Check(fields.Name.size() <= 12);
    Check(fields.Name.find_first_of("/\\") == fields.Name.npos);
    Check(std::none_of(fields.Name.begin(), fields.Name.end(),
                       [](char c) { return std::uint8_t(c) < 32 || std::uint8_t(c) == 127; }));
    Check(fields.HasLength || fields.Length == 0);

    // The start byte, the block number, its complement and the CRC are not part of it.
    for (const std::size_t offset : {std::size_t(0), std::size_t(1), std::size_t(2),
                                     std::size_t(length - 2), std::size_t(length - 1)})
        block[offset] = std::uint8_t(~block[offset]);
    Check(SameFields(ReadHeaderBlock(block.data(), length), fields));

    // An empty name ends the batch and is sent as the empty header block, without a length.
    std::vector<std::uint8_t> made(kShortBlockLength, 0);
    MakeHeaderBlock(made.data(), fields.Name, fields.Length);
    Check(BlockCrcMatches(made.data(), kShortBlockLength));
    const HeaderFields again = ReadHeaderBlock(made.data(), kShortBlockLength);
    if (fields.Name.empty()) {
        Check(again.Name.empty() && !again.HasLength);
        return 0;
    }
    // A short name is its own short name, except that a colon left in it (it came behind a
    // slash or backslash) now counts as the end of a drive letter.
    Check(again.Name == ShortFileName(fields.Name));
    if (fields.Name.find(':') == fields.Name.npos) Check(again.Name == fields.Name);
    Check(again.HasLength && again.Length == fields.Length);
    return 0;
}
