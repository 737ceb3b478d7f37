/*
 * Times the peak search on the STRAIGHT spectrum, both whole and split into its passes and the
 * second-difference rescan. It then prints how many reference energies it found and how many peaks
 * above 100 keV match no reference. Only the opening of the spectrum and the first search are
 * asserted; the scores are printed, not checked.
 */
#include <chrono>
#include <fstream>
#include "calibration/current_calibration.h"
#include "peaks/peak_search.h"
#include "peaks/peak_search_stages.h"
#include "shell/parameters/shipped_defaults.h"
#include "shell/spectrum_open.h"
#include "search_fixture.h"
namespace corvalites {
namespace {
using SearchTest = testing::SearchTest;
TEST_F(SearchTest, Scratch) {
    const std::filesystem::path data = std::filesystem::path(CORVALITES_SOURCE_DIR) / ".." / "shared/data/iaea1995";
    ws.params = ShippedDefaults();
    ws.params.DefaultDetFile = 0;
    ws.spectrum.format = kFormatChn;
    ws.spectrum.fileName = "STRAIGHT_cal.CHN";
    ws.currentOtherSpectraDir = data;
    ws.run.automated = true;
    ASSERT_EQ(OpenSpectrum(ws, false), 1);
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(PeakSearch(ws), 1);
    auto t1 = std::chrono::steady_clock::now();
    std::printf("time %.3f ms, peaks %d\n", std::chrono::duration<double,std::milli>(t1-t0).count(), ws.peaks.count);
    for (int i = 0; i < 3; ++i) {
    t0 = std::chrono::steady_clock::now();
    // The list is cleared first so the timed passes do not start from the peaks the previous
    // search left.
    ClearPeakList(ws); RunSearchPasses(ws);
    t1 = std::chrono::steady_clock::now();
    RunSecondDifferenceRescan(ws);
    auto t2 = std::chrono::steady_clock::now();
    std::printf("passes %.3f ms rescan %.3f ms\n", std::chrono::duration<double,std::milli>(t1-t0).count(), std::chrono::duration<double,std::milli>(t2-t1).count());
    t0 = std::chrono::steady_clock::now();
    PeakSearch(ws);
    t1 = std::chrono::steady_clock::now();
    std::printf("search %.3f ms\n", std::chrono::duration<double,std::milli>(t1-t0).count());
    }
    std::ifstream ref(data / "STRAIGHT.REF");
    std::vector<double> refE; double e, de, a, da; int f;
    while (ref >> e >> de >> a >> da >> f) refE.push_back(e);
    // FWHM in keV is 2.355 times the width at that channel times the linear gain. A width of 2
    // channels at 0.5 keV per channel gives about 2.36 keV, so a match must lie within 1.18 keV.
    auto fwhm = [&](double energy) { float ch = EnergyToChannel(ws, energy); return 2.355 * PeakWidthAt(ws, ch) * ws.spectrum.calibration.energyCoeff[1]; };
    int found = 0;
    // A reference counts once, however many peaks lie near it.
    for (double r : refE) { bool ok = false; for (int k = 1; k <= ws.peaks.count; ++k) if (std::fabs(ChannelToEnergy(ws, ws.peaks[k].centroid) - r) < 0.5 * fwhm(r)) ok = true; found += ok; }
    int falseHits = 0;
    // Peaks at or below 100 keV are skipped rather than counted as false hits.
    for (int k = 1; k <= ws.peaks.count; ++k) { double en = ChannelToEnergy(ws, ws.peaks[k].centroid); if (en <= 100) continue; bool ok=false; for (double r: refE) if (std::fabs(en-r) < 0.5*fwhm(r)) ok = true; if(!ok) ++falseHits; }
    std::printf("found %d of %zu, false %d\n", found, refE.size(), falseHits);
}
}
}
