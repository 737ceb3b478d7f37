// "Peak data.bin": its layout, and when a saved list may come back.

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>

#include "analysis/spectrum_open.h"
#include "peaks/peak_list_edit.h"
#include "peaks/peak_list_file.h"
#include "platform/byte_cursor.h"
#include "search_fixture.h"
#include "support/native_file_builder.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

// Fixture for the list file: the constructor writes a three-byte source file for the spectrum and
// moves its time back 60 s, so a list saved later in the test is newer than the spectrum, and a
// list aged by 120 s is older.
struct PeakFileTest : testing::SearchTest {
    PeakFileTest() {
        // The spectrum as read from its file, a little older than any list.
        ws.spectrum.fileName = "Sample01.dat";
        ws.spectrum.sourcePath = dir / "Sample01.dat";
        testing::WriteBytes(ws.spectrum.sourcePath, {1, 2, 3});
        Age(ws.spectrum.sourcePath, 60);
    }

    // Moves the file's modification time back by `seconds` from its present value; 60 puts the
    // spectrum one minute in the past.
    static void Age(const fs::path& path, int seconds) {
        fs::last_write_time(path, fs::last_write_time(path) - std::chrono::seconds(seconds));
    }

    // Fills entries 1 to 3, leaving entry 0 empty, with values that differ per peak and per field,
    // so the layout test can tell which array a number came from. The centroids ascend, as a
    // loadable list must, and nearestChannel rounds them: 300.5 + 0.5 gives 301.
    void FillList() {
        const float centroids[] = {120.25f, 300.5f, 301.75f};
        for (int i = 0; i < 3; ++i) {
            PeakRecord& p = ws.peaks[i + 1];
            p.centroid = centroids[i];
            p.nearestChannel = static_cast<int>(centroids[i] + 0.5f);
            p.regionStart = 110 + i;
            p.regionEnd = 130 + i;
            p.peakStart = 112 + i;
            p.peakEnd = 128 + i;
            p.continuumCode = i == 2 ? -3 : 2;
            p.significance = 10.0f + i;
            p.fittedArea = 500.0f + i;
            p.fittedAreaUncert = 5.0f;
            p.netArea = 450.0f + i;
            p.netAreaUncert = 6.0f + i;
            p.gammasPerSecond = 1.5f + i;
            p.gammasPerSecondUncert = 7.0f + i;
            p.fwhm = 1.25f + i;
            p.goodnessOfFit = 0.75f + i;
            p.libraryEnergy = i == 0;
            p.fixedPosition = i == 1;
            p.libraryInserted = i == 2;
            p.fitted = 1;
        }
        ws.peaks.count = 3;
    }

    fs::path File() const { return dir / "Peak data.bin"; }

    // Rewrites four bytes of the saved file at byte offset `at`; the int and float overloads let
    // each case pick the field type by the literal it passes, as std::int32_t{-2} does.
    void Patch(std::size_t at, std::int32_t value) {
        auto bytes = testing::ReadBytes(File());
        ByteWriter(bytes).i32(at, value);
        testing::WriteBytes(File(), bytes);
    }
    void Patch(std::size_t at, float value) {
        auto bytes = testing::ReadBytes(File());
        ByteWriter(bytes).f32(at, value);
        testing::WriteBytes(File(), bytes);
    }
};

TEST_F(PeakFileTest, LayoutIsFixedByteForByte) {
    FillList();
    const auto bytes = EncodePeakListFile(ws.peaks, "Sample01.dat");
    // 36040 bytes = 4 for the marker, 32 for the name, 4 for the count, then 18 arrays of 500
    // four-byte entries (2000 bytes each) from offset 40.
    ASSERT_EQ(bytes.size(), 36040u);
    ByteReader r(bytes);
    EXPECT_EQ(r.u32(0), 0xFFFFFFFFu);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4])), "Sample01.dat");
    // The 12-character name fills bytes 4 to 15; bytes 16 to 35 must be zero padding.
    for (std::size_t i = 4 + 12; i < 36; ++i) EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(r.i32(36), 3);
    // Entry k of each array at offset + 4 k; entry 0 holds no peak.
    EXPECT_EQ(r.f32(40), 0.0f);
    // Array order, read from the offsets: centroid, nearest channel, region start and end, peak
    // start and end, continuum code, significance, net area and its uncertainty, gammas per second
    // and its uncertainty, FWHM, goodness of fit, then the three flags and the fitted flag.
    EXPECT_EQ(r.f32(40 + 4), 120.25f);
    EXPECT_EQ(r.i32(2040 + 8), 301);
    EXPECT_EQ(r.i32(4040 + 12), 112);
    EXPECT_EQ(r.i32(6040 + 12), 132);
    EXPECT_EQ(r.i32(8040 + 4), 112);
    EXPECT_EQ(r.i32(10040 + 4), 128);
    EXPECT_EQ(r.i32(12040 + 12), -3);
    EXPECT_EQ(r.f32(14040 + 8), 11.0f);
    EXPECT_EQ(r.f32(16040 + 4), 450.0f);
    EXPECT_EQ(r.f32(18040 + 8), 7.0f);
    EXPECT_EQ(r.f32(20040 + 12), 3.5f);
    EXPECT_EQ(r.f32(22040 + 4), 7.0f);
    EXPECT_EQ(r.f32(24040 + 8), 2.25f);
    EXPECT_EQ(r.f32(26040 + 12), 2.75f);
    EXPECT_EQ(r.i32(28040 + 4), 1);
    EXPECT_EQ(r.i32(30040 + 8), 1);
    EXPECT_EQ(r.i32(32040 + 12), 1);
    EXPECT_EQ(r.i32(34040 + 12), 1);
    // Entry 4 of the fitted array is zero because the list ends at peak 3.
    EXPECT_EQ(r.i32(34040 + 16), 0);
}

