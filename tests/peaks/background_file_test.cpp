// Background data files: saving the fitted peaks, loading, the name rules of
// the file listing, the subtraction with its report lines, and the emission
// rate it recomputes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/spectrum_open.h"
#include "peaks/background_file.h"
#include "peaks/gammas_per_second.h"
#include "platform/byte_cursor.h"
#include "search_fixture.h"
#include "support/native_file_builder.h"
#include "workspace/background_record.h"

namespace corvalites {
namespace {

// Test fixture on top of the search fixture. Each test using it starts with a "bkg" background
// directory, "room.bkg" as the default background name, and a spectrum whose title, collection
// date and time, live time and efficiency table end up in any saved record.
struct BackgroundTest : testing::SearchTest {
    BackgroundTest() {
        std::filesystem::create_directories(dir / "bkg");
        // The directory parameter holds the full path as text. Later tests compare it against this
        // value to show that a refused selection left it unchanged.
        ws.params.BackgroundDir.set((dir / "bkg").string());
        ws.params.DefaultBkgFile.set("room.bkg");
        // The saved record keeps only the first 15 of these 23 characters, which the layout test
        // reads back as "background-spec".
        ws.spectrum.fileName = "background-spectrum.dat";  // longer than 15
        ws.spectrum.info.Title.set("Shield, empty");
        ws.spectrum.info.CollectDate = {2, 5, 2025};
        ws.spectrum.info.CollectTime = {14, 7};
        // Rates in a background record are counts divided by this live time, so an area of 1100
        // counts becomes 0.11 counts per second.
        ws.spectrum.info.LiveTime = 10000.0f;
        // Efficiency 2 % with 1 % relative uncertainty at every energy.
        EfficiencyPoints& e = ws.spectrum.efficiencyPoints;
        // The tests use an efficiency of 0.02 at the energies they fit. For example, 5000 counts
        // over 10000 s give 5000 / 10000 / 0.02 = 25 gammas per second.
        e.count = 3;
        e.energy = {100.0f, 1000.0f, 3000.0f};
        e.efficiency = {0.02f, 0.02f, 0.02f};
        e.uncertainty = {0.01f, 0.01f, 0.01f};
        ws.spectrum.efficiencyPointsInUse = true;
    }

    // Path of a file inside the fixture's background directory.
    std::filesystem::path Bkg(const std::string& name) const { return dir / "bkg" / name; }

    // Fitted peaks at the given channels (0.5 keV each), area 1000 + channel.
    void FittedPeaks(const std::vector<float>& channels, float uncert = 5.0f) {
        // Peak slots are indexed from 1. The count is raised before indexing, so the first channel
        // lands in ws.peaks[1] and the count ends equal to the number of channels.
        ws.peaks.count = 0;
        for (const float c : channels) {
            PeakRecord& p = ws.peaks[++ws.peaks.count];
            // Clears anything an earlier call left in the slot, such as libraryEnergy or
            // gammasPerSecond, before the new values are set.
            p = PeakRecord{};
            p.centroid = c;
            p.fittedArea = 1000.0f + c;
            p.fittedAreaUncert = uncert;
            p.netArea = p.fittedArea;
            p.netAreaUncert = uncert;
            p.fitted = 1;
        }
    }

    // Channels 20, 25, 30 and on in steps of 5. At 0.5 keV per channel the first is 10 keV, which
    // the 200-peak test checks.
    std::vector<float> Channels(int n) const {
        std::vector<float> c;
        for (int k = 0; k < n; ++k) c.push_back(20.0f + 5.0f * static_cast<float>(k));
        return c;
    }

