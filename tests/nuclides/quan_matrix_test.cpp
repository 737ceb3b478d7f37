// "QuanMat.bin", the interference matrix table built from it against the
// peak list, and its "QuanMat.csv" export.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "nuclides/quan_matrix.h"
#include "platform/file_io.h"
#include "support/shell_fixture.h"

namespace corvalites {
namespace {

// Builds a float's four bytes least significant first, so the expected file does not depend on the
// host's byte order.
std::vector<std::uint8_t> Le(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

// Each block is an eight-byte name, its energy/value pairs as floats, and a zero float. The file
// ends with "END" padded to eight bytes.
TEST(QuanMatFile, LayoutIsNameThenPairsThenZeroAndEnd) {
    std::vector<std::uint8_t> file;
    // The {0.0, 10.0} pair is absent from the expected bytes, because a zero energy would read as
    // the block's end.
    AppendQuanMatBlock(file, {"Ra-226 ?", {{186.0f, 55.5f}, {0.0f, 10.0f}, {609.3f, 100.0f}}});
    AppendQuanMatBlock(file, {"K-40", {}});
    AppendQuanMatEnd(file);

    std::vector<std::uint8_t> expected = {'R', 'a', '-', '2', '2', '6', ' ', '?'};
    for (float v : {186.0f, 55.5f, 609.3f, 100.0f, 0.0f}) {
        const auto b = Le(v);
        expected.insert(expected.end(), b.begin(), b.end());
    }
    // "K-40" padded with zeros to eight bytes, its four-byte zero terminator, then the eight-byte
    // END record.
    const std::vector<std::uint8_t> tail = {'K', '-', '4', '0', 0,   0, 0, 0, 0, 0,
                                            0,   0,   'E', 'N', 'D', 0, 0, 0, 0, 0};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(file, expected);

    const QuanMatContents back = ParseQuanMat(file);
    // complete is set only when the END record was reached.
    EXPECT_TRUE(back.complete);
    ASSERT_EQ(back.blocks.size(), 2u);
    EXPECT_EQ(back.blocks[0].name, "Ra-226 ?");
    ASSERT_EQ(back.blocks[0].pairs.size(), 2u);
    EXPECT_EQ(back.blocks[0].pairs[1].energy, 609.3f);
    EXPECT_TRUE(back.blocks[1].pairs.empty());

    // Cut anywhere inside the second block: only the first survives.
    for (std::size_t cut : {std::size_t{30}, std::size_t{36}, std::size_t{38}}) {
        // Block one takes 8 + 16 + 4 = 28 bytes, and K-40 spans bytes 28 to 40. Cuts at 30, 36 and
        // 38 fall in its name or terminator, so it is discarded.
        const QuanMatContents part = ParseQuanMat(std::span<const std::uint8_t>(file.data(), cut));
        EXPECT_FALSE(part.complete);
        EXPECT_EQ(part.blocks.size(), 1u) << cut;
    }
}

// Three peaks at 186, 352 and 609 keV with uncertainties 3 + k, that is 4, 5 and 6 for k = 1 to 3.
struct QuanMatTableTest : ::testing::Test, testing::ShellFixture {
    QuanMatTableTest() {
        // 1 keV per channel; the peaks' energies are their centroids.
        ws.spectrum.calibration.energyTerms = 2.0f;
        // Coefficients are constant, linear, quadratic: energy = 0 + 1 × channel.
        ws.spectrum.calibration.energyCoeff = {0.0f, 1.0f, 0.0f};
        for (float e : {186.0f, 352.0f, 609.0f}) {
            const int k = ++ws.peaks.count;
            ws.peaks[k].centroid = e;
            ws.peaks[k].gammasPerSecondUncert = 3.0f + static_cast<float>(k);
        }
    }
    // Writes the blocks under the name BuildQuanMatTable reads from the working directory.
    void Write(const std::vector<QuanMatBlock>& blocks) {
        std::vector<std::uint8_t> file;
        for (const QuanMatBlock& b : blocks) AppendQuanMatBlock(file, b);
        AppendQuanMatEnd(file);
        ASSERT_TRUE(WriteFileAtomically(ws.workingDir / "QuanMat.bin", file));
    }
    std::string Csv() {
        // Read in binary so the export's CR LF endings are compared as written.
        std::ifstream in(ws.workingDir / "QuanMat.csv", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// Only 186 keV is claimed by two nuclides. So one row results, with columns only for Ra-226 and
// U-235, and a total of 60 + 45 = 105.
TEST_F(QuanMatTableTest, SharedPeakRowAddsTheNuclidesSharesAndExports) {
    Write({{"Ra-226  ", {{186.0f, 60.0f}}},
           {"U-235   ", {{143.8f, 100.0f}, {186.0f, 45.0f}}},
           {"Pb-214  ", {{352.0f, 100.0f}}},   // unshared: no column
           {"Old     ", {{999.0f, 30.0f}}}});  // no such peak now: ignored
    QuanMatTable table;
    ASSERT_EQ(BuildQuanMatTable(ws, table), 1);
    EXPECT_EQ(table.nuclides, (std::vector<std::string>{"Ra-226  ", "U-235   "}));
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].peak, 1);
    EXPECT_FLOAT_EQ(table.rows[0].total, 105.0f);
    EXPECT_FALSE(table.trailingEnergy);
    // Cells are energy, each nuclide's share, total, and the peak's uncertainty (4.0 for peak 1).
    EXPECT_EQ(table.Cells(table.rows[0]),
              (std::vector<std::string>{" 186.0", " 60.0%", " 45.0%", "105.0%", "  4.0%"}));
    std::vector<std::string> titles;
    for (const QuanMatColumn& c : table.columns) titles.push_back(c.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Energy", "Ra-226  ", "U-235   ", "Total Used",
                                                "Pk Uncert"}));

    ASSERT_EQ(ExportQuanMatCsv(ws, table), 1);
    // The CSV drops the percent signs, titles the uncertainty "Peak Uncert." and ends with an
    // Energy column even though trailingEnergy is false.
    EXPECT_EQ(Csv(),
              "\"Energy\",\"Ra-226  \",\"U-235   \",\"Total Used\",\"Peak Uncert.\",\"Energy\"\r\n"
              " 186.0,  60.0,  45.0, 105.0,   4.0, 186.0\r\n");
}

TEST_F(QuanMatTableTest, TwelveNuclidesGetASecondEnergyColumnAndEmptyCells) {
    std::vector<QuanMatBlock> blocks;
    const std::vector<std::string> names = {"I 131", "Ac 228", "Cs-137"};
    for (int n = 0; n < 12; ++n) {
        const std::string name =
            n < 3 ? names[static_cast<std::size_t>(n)] : "N" + std::to_string(n);
        // Even n claim 186 keV and odd n claim 609 keV, so both peaks are shared by six nuclides
        // each.
        blocks.push_back({name, {{n % 2 == 0 ? 186.0f : 609.0f, 8.0f}}});
    }
    Write(blocks);
    QuanMatTable table;
    ASSERT_EQ(BuildQuanMatTable(ws, table), 1);
    EXPECT_TRUE(table.trailingEnergy);
    // Energy, twelve nuclides, total, uncertainty and the trailing energy column make 16.
    ASSERT_EQ(table.columns.size(), 16u);
    EXPECT_EQ(table.columns.back().title, "Energy");
    EXPECT_EQ(table.columns[1].width, 48);  // second character blank
    EXPECT_EQ(table.columns[2].width, 52);  // third character blank
    EXPECT_EQ(table.columns[3].width, 56);
    ASSERT_EQ(table.rows.size(), 2u);
    const auto cells = table.Cells(table.rows[0]);
    ASSERT_EQ(cells.size(), 16u);
    EXPECT_EQ(cells[1], "  8.0%");
    // A nuclide that claims only 609 keV shows dashes on the 186 keV row.
    EXPECT_EQ(cells[2], "--------");
    EXPECT_EQ(cells.back(), " 186.0");
    // Six nuclides at 8.0 % each sum to 48.
    EXPECT_FLOAT_EQ(table.rows[0].total, 48.0f);

    ASSERT_EQ(ExportQuanMatCsv(ws, table), 1);
    const std::string csv = Csv();
    // In the CSV, a nuclide that does not share the peak leaves an empty field between commas.
    EXPECT_NE(csv.find("\r\n 186.0,   8.0,,   8.0,,"), std::string::npos) << csv;
}

TEST_F(QuanMatTableTest, MissingFileAndUnsharedPeaksAreTold) {
    QuanMatTable table;
    // Without QuanMat.bin the build returns 0 and prompts.
    EXPECT_EQ(BuildQuanMatTable(ws, table), 0);
    EXPECT_TRUE(prompt.Saw("Cannot find data file"));
    Write({{"Cs-137  ", {{609.0f, 100.0f}}}, {"K-40    ", {{352.0f, 100.0f}}}});
    // Each peak claimed by a single nuclide yields no rows and its own message.
    EXPECT_EQ(BuildQuanMatTable(ws, table), 0);
    EXPECT_TRUE(prompt.Saw("There were no Interfering Nuclides in this Analysis"));
    EXPECT_TRUE(table.rows.empty());
}

}  // namespace
}  // namespace corvalites
