/*
 * Samples a calibration plot's fitted function across the spectrum's channels and collects the
 * measured points it was fitted to, so curve and points share one Y range. CalibrationCurveOf gets
 * the points from MeasuredPoints and evaluates CalibrationValueAt at evenly spaced channels. It
 * keeps only finite samples, then sets low and high over both sets. Efficiency curves start above
 * channel 0; every other content runs from channel 0 to the last channel.
 */
#include "display/calibration_curves.h"

#include <algorithm>
#include <cmath>

#include "calibration/current_calibration.h"
#include "display/plot_window.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// When there are no efficiency points, an efficiency curve starts at this energy, turned into a
// channel by EnergyToChannel.
constexpr float kLowestPlottedEfficiencyEnergy = 30.0f;  // keV

// The quantity a shape calibration point measured for the plot, 0 when none.
double ShapePointValue(const CalibrationPoint& p, PlotContent content) {
    // Only the four shape contents have a point value. Every other content gives 0, which
    // MeasuredPoints reads as no point.
    switch (content) {
        case PlotContent::kPeakWidth:
            return p.width;
        case PlotContent::kLowTail:
            return p.lowTail;
        case PlotContent::kHighTail:
            return p.highTail;
        case PlotContent::kWidthFactor:
            return p.widthFactor;
        default:
            return 0.0;
    }
}

// Efficiency points come from the spectrum's efficiency list, turned into channels and percent.
// Energy and shape points come from the shared calibration list.
std::vector<CurvePoint> MeasuredPoints(const Workspace& ws, PlotContent content) {
    std::vector<CurvePoint> out;
    if (content == PlotContent::kSpectrum) return out;
    if (content == PlotContent::kEfficiency) {
        const EfficiencyPoints& e = ws.spectrum.efficiencyPoints;
        // The count is clamped to the array's room. Points with a zero or negative energy or
        // efficiency are skipped, and an efficiency of 0.0123 is stored as 1.23 percent.
        for (int i = 0; i < std::clamp(e.count, 0, kMaxEfficiencyPoints); ++i)
            if (e.energy[i] > 0.0f && e.efficiency[i] > 0.0f)
                out.push_back({EnergyToChannel(ws, e.energy[i]), 100.0 * e.efficiency[i]});
        return out;
    }
    // energyMode tells which kind of calibration the one list holds. An energy plot shows no
    // points from a shape list, and a shape plot none from an energy list.
    const CalibrationPoints& list = ws.calibrationState.points;
    for (int i = 0; i < std::clamp(list.count, 0, kMaxCalibrationPoints); ++i) {
        const CalibrationPoint& p = list.points[i];
        if (content == PlotContent::kEnergyCalibration) {
            if (list.energyMode && p.energy > 0.0f) out.push_back({p.channel, p.energy});
        } else if (!list.energyMode && ShapePointValue(p, content) != 0.0) {
            out.push_back({p.channel, ShapePointValue(p, content)});
        }
    }
    return out;
}

}  // namespace

double CalibrationValueAt(const Workspace& ws, PlotContent content, double channel) {
    // The calibration evaluation functions take float channels.
    const auto c = static_cast<float>(channel);
    switch (content) {
        case PlotContent::kSpectrum:
            return 0.0;
        case PlotContent::kEnergyCalibration:
            return ChannelToEnergy(ws, c);
        case PlotContent::kPeakWidth:
            return PeakWidthAt(ws, c);
        case PlotContent::kLowTail:
            return LowTailAt(ws, c);
        case PlotContent::kHighTail:
            return HighTailAt(ws, c);
        case PlotContent::kWidthFactor:
            return WidthFactorAt(ws, c);
        case PlotContent::kEfficiency:
            // Efficiency depends on energy, so the channel first goes through the energy
            // calibration. The result is scaled to percent to match the measured points.
            return 100.0 * EfficiencyAt(ws, ChannelToEnergy(ws, c), nullptr);
    }
    // Reached only for a value outside the enum.
    return 0.0;
}

CalibrationCurve CalibrationCurveOf(const Workspace& ws, PlotContent content, int samples) {
    CalibrationCurve curve;
    if (content == PlotContent::kSpectrum) return curve;
    // With at least two samples, the divisor samples - 1 is never zero.
    samples = std::max(samples, 2);
    curve.points = MeasuredPoints(ws, content);
    const double last = SpectrumChannels(ws) - 1;
    // Efficiency curves run wild below the calibrated energies: the curve
    // starts a little below the lowest point (or at 30 keV without points).
    double first = 0.0;
    if (content == PlotContent::kEfficiency) {
        first = EnergyToChannel(ws, kLowestPlottedEfficiencyEnergy);
        if (!curve.points.empty()) {
            first = curve.points.front().channel;
            for (const CurvePoint& p : curve.points) first = std::min(first, p.channel);
            // With points at channels 400 and 250, the curve starts at 200 (0.8 × 250).
            first *= 0.8;
        }
        // Keeps the start inside the spectrum, for example when the 30 keV channel comes out
        // negative.
        first = std::clamp(first, 0.0, last);
    }
    curve.samples.reserve(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        // For example, first 200, last 4095 and 5 samples give channels 200, 1173.75, 2147.5,
        // 3121.25 and 4095.
        const double channel = first + (last - first) * i / (samples - 1);
        const double value = CalibrationValueAt(ws, content, channel);
        // Non-finite values are dropped, so samples can hold fewer entries than were asked for.
        if (std::isfinite(value)) curve.samples.push_back({channel, value});
    }
    // The first finite value seeds both low and high.
    bool none = true;
    for (const auto* set : {&curve.samples, &curve.points}) {
        for (const CurvePoint& p : *set) {
            if (!std::isfinite(p.value)) continue;
            curve.low = none ? p.value : std::min(curve.low, p.value);
            curve.high = none ? p.value : std::max(curve.high, p.value);
            none = false;
        }
    }
    // A flat or empty range is widened by one unit so high is always above low. With nothing
    // finite, low stays 0 and high becomes 1.
    if (!(curve.high > curve.low)) curve.high = curve.low + 1.0;
    return curve;
}

}  // namespace corvalites