    // Lays a background file down as a save does: the two marker bytes 0xFF 0x00, then the encoded
    // record, which makes a full file 2482 bytes long.
    void WriteRecord(const std::string& name, const BackgroundRecord& b) {
        std::vector<std::uint8_t> bytes = {0xFF, 0x00};
        const auto body = EncodeBackground(b);
        bytes.insert(bytes.end(), body.begin(), body.end());
        testing::WriteBytes(Bkg(name), bytes);
    }
};

// Peak 2 (zero area) and peak 3 (100 % uncertainty) are left out, so only channels 100 and 400 are
// saved. That gives energies of 50 and 200 keV, rates of (1000 + 100) / 10000 = 0.11 and 0.14, and
// rate uncertainties of 5 % of each rate.
TEST_F(BackgroundTest, SavesCrediblePeaksInTheDocumentedLayout) {
    FittedPeaks({100.0f, 200.0f, 300.0f, 400.0f});
    ws.peaks[2].fittedArea = 0.0f;          // no area
    ws.peaks[3].fittedAreaUncert = 100.0f;  // not below 100 %

    ASSERT_EQ(SaveBackgroundFile(ws), 1);
    const auto bytes = testing::ReadBytes(Bkg("room.bkg"));
    // The offsets below trace the layout: marker at 0–1, peak count at 2, date at 4–8, time at
    // 10–12, a 16-byte file name field at 14, title from 30, live time at 78. Three arrays of 200
    // four-byte floats follow: energies at 82, rates at 882 and rate uncertainties at 1682, ending
    // at 1682 + 800 = 2482.
    ASSERT_EQ(bytes.size(), 2482u);
    ByteReader r(bytes);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0x00);
    // Two of the four fitted peaks are kept.
    EXPECT_EQ(r.i16(2), 2);
    EXPECT_EQ(r.i16(4), 2);  // collection date: day, month, year
    EXPECT_EQ(r.i16(6), 5);
    EXPECT_EQ(r.i16(8), 2025);
    EXPECT_EQ(r.i16(10), 14);  // hour, minute
    EXPECT_EQ(r.i16(12), 7);
    // The name stops after 15 characters with a zero byte, so the string ends inside its 16-byte
    // field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[14])), "background-spec");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[14])).size(), 15u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[30])), "Shield, empty");
    EXPECT_EQ(r.f32(78), 10000.0f);
    EXPECT_FLOAT_EQ(r.f32(82), 50.0f);  // energies: channel 100 and 400
    EXPECT_FLOAT_EQ(r.f32(86), 200.0f);
    EXPECT_FLOAT_EQ(r.f32(882), 0.11f);  // 1100 counts / 10000 s
    EXPECT_FLOAT_EQ(r.f32(886), 0.14f);
    EXPECT_FLOAT_EQ(r.f32(1682), 0.11f * 0.05f);
    EXPECT_FLOAT_EQ(r.f32(1686), 0.14f * 0.05f);
    // A slot past the two saved peaks reads zero.
    EXPECT_EQ(r.f32(90), 0.0f);

