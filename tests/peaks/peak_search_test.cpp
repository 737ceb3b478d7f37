// The peak search on spectra with known peaks: what it finds, where, and
// what it refuses.

#include <algorithm>
#include <fstream>
#include <sstream>

#include "calibration/current_calibration.h"
#include "peaks/peak_search.h"
#include "peaks/peak_search_filter.h"
#include "peaks/peak_search_stages.h"
#include "search_fixture.h"

namespace corvalites {
namespace {

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using SearchTest = testing::SearchTest;
using testing::TestPeak;

TEST_F(SearchTest, FindsEveryWellSeparatedPeakWithinAFractionOfAChannel) {
    // Peaks of 40 to 20000 counts, 60 channels apart, on 200 counts per
    // channel; the weakest ones are about 4 standard deviations of the
    // continuum under them.
    std::vector<TestPeak> peaks;
    const double areas[] = {20000, 5000, 1500, 600, 300, 200};
    for (int i = 0; i < 24; ++i) peaks.push_back({100.0 + 75.0 * i + 0.37 * (i % 3), areas[i % 6]});
    Build(2048, 200.0, peaks);
    AddNoise(7);
    ASSERT_EQ(PeakSearch(ws), 1);

    for (const TestPeak& p : peaks) {
        const int k = Nearest(p.centroid);
        ASSERT_GT(k, 0);
        // Statistical scatter of a centroid: sigma / sqrt(area), with room.
        const double allowed = std::max(0.1, 3.0 * width / std::sqrt(p.area)) + 0.1;
        EXPECT_NEAR(ws.peaks[k].centroid, p.centroid, allowed) << "area " << p.area;
    }
    // Few false peaks in 2000 channels of noise.
    EXPECT_LE(ws.peaks.count, static_cast<int>(peaks.size()) + 3);
    // Centroids ascend; limits and significance as the search sets them.
    for (int k = 1; k <= ws.peaks.count; ++k) {
        const PeakRecord& p = ws.peaks[k];
        if (k > 1) EXPECT_LE(ws.peaks[k - 1].centroid, p.centroid);
        EXPECT_EQ(p.nearestChannel, static_cast<int>(p.centroid + 0.5f));
        EXPECT_EQ(p.peakStart, static_cast<int>(p.centroid - 3.5f * width));
        EXPECT_EQ(p.peakEnd, static_cast<int>(p.centroid + 4.5f * width));
        EXPECT_EQ(p.regionStart, p.peakStart);
        EXPECT_EQ(p.regionEnd, p.peakEnd);
        EXPECT_GT(p.significance, 0.0f);
    }
    EXPECT_TRUE(ws.region.searchDone);
    EXPECT_EQ(ws.region.firstPeak, 1);
}

TEST_F(SearchTest, RescanSeparatesACloseDoubletAndListsIt) {
    // Two equal peaks 2.4 widths apart: one broad bump to the matched filter.
    Calibrate(1.0f);
    Build(1024, 100.0, {{400.0, 20000.0}, {402.4, 20000.0}});
    ASSERT_EQ(PeakSearch(ws), 1);
    ASSERT_EQ(ws.peaks.count, 2) << ::testing::PrintToString(Centroids());
    const std::string report = Slurp(dir / "Diagnostic Report.txt");
    EXPECT_EQ(report.rfind("\r\n    Peaks found by 2nd Differential\r\n\r\n Peak  Energy   Channel    "
                           "Significance\r\n\r\n",
                           0),
              0u);
    // Exactly one line follows the header: the peak the rescan added.
    const auto body = report.substr(report.find("Significance\r\n\r\n") + 16);
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 1) << report;
    for (int k = 1; k <= ws.peaks.count; ++k) EXPECT_GT(ws.peaks[k].significance, 0.0f);
}

}  // namespace
}  // namespace corvalites