TEST_F(PeakFileTest, ASavedListComesBackForItsSpectrumInAnyLetterCase) {
    FillList();
    ASSERT_EQ(SavePeakList(ws), 1);
    // Entries 0 to 3 are copied so that saved[k] matches peak k.
    const std::vector<PeakRecord> saved(ws.peaks.entries.begin(), ws.peaks.entries.begin() + 4);
    ClearPeakList(ws);
    // The name differs only in letter case; the load still matches it.
    ws.spectrum.fileName = "SAMPLE01.DAT";
    ASSERT_EQ(LoadPeakList(ws), 1);
    ASSERT_EQ(ws.peaks.count, 3);
    for (int k = 1; k <= 3; ++k) {
        PeakRecord expected = saved[k];
        expected.fittedArea = 0.0f;  // not stored: what the cleared list held
        expected.fittedAreaUncert = 0.0f;
        const PeakRecord& p = ws.peaks[k];
        EXPECT_EQ(p.centroid, expected.centroid);
        EXPECT_EQ(p.regionEnd, expected.regionEnd);
        EXPECT_EQ(p.continuumCode, expected.continuumCode);
        EXPECT_EQ(p.netAreaUncert, expected.netAreaUncert);
        EXPECT_EQ(p.goodnessOfFit, expected.goodnessOfFit);
        EXPECT_EQ(p.libraryInserted, expected.libraryInserted);
        EXPECT_EQ(p.fittedArea, 0.0f);
        EXPECT_EQ(p.fittedAreaUncert, 0.0f);
    }
    // A successful load marks the search as done and the peaks as fitted.
    EXPECT_TRUE(ws.fitting.searchDone);
    EXPECT_TRUE(ws.fitting.peaksFitted);
}

TEST_F(PeakFileTest, AListThatMayNotDescribeTheSpectrumStaysUnused) {
    FillList();
    ASSERT_EQ(SavePeakList(ws), 1);
    const auto saved = testing::ReadBytes(File());
    struct Case {
        const char* why;
        std::function<void(PeakFileTest&)> spoil;
    };
    // Each case spoils a single condition: the file name, the file times, the spectrum format, the
    // marker, a centroid (2048 lies beyond the last channel, 2047; 400 exceeds the next centroid,
    // 300.5), the count, or the file length.
    const Case cases[] = {
        {"another spectrum", [](PeakFileTest& t) { t.ws.spectrum.fileName = "Sample02.dat"; }},
        {"spectrum changed since", [](PeakFileTest& t) { Age(t.File(), 120); }},
        {"read from an MCA", [](PeakFileTest& t) { t.ws.spectrum.format = kFormatFromMca; }},
        {"Genie header ignored",
         [](PeakFileTest& t) {
             // A Genie spectrum is refused only while IgnoreHeader is set; the closing check loads
             // one with the header read.
             t.ws.spectrum.format = kFormatGenieCnf;
             t.ws.params.IgnoreHeader = 1;
         }},
        {"another marker", [](PeakFileTest& t) { t.Patch(0, std::int32_t{-2}); }},
        {"centroid beyond the spectrum", [](PeakFileTest& t) { t.Patch(40 + 12, 2048.0f); }},
        {"centroid not a number", [](PeakFileTest& t) { t.Patch(40 + 4, std::nanf("")); }},
        {"centroids out of order", [](PeakFileTest& t) { t.Patch(40 + 4, 400.0f); }},
        {"negative count", [](PeakFileTest& t) { t.Patch(36, std::int32_t{-5}); }},
        {"cut short",
         [](PeakFileTest& t) {
             auto bytes = testing::ReadBytes(t.File());
             // Two bytes short of 36040, so the last entry of the fitted array is incomplete.
             bytes.resize(36038);
             testing::WriteBytes(t.File(), bytes);
         }},
        {"name only",
         [](PeakFileTest& t) {
             auto bytes = testing::ReadBytes(t.File());
             // Twenty bytes hold the marker and part of the name, but no count.
             bytes.resize(20);
             testing::WriteBytes(t.File(), bytes);
         }},
    };
    for (const Case& c : cases) {
        // Each case starts from the saved bytes and from a reset workspace, so only its own spoil
        // differs and earlier cases leave nothing behind.
        testing::WriteBytes(File(), saved);
        ClearPeakList(ws);
        ws.spectrum.fileName = "Sample01.dat";
        ws.spectrum.format = kFormatNative;
        ws.params.IgnoreHeader = 0;
        c.spoil(*this);
        // A refused load must leave the list empty, entry 1 zeroed and peaksFitted false.
        EXPECT_EQ(LoadPeakList(ws), 0) << c.why;
        EXPECT_EQ(ws.peaks.count, 0) << c.why;
        EXPECT_EQ(ws.peaks[1].centroid, 0.0f) << c.why;
        EXPECT_FALSE(ws.fitting.peaksFitted) << c.why;
    }
    // A Genie spectrum whose header is read may have its list back.
    testing::WriteBytes(File(), saved);
    // IgnoreHeader was reset to 0 by the last case, so only the format differs from a native
    // spectrum.
    ws.spectrum.format = kFormatGenieCnf;
    EXPECT_EQ(LoadPeakList(ws), 1);
}

