/*
 * Builds the per-point display lines and the goodness of fit of an energy calibration from the
 * working list and the calibration record. Only points with both a channel and an energy above 0
 * are compared with the fitted energy. The list is walked up to its clamped count.
 */
#include "calibration/energy_point_lines.h"

#include <algorithm>
#include <cmath>

#include "calibration/energy_calibration.h"
#include "numeric/report_format.h"

namespace corvalites {
namespace {

int ListedCount(const CalibrationPoints& list) {
    // A negative count gives no points and one beyond kMaxCalibrationPoints is cut, so indexing
    // stays within the array.
    return std::clamp(list.count, 0, kMaxCalibrationPoints);
}

}  // namespace

bool IsFittedEnergyPoint(const CalibrationPoint& point) {
    return point.channel > 0.0f && point.energy > 0.0f;
}

std::string EnergyPointLine(const CalibrationPoint& point, bool calibrated,
                            const DetectorCalibration& cal) {
    if (!calibrated || !IsFittedEnergyPoint(point)) {
        // A peakIndex of 0 means no peak was paired with the energy, so only the energy is shown,
        // pushed right by eight spaces into the energy column.
        if (point.peakIndex == 0)
            return "        " + FormatNumber("%7.1f", 7, point.energy) + "  Peak not found";
        return FormatNumber("%7.1f", 7, point.channel) + " " +
               FormatNumber("%7.1f", 7, point.energy);
    }
    // The fit relates the centroids as measured to energy: no pulser
    // correction belongs in its differences.
    const float fitted = ChannelToEnergy(cal, point.channel);
    return FormatNumber("%7.1f", 7, point.channel) + " " + FormatNumber("%7.1f", 7, point.energy) +
           " " + FormatNumber("%7.1f", 7, fitted) + " " +
           FormatNumber("%5.2f", 5, point.energy - fitted);
}

std::vector<std::string> EnergyPointLines(const CalibrationPoints& list,
                                          const DetectorCalibration& cal) {
    std::vector<std::string> lines;
    for (int i = 0; i < ListedCount(list); ++i)
        lines.push_back(
            EnergyPointLine(list.points[static_cast<std::size_t>(i)], list.calibrated, cal));
    return lines;
}

std::optional<double> EnergyGoodnessOfFit(const CalibrationPoints& list,
                                          const DetectorCalibration& cal) {
    double sum = 0.0;
    int fitted = 0;
    for (int i = 0; i < ListedCount(list); ++i) {
        const CalibrationPoint& point = list.points[static_cast<std::size_t>(i)];
        if (!IsFittedEnergyPoint(point)) continue;
        const double d = point.energy - ChannelToEnergy(cal, point.channel);
        sum += d * d;
        ++fitted;
    }
    if (fitted == 0) return std::nullopt;
    // This is the root mean square: differences of 0.3 and -0.4 keV give sqrt((0.09 + 0.16) / 2),
    // about 0.354 keV.
    return std::sqrt(sum / fitted);
}

std::string EnergyGoodnessText(const CalibrationPoints& list, const DetectorCalibration& cal) {
    if (!list.calibrated) return {};
    const auto goodness = EnergyGoodnessOfFit(list, cal);
    if (!goodness) return {};
    return TwoDigitExponents(FormatNumber("%11.3e", 11, *goodness));
}

}  // namespace corvalites
