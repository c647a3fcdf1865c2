#include "transfer/HeaderBlock.h"
#include "transfer/BlockFormat.h"
#include <algorithm>
#include <charconv>
#include <cstring>

namespace {
// Name part and extension of a short name.
constexpr std::size_t kNamePartLength = 8;
constexpr std::size_t kExtensionLength = 4; // the full stop included

// A received name is shown in the caption and may later be listed on a terminal: the C0 control
// bytes and DEL, which could start an escape sequence there, become this.
constexpr char kControlByteReplacement = '_';

bool IsControlByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127;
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
    const char* field = reinterpret_cast<const char*>(block + kDataOffset);
    const char* const fieldEnd = field + (length - kBlockOverhead);

    // The name runs to its zero byte, blanks included. It is read whole, however long, so a long
    // path still reduces to its file name.
    const char* const nameEnd = std::find(field, fieldEnd, '\0');
    HeaderFields fields;
    fields.Name = ShortFileName(std::string_view(field, std::size_t(nameEnd - field)));
    std::replace_if(fields.Name.begin(), fields.Name.end(), IsControlByte, kControlByteReplacement);

    // The length is the decimal digits that start the field behind the name's zero byte; a
    // blank and more fields (modification time, mode) may follow and are not read. No digit
    // there, or a length past 32 bits, is no length: the file then keeps every byte received
    // rather than being cut at a wrong place. A name that fills the data field leaves no length.
    const char* const lengthStart = nameEnd < fieldEnd ? nameEnd + 1 : fieldEnd;
    std::uint32_t value = 0;
    const std::from_chars_result read = std::from_chars(lengthStart, fieldEnd, value, 10);
    fields.HasLength = read.ec == std::errc();
    fields.Length = fields.HasLength ? value : 0;
    return fields;
}