    // Subtraction is switched on with this file loaded.
    EXPECT_EQ(ws.params.BkgSubtract, 1);
    EXPECT_EQ(ws.params.DefaultBkgFile.str(), "room.bkg");
    EXPECT_EQ(status.last(), "Background data file:- room.bkg saved");
    // The saved record also becomes the workspace's current background. Its arrays are indexed
    // from 0, so rate[1] belongs to channel 400.
    EXPECT_EQ(ws.spectrum.background.peakCount, 2);
    EXPECT_FLOAT_EQ(ws.spectrum.background.rate[1], 0.14f);
    EXPECT_TRUE(prompt.prompts().empty());
}

// Runs three counts around the 200-slot limit. With 250 and exactly 200 the warning appears; with
// 199 it does not. In each case the last energy is that of the last kept channel, e.g. 0.5 × (20 +
// 5 × 199) = 507.5 keV for a full record.
TEST_F(BackgroundTest, AtMost200PeaksAreSavedWithAWarning) {
    for (const int n : {250, 200, 199}) {
        // Clears the prompts from the previous pass, so the warning check sees only this save.
        prompt.Clear();
        FittedPeaks(Channels(n));
        ASSERT_EQ(SaveBackgroundFile(ws), 1);
        const BackgroundRecord& b = ws.spectrum.background;
        EXPECT_EQ(b.peakCount, std::min(n, 200)) << n;
        EXPECT_FLOAT_EQ(b.energy[0], 10.0f);
        EXPECT_FLOAT_EQ(b.energy[std::size_t(b.peakCount - 1)],
                        0.5f * (20.0f + 5.0f * float(b.peakCount - 1)));
        EXPECT_EQ(prompt.Saw("Warning, can only save 200 Peaks"), n >= 200) << n;
        if (n >= 200) {
            // The warning has a single-space caption and an OK button with a warning icon.
            EXPECT_EQ(prompt.prompts()[0].caption, " ");
            EXPECT_EQ(prompt.prompts()[0].style, kOk | kIconWarning);
        }
    }
}

// Fractional channels check that the float values come back exactly, since the loaded record must
// compare equal to the saved one.
TEST_F(BackgroundTest, SaveThenLoadGivesTheSameRecord) {
    FittedPeaks({150.5f, 333.25f, 1200.0f});
    ASSERT_EQ(SaveBackgroundFile(ws), 1);
    const BackgroundRecord saved = ws.spectrum.background;
    // Emptied first, so the comparison proves that the load filled it.
    ws.spectrum.background = BackgroundRecord{};
    ASSERT_EQ(LoadBackgroundFile(ws, "room.bkg"), 1);
    EXPECT_EQ(ws.spectrum.background, saved);
    EXPECT_EQ(ws.spectrum.background.title.str(), "Shield, empty");
    EXPECT_EQ(ws.spectrum.background.liveTime, 10000.0f);
    // Letter case of a file made on Windows does not matter.
    ws.spectrum.background = BackgroundRecord{};
    EXPECT_EQ(LoadBackgroundFile(ws, "ROOM.BKG"), 1);
    EXPECT_EQ(ws.spectrum.background, saved);
}

// Three saves that fail, each returning 0: a name that leaves the directory, a missing directory,
// and a zero live time.
TEST_F(BackgroundTest, FailedSavesChangeNothing) {
    FittedPeaks({100.0f});
    // A name that would leave the background directory.
    ws.params.DefaultBkgFile.set("../x.bkg");
    EXPECT_EQ(SaveBackgroundFile(ws), 0);
    EXPECT_TRUE(prompt.Saw("Could not Create Background file"));
    // Nothing is created one level up, where "../x.bkg" would point.
    EXPECT_FALSE(std::filesystem::exists(dir / "x.bkg"));
    // A directory that does not exist.
    prompt.Clear();
    ws.params.DefaultBkgFile.set("room.bkg");
    ws.params.BackgroundDir.set((dir / "absent").string());
    EXPECT_EQ(SaveBackgroundFile(ws), 0);
    // The message carries the full target path, with directory and name joined by "/".
    EXPECT_TRUE(
        prompt.Saw("Could not Create Background file " + (dir / "absent").string() + "/room.bkg"));
    // No live time: no rates can be formed.
    ws.params.BackgroundDir.set((dir / "bkg").string());
    // The file is not created at all, and BkgSubtract stays 0, unlike after a successful save.
    ws.spectrum.info.LiveTime = 0.0f;
    EXPECT_EQ(SaveBackgroundFile(ws), 0);
    EXPECT_FALSE(std::filesystem::exists(Bkg("room.bkg")));
    EXPECT_EQ(ws.params.BkgSubtract, 0);
}

// Each bad file is loaded right after a good one holding 3 peaks. A refused load must empty the
// background rather than keep the previous record, and must give exactly one prompt with the
// case's text.
TEST_F(BackgroundTest, BadFilesAreRefusedAndLeaveNoBackground) {
    BackgroundRecord good;
    good.peakCount = 3;
    WriteRecord("good.bkg", good);
    // Full length, so only the reversed marker bytes make it invalid.
    std::vector<std::uint8_t> wrongMarker(2482, 0);
    wrongMarker[0] = 0x00;
    wrongMarker[1] = 0xFF;
    testing::WriteBytes(Bkg("marker.bkg"), wrongMarker);
    auto truncated = testing::ReadBytes(Bkg("good.bkg"));
    // One byte short of the full 2482 bytes. The marker is right but the record cannot be read
    // whole, so this case reports a read error instead of an invalid file.
    truncated.resize(2481);
    testing::WriteBytes(Bkg("short.bkg"), truncated);
    // A single byte cannot hold the marker and is reported as not a valid file.
    testing::WriteBytes(Bkg("tiny.bkg"), {0xFF});

    struct Case {
        const char* name;
        const char* message;
    };
    // The last name would reach an existing file through the parent directory, yet it is refused
    // as unopenable, just like the absent file.
    for (const Case& c : {Case{"absent.bkg",
                               "Warning, could not open Background data file:- "
                               "absent.bkg"},
                          Case{"marker.bkg", "marker.bkg is not a valid Background File."},
                          Case{"tiny.bkg", "tiny.bkg is not a valid Background File."},
                          Case{"short.bkg", "Error Reading Background File"},
                          Case{"../bkg/good.bkg",
                               "Warning, could not open Background data "
                               "file:- ../bkg/good.bkg"}}) {
        ASSERT_EQ(LoadBackgroundFile(ws, "good.bkg"), 1);
        ASSERT_EQ(ws.spectrum.background.peakCount, 3);
        prompt.Clear();
        EXPECT_EQ(LoadBackgroundFile(ws, c.name), 0) << c.name;
        EXPECT_EQ(ws.spectrum.background.peakCount, 0) << c.name;
        ASSERT_EQ(prompt.prompts().size(), 1u) << c.name;
        EXPECT_EQ(prompt.prompts()[0].text, c.message);
    }
}

// A zero-filled file with a marker and a peak count of 900, well past the record's 200 slots,
// still loads, but its count is limited to 200.
TEST_F(BackgroundTest, ADamagedCountIsCapped) {
    std::vector<std::uint8_t> bytes(2482, 0);
    ByteWriter w(bytes);
    // The marker is written as a 16-bit value of 255, and the load accepts it.
    w.u16(0, 255);
    w.i16(2, 900);
    testing::WriteBytes(Bkg("damaged.bkg"), bytes);
    ASSERT_EQ(LoadBackgroundFile(ws, "damaged.bkg"), 1);
    EXPECT_EQ(ws.spectrum.background.peakCount, 200);
}

// The whole name, with ".bkg" added when no extension is typed, may have at most 12 characters. A
// bare 10-letter name is refused with the same message as "abcdefghij.bkg". An uppercase BKG
// extension is accepted unchanged. Any other extension, an empty stem or a directory part is
// refused.
TEST_F(BackgroundTest, NameRules) {
    struct Case {
        std::string typed;
        std::string accepted;  // empty: refused with the message
        std::string message;
    };
    const std::vector<Case> cases = {
        {"abc", "abc.bkg", ""},
        {"ROOM.BKG", "ROOM.BKG", ""},
        {"abcdefgh.bkg", "abcdefgh.bkg", ""},
        {"abcdefghij.bkg", "", "The complete filename name should be 12 or less characters"},
        {"abcdefghij", "", "The complete filename name should be 12 or less characters"},
        {std::string(40, 'a') + ".bkg", "",
         "The complete filename name should be 12 or less characters"},
        {"abc.txt", "", "The filename extension:- BKG should be used"},
        {".bkg", "", "The filename should not be blank"},
        {"", "", "The filename should not be blank"},
        {"../a.bkg", "", "The filename should not contain a directory"},
    };
    for (const Case& c : cases) {
        prompt.Clear();
        // Returns either the accepted name or nothing, the latter after one warning prompt.
        const auto name = CheckBackgroundName(ws, c.typed);
        if (c.accepted.empty()) {
            EXPECT_FALSE(name) << c.typed;
            ASSERT_EQ(prompt.prompts().size(), 1u) << c.typed;
            EXPECT_EQ(prompt.prompts()[0].text, c.message) << c.typed;
            // Each refusal uses an OK button with a warning icon.
            EXPECT_EQ(prompt.prompts()[0].style, kOk | kIconWarning);
        } else {
            // With value_or("-"), a refusal shows up as "-" in the failure output.
            EXPECT_EQ(name.value_or("-"), c.accepted) << c.typed;
            EXPECT_TRUE(prompt.prompts().empty()) << c.typed;
        }
    }
}

// In save mode an existing file brings a Yes/No question. No leaves the parameters as they were;
// Yes stores the completed name and the browsed directory, and switches subtraction on. In open
// mode the file must exist, and its record is loaded.
TEST_F(BackgroundTest, AcceptingANameInSaveAndOpenMode) {
    BackgroundRecord b;
    b.peakCount = 4;
    WriteRecord("old.bkg", b);
    const std::string stored = (dir / "bkg").string();
    // Set to another value, so the check after Yes shows that the browsed directory replaced it.
    ws.params.BackgroundDir.set("elsewhere");

    // Save mode: an existing file is replaced only after Yes.
    prompt.Queue(kAnswerNo);
    // "old" is completed to old.bkg, which WriteRecord made, so the overwrite question is asked.
    EXPECT_FALSE(AcceptBackgroundSelection(ws, "old", stored, true));
    ASSERT_EQ(prompt.prompts().size(), 1u);
    EXPECT_EQ(prompt.prompts()[0].text, "Overwrite Background file old.bkg ?");
    EXPECT_EQ(prompt.prompts()[0].caption, "The Background data file already exists");
    EXPECT_EQ(prompt.prompts()[0].style, kYesNo);
    EXPECT_EQ(ws.params.DefaultBkgFile.str(), "room.bkg");
    EXPECT_EQ(ws.params.BkgSubtract, 0);
    prompt.Queue(kAnswerYes);
    EXPECT_TRUE(AcceptBackgroundSelection(ws, "old", stored, true));
    EXPECT_EQ(ws.params.DefaultBkgFile.str(), "old.bkg");
    EXPECT_EQ(ws.params.BackgroundDir.str(), stored);
    EXPECT_EQ(ws.params.BkgSubtract, 1);
    // A new file needs no question.
    prompt.Clear();
    // new.bkg does not exist, so it is accepted without a question. Nothing is written to disk
    // here.
    EXPECT_TRUE(AcceptBackgroundSelection(ws, "new.bkg", stored, true));
    EXPECT_TRUE(prompt.prompts().empty());
    EXPECT_EQ(ws.params.DefaultBkgFile.str(), "new.bkg");

    // Open mode: the file must exist, and is put in use.
    ws.params.BkgSubtract = 0;
    // new.bkg was only accepted as a save name and never written, so opening it fails.
    EXPECT_FALSE(AcceptBackgroundSelection(ws, "new.bkg", stored, false));
    EXPECT_TRUE(prompt.Saw("Background file new.bkg was not found"));
    EXPECT_EQ(ws.params.BkgSubtract, 0);
    // The uppercase name finds old.bkg and loads its 4 peaks, and the name is stored as typed.
    EXPECT_TRUE(AcceptBackgroundSelection(ws, "OLD.BKG", stored, false));
    EXPECT_EQ(ws.params.DefaultBkgFile.str(), "OLD.BKG");
    EXPECT_EQ(ws.spectrum.background.peakCount, 4);
    EXPECT_EQ(ws.params.BkgSubtract, 1);
}

// Files with a .bkg extension in either case are listed, sorted by name. A file too short for a
// record is listed but marked invalid. notes.txt is left out even though it starts with the
// marker.
TEST_F(BackgroundTest, ListingShowsBackgroundFilesWithTheirTitles) {
    BackgroundRecord b;
    b.title.set("Lead castle, 3 days");
    WriteRecord("castle.BKG", b);
    WriteRecord("also.bkg", b);
    testing::WriteBytes(Bkg("junk.bkg"), {1, 2, 3});
    testing::WriteBytes(Bkg("notes.txt"), {0xFF, 0x00});
    // Starts true, so the check shows that the listing wrote false into it.
    bool more = true;
    const auto rows = ListBackgroundFiles(dir / "bkg", &more);
    EXPECT_FALSE(more);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].fileName, "also.bkg");
    EXPECT_EQ(rows[1].fileName, "castle.BKG");
    EXPECT_EQ(rows[1].description, "Lead castle, 3 days");
    EXPECT_TRUE(rows[1].valid);
    EXPECT_EQ(rows[2].fileName, "junk.bkg");
    EXPECT_FALSE(rows[2].valid);
    // A missing directory gives an empty list.
    EXPECT_TRUE(ListBackgroundFiles(dir / "absent").empty());

    // The flag picks the wording of the status line: pick a name from a list, or type one.
    EXPECT_EQ(BackgroundSelectionStatus(true),
              "Select the required Background filename, then select 'Open'");
    EXPECT_EQ(BackgroundSelectionStatus(false),
              "Enter the required Background filename, then select 'Open'");
    // The geometry's default background file comes first.
    EXPECT_EQ(InitialBackgroundName(ws), "room.bkg");
    // The calibration's name field is space-padded and has no terminator. Its trailing spaces are
    // trimmed, and it is preferred over the parameters' name.
    ws.spectrum.calibration.defaultBackgroundFile.setUnterminated("geom1.bkg   ");
    EXPECT_EQ(InitialBackgroundName(ws), "geom1.bkg");
}

