#include "analysis/calibration/energy_opening.h"

#include <algorithm>
#include <string>

#include "calibration/energy_fit.h"
#include "calibration/energy_matching.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// Room is left for one point added by hand.
constexpr int kMostPeakPoints = kMaxCalibrationPoints - 1;

// Clears everything of the points but their energies.
void ClearPeaksOfPoints(CalibrationPoints& list) {
    for (CalibrationPoint& p : list.points) {
        const float energy = p.energy;
        p = CalibrationPoint{};
        p.energy = energy;
    }
}

bool PairEnergiesWithPeaks(Workspace& ws, CalibrationPoints& list) {
    if (ws.peaks.count < kLeastEnergyMatches) {
        ws.prompt.Tell("Only " + std::to_string(ws.peaks.count) +
                           " Peaks were found: too few to pair with the Energy List",
                       "Could not Calibrate");
        return false;
    }
    const MatchSettings settings{ws.params.EnergyTol, ws.spectrum.info.NumChannels};
    const PeakPair best = BestMatchingPair(list, ws.peaks, settings);
    // Any pair puts the first and last energy on its own two peaks: only a
    // third match tells a calibration from chance.
    if (best.matches < kLeastEnergyMatches || best.matches < list.count / 2) {
        ws.prompt.Tell("Check the correct Peak Energy List File is being used",
                       "Could not Calibrate");
        return false;
    }
    MatchEnergies(list, ws.peaks, settings, best.low, best.high, true);
    return true;
}

void PointsFromPeaks(Workspace& ws, CalibrationPoints& list) {
    int count = ws.peaks.count;
    if (count >= kMaxCalibrationPoints) {
        ws.prompt.Tell("Warning, can only use 100 Peaks");
        count = kMostPeakPoints;
    }
    count = std::clamp(count, 0, kMostPeakPoints);
    for (CalibrationPoint& p : list.points) p.energy = 0.0f;
    for (int i = 0; i < count; ++i) list.points[static_cast<std::size_t>(i)].peakIndex = i + 1;
    list.count = count;
    ws.status.Show("Enter the energies of the peaks listed");
}

}  // namespace

void ClearEnergyPoints(CalibrationPoints& list) {
    list.points = {};
    list.count = 0;
    list.termCount = 2;
    list.calibrated = false;
    list.energyListModified = false;
}

EnergyOpening OpenEnergyCalibration(Workspace& ws, bool secondOrder) {
    CalibrationPoints& list = ws.calibrationState.points;
    ClearEnergyPoints(list);
    list.energyMode = true;
    EnergyOpening opening;
    opening.list = ReadEnergyList(ws);
    if (opening.list == EnergyListRead::Coefficients) return opening;
    ClearPeaksOfPoints(list);

    const bool listed = opening.list == EnergyListRead::Energies;
    if (listed) opening.energies = list.count;
    // Two energies are left for the user to pair: one trial calibration
    // would match both to any pair of peaks.
    if (listed && list.count > 2) opening.matched = PairEnergiesWithPeaks(ws, list);
    if (!listed || list.count < 2 || (list.count > 2 && !opening.matched)) {
        PointsFromPeaks(ws, list);
        opening.manual = true;
    }
    for (int i = 0; i < list.count; ++i) {
        CalibrationPoint& p = list.points[static_cast<std::size_t>(i)];
        if (p.peakIndex >= 1 && p.peakIndex <= ws.peaks.count)
            p.channel = ws.peaks[p.peakIndex].centroid;
    }
    if (opening.matched) (void)FitEnergyCalibration(ws, secondOrder);
    return opening;
}

}  // namespace corvalites
