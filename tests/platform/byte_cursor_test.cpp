/*
 * Checks that ByteWriter and ByteReader store and load values little-endian at given offsets. It
 * also checks that an access reaching past the end fails, clearing ok() and leaving the bytes as
 * they were.
 */
#include "platform/byte_cursor.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvalites {
namespace {

TEST(ByteCursor, WritesAndReadsLittleEndianAtOffsets) {
    std::vector<std::uint8_t> image(32, 0);
    ByteWriter w(image);
    w.i16(0, -2);
    w.u16(2, 255);
    w.i32(4, 0x01020304);
    w.f32(8, 1.5f);
    w.f64(12, -0.25);
    ASSERT_TRUE(w.ok());
    // 255 as 16 bits is FF 00, and 0x01020304 at offset 4 puts its low byte 04 first and 01 at
    // offset 7.
    EXPECT_EQ(image[2], 0xFF);
    EXPECT_EQ(image[3], 0x00);
    EXPECT_EQ(image[4], 0x04);
    EXPECT_EQ(image[7], 0x01);

    ByteReader r(image);
    EXPECT_EQ(r.i16(0), -2);
    EXPECT_EQ(r.u16(2), 255);
    EXPECT_EQ(r.i32(4), 0x01020304);
    EXPECT_EQ(r.f32(8), 1.5f);
    EXPECT_EQ(r.f64(12), -0.25);
    EXPECT_TRUE(r.ok());
}

TEST(ByteCursor, OutOfRangeAccessFailsWithoutTouchingMemory) {
    std::vector<std::uint8_t> image(6, 0xAA);
    ByteReader r(image);
    EXPECT_EQ(r.i32(4), 0);  // would read bytes 4-7 of a 6-byte image
    EXPECT_FALSE(r.ok());

    ByteWriter w(image);
    // Eight bytes from offset 0 do not fit in six, so nothing is written.
    w.f64(0, 1.0);
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(image, std::vector<std::uint8_t>(6, 0xAA));
}

}  // namespace
}  // namespace corvalites
