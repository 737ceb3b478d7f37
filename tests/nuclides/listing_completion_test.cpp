// Completing the source listing from the evaluated photon tables: which
// lines are added, how the listing's own records and text are kept, and the
// listings the tool refuses.

#include <gtest/gtest.h>

#include "libraries/library_sources.h"
#include "libraries/listing_completion.h"
#include "libraries/photon_tables.h"

namespace corvalites::tools {
namespace {

// Every photon-table text starts with these column names. The parser looks columns up by name, so
// a table lacking one is refused with that column's name.
constexpr const char* kHeader =
    "nuclide,half_life_s,half_life_unc_s,energy_keV,energy_unc_keV,intensity_pct,"
    "intensity_unc_pct,type,origin,reference,coincident_with\n";

// Xx-1 decays to Yy-2 (factor 0.5 in the listing below).
constexpr const char* kPreferred =
    "Xx-1,100.0,1.0,6.4,,20.0,1.0,g,Ab-1,\"Lab, Other - 2000\",\n"  // below 20 keV
    "Xx-1,100.0,1.0,15.2,,9.0,0.5,XL,Ab,\"Lab, Other - 2000\",\n"    // L X-ray
    "Xx-1,100.0,1.0,40.1186,,37.7,0.5,XKa1,Ab,\"Lab, Other - 2000\",\n"
    "Xx-1,100.0,1.0,46.6977,,3.04,0.08,XK'b2,Ab,\"Lab, Other - 2000\",\n"
    "Xx-1,100.0,1.0,48.7,,0.099,0.004,XK'b1,Ab,\"Lab, Other - 2000\",\n"  // too weak
    "Xx-1,100.0,1.0,33.44,,4.0,0.1,XKa1,Lo,\"Lab, Other - 2000\",\n"  // Ka1 below 40 keV
    "Xx-1,100.0,1.0,43.0,,2.0,0.1,XK'b1,Lo,\"Lab, Other - 2000\",\n"  // of that element
    "Xx-1,100.0,1.0,121.7817,0.0003,28.41,0.13,g,Ab-1,\"Lab, Other - 2000\",\n"
    "Xx-1,100.0,1.0,300.5,0.1,0.1,,g,Ab-1,\"Lab, Other - 2000\",\n"  // at the limit, no unc.
    "Xx-1,100.0,1.0,511.0,,12.0,0.4,g511,,\"Lab, Other - 2000\",\n"  // annihilation
    "Xx-1,100.0,1.0,650.0,0.1,5.0,0.1,g,Ab-1,\"Lab, Other - 2000\",\n"  // kept out by OMIT
    "Xx-1,100.0,1.0,810.451,0.005,0.317,0.003,g,Ab-1,\"Lab, Other - 2000\",\n"
    "Yy-2,10.0,1.0,200.0,0.1,0.3,0.01,g,Cd-2,Lab - 2001,\n"     // 0.15 % through the factor
    "Yy-2,10.0,1.0,250.0,0.1,0.19,0.01,g,Cd-2,Lab - 2001,\n"    // 0.095 %: too weak
    "Yy-2,10.0,1.0,400.0,0.1,10.0,0.2,g,Cd-2,Lab - 2001,\n";

// Evaluated elsewhere: used only for what the preferred table lacks. The
// coincidence column repeats a line once per partner.
constexpr const char* kFallback =
    "Xx-1,100.0,1.0,900.0,0.1,50.0,1.0,g,Ab-1,Other - 1990,\n"
    "Zz-3,5.0,0.1,497.08,0.013,89.5,0.6,g,Rh-103,Other - 1998,Zz-3\n"
    "Zz-3,5.0,0.1,557.04,0.02,0.836,0.027,g,Rh-103,Other - 1998,Zz-3\n"
    "Zz-3,5.0,0.1,497.08,0.013,89.5,0.6,g,Rh-103,Other - 1998,\n"
    "Zz-3,5.0,0.1,557.04,0.02,0.836,0.027,g,Rh-103,Other - 1998,\n";

// Holds two nuclides. Xx-1 is composed of its own lines plus Yy-2's at factor 0.5 (the last LINE
// field), with its 650 keV line excluded by an OMIT record. Zz-3 has one line. Comments and blank
// lines must come through in place.
constexpr const char* kListing =
    "# A listing: comments and blank lines stay where they are\n"
    "\n"
    "NUCLIDE,Xx-1,A,100,1,D,A,121.7817,,,src,\"Xx-1, with Yy-2\",ref\n"
    "COMPOSED,\"Xx-1 own lines plus Yy-2 (x 0.5)\"\n"
    "OMIT,650.0,Xx-1,on purpose\n"
    "LINE,121.7817,28.41,0.13,Xx-1,1\n"
    "LINE,400.0,10.0,0.2,Yy-2,0.5\n"
    "\n"
    "NUCLIDE,Zz-3,A,5,0.1,D,A,497.08,,,src,Zz-3,ref\n"
    "LINE,497.08,89.5,0.6,Zz-3,1\n"
    "\n"
    "# trailing comment\n";

// Added lines sit in energy order among the existing ones and carry the table's own intensity with
// the emitter's factor, as with Yy-2's 200 keV line at 0.3 % and 0.5. An empty uncertainty is
// written as 0. Not added: lines below 20 keV, the L X-ray, 511 keV, the omitted 650 keV line,
// 0.099 % and 0.095 % lines, and the lines of the element whose Ka1 is below 40 keV. Xx-1's
// fallback 900 keV line is not added either, since the preferred table holds Xx-1.
constexpr const char* kCompleted =
    "# A listing: comments and blank lines stay where they are\n"
    "\n"
    "NUCLIDE,Xx-1,A,100,1,D,A,121.7817,,,src,\"Xx-1, with Yy-2\",ref\n"
    "COMPOSED,\"Xx-1 own lines plus Yy-2 (x 0.5)\"\n"
    "OMIT,650.0,Xx-1,on purpose\n"
    "LINE,40.1186,37.7,0.5,Xx-1,1\n"
    "LINE,46.6977,3.04,0.08,Xx-1,1\n"
    "LINE,121.7817,28.41,0.13,Xx-1,1\n"
    "LINE,200.0,0.3,0.01,Yy-2,0.5\n"
    "LINE,300.5,0.1,0,Xx-1,1\n"
    "LINE,400.0,10.0,0.2,Yy-2,0.5\n"
    "LINE,810.451,0.317,0.003,Xx-1,1\n"
    "\n"
    "NUCLIDE,Zz-3,A,5,0.1,D,A,497.08,,,src,Zz-3,ref\n"
    "LINE,497.08,89.5,0.6,Zz-3,1\n"
    "LINE,557.04,0.836,0.027,Zz-3,1\n"
    "\n"
    "# trailing comment\n";

// The preferred table comes first and the fallback second. value_or gives an empty table on a
// parse failure, so the tests fail on their expectations rather than by throwing.
std::vector<PhotonTable> Tables() {
    std::string error;
    auto preferred = ParsePhotonTable(std::string(kHeader) + kPreferred, &error);
    auto fallback = ParsePhotonTable(std::string(kHeader) + kFallback, &error);
    EXPECT_TRUE(preferred && fallback) << error;
    return {preferred.value_or(PhotonTable{}), fallback.value_or(PhotonTable{})};
}

TEST(ListingCompletion, AddsTheMissingPeakLinesAndKeepsTheRest) {
    const auto tables = Tables();
    ASSERT_EQ(tables[1].at("Zz-3").size(), 2u) << "a line repeated per coincidence is kept once";
    std::string error;
    const auto completed = CompleteListing(kListing, tables, &error);
    ASSERT_TRUE(completed) << error;
    EXPECT_EQ(completed->text, kCompleted);
    // Six lines are added: four of Xx-1's own plus Yy-2's 200 keV line, and Zz-3's 557.04 keV line
    // from the fallback. perNuclide gives each count as "name +n".
    EXPECT_EQ(completed->added, 6);
    EXPECT_EQ(completed->perNuclide, (std::vector<std::string>{"Xx-1 +5", "Zz-3 +1"}));

    // The result is a valid listing, and completing it again changes nothing.
    const auto listing = ParseSourceListing(completed->text, &error);
    ASSERT_TRUE(listing) << error;
    ASSERT_EQ(listing->nuclides[0].omitted.size(), 1u);
    EXPECT_EQ(listing->nuclides[0].omitted[0].emitter, "Xx-1");
    const auto again = CompleteListing(completed->text, tables, &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->text, completed->text);
    EXPECT_EQ(again->added, 0);
}

// Completion fails when no table holds a listed nuclide, or when one emitter appears under two
// factors (Yy-2 at 0.5 and 1). The error begins with the listed nuclide's name.
TEST(ListingCompletion, RefusesWhatItCannotComplete) {
    const auto tables = Tables();
    const struct {
        const char* listing;
        const char* error;
    } cases[] = {
        {"NUCLIDE,Qq-9,A,5,0.1,D,A,100,,,src,Qq-9,ref\nLINE,100,50,1,Qq-9,1\n",
         "Qq-9: no table holds Qq-9"},
        {"NUCLIDE,Xx-1,A,100,1,D,A,121.7817,,,src,Xx-1,ref\n"
         "LINE,121.7817,28.41,0.13,Xx-1,1\nLINE,400.0,10.0,0.2,Yy-2,0.5\n"
         "LINE,200.0,0.3,0.01,Yy-2,1\n",
         "Xx-1: Yy-2 carries two factors"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(CompleteListing(c.listing, tables, &error)) << c.listing;
        EXPECT_EQ(error, c.error);
    }
}

TEST(ListingCompletion, TablesAndOmitRecordsAreChecked) {
    std::string error;
    EXPECT_FALSE(ParsePhotonTable("nuclide,energy_keV,intensity_pct,type,origin\n", &error));
    EXPECT_EQ(error, "no column intensity_unc_pct");
    EXPECT_FALSE(ParsePhotonTable(std::string(kHeader) + "Xx-1,1,0,4O.1,,3,0.1,g,Ab,r,\n", &error));
    EXPECT_EQ(error, "line 2: not a number");

    // Each OMIT record needs a numeric energy, an emitter and a reason. Missing any of them fails
    // the whole listing at that record's line.
    for (const char* omit : {"OMIT,650.0,Xx-1\n", "OMIT,650.0,,why\n", "OMIT,six,Xx-1,why\n"}) {
        const std::string listing = std::string("NUCLIDE,Xx-1,A,100,1,D,A,100,,,src,Xx-1,ref\n") +
                                    omit + "LINE,100,50,1,Xx-1,1\n";
        EXPECT_FALSE(ParseSourceListing(listing, &error)) << omit;
        EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
    }
}

}  // namespace
}  // namespace corvalites::tools
