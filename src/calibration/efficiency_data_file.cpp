/*
 * Writes measured efficiency points as "EFF" lines of a .edf text, reads such lines back, and
 * merges what was read into a list of calibration points. A read point whose energy lies within
 * 0.5 keV of a listed point is either combined with it or added as a new point. askCombine's first
 * answer decides which for the whole merge.
 */
#include "calibration/efficiency_data_file.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "numeric/report_format.h"
#include "numeric/text_numbers.h"

namespace corvalites {
namespace {

constexpr float kSameEnergy = 0.5f;

// Relative uncertainties weigh the mean: the two measure the same efficiency.
void Combine(CalibrationPoint& point, const MeasuredEfficiency& read) {
    // The point's weight field holds its uncertainty. With 0.02 on both sides each weight is 2500,
    // the value is the plain mean, and the uncertainty becomes 1/sqrt(5000), about 0.0141.
    const double u1 = point.weight;
    const double u2 = read.uncertainty;
    if (u1 > 0.0 && u2 > 0.0) {
        const double w1 = 1.0 / (u1 * u1);
        const double w2 = 1.0 / (u2 * u2);
        point.value = static_cast<float>((point.value * w1 + read.efficiency * w2) / (w1 + w2));
        point.weight = static_cast<float>(1.0 / std::sqrt(w1 + w2));
    } else {
        // Unless both uncertainties are positive, the values are simply averaged and the read
        // uncertainty replaces the old one.
        point.value = 0.5f * (point.value + read.efficiency);
        point.weight = read.uncertainty;
    }
}

}  // namespace

std::string EfficiencyDataFileName(const std::string& spectrumFileName) {
    const std::size_t dot = spectrumFileName.rfind('.');
    // "run1.spc" becomes "run1.edf", and a name without a dot gets ".edf" appended.
    return (dot == std::string::npos ? spectrumFileName : spectrumFileName.substr(0, dot)) + ".edf";
}

std::string EfficiencyDataText(const EfficiencyPoints& points) {
    std::string out;
    for (int i = 0; i < std::clamp(points.count, 0, kMaxEfficiencyPoints); ++i)
        out += TwoDigitExponents(Formatted("EFF %6.1f %12.5e %12.5e\r\n", points.energy[i],
                                           points.efficiency[i], points.uncertainty[i]));
    return out;
}

std::vector<MeasuredEfficiency> ParseEfficiencyData(std::string_view text) {
    std::vector<MeasuredEfficiency> read;
    for (const std::string& line : SplitTextLines(text)) {
        const std::vector<std::string> t = Tokens(line);
        // The first token is not checked. A line is kept only when tokens 2-4 read as numbers and
        // the energy and efficiency are above 0; the uncertainty may be any number.
        if (t.size() < 4) continue;
        const auto energy = WholeWordFloat(t[1]);
        const auto efficiency = WholeWordFloat(t[2]);
        const auto uncertainty = WholeWordFloat(t[3]);
        if (!energy || !efficiency || !uncertainty) continue;
        if (!(*energy > 0.0) || !(*efficiency > 0.0)) continue;
        read.push_back({static_cast<float>(*energy), static_cast<float>(*efficiency),
                        static_cast<float>(*uncertainty)});
    }
    return read;
}

int MergeEfficiencyPoints(CalibrationPoints& list, const std::vector<MeasuredEfficiency>& read,
                          const std::function<bool()>& askCombine,
                          const std::function<float(float)>& toChannel) {
    std::optional<bool> combine;  // asked at the first match only
    int merged = 0;
    for (const MeasuredEfficiency& point : read) {
        CalibrationPoint* match = nullptr;
        for (int i = 0; i < std::clamp(list.count, 0, kMaxCalibrationPoints); ++i) {
            if (std::fabs(list.points[i].energy - point.energy) <= kSameEnergy) {
                match = &list.points[i];
                break;
            }
        }
        // The answer given at the first match holds for every later match. If nothing matches, the
        // question is never asked.
        if (match && !combine) combine = askCombine();
        if (match && *combine) {
            Combine(*match, point);
            ++merged;
            continue;
        }
        // Once the list is full, unmatched points are dropped without notice and are not counted.
        if (list.count >= kMaxCalibrationPoints) continue;
        CalibrationPoint& added = list.points[list.count++];
        added = CalibrationPoint{};
        added.energy = point.energy;
        added.channel = toChannel(point.energy);
        added.value = point.efficiency;
        added.weight = point.uncertainty;
        ++merged;
    }
    // Combined and added points are counted together.
    return merged;
}

}  // namespace corvalites
