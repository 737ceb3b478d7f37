/*
 * Checks that each of the four text-listing parsers (Spectran, Omnigam, Gammavision, Genie) turns
 * its own layout into the same two-nuclide library. It also checks what the import command does
 * with the result. ExpectCobaltAndIodine holds the expectations all four parsers share. Each
 * parser returns an ImportedListing: a library plus notes explaining anything it left out. Further
 * tests cover unit conversion and the 199-line and 398-nuclide limits, input that yields nothing,
 * and the file-level ImportLibraryListing. That function replaces the workspace library only on
 * success, and reports failures through prompts.
 */
#include "nuclides/listing_import.h"

#include <gtest/gtest.h>

#include "library_fixture.h"
#include "nuclides/half_life.h"

namespace corvalites {
namespace {

// What every importer must make of its listing: Co-60 and I-131 (with a line
// listed out of order), fractions, ascending energies.
void ExpectCobaltAndIodine(const ImportedListing& imported, bool withUncertainties) {
    const NuclideLibrary& lib = imported.library;
    // On failure, the first parser note is streamed so the message says why a nuclide was missed.
    ASSERT_EQ(lib.nuclideCount(), 2) << (imported.notes.empty() ? "" : imported.notes[0]);
    // Imported names are padded with spaces to eight characters.
    EXPECT_EQ(lib.records[0].name.str(), "CO-60   ");
    EXPECT_EQ(lib.records[0].halfLifeUnit, 'Y');
    EXPECT_FLOAT_EQ(lib.records[0].halfLife, 5.2711f);
    EXPECT_EQ(lib.records[1].name.str(), "I-131   ");
    EXPECT_EQ(lib.records[1].halfLifeUnit, 'D');
    EXPECT_FLOAT_EQ(lib.records[1].halfLife, 8.0233f);
    const auto co = LinesOf(lib, 0);
    ASSERT_EQ(co.size(), 2u);
    EXPECT_FLOAT_EQ(co[0].energy, 1173.228f);
    // Omnigam, Gammavision and Genie list intensities in percent, so 99.85 must become 0.9985;
    // Spectran already gives 0.9985.
    EXPECT_FLOAT_EQ(co[0].emission, 0.9985f);
    EXPECT_FLOAT_EQ(co[1].energy, 1332.492f);
    const auto iodine = LinesOf(lib, 1);
    ASSERT_EQ(iodine.size(), 3u);
    // Every listing gives I-131's lines as 364, 636, 284 keV, so this index order proves the
    // parser sorts them ascending.
    EXPECT_FLOAT_EQ(iodine[0].energy, 284.305f);
    EXPECT_FLOAT_EQ(iodine[1].energy, 364.489f);
    EXPECT_FLOAT_EQ(iodine[1].emission, 0.815f);
    EXPECT_FLOAT_EQ(iodine[2].energy, 636.989f);
    if (withUncertainties) {
        // Only the Genie listing gives an AbnErr here; its 0.08 % must arrive as the fraction
        // 0.0008.
        EXPECT_FLOAT_EQ(iodine[1].uncertainty, 0.0008f);
    }
    EXPECT_FALSE(lib.modified);  // set by the import command, not the parser
}

// CR LF endings, a half-life unit written as "days" that must become 'D', a header line, and a
// text line among the lines that must be skipped rather than ending the nuclide.
TEST(ListingImport, Spectran) {
    const char* listing =
        "SPECTRAN NUCLIDE LIBRARY\r\n"
        "\r\n"
        " CO-60\r\n"
        "  5.2711 Y\r\n"
        "  Energy    Yield\r\n"
        "  1173.228  0.9985\r\n"
        "  1332.492  0.99983\r\n"
        "\r\n"
        " I-131\r\n"
        "  8.0233 days\r\n"
        "  Energy    Yield\r\n"
        "  364.489   0.815\r\n"
        "  this line is not a line\r\n"
        "  636.989   0.0716\r\n"
        "  284.305   0.0612\r\n"
        "\r\n";
    ExpectCobaltAndIodine(ParseSpectranListing(listing), false);
}

// The "xx" line is skipped, while the long "===" line ends the line list, so the 999.0 line after
// it is never read and I-131 keeps three lines.
TEST(ListingImport, Omnigam) {
    const char* listing =
        "OMNIGAM LIBRARY LISTING                    page 1\n"
        " CO-60      T1/2 = 5.2711 Y\n"
        "   Energy (keV)   Intensity (%)\n"
        "   1173.228       99.85\n"
        "   1332.492       99.983\n"
        "\n"
        " I-131      T1/2 = 8.0233 D\n"
        "   Energy (keV)   Intensity (%)\n"
        "   364.489        81.5\n"
        "   xx\n"
        "   636.989        7.16\n"
        "   284.305        6.12\n"
        "=== a line of 35 characters or more ends the lines ===\n"
        "   999.0          50.0\n";
    ExpectCobaltAndIodine(ParseOmnigamListing(listing), false);
}

// "636.989keV" and "7.16%" have no space before the unit and must still parse; the "Energy and
// yield" text line is not a line.
TEST(ListingImport, Gammavision) {
    const char* listing =
        "Library listing of ENVIRON.LIB\r\n"
        "------------------------------------------\r\n"
        "CO-60      5.2711  Y   Cobalt\r\n"
        "    1173.228 keV     99.85 %   line 1\r\n"
        "    1332.492 keV     99.983 %  line 2\r\n"
        "\r\n"
        "I-131      8.0233  D   Iodine\r\n"
        "    Energy and yield of each line .....\r\n"
        "    364.489 keV      81.5 %\r\n"
        "    636.989keV       7.16%\r\n"
        "    284.305 keV      6.12 %\r\n"
        "------------------------------------------\r\n";
    ExpectCobaltAndIodine(ParseGammavisionListing(listing), false);
}

// Genie keys are matched in upper and mixed case, and a dashed line closes each nuclide. Energies
// are listed out of order here too.
TEST(ListingImport, Genie) {
    const char* listing =
        "GENIE NUCLIDE LIBRARY REPORT\n"
        "NUCLIDE NAME      : CO-60\n"
        "NUCLIDE SUBHEADER : CO-60 Activation product\n"
        "HALFLIFE          : 5.2711 Y\n"
        "HALFLIFE UNCERTAINTY : 0.0008\n"
        "ENERGY            : 1173.228\n"
        "ABUNDANCE         : 99.85\n"
        "ABNERR            : 0.03\n"
        "ENERGY            : 1332.492\n"
        "ABUNDANCE         : 99.983\n"
        "-----------------------------------\n"
        "Nuclide Name      : I-131\n"
        "Halflife          : 8.0233 D\n"
        "Energy            : 636.989\n"
        "Abundance         : 7.16\n"
        "Energy            : 364.489\n"
        "Abundance         : 81.5\n"
        "AbnErr            : 0.08\n"
        "Energy            : 284.305\n"
        "Abundance         : 6.12\n"
        "-----------------------------------\n";
    const ImportedListing imported = ParseGenieListing(listing);
    ExpectCobaltAndIodine(imported, true);
    // The subheader repeats the nuclide name; only the text after it becomes the description.
    EXPECT_EQ(imported.library.records[0].description.str(), "Activation product");
    EXPECT_FLOAT_EQ(imported.library.records[0].halfLifeUncert, 0.0008f);
    // ABNERR follows the first Co-60 line, so 0.03 % lands on 1173.228 keV as 0.0003.
    EXPECT_FLOAT_EQ(LinesOf(imported.library, 0)[0].uncertainty, 0.0003f);
}

// Seconds become minutes; a unit that is no unit leaves the nuclide out with
// a note; lines beyond 199 are dropped.
TEST(ListingImport, UnitsAndLimits) {
    // KR-85M is given in seconds, BAD-1 has the unknown unit W, and MANY gets its 210 lines from
    // the loop below.
    std::string listing =
        "Nuclide Name : KR-85M\nHalflife : 16128 S\nEnergy : 151.2\nAbundance : 75\n-----\n"
        "Nuclide Name : BAD-1\nHalflife : 3 W\nEnergy : 100\nAbundance : 1\n-----\n"
        "Nuclide Name : MANY\nHalflife : 1 D\n";
    // Energies run downward from 1000 to 791, so the parser must sort after cutting at 199.
    for (int i = 0; i < 210; ++i)
        listing += "Energy : " + std::to_string(1000 - i) + "\nAbundance : 1\n";
    const ImportedListing imported = ParseGenieListing(listing);
    const NuclideLibrary& lib = imported.library;
    ASSERT_EQ(lib.nuclideCount(), 2);
    EXPECT_EQ(lib.records[0].halfLifeUnit, 'M');
    // 16128 s / 60 = 268.8 minutes.
    EXPECT_FLOAT_EQ(lib.records[0].halfLife, 268.8f);
    // MANY is record 1 because BAD-1 was dropped; lines i = 0..198 are 1000 down to 802 keV.
    EXPECT_EQ(LinesOf(lib, 1).size(), 199u);
    EXPECT_FLOAT_EQ(LinesOf(lib, 1)[0].energy, 802.0f);  // ascending, first 199 listed
    // Notes come in the order the problems were met: the dropped nuclide first, then the line cap.
    ASSERT_EQ(imported.notes.size(), 2u);
    EXPECT_NE(imported.notes[0].find("BAD-1 was left out"), std::string::npos);
    EXPECT_NE(imported.notes[1].find("only the first 199 lines"), std::string::npos);
}

TEST(ListingImport, StopsAt398Nuclides) {
    std::string listing;
    for (int i = 0; i < 400; ++i)
        listing += " N-" + std::to_string(i) + "\n 1 D\n header\n 100 0.5\n\n";
    const ImportedListing imported = ParseSpectranListing(listing);
    EXPECT_EQ(imported.library.nuclideCount(), 398);
    EXPECT_NE(imported.notes.back().find("stopped at 398"), std::string::npos);
}

TEST(ListingImport, JunkGivesNoNuclides) {
    // Control bytes, dashes, a "kev" between percent signs and equals signs touch the markers the
    // formats look for. Neither this nor an empty string may produce a nuclide.
    const std::string junk = "\x01\x02 --- -- ---\r\n\r\n------\n%% kev %%\n= = =\n";
    for (const auto format : {ListingFormat::Spectran, ListingFormat::Omnigam,
                              ListingFormat::Gammavision, ListingFormat::Genie}) {
        // The filter name labels any failure with the format that produced it.
        SCOPED_TRACE(FilterOf(format).name);
        EXPECT_EQ(ParseListing(junk, format).library.nuclideCount(), 0);
        EXPECT_EQ(ParseListing("", format).library.nuclideCount(), 0);
    }
}

TEST(ListingImport, ImportReplacesTheLibraryAndKeepsDescriptions) {
    testing::ShellFixture f;
    f.ws.library = testing::TwoNuclideLibrary();  // Co-60 "Cobalt-60"
    // The name must match the padded imported name so the old description can be carried over.
    f.ws.library.records[0].name.set("CO-60   ");
    const auto file = f.dir / "ENVIRON.LIS";
    std::ofstream(file) << " CO-60      T1/2 = 5.2711 Y\n   Energy\n   1332.5  99.98\n";
    // The return value is the count of imported listings. The library takes the listing's stem
    // plus ".lib", is marked modified, and shows no prompt.
    EXPECT_EQ(ImportLibraryListing(f.ws, file, ListingFormat::Omnigam), 1);
    EXPECT_EQ(f.ws.library.name, "ENVIRON.lib");
    EXPECT_TRUE(f.ws.library.modified);
    ASSERT_EQ(f.ws.library.nuclideCount(), 1);
    EXPECT_EQ(f.ws.library.records[0].description.str(), "Cobalt-60");
    EXPECT_TRUE(f.prompt.prompts().empty());
}

// Neither a file without nuclides nor a missing file may touch the loaded library; each reports
// through a prompt instead.
TEST(ListingImport, FailedImportLeavesTheLibrary) {
    testing::ShellFixture f;
    f.ws.library = testing::TwoNuclideLibrary();
    const auto junk = f.dir / "junk.txt";
    std::ofstream(junk) << "nothing to see\n";
    EXPECT_EQ(ImportLibraryListing(f.ws, junk, ListingFormat::Gammavision), 0);
    EXPECT_TRUE(f.prompt.Saw("No Gammavision nuclides were found in"));
    EXPECT_EQ(ImportLibraryListing(f.ws, f.dir / "missing.LIS", ListingFormat::Genie), 0);
    EXPECT_TRUE(f.prompt.Saw("Error opening"));
    EXPECT_EQ(f.ws.library.name, "two.lib");
    EXPECT_EQ(f.ws.library.nuclideCount(), 2);
}

}  // namespace
}  // namespace corvalites
