// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>

#include "platform/byte_order.h"

namespace detkit {
namespace {

TEST(ByteOrder, LittleEndianBothWays)
{
    std::array<std::uint8_t, 8> b{};
    // -2 is written low byte first, as FE FF.
    writeLe16(b, 0, -2);
    writeLe32(b, 2, 0x11223344u);
    writeLeFloat(b, 4, 1.0f); // overwrites the top half of the int
    EXPECT_EQ(b[0], 0xFE);
    EXPECT_EQ(b[1], 0xFF);
    EXPECT_EQ(readLe16(b, 0), -2);
    // The same two bytes read unsigned give 0xFFFE.
    EXPECT_EQ(readLeU16(b, 0), 0xFFFE);
    EXPECT_EQ(b[2], 0x44);
    EXPECT_EQ(b[3], 0x33);
    EXPECT_FLOAT_EQ(readLeFloat(b, 4), 1.0f);
    // 1.0f is 00 00 80 3F, so its top byte 0x3F lands at index 7.
    EXPECT_EQ(b[7], 0x3F);
}

TEST(ByteOrder, RefusesAccessPastTheEnd)
{
    std::array<std::uint8_t, 4> b{};
    // Each access must fit in the four bytes: four bytes from 1 and two bytes from 3 would both
    // reach index 4.
    EXPECT_THROW(readLe32(b, 1), std::out_of_range);
    EXPECT_THROW(readLe16(b, 3), std::out_of_range);
    EXPECT_THROW(writeLe32(b, 4, 0), std::out_of_range);
    // An offset near the top of size_t is refused too, so the check holds where offset plus width
    // would wrap around.
    EXPECT_THROW(readLe16(b, static_cast<std::size_t>(-1)), std::out_of_range);
    EXPECT_NO_THROW(readLe32(b, 0));
}

} // namespace
} // namespace detkit
