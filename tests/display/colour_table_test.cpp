// The colour file: whole files round-trip, a short one changes only the
// entries it holds.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "display/colour_table.h"
#include "support/temp_dir.h"

namespace corvalites {
namespace {

TEST(ColourFile, RoundTripsAndShortFileKeepsTheRest) {
    testing::TempDir dir;
    ColourTable written = ShippedColours();
    written[PlotColour::kCursor] = PackRgb(1, 2, 3);
    ASSERT_TRUE(WriteColourFile(dir.path() / "Colour.inf", written));
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "Colour.inf"), 52u);
    ColourTable read{};
    ASSERT_TRUE(ReadColourFile(dir.path() / "Colour.inf", &read));
    EXPECT_EQ(read.rgb, written.rgb);
    EXPECT_EQ(RedOf(read[PlotColour::kCursor]), 1);
    EXPECT_EQ(BlueOf(read[PlotColour::kCursor]), 3);

    // 9 bytes: two whole entries (red in the low byte) and a partial third.
    std::ofstream(dir.path() / "short.inf", std::ios::binary)
        .write("\x0A\x00\x00\x00\x00\x0B\x00\x00\xFF", 9);
    ColourTable table = ShippedColours();
    ASSERT_TRUE(ReadColourFile(dir.path() / "short.inf", &table));
    EXPECT_EQ(table.rgb[0], PackRgb(10, 0, 0));
    EXPECT_EQ(table.rgb[1], PackRgb(0, 11, 0));
    EXPECT_EQ(table.rgb[2], ShippedColours().rgb[2]);
    EXPECT_EQ(table.rgb[12], ShippedColours().rgb[12]);
    EXPECT_FALSE(ReadColourFile(dir.path() / "missing.inf", &table));
}

}  // namespace
}  // namespace corvalites
