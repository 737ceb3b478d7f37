/*
 * Checks the text report that LibraryListing builds from a library plus a date and a time. One
 * test compares the whole report for four nuclides. Together they cover parent data, two category
 * flags, exponent formats for long half-lives and tiny yields, an empty line table and a record
 * without a unit. The other test runs half-lives across the size bands that choose the number
 * format.
 */
#include "nuclides/library_listing.h"

#include <gtest/gtest.h>

#include "library_fixture.h"

namespace corvalites {
namespace {

// This extends TwoNuclideLibrary, so the listing shows Co-60 and Ba-137m first and in that order.
NuclideLibrary ListingLibrary() {
    NuclideLibrary lib = testing::TwoNuclideLibrary();
    NuclideRecord old = testing::Nuclide("Old-1", 12345.0f, 'D');
    old.description.set("Long lived");
    old.dataSource.set("test");
    old.halfLifeUncert = 5.0f;
    // With both flags set, the listing prints "Activation product" before "Naturally Occuring".
    old.categories = kNaturallyOccurring | kActivationProduct;
    testing::Add(lib, old, {{35.49f, 0.0005f, 0.00002f}});
    // Held in minutes without a unit: shown in the unit its size suggests.
    NuclideRecord bare = testing::Nuclide("NoUnit", 3000.0f, '\0');
    // 3000 minutes is 2.0833 days (3000 / 1440), and 30 minutes is 0.02083 days, which are the
    // values the expected text shows.
    bare.halfLifeUncert = 30.0f;
    testing::Add(lib, bare, {});
    return lib;
}

TEST(LibraryListing, TextByteForByte) {
    // The header is 60 spaces, then the {day, month, year} and {hour, minute} arguments as "
    // 5-Mar-2024  9:07", then the library name, with CRLF on every line. Yields and their
    // uncertainties print as percentages: 0.9985 gives 99.85000 and 0.0003 gives 0.03000. Only
    // Co-60 sets principalEnergy, and only Co-60 gets a Principal Energy line. The parent's 30.170
    // Years matches 15868213 read as minutes over a 365.25-day year of 525960 minutes.
    const std::string expected = std::string(60, ' ') +
                                 " 5-Mar-2024  9:07        Listing of Analysis Library two.lib\r\n"
                                 "\r\n Co-60    Cobalt-60\r\n"
                                 " Data Source:- DDEP 2006\r\n"
                                 " Activation product\r\n"
                                 " Half Life is 5.2711 +/- 0.00080 Years\r\n"
                                 " Principal Energy is 1332.5 keV.\r\n"
                                 "\r\n        Energy    % Yield   Uncertainty\r\n\r\n"
                                 "      1173.228   99.85000    0.03000\r\n"
                                 "      1332.492   99.98260    0.00060\r\n"
                                 "\r\n Ba-137m  Barium-137m\r\n"
                                 " Data Source:- \r\n"
                                 " Fission product\r\n"
                                 " Half Life is 2.5520 +/- 0.00000 Minutes\r\n"
                                 " Parent Nuclide:- Cs-137\r\n"
                                 " Parent's Half Life is 30.170 Years\r\n"
                                 "\r\n        Energy    % Yield   Uncertainty\r\n\r\n"
                                 "       661.657   89.99000    0.20000\r\n"
                                 "\r\n Old-1    Long lived\r\n"
                                 " Data Source:- test\r\n"
                                 " Activation product\r\n"
                                 " Naturally Occuring\r\n"
                                 " Half Life is  1.23450e+04 +/-  5.00e+00 Days\r\n"
                                 "\r\n        Energy    % Yield   Uncertainty\r\n\r\n"
                                 "        35.490   5.000e-02   2.000e-03\r\n"
                                 "\r\n NoUnit   \r\n"
                                 " Data Source:- \r\n"
                                 " Half Life is 2.0833 +/- 0.02083 Days\r\n"
                                 "\r\n        Energy    % Yield   Uncertainty\r\n\r\n";
    // Old-1's half-life of 12345 is 10000 or more, so it and its uncertainty take exponent form.
    // Its yield of 0.0005 likewise prints as 5.000e-02.
    EXPECT_EQ(LibraryListing(ListingLibrary(), {5, 3, 2024}, {9, 7}), expected);
}

// The size of the value picks the formats of value and uncertainty.
TEST(LibraryListing, HalfLifeFormatsFollowTheValue) {
    struct Case {
        float value, uncertainty;
        const char* shown;
    };
    // Each band keeps five significant digits in the value: four decimals below 10, three below
    // 100, two below 1000 and one below 10000. At 10000 or more, both numbers switch to exponent
    // form. The uncertainty's width and decimals change with the band as well.
    const Case cases[] = {
        {9.5f, 0.25f, "9.5000 +/- 0.25000"},
        {42.0f, 1.5f, "42.000 +/- 1.5000"},
        {432.1f, 2.5f, "432.10 +/- 2.500"},
        {9999.0f, 12.5f, "9999.0 +/-  12.50"},
        {10000.0f, 12.5f, " 1.00000e+04 +/-  1.25e+01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        NuclideLibrary lib;
        NuclideRecord rec = testing::Nuclide("X-1", c.value, 'H');
        rec.halfLifeUncert = c.uncertainty;
        testing::Add(lib, rec, {});
        // Only the half-life line is searched for, so the date and time here do not matter.
        const std::string text = LibraryListing(lib, {1, 1, 2024}, {0, 0});
        EXPECT_NE(text.find(std::string(" Half Life is ") + c.shown + " Hours\r\n"),
                  std::string::npos)
            << text;
    }
}

}  // namespace
}  // namespace corvalites
