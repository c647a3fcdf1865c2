/*
 * Checks the blocks of a file transfer from the checksum up to the header block that announces a
 * file. A block is a start byte, a number, its complement, the data field and a CRC of two bytes,
 * so the data field is five bytes shorter than the block. The CRC is compared with a slow bitwise
 * one, and then stored and verified in blocks of both sizes. ShortFileName cuts a path to a short
 * name, and both the writing and the reading of a header block give such names. The last test
 * sends headers through both directions, where a length over 32 bits comes back as none.
 */
#include "transfer/BlockFormat.h"
#include "transfer/HeaderBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// The CRC worked bit by bit, the way the table's entries are defined.
std::uint16_t BitwiseCrc(const std::uint8_t* bytes, std::size_t count) {
    // Starts at 0, works from the high bit down with polynomial 0x1021 and applies no final XOR.
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // The byte enters at the top. For 0x01 the value is 0x0100; seven shifts bring it to
        // 0x8000, and the eighth pushes that bit out and leaves 0x1021.
        crc ^= std::uint16_t(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = std::uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

std::uint16_t CrcOf(const std::string& text) {
    // The size is passed along, so zero bytes inside the string are counted too.
    return Crc16(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// A block of the given length whose data field starts with field (the rest zero bytes).
std::vector<std::uint8_t> BlockWithField(std::uint16_t length, const std::string& field) {
    // The number byte stays 0, which is why its complement below is 0xFF. The CRC bytes stay 0 as
    // well until a test stores them.
    std::vector<std::uint8_t> block(length, 0);
    block[0] = length == kShortBlockLength ? Control::SOH : Control::STX;
    block[2] = 0xFF;
    // The field must fit in length - 5 bytes. This copy does not check, and a longer one would run
    // into the CRC bytes or past the block.
    std::copy(field.begin(), field.end(), block.begin() + 3);
    return block;
}

std::string DataField(const std::uint8_t* block, std::uint16_t length) {
    // Leaves out the three bytes in front and the two CRC bytes: 128 bytes of a 133-byte block.
    return std::string(block + 3, block + length - 2);
}

TEST(Crc16Test, KnownValues) {
    // Zero bytes keep a CRC of 0 at 0, so runs of zeros of any length give the same value as no
    // bytes at all.
    const struct {
        std::string bytes;
        std::uint16_t crc;
    } cases[] = {
        {"", 0x0000},
        {"123456789", 0x31C3},
        {"A", 0x58E5},
        {"\x01", 0x1021}, // table entry 1
        {"\xFF", 0x1EF0}, // table entry 255
        {std::string(128, '\0'), 0x0000},
        {std::string(1024, '\0'), 0x0000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrcOf(c.bytes), c.crc) << "bytes of length " << c.bytes.size();
}

TEST(Crc16Test, EveryTableEntryAndLongRunsAgreeWithTheBitwiseCrc) {
    // With a start value of 0, the CRC of one byte is the table entry for that byte, so this loop
    // covers the whole table.
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t byte = std::uint8_t(i);
        EXPECT_EQ(Crc16(&byte, 1), BitwiseCrc(&byte, 1)) << "entry " << i;
    }
    std::array<std::uint8_t, 1024> bytes;
    // The fixed seed gives the same bytes on every run, so a failure can be repeated. Unsigned
    // overflow wraps by definition.
    std::uint32_t seed = 12345;
    for (std::uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        // Taken from higher bits, because the lowest bits of such a generator repeat after very
        // few steps.
        b = std::uint8_t(seed >> 16);
    }
    EXPECT_EQ(Crc16(bytes.data(), bytes.size()), BitwiseCrc(bytes.data(), bytes.size()));
}

// The parameter is the whole block length, not that of the data field.
class BlockCrcTest : public ::testing::TestWithParam<std::uint16_t> {};

TEST_P(BlockCrcTest, CoversExactlyTheDataField) {
    const std::uint16_t length = GetParam();
    std::vector<std::uint8_t> block = BlockWithField(length, "some data");
    const std::uint16_t crc = BlockCrc(block.data(), length);
    EXPECT_EQ(crc, Crc16(block.data() + 3, length - 5u));
    // Start byte, number, complement and the CRC bytes themselves are outside it.
    for (const std::size_t offset : {std::size_t(0), std::size_t(1), std::size_t(2),
                                     std::size_t(length - 2), std::size_t(length - 1)}) {
        std::vector<std::uint8_t> changed = block;
        // XOR with a nonzero value changes the byte whatever it held. Each offset starts from a
        // fresh copy, so changes do not add up.
        changed[offset] ^= 0x5A;
        EXPECT_EQ(BlockCrc(changed.data(), length), crc) << "offset " << offset;
    }
}

TEST_P(BlockCrcTest, IsStoredHighByteFirst) {
    const std::uint16_t length = GetParam();
    // Leading zero bytes leave the CRC at 0, so a final byte 1 gives table entry 1.
    std::vector<std::uint8_t> block = BlockWithField(length, "");
    // This is the last byte of the data field, just before the CRC.
    block[length - 3] = 0x01;
    StoreBlockCrc(block.data(), length);
    // The entry is 0x1021: the high byte 0x10 comes first, then 0x21.
    EXPECT_EQ(block[length - 2], 0x10);
    EXPECT_EQ(block[length - 1], 0x21);
}

TEST_P(BlockCrcTest, MatchesOnlyTheStoredCrcOfAnUnchangedDataField) {
    const std::uint16_t length = GetParam();
    std::vector<std::uint8_t> block = BlockWithField(length, "checked bytes");
    StoreBlockCrc(block.data(), length);
    EXPECT_TRUE(BlockCrcMatches(block.data(), length));
    // A receiver therefore has to check the number against its complement itself; a matching CRC
    // says nothing about it.
    block[1] = 7; // the block number is not guarded by the CRC
    EXPECT_TRUE(BlockCrcMatches(block.data(), length));

    // First, middle and last data byte, then both CRC bytes. For a block of 133 these are 3, 66,
    // 130, 131 and 132.
    for (const std::size_t offset :
         {std::size_t(3), std::size_t(length / 2), std::size_t(length - 3), std::size_t(length - 2),
          std::size_t(length - 1)}) {
        std::vector<std::uint8_t> damaged = block;
        // A CRC detects every single-bit error, so this flip cannot match by chance.
        damaged[offset] ^= 0x01;
        EXPECT_FALSE(BlockCrcMatches(damaged.data(), length)) << "offset " << offset;
    }
    // The two CRC bytes swapped are a different value.
    std::swap(block[length - 2], block[length - 1]);
    // This needs a CRC whose two bytes differ; with equal ones the swap would change nothing. Keep
    // that in mind when changing the test text.
    EXPECT_FALSE(BlockCrcMatches(block.data(), length));
}

// The length goes into the test name, so a failure shows which block size broke.
INSTANTIATE_TEST_SUITE_P(BothSizes, BlockCrcTest,
                         ::testing::Values(kShortBlockLength, kLongBlockLength),
                         [](const auto& info) { return "Length" + std::to_string(info.param); });

TEST(ShortFileNameTest, ReducesPaths) {
    // The directory goes first, up to the last slash or backslash, or up to a colon if there is
    // neither. The rest splits at the first dot, with up to 8 characters kept before it and 3
    // after. So "verylongname.text" gives "verylong" and "tex", and "archive.tar.gz" gives
    // "archive" and "tar". A leading dot leaves nothing before it, so ".profile" becomes ".pro".
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"c:\\dl\\readme.txt", "readme.txt"},
        {"verylongname.text", "verylong.tex"},
        {"a:b", "b"},
        {"dir/file.txt", "file.txt"},
        {"noext", "noext"},
        {"dir\\", ""},
        {"dir/", ""},
        {"", ""},
        {"c:", ""},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\autoexec.bat", "autoexec.bat"},
        {"/home/user/Notes.TXT", "Notes.TXT"}, // letter case kept
        {"MixedCaseName.Doc", "MixedCas.Doc"},
        {"dir\\sub/file", "file"}, // the last separator of either kind
        {"c:\\dir\\x:y", "x:y"},   // a colon counts only without a separator
        {"archive.tar.gz", "archive.tar"},
        {"name.", "name."},
        {".profile", ".pro"},
        // The names of the directory itself and its parent keep their dots: there is no
        // directory part left to strip, and creating a file under either name fails.
        {".", "."},
        {"..", ".."},
        {"dir/..", ".."},
        {"...", "..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortFileName(c.path), c.name) << c.path;
}

TEST(ShortFileNameTest, NeverLongerThanTwelveAndNeverASeparator) {
    for (const char* path : {"abcdefghijklmnop.qrstuvwxyz", "x/abcdefghijkl", "a.bcdefgh"}) {
        const std::string name = ShortFileName(path);
        // 8 characters, the dot and 3 more make 12.
        EXPECT_LE(name.size(), 12u) << path;
        EXPECT_EQ(name.find_first_of("/\\"), std::string::npos) << path;
    }
}

TEST(MakeHeaderBlockTest, EmptyPathGivesTheEmptyHeaderBlock) {
    std::array<std::uint8_t, kLongBlockLength> block;
    // The filler shows which bytes get written: zeros have to be put there, and what lies behind
    // the block has to stay 0xAA.
    block.fill(0xAA);
    // Without a name the length is ignored, so none of 12345 reaches the block.
    MakeHeaderBlock(block.data(), "", 12345);

    // The CRC of a data field of zeros is 0, so the zero bytes at the end are also the right CRC.
    std::array<std::uint8_t, kShortBlockLength> expected{};
    expected[0] = Control::SOH;
    expected[2] = 0xFF;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), block.begin()));
    EXPECT_EQ(block[kShortBlockLength], 0xAA) << "only the 133-byte block is written";
}

TEST(MakeHeaderBlockTest, CarriesShortNameZeroAndDecimalLength) {
    // The fields are written as two adjacent literals because a digit right after \0 would be read
    // as part of the octal escape: "\012" is a line feed. The s suffix keeps the zero byte, at
    // which a plain C string would end.
    const struct {
        const char* path;
        std::uint64_t length;
        std::string field;
    } cases[] = {
        {"c:\\dl\\readme.txt", 0,
         "readme.txt\0"s
         "0"},
        {"/tmp/report.doc", 123456,
         "report.doc\0"s
         "123456"},
        {"verylongname.text", 4294967295u,
         "verylong.tex\0"s
         "4294967295"},
        {"big.img", 1099511627776u,
         "big.img\0"s
         "1099511627776"},
        {"x", UINT64_MAX,
         "x\0"s
         "18446744073709551615"},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, kShortBlockLength> block;
        // The array is full of 0xAA, so padding that is not written shows up in the comparison
        // below.
        block.fill(0xAA);
        MakeHeaderBlock(block.data(), c.path, c.length);
        EXPECT_EQ(block[0], Control::SOH) << c.path;
        EXPECT_EQ(block[1], 0) << c.path;
        EXPECT_EQ(block[2], 0xFF) << c.path;
        std::string field = c.field;
        // Padding the expectation to the full 128 bytes checks that nothing but zeros follows the
        // length.
        field.resize(128, '\0');
        EXPECT_EQ(DataField(block.data(), kShortBlockLength), field) << c.path;
        EXPECT_TRUE(BlockCrcMatches(block.data(), kShortBlockLength)) << c.path;
    }
}

TEST(ReadHeaderBlockTest, ReadsNameAndLength) {
    // The name runs to the first zero byte, and the length is the run of digits right behind that
    // byte. HasLength tells a stated length of 0 from none at all. A value past 32 bits counts as
    // none, with Length 0, and is neither cut nor wrapped. An empty name can come with a length,
    // as "dir/" shows, so the end of a batch is told by the name and not by HasLength.
    const struct {
        const char* label;
        std::uint16_t blockLength;
        std::string field;
        std::string name;
        std::uint32_t length;
        bool hasLength;
    } cases[] = {
        {"name, zero, digits", kShortBlockLength,
         "file.txt\0"s
         "1000",
         "file.txt", 1000, true},
        {"length ends at a blank", kShortBlockLength,
         "file.txt\0"s
         "123 456",
         "file.txt", 123, true},
        {"a length of 0 is there", kShortBlockLength,
         "empty.dat\0"s
         "0",
         "empty.dat", 0, true},
        {"no length field", kShortBlockLength, "file.txt", "file.txt", 0, false},
        {"empty length field", kShortBlockLength,
         "file.txt\0\0"s
         "99",
         "file.txt", 0, false},
        {"a blank is part of the name", kShortBlockLength,
         "a b.txt\0"s
         "5",
         "a b.txt", 5, true},
        {"a name with blanks and no length", kShortBlockLength, "my file.txt", "my file.txt", 0,
         false},
        {"the time, mode and serial behind the length are not read", kShortBlockLength,
         "file.txt\0"s
         "1000 14757172131 100644 0 1 1000",
         "file.txt", 1000, true},
        {"the length is the leading digits", kShortBlockLength,
         "a\0"s
         "12a",
         "a", 12, true},
        {"no leading digit: no length", kShortBlockLength,
         "a\0"s
         "x12",
         "a", 0, false},
        {"a blank before the digits: no length", kShortBlockLength,
         "a\0"s
         " 12",
         "a", 0, false},
        {"a sign is not a digit", kShortBlockLength,
         "a\0"s
         "-12",
         "a", 0, false},
        {"largest 32-bit length", kShortBlockLength,
         "f\0"s
         "4294967295",
         "f", 4294967295u, true},
        {"leading zeros do not count against 32 bits", kShortBlockLength,
         "f\0"s
         "000000000004294967295",
         "f", 4294967295u, true},
        {"a length past 32 bits is no length", kShortBlockLength,
         "f\0"s
         "4294967296",
         "f", 0, false},
        {"far past 32 bits", kShortBlockLength,
         "f\0"s
         "184467440737095516160000 1",
         "f", 0, false},
        {"all zero: end of batch", kShortBlockLength, "", "", 0, false},
        {"path reduced", kShortBlockLength,
         "c:\\dl\\readme.txt\0"s
         "5",
         "readme.txt", 5, true},
        {"no climbing out", kShortBlockLength,
         "../../etc/passwd\0"s
         "10",
         "passwd", 10, true},
        {"long name cut", kShortBlockLength,
         "verylongname.text\0"s
         "7",
         "verylong.tex", 7, true},
        {"directory only: end of batch", kShortBlockLength,
         "dir/\0"s
         "10",
         "", 10, true},
        {"STX block read like SOH", kLongBlockLength,
         "file.txt\0"s
         "123 456",
         "file.txt", 123, true},
    };
    for (const auto& c : cases) {
        // The CRC bytes are left at 0 here, so these cases test the reading of fields only; the
        // CRC has its own tests above.
        const std::vector<std::uint8_t> block = BlockWithField(c.blockLength, c.field);
        const HeaderFields fields = ReadHeaderBlock(block.data(), c.blockLength);
        EXPECT_EQ(fields.Name, c.name) << c.label;
        EXPECT_EQ(fields.Length, c.length) << c.label;
        EXPECT_EQ(fields.HasLength, c.hasLength) << c.label;
    }
}

TEST(ReadHeaderBlockTest, ControlBytesInTheNameBecomeUnderscores) {
    // Bytes below 0x20 and the byte 0x7F each become one underscore, so the name keeps its length
    // and the cut to 8 and 3 falls as usual. In "tab\there.t\rt" the tab makes "tab_here" exactly
    // 8 long.
    const struct {
        std::string name; // as sent
        const char* created;
    } cases[] = {
        {"\x1b[2Jx.txt", "_[2Jx.txt"},
        {"\x1b]0;title\x07", "_]0;titl"}, // cut to 8 as any name
        {"tab\there.t\rt", "tab_here.t_t"},
        {"del\x7f", "del_"},
        {"\x01\x1f", "__"},
        {"dir\x1b/ok\x1b.txt", "ok_.txt"},            // the directory part is dropped
        {"\xe9t\xe9 \xa0.txt", "\xe9t\xe9 \xa0.txt"}, // bytes above 127 are kept
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> block =
            BlockWithField(kShortBlockLength, c.name + "\0"s + "3");
        const HeaderFields fields = ReadHeaderBlock(block.data(), kShortBlockLength);
        EXPECT_EQ(fields.Name, c.created) << c.created;
        // The length is found behind the zero that ends the name as sent, so replacing or cutting
        // the name does not move it.
        EXPECT_EQ(fields.Length, 3u) << c.created;
    }
}

TEST(ReadHeaderBlockTest, FieldsThatRunToTheEndOfTheDataFieldEndThere) {
    for (const std::uint16_t length : {kShortBlockLength, kLongBlockLength}) {
        // The room for name and length, without the three leading bytes and the CRC.
        const std::size_t size = length - 5u;
        // A name that fills the whole data field: no length field, the CRC bytes not read.
        std::vector<std::uint8_t> block =
            BlockWithField(length, std::string(size - 11, 'd') + "/readme.txt");
        // Digits in the CRC bytes would pass for part of a length if the reader went beyond the
        // data field.
        block[length - 2] = '9';
        block[length - 1] = '9';
        HeaderFields fields = ReadHeaderBlock(block.data(), length);
        EXPECT_EQ(fields.Name, "readme.txt") << length;
        EXPECT_FALSE(fields.HasLength) << length;

        // A length that runs to the end: the CRC bytes are not digits of it.
        block = BlockWithField(length, "f\0"s + std::string(size - 2, '0'));
        block[length - 2] = '9';
        block[length - 1] = '9';
        fields = ReadHeaderBlock(block.data(), length);
        EXPECT_EQ(fields.Name, "f") << length;
        EXPECT_TRUE(fields.HasLength) << length;
        // Reading on into the CRC bytes would give 99.
        EXPECT_EQ(fields.Length, 0u) << length;
    }
}

TEST(ReadHeaderBlockTest, LongPathInALongBlockReducesToItsFileName) {
    std::string path;
    // 48 rounds of "dir/" make 192 characters, and the file name brings them to 200. That is more
    // than the 128 bytes a short block holds, so only a long block can carry this path.
    while (path.size() < 192)
        path += "dir/";
    path += "file.txt";
    // Guards the setup: a shorter path might no longer need the long block.
    ASSERT_EQ(path.size(), 200u);
    const std::vector<std::uint8_t> block = BlockWithField(kLongBlockLength, path + "\0"s
                                                                                    "77");
    const HeaderFields fields = ReadHeaderBlock(block.data(), kLongBlockLength);
    EXPECT_EQ(fields.Name, "file.txt");
    EXPECT_EQ(fields.Length, 77u);
    EXPECT_TRUE(fields.HasLength);
}

TEST(HeaderBlockTest, WhatIsMadeReadsBack) {
    const struct {
        // The last case is 2 to the 32nd plus 5. Cut to 32 bits it would come back as 5, so it
        // tells a refused length from a wrapped one.
        const char* path;
        std::uint64_t length;
        const char* name;
        std::uint32_t readLength;
        bool hasLength; // a length past 32 bits is read as none: every byte is kept
    } cases[] = {
        {"c:\\dl\\readme.txt", 0, "readme.txt", 0, true},
        {"/home/user/noext", 1, "noext", 1, true},
        {"verylongname.text", 1048576, "verylong.tex", 1048576, true},
        {"a:b", 4294967295u, "b", 4294967295u, true},
        {"my file.txt", 12, "my file.txt", 12, true},
        {"huge.img", 4294967296u + 5, "huge.img", 0, false},
    };
    for (const auto& c : cases) {
        // Left uninitialised on purpose of the check: MakeHeaderBlock has to write every byte that
        // the reader looks at.
        std::array<std::uint8_t, kShortBlockLength> block;
        MakeHeaderBlock(block.data(), c.path, c.length);
        const HeaderFields fields = ReadHeaderBlock(block.data(), kShortBlockLength);
        EXPECT_EQ(fields.Name, c.name) << c.path;
        EXPECT_EQ(fields.Length, c.readLength) << c.path;
        EXPECT_EQ(fields.HasLength, c.hasLength) << c.path;
    }

    std::array<std::uint8_t, kShortBlockLength> block;
    // The 99 must not come back, since a header without a name carries no length.
    MakeHeaderBlock(block.data(), "", 99);
    const HeaderFields end = ReadHeaderBlock(block.data(), kShortBlockLength);
    EXPECT_EQ(end.Name, "");
    EXPECT_FALSE(end.HasLength);
}

} // namespace