// --- Subtraction ------------------------------------------------------------

struct SubtractionTest : BackgroundTest {
    // Switches subtraction on and allows a remaining area up to 50 % uncertainty. Tests that need
    // another limit change it.
    SubtractionTest() {
        ws.params.BkgSubtract = 1;
        ws.params.MaxAreaUncert = 50;
        ws.params.EnergyTol = 2.0f;  // tol(E) = 1 + 0.001 E keV
    }

    // One background entry.
    void Entry(std::size_t k, float energy, float rate, float rateUncert) {
        // k is a 0-based slot in the record's arrays.
        BackgroundRecord& b = ws.spectrum.background;
        b.energy[k] = energy;
        b.rate[k] = rate;
        b.rateUncert[k] = rateUncert;
        // The count only grows, so entries can be set in any order and the record still covers the
        // highest slot set.
        b.peakCount = static_cast<std::int16_t>(std::max<std::size_t>(b.peakCount, k + 1));
    }

    // One fitted peak at the energy with the given net area and uncertainty.
    void Peak(float energy, float area, float uncert) {
        // The energy becomes a channel at 0.5 keV each, and this replaces all peaks with one at
        // ws.peaks[1]. Its net area is then set apart from the fitted area of 1000 + channel.
        FittedPeaks({energy / 0.5f}, uncert);
        ws.peaks[1].netArea = area;
    }
};

