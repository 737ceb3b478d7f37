/*
 * Tests the parameter pages: each Check*Page function turns an AnalysisParameters into a PageCheck
 * that holds soft warnings and one hard error string, and AcceptPage turns that PageCheck into
 * prompts. Most cases start from ShippedDefaults and change one or two fields, so the expected
 * message is the only one the page raises. The setters work on the ShellFixture workspace, and its
 * prompt object records every message box and answers from a queue filled before the call. The
 * last tests read detector numbers and application names from file names in the defaults
 * directory.
 */
#include "analysis/parameters/parameter_pages.h"

#include <gtest/gtest.h>

#include <functional>

#include "analysis/parameters/defaults_listing.h"
#include "analysis/parameters/parameter_setup.h"
#include "analysis/parameters/shipped_defaults.h"
#include "parameters_support.h"
#include "support/shell_fixture.h"

namespace corvalites {
namespace {

using Page = std::function<PageCheck(const AnalysisParameters&)>;

// Shipped values must sit inside every usual range on all four pages. gtest evaluates the streamed
// message only when the check fails, so front() is read only when warnings is non-empty.
TEST(ParameterPages, ShippedDefaultsRaiseNothing) {
    const AnalysisParameters p = ShippedDefaults();
    for (const Page& page : {Page(CheckPeakSearchPage), Page(CheckPeakFittingPage),
                             Page(CheckQuantitativePage), Page(CheckGeneralPage)}) {
        const PageCheck check = page(p);
        EXPECT_TRUE(check.warnings.empty()) << check.warnings.front();
        EXPECT_EQ(check.error, "");
    }
}

// Cases come in pairs around each limit, and the pairs show which edges are inclusive: 2.9 warns
// but 3.0 does not for SearchDiscrim, 2.6 warns but 2.5 does not for SearchSmooth, and 51 warns
// but 50 does not for LODCheckThreshold.
TEST(ParameterPages, RangeWarnings) {
    struct Case {
        Page page;
        std::function<void(AnalysisParameters&)> edit;
        // A warning case expects exactly this one text; nullptr expects no warnings at all.
        const char* warning;  // nullptr: none
    };
    const Case cases[] = {
        {CheckPeakSearchPage, [](auto& p) { p.SearchDiscrim = 2.9f; },
         "The Search Discriminator is usually greater than 3.0"},
        {CheckPeakSearchPage, [](auto& p) { p.SearchDiscrim = 3.0f; }, nullptr},
        {CheckPeakSearchPage, [](auto& p) { p.SearchSmooth = 1.1f; },
         "The Search Smooth is usually between 1.2 and 2.5"},
        {CheckPeakSearchPage, [](auto& p) { p.SearchSmooth = 2.6f; },
         "The Search Smooth is usually between 1.2 and 2.5"},
        {CheckPeakSearchPage, [](auto& p) { p.SearchSmooth = 2.5f; }, nullptr},
        {CheckPeakFittingPage, [](auto& p) { p.RegionEndChannels = 31; },
         "The End Channel value is usually between 2 and 30"},
        {CheckPeakFittingPage, [](auto& p) { p.RegionEndChannels = 2; }, nullptr},
        {CheckPeakFittingPage, [](auto& p) { p.NewPeakDiscrim = 2.6f; },
         "The New Peak Discriminator value is usually between 2.7 and 10"},
        {CheckPeakFittingPage, [](auto& p) { p.NewPeakDiscrim = 10.5f; },
         "The New Peak Discriminator value is usually between 2.7 and 10"},
        {CheckPeakFittingPage, [](auto& p) { p.PeakSepFactor = 7; },
         "This factor is usually between 8 and 15"},
        {CheckPeakFittingPage, [](auto& p) { p.PeakSepFactor = 16; },
         "This factor is usually between 8 and 15"},
        {CheckPeakFittingPage, [](auto& p) { p.WidthFactor = 1.99f; },
         "The Peak Width*FWHM factor is usually greater than 2"},
        {CheckPeakFittingPage,
         [](auto& p) {
             // The warning comes from the two fields together: unconditional reporting is on while
             // the library search is off.
             p.UnconditionalLibPeaks = 1;
             p.UseLibSearch = 0;
         },
         "The Library Peak Search is normally used with Unconditional Reporting"},
        {CheckQuantitativePage, [](auto& p) { p.EnergyTol = 0.1f; },
         "The Energy Tolerance is usually between 0.2 and 3.0"},
        {CheckQuantitativePage, [](auto& p) { p.EnergyTol = 3.1f; },
         "The Energy Tolerance is usually between 0.2 and 3.0"},
        {CheckQuantitativePage, [](auto& p) { p.MinConfidence = 0.95f; },
         "The Confidence value is usually between 0.2 and 0.9"},
        {CheckQuantitativePage, [](auto& p) { p.LODCheckThreshold = 51; },
         "This value should be less than 50"},
        {CheckQuantitativePage, [](auto& p) { p.LODCheckThreshold = 50; }, nullptr},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh copy, so one case's edit cannot affect the next.
        AnalysisParameters p = ShippedDefaults();
        c.edit(p);
        const PageCheck check = c.page(p);
        // A value outside its usual range only warns; it must never also set the blocking error.
        EXPECT_EQ(check.error, "");
        if (c.warning) {
            // ASSERT ends this test at a wrong count, so warnings[0] is never read from an empty
            // vector.
            ASSERT_EQ(check.warnings.size(), 1u) << c.warning;
            EXPECT_EQ(check.warnings[0], c.warning);
        } else {
            EXPECT_TRUE(check.warnings.empty()) << check.warnings.front();
        }
    }
}

// These edits produce blocking errors, and only the error text is compared.
TEST(ParameterPages, HardErrors) {
    struct Case {
        Page page;
        std::function<void(AnalysisParameters&)> edit;
        const char* error;
    };
    const Case cases[] = {
        {CheckPeakSearchPage,
         [](auto& p) {
             // A stop channel of 100 below a start of 200 is refused.
             p.SearchStart = 200.0f;
             p.SearchStop = 100.0f;
         },
         "The last Search Channel should not be below the first"},
        {CheckPeakSearchPage, [](auto& p) { p.SearchSmooth = 0.0f; },
         "The Search Smooth should be greater than 0"},
        {CheckPeakSearchPage, [](auto& p) { p.PeakSearchLib.set("../a.lib"); },
         "The Peak Search Library should be a file name without a directory"},
        {CheckPeakFittingPage, [](auto& p) { p.AreaSigma = 0.0f; },
         "The Peak Area Sigma value should be greater than 0"},
        {CheckPeakFittingPage,
         [](auto& p) {
             // The name check applies here with UseAuxPeaks set to 1: "fifteen_chars.x" is 15
             // characters, and the message asks for fewer than 15.
             p.UseAuxPeaks = 1;
             p.AuxPeaksFile.set("fifteen_chars.x");
         },
         "The Auxiliary Peaks file name should be less than 15 characters"},
        {CheckQuantitativePage, [](auto& p) { p.LODSigma = 0.0f; },
         "The Limit of Detection Sigma value should be greater than 0"},
        {CheckQuantitativePage, [](auto& p) { p.AnalysisLib.set("/etc/passwd"); },
         "The Analysis Library should be a file name without a directory"},
        {CheckGeneralPage, [](auto& p) { p.NumberedPrefix.set("a/b"); },
         "The Numbered file prefix should be a file name without a directory"},
    };
    for (const Case& c : cases) {
        AnalysisParameters p = ShippedDefaults();
        c.edit(p);
        EXPECT_EQ(c.page(p).error, c.error);
    }
}

// With no warnings and no error, AcceptPage returns true without a prompt. With warnings only, it
// asks one Yes/No question that shows the last warning as its caption, and the answer decides the
// result. An error shows an OK box with an error icon and returns false.
TEST(ParameterPages, AcceptPageAsksUnderTheLastWarning) {
    testing::ShellFixture f;
    EXPECT_TRUE(AcceptPage(f.ws, {}));
    EXPECT_TRUE(f.prompt.prompts().empty());

    // The braces fill the warnings list first and the error string second; the empty error means
    // only warnings are present.
    const PageCheck two{{"first warning", "second warning"}, ""};
    // The answer has to be queued before the call that asks for it.
    f.prompt.Queue(kAnswerNo);
    EXPECT_FALSE(AcceptPage(f.ws, two));
    const auto& ask = f.prompt.prompts().back();
    EXPECT_EQ(ask.text, "Are you sure you want to use this value ?");
    EXPECT_EQ(ask.caption, "second warning");
    EXPECT_EQ(ask.style, kYesNo);
    EXPECT_EQ(ask.defaultButton, kAnswerYes);
    f.prompt.Queue(kAnswerYes);
    EXPECT_TRUE(AcceptPage(f.ws, two));

    // The error wins even though a warning is present, and the warning is never asked about.
    EXPECT_FALSE(AcceptPage(f.ws, {{"ignored"}, "bad value"}));
    EXPECT_EQ(f.prompt.prompts().back().text, "bad value");
    EXPECT_EQ(f.prompt.prompts().back().style, kOk | kIconError);
}

// SetFittingRunValues copies MaxWidthChange and NewPeaks into the working fields. After
// highDeadTime is set, 0.2 becomes 0.4 and the search for new peaks is turned off.
TEST(ParameterPages, FittingRunValuesFollowTheDeadTimeMark) {
    testing::ShellFixture f;
    f.ws.params.MaxWidthChange = 0.2f;
    f.ws.params.NewPeaks = 1;
    SetFittingRunValues(f.ws);
    EXPECT_EQ(f.ws.workingMaxWidthChange, 0.2f);
    EXPECT_TRUE(f.ws.lookForNewPeaks);
    f.ws.highDeadTime = true;
    SetFittingRunValues(f.ws);
    EXPECT_EQ(f.ws.workingMaxWidthChange, 0.4f);
    EXPECT_FALSE(f.ws.lookForNewPeaks);
}

// Shipped directories pass and return 1 without a prompt, since only one prompt is recorded in the
// whole test. With two unusable directories, the first prompt is answered No and the check returns
// 0 without asking about the second.
TEST(ParameterPages, DirectoriesPageStopsAtTheFirstUnusableDirectory) {
    testing::ShellFixture f;
    AnalysisParameters p = ShippedDefaults();
    EXPECT_EQ(CheckDirectoriesPage(f.ws, p), 1);
    p.OtherSpectraDir.set("missing");
    p.CalibrationDir.set("also-missing");
    f.prompt.Queue(kAnswerNo);
    EXPECT_EQ(CheckDirectoriesPage(f.ws, p), 0);
    ASSERT_EQ(f.prompt.prompts().size(), 1u);
    EXPECT_NE(f.prompt.prompts()[0].text.find("missing"), std::string::npos);
}

// DetectorNumber 3 and SpectrumNumber 3042 are set so that a renumbering shows up as a changed
// value.
class ApplicationNameTest : public ::testing::Test {
  protected:
    ApplicationNameTest() {
        f.ws.params = ShippedDefaults();
        f.ws.params.DetectorNumber = 3;
        f.ws.params.SpectrumNumber = 3042;
    }
    testing::ShellFixture f;
};

// A 15-character name becomes the prefix unchanged, while the 14-character "Soil-Samples_1" gets a
// trailing "_". The name also becomes the database name and the spectra directory, which is
// created under workingDir. SpectrumNumber restarts at 3 * 1000 + 1 = 3001.
TEST_F(ApplicationNameTest, FifteenCharactersAreThePrefixFourteenGetAnUnderscore) {
    ASSERT_EQ(SetApplicationName(f.ws, "ABCDEFGHIJKLMNO"), 1);
    EXPECT_EQ(f.ws.params.AppName.str(), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(f.ws.params.NumberedPrefix.str(), "ABCDEFGHIJKLMNO");

    ASSERT_EQ(SetApplicationName(f.ws, "Soil-Samples_1"), 1);
    EXPECT_EQ(f.ws.params.NumberedPrefix.str(), "Soil-Samples_1_");
    EXPECT_EQ(f.ws.params.DatabaseName.str(), "Soil-Samples_1");
    EXPECT_EQ(f.ws.params.SpectraDir.str(), "Soil-Samples_1");
    EXPECT_TRUE(std::filesystem::is_directory(f.ws.workingDir / "Soil-Samples_1"));
    EXPECT_EQ(f.ws.params.SpectrumNumber, 3001);
    EXPECT_TRUE(f.prompt.prompts().empty());
}

// An empty name returns 0 with no message. Names that are too long, contain a space, or contain
// '/' or '.' are refused with one message each.
TEST_F(ApplicationNameTest, RefusedNamesChangeNothing) {
    struct Case {
        std::string name;
        const char* message;  // nullptr: silently no change
    };
    const Case cases[] = {
        {"", nullptr},
        {"ABCDEFGHIJKLMNOP", "The Application name should be less than 16 characters"},
        {"two words", "The Application name should not contain spaces"},
        {"../x", "The Application name should contain only letters, digits, '_' and '-'"},
        {"a.b", "The Application name should contain only letters, digits, '_' and '-'"},
    };
    // Each refusal is compared with the same snapshot, so even a partial change to the parameters
    // would fail the case.
    const AnalysisParameters before = f.ws.params;
    for (const Case& c : cases) {
        // Clearing the prompts before each case makes the prompt count belong to that case alone.
        f.prompt.Clear();
        EXPECT_EQ(SetApplicationName(f.ws, c.name), 0);
        if (c.message) {
            ASSERT_EQ(f.prompt.prompts().size(), 1u);
            EXPECT_EQ(f.prompt.prompts()[0].text, c.message);
        } else {
            EXPECT_TRUE(f.prompt.prompts().empty());
        }
        EXPECT_TRUE(f.ws.params == before) << c.name;
    }
}

// With numbered databases, the database name is kept. A SpectrumNumber of 0 means numbering is
// off, and renaming does not turn it back on.
TEST_F(ApplicationNameTest, NumberedDatabasesKeepTheirNameAndNumberingOffStaysOff) {
    f.ws.params.NumberedDbase = 1;
    f.ws.params.DatabaseName.set("DBase003");
    f.ws.params.SpectrumNumber = 0;
    ASSERT_EQ(SetApplicationName(f.ws, "Water"), 1);
    EXPECT_EQ(f.ws.params.DatabaseName.str(), "DBase003");
    EXPECT_EQ(f.ws.params.SpectrumNumber, 0);
}

// Only numbers from 1 to 99 are accepted. For 12, the detector number, DefaultDetFile and the
// spectrum's DetNum all become 12, and SpectrumNumber restarts at 12 * 1000 + 1 = 12001. When
// DefaultDetFile and SpectrumNumber are already 0, both stay 0.
TEST_F(ApplicationNameTest, ParameterFileNumber) {
    for (int bad : {0, 100, -1}) {
        f.prompt.Clear();
        EXPECT_EQ(SetParameterFileNumber(f.ws, bad), 0);
        EXPECT_TRUE(f.prompt.Saw("The file number should be between 1 and 99"));
    }
    f.ws.params.DefaultDetFile = 3;
    ASSERT_EQ(SetParameterFileNumber(f.ws, 12), 1);
    EXPECT_EQ(f.ws.params.DetectorNumber, 12);
    EXPECT_EQ(f.ws.params.SpectrumNumber, 12001);
    EXPECT_EQ(f.ws.params.DefaultDetFile, 12);
    EXPECT_EQ(f.ws.spectrum.info.DetNum, 12);

    f.ws.params.DefaultDetFile = 0;
    f.ws.params.SpectrumNumber = 0;
    ASSERT_EQ(SetParameterFileNumber(f.ws, 13), 1);
    EXPECT_EQ(f.ws.params.DefaultDetFile, 0);
    EXPECT_EQ(f.ws.params.SpectrumNumber, 0);
}

// The directory and only the last extension are removed, so "/data/results.2024.csv" gives
// "results.2024". A 31-character stem is refused and a 30-character stem is accepted. With
// NumberedDbase set, the call still returns 1 but leaves the name unchanged.
TEST_F(ApplicationNameTest, DatabaseFileName) {
    f.ws.params.UpdateDatabase = 1;
    ASSERT_EQ(SetDatabaseFileName(f.ws, "/data/results.2024.csv"), 1);
    EXPECT_EQ(f.ws.params.DatabaseName.str(), "results.2024");
    EXPECT_EQ(f.ws.params.databaseMarker, -1);
    EXPECT_EQ(f.ws.params.databaseNameSet, 1);

    EXPECT_EQ(SetDatabaseFileName(f.ws, std::string(31, 'x') + ".csv"), 0);
    EXPECT_TRUE(f.prompt.Saw("The Database name should be less than 31 characters"));
    EXPECT_EQ(SetDatabaseFileName(f.ws, std::string(30, 'y') + ".csv"), 1);
    EXPECT_EQ(f.ws.params.DatabaseName.str(), std::string(30, 'y'));

    f.ws.params.NumberedDbase = 1;
    ASSERT_EQ(SetDatabaseFileName(f.ws, "other.csv"), 1);
    EXPECT_EQ(f.ws.params.DatabaseName.str(), std::string(30, 'y'));
}

// "mBq/kg" is stored as "mBq/". Choosing the limit of determination leaves LODForFound at 1, and
// choosing the upper limit clears it to 0.
TEST(ParameterSetup, UnitsAndLimitType) {
    AnalysisParameters p = ShippedDefaults();
    SetActivityUnits(p, "mBq/kg");
    EXPECT_EQ(p.ActUnits.str(), "mBq/");
    p.LODForFound = 1;
    SetLodType(p, kLimitOfDetermination);
    EXPECT_EQ(p.LODForFound, 1);
    SetLodType(p, kUpperLimit);
    EXPECT_EQ(p.LODForFound, 0);
}

// Each file holds one zero byte; only its name matters. "Lab.100x", "Lab.1", "Normal.000", "bad
// name.003" and "notes.txt" add nothing to these results. The detector lookup for "Lab" also
// counts "LAB.003", but the application list keeps "LAB" and "Lab" as separate, sorted names.
TEST(DefaultsListing, DetectorsAndApplicationsFromTheFileNames) {
    testing::ShellFixture f;
    for (const char* name : {"Normal.000", "Normal.001", "Lab.001", "LAB.003", "Lab.100x", "Lab.1",
                             "Soil.003", "bad name.003", "notes.txt"})
        testing::WriteBytes(f.ws.defaultFilesDir() / name, {0});
    EXPECT_EQ(DetectorsWithDefaults(f.ws, "Lab"), (std::vector<int>{1, 3}));
    EXPECT_EQ(DetectorsWithDefaults(f.ws, "Normal"), (std::vector<int>{1}));
    EXPECT_EQ(ApplicationsWithDefaults(f.ws, 3), (std::vector<std::string>{"LAB", "Soil"}));
    EXPECT_EQ(ApplicationsWithDefaults(f.ws, 1), (std::vector<std::string>{"Lab", "Normal"}));
}

}  // namespace
}  // namespace corvalites
