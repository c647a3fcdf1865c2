/*
 * Checks that the program's icon is a square of 32 text rows, each of 32 colour digits or the
 * transparent mark.
 */
#include "app/IconResource.h"
#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace {

TEST(IconResourceTest, ThirtyTwoRowsOfThirtyTwoColourDigits) {
    const IconPicture& icon = KvtwIcon0();
    ASSERT_EQ(icon.width, 32);
    ASSERT_EQ(icon.height, 32);
    ASSERT_EQ(icon.rows.size(), 32u);
    std::set<char> used;
    for (std::size_t y = 0; y < icon.rows.size(); ++y) {
        const char* row = icon.rows[y];
        ASSERT_EQ(std::strlen(row), 32u) << "row " << y;
        for (int x = 0; x < 32; ++x) {
            const char c = row[x];
            // strchr would match a NUL as well, but the length check above has already ruled one
            // out in these 32 characters.
            EXPECT_TRUE(std::strchr("0123456789ABCDEF", c) || c == IconTransparent)
                << "row " << y << " column " << x << ": '" << c << "'";
            used.insert(c);
        }
    }
    EXPECT_GE(used.size(), 4u) << "a picture, not a blank square";
    EXPECT_TRUE(used.count(IconTransparent)) << "the desktop shows around the picture";
}

} // namespace