// Entry 0 lies far outside the tolerance and is skipped; entry 1 matches. The arguments 1, 1 make
// peak 1 both the peak and the last peak of its region. The first line gives the background counts
// and their uncertainty, 0.05 / 0.5 = 10 %. The second gives the remaining area, its uncertainty,
// the emission rate and its uncertainty.
TEST_F(SubtractionTest, SubtractsAndReportsTheRemainingArea) {
    Peak(609.3f, 10000.0f, 2.0f);
    Entry(0, 1460.8f, 1.0f, 0.1f);  // elsewhere
    Entry(1, 609.0f, 0.5f, 0.05f);
    // The report starts with text, so the test shows that lines are appended to it.
    std::string report = "before\r\n";
    ASSERT_TRUE(SubtractBackground(ws, 1, 1, report));
    // Bc = 5000, R = 5000, UR = 100 sqrt(200^2 + 500^2) / 5000 = 10.77 %;
    // 5000 / 10000 s / 0.02 = 25 gammas per second, 100 sqrt(0.01^2 + 0.1077^2).
    EXPECT_EQ(report,
              "before\r\n"
              " Background Peak found at  609.0 keV,       5000   10.0\r\n"
              " Remaining Area at  609.3 keV is:-          5000   10.8    2.5000e+01   10.8\r\n");
    const PeakRecord& p = ws.peaks[1];
    EXPECT_FLOAT_EQ(p.netArea, 5000.0f);
    EXPECT_NEAR(p.netAreaUncert, 10.7703f, 1e-3);
    EXPECT_FLOAT_EQ(p.gammasPerSecond, 25.0f);
    EXPECT_NEAR(p.gammasPerSecondUncert, p.netAreaUncert, 1e-4);  // no calibration uncertainty
    EXPECT_EQ(p.fittedArea, 1000.0f + 609.3f / 0.5f);             // the fit stays as it was
}

