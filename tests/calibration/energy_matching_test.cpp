#include "calibration/energy_matching.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvalites {
namespace {

PeakList PeaksAt(const std::vector<float>& centroids) {
    PeakList peaks;
    for (float c : centroids) {
        ++peaks.count;
        peaks[peaks.count].centroid = c;
        peaks[peaks.count].nearestChannel = static_cast<int>(c + 0.5f);
    }
    return peaks;
}

CalibrationPoints Energies(const std::vector<float>& energies) {
    CalibrationPoints list;
    list.count = static_cast<int>(energies.size());
    for (std::size_t i = 0; i < energies.size(); ++i) list.points[i].energy = energies[i];
    return list;
}

// E = 0.5 c: peaks of five lines among three peaks of nothing listed.
const std::vector<float> kLines = {59.54f, 122.06f, 661.66f, 1173.23f, 1332.49f};
PeakList MixedPeaks() {
    return PeaksAt({80.0f, 119.08f, 244.12f, 700.0f, 1323.32f, 1900.0f, 2346.46f, 2664.98f});
}

TEST(MatchEnergies, CountsTheEnergiesOnPeaksUnderTheTrialCalibration) {
    const MatchSettings settings{1.0f, 4096};
    CalibrationPoints list = Energies(kLines);
    const PeakList peaks = MixedPeaks();
    EXPECT_EQ(MatchEnergies(list, peaks, settings, 2, 8, false), 5);
    EXPECT_LT(MatchEnergies(list, peaks, settings, 1, 8, false), 5);
    for (int i = 0; i < list.count; ++i) EXPECT_EQ(list.points[i].peakIndex, 0);  // counting only

    EXPECT_EQ(MatchEnergies(list, peaks, settings, 2, 8, true), 5);
    const int expected[] = {2, 3, 5, 7, 8};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list.points[i].peakIndex, expected[i]) << i;
}

// When assigning, the tolerance 2T - |(C - M/2) / M| narrows towards the ends
// of the spectrum: 0.2 keV off is assigned in the middle, not at the start.
TEST(MatchEnergies, AssigningIsStricterTowardsTheEnds) {
    const MatchSettings settings{0.3f, 4096};
    CalibrationPoints list = Energies({100.0f, 110.0f, 500.0f, 1000.0f});
    const PeakList peaks = PeaksAt({200.0f, 220.4f, 1000.4f, 2000.0f});
    EXPECT_EQ(MatchEnergies(list, peaks, settings, 1, 4, false), 4);
    EXPECT_EQ(MatchEnergies(list, peaks, settings, 1, 4, true), 3);
    EXPECT_EQ(list.points[0].peakIndex, 1);
    EXPECT_EQ(list.points[1].peakIndex, 0);  // tolerance 0.6 - 0.446 at channel 220
    EXPECT_EQ(list.points[2].peakIndex, 3);  // tolerance 0.6 - 0.256 at channel 1000
    EXPECT_EQ(list.points[3].peakIndex, 4);
}

TEST(MatchEnergies, PairsThatGiveNoGainMatchNothing) {
    const MatchSettings settings{1.0f, 4096};
    CalibrationPoints list = Energies(kLines);
    const PeakList twin = PeaksAt({119.08f, 500.0f, 500.0f, 2664.98f});
    EXPECT_EQ(MatchEnergies(list, twin, settings, 2, 3, false), 0);  // equal centroids

    CalibrationPoints same = Energies({661.66f, 661.66f, 661.66f});
    EXPECT_EQ(MatchEnergies(same, twin, settings, 1, 4, false), 0);

    CalibrationPoints falling = Energies({1332.49f, 661.66f, 59.54f});
    EXPECT_EQ(MatchEnergies(falling, twin, settings, 1, 4, false), 0);
    EXPECT_EQ(MatchEnergies(list, twin, settings, 0, 9, false), 0);  // no such peaks
}

TEST(BestMatchingPair, FindsThePairThatMatchesEveryEnergy) {
    const MatchSettings settings{1.0f, 4096};
    CalibrationPoints list = Energies(kLines);
    const PeakPair best = BestMatchingPair(list, MixedPeaks(), settings);
    EXPECT_EQ(best.low, 2);
    EXPECT_EQ(best.high, 8);
    EXPECT_EQ(best.matches, 5);

    // Every pair puts the first and last energy on its two peaks; these peaks
    // give nothing more.
    const PeakPair ends = BestMatchingPair(list, PeaksAt({100, 900, 1700, 3000}), settings);
    EXPECT_EQ(ends.matches, 2);
    EXPECT_EQ(BestMatchingPair(list, PeakList{}, settings).matches, 0);
}

}  // namespace
}  // namespace corvalites