TEST_F(PeakFileTest, CountBeyondTheFileIsClampedTo499) {
    // 499 ascending peaks, the count field says 700.
    for (int k = 1; k <= 499; ++k) ws.peaks[k].centroid = 2.0f * k;
    ws.peaks.count = 499;
    ASSERT_EQ(SavePeakList(ws), 1);
    // The file holds 500 entries per array, entry 0 empty, so the count is clamped to 499 rather
    // than read past the arrays.
    Patch(36, std::int32_t{700});
    ClearPeakList(ws);
    ASSERT_EQ(LoadPeakList(ws), 1);
    EXPECT_EQ(ws.peaks.count, 499);
    EXPECT_EQ(ws.peaks[499].centroid, 998.0f);
    // Entry 500 stays zero after the clamp.
    EXPECT_EQ(ws.peaks[500].centroid, 0.0f);
}

TEST_F(PeakFileTest, AListTheFileCannotHoldIsNotSavedAndTheOldFileGoes) {
    FillList();
    ASSERT_EQ(SavePeakList(ws), 1);
    // 500 peaks exceed the 499 the file can hold: the save fails, the file saved just before is
    // removed and the user is told.
    ws.peaks.count = 500;
    EXPECT_EQ(SavePeakList(ws), 0);
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_TRUE(prompt.Saw("holds at most 499 Peaks and 500 were found"));

    ws.peaks.count = 3;
    ASSERT_EQ(SavePeakList(ws), 1);
    // A 36-character name does not fit the 32-byte name field, so this save fails as well and
    // again removes the old file.
    ws.spectrum.fileName = std::string(32, 'x') + ".dat";
    EXPECT_EQ(SavePeakList(ws), 0);
    EXPECT_FALSE(fs::exists(File()));
}

// Opening a spectrum clears the list, and outside automated runs brings back
// the list saved for it.
TEST_F(PeakFileTest, OpeningASpectrumRestoresItsListOutsideAutomatedRuns) {
    // A spectrum file that OpenSpectrum can read, aged 60 s so that the list saved next is newer
    // than it.
    testing::NativeFileBuilder file;
    const fs::path spectrum = dir / "Sample01.dat";
    testing::WriteBytes(spectrum, file.Build());
    Age(spectrum, 60);
    ws.spectrum.sourcePath = spectrum;
    ws.spectrum.info.NumChannels = 1024;
    FillList();
    ASSERT_EQ(SavePeakList(ws), 1);

    ws.peaks.count = 0;
    // A peak at channel 700 stands for a list left from another spectrum; the open must clear it
    // before loading the saved list.
    InsertPeakAtChannel(ws, 700);  // left from another spectrum
    ws.spectrum.format = kFormatNative;
    ASSERT_EQ(OpenSpectrum(ws, true), 1);
    EXPECT_EQ(ws.peaks.count, 3);
    EXPECT_EQ(ws.peaks[3].centroid, 301.75f);

    ws.run.automated = true;
    // In an automated run the open only clears the list, so nothing saved for the spectrum
    // returns.
    ASSERT_EQ(OpenSpectrum(ws, false), 1);
    EXPECT_EQ(ws.peaks.count, 0);
    EXPECT_EQ(ws.peaks[1].centroid, 0.0f);
}

}  // namespace
}  // namespace corvalites