// 100 counts +- 10 % against 0.01 counts per second over 10000 s.
TEST_F(SubtractionTest, APeakThatDoesNotSurviveIsEliminatedUnlessAtALibraryEnergy) {
    // The background gives 0.01 × 10000 = 100 counts at 0.001 / 0.01 = 10 %, the same as the peak,
    // so nothing remains.
    Peak(352.0f, 100.0f, 10.0f);
    Entry(0, 351.9f, 0.01f, 0.001f);
    // Set beforehand, so the test shows that elimination zeroes the emission rate.
    ws.peaks[1].gammasPerSecond = 7.0f;
    std::string report;
    ASSERT_TRUE(SubtractBackground(ws, 1, 1, report));
    EXPECT_EQ(report,
              " Background Peak found at  351.9 keV,        100   10.0\r\n"
              " This Peak was Eliminated.\r\n");
    // Elimination leaves the net area at 100 but zeroes its uncertainty and the emission rate.
    EXPECT_EQ(ws.peaks[1].netArea, 100.0f);  // stays
    EXPECT_EQ(ws.peaks[1].netAreaUncert, 0.0f);
    EXPECT_EQ(ws.peaks[1].gammasPerSecond, 0.0f);

    // At a peak search library energy it is kept with R = 1 count:
    // UR = 100 sqrt(10^2 + 10^2) / 1.
    Peak(352.0f, 100.0f, 10.0f);
    // At a library energy the peak is kept, and its rate becomes 1 / 10000 / 0.02 = 5.0000e-03
    // gammas per second.
    ws.peaks[1].libraryEnergy = 1;
    report.clear();
    ASSERT_TRUE(SubtractBackground(ws, 1, 1, report));
    EXPECT_EQ(report,
              " Background Peak found at  351.9 keV,        100   10.0\r\n"
              " Remaining Area at  352.0 keV is:-             1 1414.2    5.0000e-03 1414.2\r\n");
    EXPECT_EQ(ws.peaks[1].netArea, 1.0f);
}

// 1000 ± 1 % (10 counts) less 800 ± 5 % (40 counts) leaves 200 ± sqrt(10² + 40²) = 41.2 counts,
// which is 20.6 %. It is eliminated at a limit of 20 and kept at 21.
TEST_F(SubtractionTest, TooUncertainARemainderIsEliminated) {
    Peak(1000.0f, 1000.0f, 1.0f);
    Entry(0, 1000.5f, 0.08f, 0.004f);  // 800 +- 40 counts: 200 +- 20.6 %
    ws.params.MaxAreaUncert = 20;
    std::string report;
    ASSERT_TRUE(SubtractBackground(ws, 1, 1, report));
    EXPECT_NE(report.find(" This Peak was Eliminated.\r\n"), std::string::npos);
    ws.params.MaxAreaUncert = 21;
    // The peak is rebuilt, because the first pass eliminated it.
    Peak(1000.0f, 1000.0f, 1.0f);
    report.clear();
    ASSERT_TRUE(SubtractBackground(ws, 1, 1, report));
    EXPECT_NE(report.find(" Remaining Area at 1000.0 keV"), std::string::npos);
    EXPECT_FLOAT_EQ(ws.peaks[1].netArea, 200.0f);
}

TEST_F(SubtractionTest, OnlyEntriesStrictlyInsideTheToleranceMatch) {
    // tol(600) = 1.6 keV.
    for (const float eb : {598.3f, 601.7f, 0.0f}) {
        Peak(600.0f, 5000.0f, 2.0f);
        // Reset, so each pass has a single entry.
        ws.spectrum.background = BackgroundRecord{};
        Entry(0, eb, 0.1f, 0.01f);
        std::string report;
        EXPECT_FALSE(SubtractBackground(ws, 1, 1, report)) << eb;
        EXPECT_TRUE(report.empty());
        EXPECT_EQ(ws.peaks[1].netArea, 5000.0f);
    }
    // The first matching entry in record order is used.
    ws.spectrum.background = BackgroundRecord{};
    // 600.9 keV is 0.9 keV away and comes first, so it is used over the nearer 600.1. That gives
    // 5000 − 0.1 × 10000 = 4000, where the second entry would give 3000.
    Entry(0, 600.9f, 0.1f, 0.01f);
    Entry(1, 600.1f, 0.2f, 0.01f);
    std::string report;
    ASSERT_TRUE(SubtractBackground(ws, 1, 1, report));
    EXPECT_FLOAT_EQ(ws.peaks[1].netArea, 4000.0f);
}

