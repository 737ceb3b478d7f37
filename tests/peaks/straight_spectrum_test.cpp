// The search on a real germanium spectrum: the IAEA 1995 STRAIGHT test
// spectrum with its own energy and FWHM calibration, scored against its
// reference peaks (from the test data).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "analysis/peak_search_command.h"
#include "calibration/current_calibration.h"
#include "peaks/peak_search.h"
#include "support/chn_workspace.h"
#include "support/test_data.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

TEST(StraightSpectrumRealData, SearchFindsTheClearReferencePeaks) {
    fs::path spectrum, referenceList;
    ASSERT_TRUE(testing::FindTestData("iaea1995/STRAIGHT_cal.CHN", &spectrum));
    ASSERT_TRUE(testing::FindTestData("iaea1995/STRAIGHT.REF", &referenceList));
    testing::ChnWorkspace f(spectrum);
    ASSERT_TRUE(f.opened);
    Workspace& ws = f.ws;
    ASSERT_EQ(PeakSearch(ws), 1);

    std::vector<double> reference;
    std::ifstream in(referenceList);
    double energy = 0, de = 0, area = 0, da = 0;
    int use = 0;
    while (in >> energy >> de >> area >> da >> use) reference.push_back(energy);
    ASSERT_EQ(reference.size(), 173u);

    // A match lies within half the calibrated FWHM; only peaks above 100 keV count.
    const double gain = ws.spectrum.calibration.energyCoeff[1];
    auto halfFwhm = [&](double e) {
        return 0.5 * 2.355 * PeakWidthAt(ws, EnergyToChannel(ws, static_cast<float>(e))) * gain;
    };
    std::vector<double> found;
    for (int k = 1; k <= ws.peaks.count; ++k) {
        const double e = ChannelToEnergy(ws, ws.peaks[k].centroid);
        if (e > 100.0) found.push_back(e);
    }
    int matched = 0;
    for (double r : reference) {
        bool hit = false;
        for (double e : found) hit = hit || std::fabs(e - r) < halfFwhm(r);
        matched += hit;
    }
    int unmatched = 0;
    for (double e : found) {
        bool hit = false;
        for (double r : reference) hit = hit || std::fabs(e - r) < halfFwhm(r);
        unmatched += !hit;
    }
    RecordProperty("matched", matched);
    RecordProperty("unmatched", unmatched);
    // 79 of the 173 reference peaks and one peak without a reference when
    // this was written; the bounds catch a search that breaks.
    EXPECT_GE(matched, 72);
    EXPECT_LE(unmatched, 5);
    EXPECT_LE(ws.peaks.count, 100);
}

}  // namespace
}  // namespace corvalites
