// The matched-filter passes and the second-difference rescan on spectra with
// known peaks: what they find, where, and what they refuse.

#include <algorithm>
#include <fstream>
#include <sstream>

#include "analysis/peak_search_command.h"
#include "calibration/current_calibration.h"
#include "peaks/peak_search.h"
#include "peaks/peak_search_filter.h"
#include "search_fixture.h"

namespace corvalites {
namespace {

using SearchTest = testing::SearchTest;
using testing::TestPeak;

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

constexpr const char* kListingHeader =
    "\r\n    Peaks found by 2nd Differential\r\n\r\n Peak  Energy   Channel    "
    "Significance\r\n\r\n";

// What pass p of the search sees around a channel, computed with the filter
// as the search builds it (factor = smoothing x 0.45, 10 % wider per pass).
struct PassView {
    double largest = -1e9;
    int above2 = 0;  // channels with z > 2
};
PassView View(const SearchTest& t, int pass, int from, int to) {
    const Workspace& ws = t.ws;
    const auto counts = PositiveCounts(
        std::span<const double>(ws.spectrum.counts.data(), ws.spectrum.info.NumChannels));
    float factor = ws.params.SearchSmooth * 0.45f;
    for (int p = 0; p < pass; ++p) factor *= 1.1f;
    SearchFilter filter;
    BuildSearchFilter(filter, PeakWidthAt(ws, static_cast<float>((from + to) / 2)), factor);
    PassView view;
    for (int c = from; c <= to; ++c) {
        const double z = SearchSignificance(filter, counts, c);
        view.largest = std::max(view.largest, z);
        view.above2 += z > 2.0;
    }
    return view;
}

TEST(SearchFilter, IsAnInvertedSecondDerivativeThatSumsToZero) {
    // Smoothing 1.2: the first pass filters with s = 0.54 sigma.
    for (float sigma : {0.5f, 2.0f, 3.7f, 40.0f}) {
        SearchFilter filter;
        const float factor = 1.2f * 0.45f;
        const int k = BuildSearchFilter(filter, sigma, factor);
        const double s = static_cast<double>(sigma) * factor;
        EXPECT_EQ(filter.f[0], -100.0);
        double total = filter.f[0];
        for (int j = 1; j <= k; ++j) total += 2.0 * filter.f[j];
        EXPECT_NEAR(total, 0.0, 1e-9) << sigma;
        for (int j = 2; j <= k; ++j)
            EXPECT_DOUBLE_EQ(filter.f[j],
                             std::exp(j * j / (-2.0 * s * s)) * (j * j - s * s) * 100.0 / (s * s));
        // It ends at the first coefficient below 1 beyond two widths.
        const int next = k + 1;
        const double after =
            std::exp(next * next / (-2.0 * s * s)) * (next * next - s * s) * 100.0 / (s * s);
        if (next < kSearchFilterRoom) {
            EXPECT_GT(next, static_cast<int>(2.0 * s));
            EXPECT_LT(std::fabs(after), 1.0);
        }
        for (int j = static_cast<int>(2.0 * s) + 1; j <= k; ++j)
            EXPECT_GE(std::fabs(filter.f[j]), 1.0) << sigma << " " << j;
    }
    // A width of zero is taken as 0.1 channel instead of dividing by zero.
    SearchFilter narrow;
    EXPECT_EQ(BuildSearchFilter(narrow, 0.0f, 0.81f), 0);
    EXPECT_TRUE(std::isfinite(narrow.f[1]));
}

TEST_F(SearchTest, FindsEveryWellSeparatedPeakWithinAFractionOfAChannel) {
    // Peaks of 800 to 20000 counts on 200 counts per channel, with counting
    // noise. The allowed error is four times the scatter of the centroids
    // over 200 such spectra (0.03, 0.06, 0.14 and 0.24 channel).
    struct Size {
        double area, allowed;
    };
    const Size sizes[] = {{20000, 0.15}, {5000, 0.25}, {1500, 0.55}, {800, 0.95}};
    std::vector<TestPeak> peaks;
    for (int i = 0; i < 24; ++i)
        peaks.push_back({100.0 + 75.0 * i + 0.37 * (i % 3), sizes[i % 4].area});
    for (unsigned seed : {1u, 2u, 3u}) {
        Build(2048, 200.0, peaks);
        AddNoise(seed);
        ASSERT_EQ(PeakSearch(ws), 1);
        for (int i = 0; i < 24; ++i) {
            const int k = Nearest(peaks[i].centroid);
            EXPECT_NEAR(ws.peaks[k].centroid, peaks[i].centroid, sizes[i % 4].allowed)
                << "seed " << seed << " area " << peaks[i].area;
        }
        EXPECT_LE(ws.peaks.count, static_cast<int>(peaks.size()) + 2) << "seed " << seed;
    }
    for (int k = 1; k <= ws.peaks.count; ++k) {
        const PeakRecord& p = ws.peaks[k];
        if (k > 1) {
            EXPECT_LE(ws.peaks[k - 1].centroid, p.centroid);
        }
        EXPECT_EQ(p.nearestChannel, static_cast<int>(p.centroid + 0.5f));
        EXPECT_EQ(p.peakStart, static_cast<int>(p.centroid - 3.5f * width));
        EXPECT_EQ(p.peakEnd, static_cast<int>(p.centroid + 4.5f * width));
        EXPECT_EQ(p.regionStart, p.peakStart);
        EXPECT_EQ(p.regionEnd, p.peakEnd);
        EXPECT_EQ(p.continuumCode, 0);
        EXPECT_GT(p.significance, 0.0f);
    }
    // Searched, and no region fitted before remembered: the fit starts afresh.
    EXPECT_TRUE(ws.fitting.searchDone);
    EXPECT_EQ(ws.fitting.previousCount, 0);
    EXPECT_EQ(status.last(), "");
    EXPECT_NE(std::find(status.shown.begin(), status.shown.end(), "Performing Peak Search..."),
              status.shown.end());
}

TEST_F(SearchTest, NoiseFreePeaksAreCentredClosely) {
    Build(2048, 200.0, {{300.0, 20000.0}, {700.25, 5000.0}, {1100.5, 1500.0}});
    ASSERT_EQ(PeakSearch(ws), 1);
    ASSERT_EQ(ws.peaks.count, 3);
    EXPECT_NEAR(ws.peaks[1].centroid, 300.0, 0.01);
    EXPECT_NEAR(ws.peaks[2].centroid, 700.25, 0.05);
    EXPECT_NEAR(ws.peaks[3].centroid, 1100.5, 0.05);
}

TEST_F(SearchTest, RescanSeparatesACloseDoubletAndListsOnlyItsPeak) {
    // Two equal peaks 2.4 widths apart: one bump to the matched filter.
    Build(1024, 100.0, {{400.0, 20000.0}, {404.8, 20000.0}});
    ASSERT_EQ(PeakSearch(ws), 1);
    ASSERT_EQ(ws.peaks.count, 2) << ::testing::PrintToString(Centroids());
    // The rescan's peak lies at the right edge of its lobe.
    EXPECT_NEAR(ws.peaks[2].centroid, 404.8, 1.5);
    const std::string report = Slurp(dir / "Diagnostic Report.txt");
    char line[64];
    std::snprintf(line, sizeof line, " %3d   %6.1f    %6.1f      %6.1f\r\n", 2,
                  ws.peaks[2].centroid * 0.5, ws.peaks[2].centroid, ws.peaks[2].significance);
    EXPECT_EQ(report, std::string(kListingHeader) + line);
    for (int k = 1; k <= ws.peaks.count; ++k) EXPECT_GT(ws.peaks[k].significance, 0.0f);
}

TEST_F(SearchTest, RescanStartsOnlyWhereTheSpectrumIsNotEmptyBelow) {
    for (double continuum : {0.0, 1.0}) {
        Build(1024, continuum, {{400.0, 20000.0}, {404.8, 20000.0}});
        for (int c = 0; c < 1024; ++c) ws.spectrum.counts[c] = std::round(ws.spectrum.counts[c]);
        ASSERT_EQ(PeakSearch(ws), 1);
        EXPECT_EQ(ws.peaks.count, continuum > 0.0 ? 2 : 1) << continuum;
    }
}

TEST_F(SearchTest, ACandidateNarrowerThanTheWidthIsNeverJudged) {
    // Calibrated width 4 (at least 4 channels above z = 2 wanted), a narrow
    // weak line well above the discriminator.
    Calibrate(4.0f);
    ws.params.SearchDiscrim = 2.1f;
    Build(2048, 20.0, {{1000.0, 30.0, 0.5}});
    for (int pass = 0; pass < 8; ++pass) {
        const PassView view = View(*this, pass, 950, 1050);
        ASSERT_GT(view.largest, 2.1) << pass;
        ASSERT_LT(view.above2, 4) << pass;
    }
    ASSERT_EQ(PeakSearch(ws), 1);
    EXPECT_EQ(ws.peaks.count, 0);
    // A little stronger, it is wide enough in the later passes.
    Build(2048, 20.0, {{1000.0, 35.0, 0.5}});
    ASSERT_EQ(PeakSearch(ws), 1);
    EXPECT_EQ(ws.peaks.count, 1);
}

TEST_F(SearchTest, ABroadHumpWithoutANegativeLobeIsNoPeak) {
    // No shape calibration, so only the missing lobe can refuse it: a hump
    // 14 channels wide, significant to every filter but the first.
    ws.spectrum.calibration.widthType = 0.0f;
    Build(2048, 100.0, {{1000.0, 600000.0, 14.0}, {1500.0, 3000.0, 1.7}});
    for (int pass = 1; pass < 8; ++pass) ASSERT_GT(View(*this, pass, 950, 1050).largest, 3.5);
    ASSERT_EQ(PeakSearch(ws), 1);
    ASSERT_EQ(ws.peaks.count, 1);
    EXPECT_NEAR(ws.peaks[1].centroid, 1500.0, 0.5);
}

TEST_F(SearchTest, SpectraAbove8192ChannelsAreSearchedInSixPasses) {
    // A peak three times broader than calibrated, significant only to the
    // filters of passes 6 and 7.
    Calibrate(1.0f);
    Build(8192, 100.0, {{1000.0, 1000.0, 3.0}});
    for (int pass = 0; pass < 6; ++pass) ASSERT_LT(View(*this, pass, 980, 1020).largest, 3.5);
    const double pass6 = View(*this, 6, 980, 1020).largest;
    ASSERT_GT(pass6, 3.5);
    ASSERT_EQ(PeakSearch(ws), 1);
    ASSERT_EQ(ws.peaks.count, 1);
    EXPECT_NEAR(ws.peaks[1].significance, pass6, 1e-4);  // found by the seventh filter

    Build(8193, 100.0, {{1000.0, 1000.0, 3.0}});
    ASSERT_EQ(PeakSearch(ws), 1);
    EXPECT_EQ(ws.peaks.count, 0);
}

TEST_F(SearchTest, TheSearchStopsAfterTooManyPeaks) {
    // A peak every 16 channels of 16384: about a thousand.
    Calibrate(1.5f);
    std::vector<TestPeak> peaks;
    for (int c = 20; c < 16370; c += 16) peaks.push_back({c + 0.5, 3000.0});
    Build(16384, 50.0, peaks);
    EXPECT_EQ(PeakSearch(ws), 0);
    EXPECT_TRUE(ws.peaks.tooManyPeaks);
    EXPECT_EQ(ws.peaks.count, 901);
    ASSERT_EQ(prompt.prompts().size(), 1u);
    EXPECT_EQ(prompt.prompts()[0].text, "Too many Peaks were found");
    // The rest of the search was skipped; the listing is still written.
    EXPECT_EQ(Slurp(dir / "Diagnostic Report.txt"), kListingHeader);
}

TEST_F(SearchTest, AbortEndsThePassesButTheListingIsWritten) {
    Build(2048, 200.0, {{300.0, 20000.0}, {1500.0, 20000.0}});
    ws.stop.Request();
    EXPECT_EQ(PeakSearch(ws), 0);
    // The first segment ran; the peak far away was never reached.
    EXPECT_EQ(ws.peaks.count, 0);
    EXPECT_EQ(Slurp(dir / "Diagnostic Report.txt"), kListingHeader);
}

TEST_F(SearchTest, BadRangesAndEmptySpectraFindNothingAndDoNoHarm) {
    struct Case {
        const char* what;
        int channels;
        double continuum;
        float start, stop;
    };
    const Case cases[] = {
        {"all zeros", 2048, 0.0, 10.0f, 16383.0f},
        {"start beyond the channels", 2048, 200.0, 5000.0f, 16383.0f},
        {"stop below the start", 2048, 200.0, 1500.0f, 200.0f},
        {"negative start", 2048, 200.0, -1e30f, 16383.0f},
        {"stop beyond any channel", 2048, 200.0, 10.0f, 1e30f},
    };
    for (const Case& c : cases) {
        Build(c.channels, c.continuum, {});
        ws.params.SearchStart = c.start;
        ws.params.SearchStop = c.stop;
        EXPECT_EQ(PeakSearch(ws), 1) << c.what;
        EXPECT_EQ(ws.peaks.count, 0) << c.what;
        EXPECT_EQ(Slurp(dir / "Diagnostic Report.txt"), kListingHeader) << c.what;
    }
    // Peaks at the very ends of the spectrum, the whole range searched.
    ws.params.SearchStart = -1e30f;
    ws.params.SearchStop = 1e30f;
    Build(2048, 200.0, {{3.0, 20000.0}, {2045.0, 20000.0}, {1000.0, 20000.0}});
    EXPECT_EQ(PeakSearch(ws), 1);
    EXPECT_GE(ws.peaks.count, 1);

    // No spectrum: nothing happens.
    ws.spectrum.present = false;
    std::filesystem::remove(dir / "Diagnostic Report.txt");
    EXPECT_EQ(PeakSearch(ws), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "Diagnostic Report.txt"));
    ws.spectrum.present = true;
    ws.spectrum.info.NumChannels = 0;
    EXPECT_EQ(PeakSearch(ws), 0);
}

}  // namespace
}  // namespace corvalites