TEST_F(SubtractionTest, AnEntryBetweenTwoPeaksGoesToTheNearerOnly) {
    // Peaks at 400.0 and 402.0 keV, both within tol(400) = 1.4 keV of 400.8.
    FittedPeaks({800.0f, 804.0f});
    ws.peaks[1].netArea = ws.peaks[2].netArea = 3000.0f;
    Entry(0, 400.8f, 0.1f, 0.01f);
    std::string first, second;
    EXPECT_TRUE(SubtractBackground(ws, 1, 2, first));
    EXPECT_FALSE(SubtractBackground(ws, 2, 2, second));
    EXPECT_FLOAT_EQ(ws.peaks[1].netArea, 2000.0f);
    EXPECT_EQ(ws.peaks[2].netArea, 3000.0f);
    EXPECT_TRUE(second.empty());

    // Nearer to the second peak: only that one, and the first peak ignores a
    // next peak that belongs to another region.
    FittedPeaks({800.0f, 804.0f});
    ws.peaks[1].netArea = ws.peaks[2].netArea = 3000.0f;
    ws.spectrum.background = BackgroundRecord{};
    // 401.2 keV is 1.2 keV from peak 1 and 0.8 keV from peak 2. The call for peak 1 with region
    // end 2 therefore leaves it to peak 2.
    Entry(0, 401.2f, 0.1f, 0.01f);
    EXPECT_FALSE(SubtractBackground(ws, 1, 2, first));
    EXPECT_TRUE(SubtractBackground(ws, 2, 2, second));
    EXPECT_FLOAT_EQ(ws.peaks[2].netArea, 2000.0f);
    // With its region ending at itself, peak 1 has no neighbour to compare with and takes the
    // entry, even after peak 2 has used it.
    EXPECT_TRUE(SubtractBackground(ws, 1, 1, first));
}

// In the first pass subtraction is off. In the second it is on, but the run saves the spectrum as
// a background. Neither pass touches the area or the report.
TEST_F(SubtractionTest, NothingHappensWhenSwitchedOffOrSavingAsBackground) {
    Entry(0, 609.0f, 0.5f, 0.05f);
    for (const bool saving : {false, true}) {
        Peak(609.3f, 10000.0f, 2.0f);
        ws.params.BkgSubtract = saving ? 1 : 0;
        ws.run.saveAsBackground = saving;
        std::string report;
        EXPECT_FALSE(SubtractBackground(ws, 1, 1, report));
        EXPECT_TRUE(report.empty());
        EXPECT_EQ(ws.peaks[1].netArea, 10000.0f);
    }
}

TEST_F(SubtractionTest, DamagedEntriesNeverReachTheReport) {
    Peak(609.3f, 10000.0f, 2.0f);
    // A NaN rate that matches the peak must be passed over without printing.
    Entry(0, 609.0f, std::nanf(""), 0.05f);
    Entry(1, 609.1f, 0.0f, 0.0f);  // a zero rate: no relative uncertainty
    std::string report;
    ASSERT_TRUE(SubtractBackground(ws, 1, 1, report));
    EXPECT_EQ(report.find("nan"), std::string::npos);
    // rfind at position 0 tests that the report begins with this line, so the NaN entry wrote
    // nothing before it.
    EXPECT_EQ(report.rfind(" Background Peak found at  609.1 keV,          0    0.0\r\n", 0), 0u);
}

// --- Emission rate ----------------------------------------------------------

TEST_F(BackgroundTest, GammasPerSecondUseLiveTimeAndEfficiency) {
    // One peak at channel 1000. The calls pass 500 keV, the peak's energy at 0.5 keV per channel,
    // and peak index 1.
    FittedPeaks({1000.0f});
    ws.peaks[1].netArea = 4000.0f;
    ws.peaks[1].netAreaUncert = 50.0f;
    ComputeGammasPerSecond(ws, 500.0f, 1);
    EXPECT_FLOAT_EQ(ws.peaks[1].gammasPerSecond, 20.0f);  // 4000 / 10000 / 0.02
    // Without calibration uncertainty, the rate keeps the 50 % of the net area.
    EXPECT_FLOAT_EQ(ws.peaks[1].gammasPerSecondUncert, 50.0f);
    // 50 % with a 1 % efficiency uncertainty: 100 sqrt(0.01^2 + 0.5^2).
    ws.params.IncludeCalUncert = 1;
    ComputeGammasPerSecond(ws, 500.0f, 1);
    EXPECT_NEAR(ws.peaks[1].gammasPerSecondUncert, 50.01f, 1e-3);
    // Without a live time there is no rate (RateTest has the cases), and no
    // background subtraction either.
    ws.spectrum.info.LiveTime = 0.0f;
    ComputeGammasPerSecond(ws, 500.0f, 1);
    EXPECT_EQ(ws.peaks[1].gammasPerSecond, 0.0f);
    // An entry at the peak's 500 keV matches in energy, yet with zero live time the call returns
    // false and leaves the area.
    ws.params.BkgSubtract = 1;
    ws.spectrum.background.peakCount = 1;
    ws.spectrum.background.energy[0] = 500.0f;
    ws.spectrum.background.rate[0] = 0.1f;
    std::string report;
    EXPECT_FALSE(SubtractBackground(ws, 1, 1, report));
    EXPECT_EQ(ws.peaks[1].netArea, 4000.0f);
}

