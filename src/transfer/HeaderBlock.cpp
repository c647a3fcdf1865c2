#include "transfer/HeaderBlock.h"
#include "transfer/BlockFormat.h"
#include <algorithm>
#include <charconv>
#include <cstring>

namespace {
// Name part and extension of a short name.
constexpr std::size_t kNamePartLength = 8;
constexpr std::size_t kExtensionLength = 4; // the full stop included

// The end of the header field that starts at from: the first zero byte or blank, or the end of
// the data field.
std::size_t FieldEnd(const std::uint8_t* field, std::size_t size, std::size_t from) {
    while (from < size && field[from] != 0 && field[from] != ' ')
        ++from;
    return from;
}

} // namespace

std::string ShortFileName(std::string_view path) {
    std::size_t directoryEnd = path.find_last_of("/\\");
    if (directoryEnd == path.npos) directoryEnd = path.find_last_of(':');
    const std::string_view file = directoryEnd == path.npos ? path : path.substr(directoryEnd + 1);
    const std::size_t stop = file.find('.');
    std::string shortName(file.substr(0, std::min(stop, kNamePartLength)));
    if (stop != file.npos) shortName += file.substr(stop, kExtensionLength);
    return shortName;
}

void MakeHeaderBlock(std::uint8_t* block, std::string_view path, std::uint64_t fileLength) {
    std::memset(block, 0, kShortBlockLength);
    StartBlock(block, Control::SOH, 0);
    if (!path.empty()) {
        // At most 12 characters, a zero byte and 20 digits: the data field always has room.
        const std::string name = ShortFileName(path);
        char* field = reinterpret_cast<char*>(block + kDataOffset);
        char* const fieldEnd = field + (kShortBlockLength - kBlockOverhead);
        std::memcpy(field, name.data(), name.size());
        std::to_chars(field + name.size() + 1, fieldEnd, fileLength);
    }
    StoreBlockCrc(block, kShortBlockLength);
}

HeaderFields ReadHeaderBlock(const std::uint8_t* block, std::uint16_t length) {
    const std::uint8_t* field = block + kDataOffset;
    const std::size_t size = length - kBlockOverhead;

    // The name is read whole, however long, so a long path still reduces to its file name.
    const std::size_t nameEnd = FieldEnd(field, size, 0);
    HeaderFields fields;
    fields.Name = ShortFileName(std::string_view(reinterpret_cast<const char*>(field), nameEnd));

    // The length starts behind the byte that ended the name; a name that fills the data field
    // leaves no length.
    const std::size_t lengthStart = nameEnd < size ? nameEnd + 1 : size;
    const std::size_t lengthEnd = FieldEnd(field, size, lengthStart);
    fields.HasLength = lengthEnd > lengthStart;
    // The bytes are not checked to be digits; the value wraps at 32 bits.
    for (std::size_t i = lengthStart; i < lengthEnd; ++i)
        fields.Length = fields.Length * 10u + (std::uint32_t(field[i]) - 48u);
    return fields;
}