// --- Opening a spectrum ---------------------------------------------------

struct OpenWithBackground : BackgroundTest {
    // Builds the bytes of a native-format spectrum file. Tests change its calibration between
    // opens.
    testing::NativeFileBuilder file;

    // Writes two background files told apart by their counts: room.bkg (5), the parameters'
    // default, and geom.bkg (7). Subtraction is on.
    OpenWithBackground() {
        ws.params.BkgSubtract = 1;
        BackgroundRecord room, geometry;
        room.peakCount = 5;
        geometry.peakCount = 7;
        WriteRecord("room.bkg", room);
        WriteRecord("geom.bkg", geometry);
    }

    // Rebuilds the spectrum on every call, so changes to file.calibration take effect. Any trailer
    // is appended, and the result is opened as sample.dat.
    int Open(const std::vector<std::uint8_t>& trailer = {}) {
        auto bytes = file.Build();
        bytes.insert(bytes.end(), trailer.begin(), trailer.end());
        testing::WriteBytes(dir / "sample.dat", bytes);
        ws.spectrum.format = kFormatNative;
        ws.spectrum.fileName = "sample.dat";
        return OpenSpectrum(ws, false);
    }
};

TEST_F(OpenWithBackground, LoadsTheBackgroundNamedByTheCalibration) {
    ASSERT_EQ(Open(), 1);
    EXPECT_EQ(ws.spectrum.background.peakCount, 5);  // the parameters' file

    // When the calibration names a background file, that file is loaded instead and becomes the
    // parameters' default.
    file.calibration.defaultBackgroundFile.setUnterminated("geom.bkg");
    ASSERT_EQ(Open(), 1);
    EXPECT_EQ(ws.spectrum.background.peakCount, 7);
    EXPECT_EQ(ws.params.DefaultBkgFile.str(), "geom.bkg");

    // A file that cannot be loaded: no background, the previous name stays.
    file.calibration.defaultBackgroundFile.setUnterminated("gone.bkg");
    // Opening still succeeds.
    ASSERT_EQ(Open(), 1);
    EXPECT_EQ(ws.spectrum.background.peakCount, 0);
    EXPECT_EQ(ws.params.DefaultBkgFile.str(), "geom.bkg");
    EXPECT_TRUE(prompt.Saw("Warning, could not open Background data file:- gone.bkg"));
}

// A trailer of marker and encoded record after the spectrum data is taken as the background when
// UseSpecBkg is on, and the spectrum is flagged as carrying it.
TEST_F(OpenWithBackground, ABackgroundStoredInTheSpectrumFileStaysInUse) {
    BackgroundRecord carried;
    carried.peakCount = 9;
    std::vector<std::uint8_t> trailer = {0xFF, 0x00};
    const auto body = EncodeBackground(carried);
    trailer.insert(trailer.end(), body.begin(), body.end());
    ws.params.UseSpecBkg = 1;
    ASSERT_EQ(Open(trailer), 1);
    EXPECT_TRUE(ws.spectrum.backgroundFromSpectrum);
    EXPECT_EQ(ws.spectrum.background.peakCount, 9);

    // With subtraction and the stored background both off, no background is loaded, even though
    // room.bkg exists.
    ws.params.BkgSubtract = 0;  // off: no file is loaded
    ws.params.UseSpecBkg = 0;
    ASSERT_EQ(Open(), 1);
    EXPECT_EQ(ws.spectrum.background.peakCount, 0);
}

}  // namespace
}  // namespace corvalites

namespace corvalites {
namespace {

// A browsed directory too long for the parameters is refused, not cut to
// another directory's name.
TEST_F(BackgroundTest, OverlongDirectoryIsRefused) {
    // 230 extra characters make the browsed directory too long for the parameter. The selection is
    // refused with a prompt, and both the directory and the file name parameters keep their
    // values.
    const std::string stored = (dir / "bkg").string() + "/" + std::string(230, 'x');
    EXPECT_FALSE(AcceptBackgroundSelection(ws, "new.bkg", stored, true));
    EXPECT_TRUE(prompt.Saw("The directory name is too long:- "));
    EXPECT_EQ(ws.params.BackgroundDir.str(), (dir / "bkg").string());
    EXPECT_EQ(ws.params.DefaultBkgFile.str(), "room.bkg");
}

}  // namespace
}  // namespace corvalites
