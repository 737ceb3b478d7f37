// Subtraction of environmental background peaks from the fitted peaks of a
// sample, with the lines it adds to the peak fitting report.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "calibration/current_calibration.h"
#include "calibration/energy_tolerance.h"
#include "numeric/report_format.h"
#include "peaks/background_file.h"
#include "peaks/gammas_per_second.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// Entries with a damaged value (not a finite number) are never matched, so
// nothing undefined reaches the report.
bool Usable(const BackgroundRecord& b, std::size_t k) {
    return std::isfinite(b.energy[k]) && std::isfinite(b.rate[k]) && std::isfinite(b.rateUncert[k]);
}

// The first background entry within the tolerance of energy e for which no
// neighbouring fitted peak is nearer; -1 when there is none.
int MatchingEntry(const Workspace& ws, int peak, int regionLastPeak, double e) {
    const BackgroundRecord& b = ws.spectrum.background;
    const double t = EnergyTolerance(ws, static_cast<float>(e));
    const bool hasNext = peak < regionLastPeak && peak < ws.peaks.count;
    const double next = hasNext ? ChannelToEnergy(ws, ws.peaks[peak + 1].centroid) : 0.0;
    const double previous = peak > 1 ? ChannelToEnergy(ws, ws.peaks[peak - 1].centroid) : 0.0;
    const int count = std::clamp<int>(b.peakCount, 0, kMaxBackgroundPeaks);
    for (int k = 0; k < count; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (!Usable(b, i)) continue;
        const double eb = b.energy[i];
        if (!(eb > e - t && eb < e + t)) continue;
        const double own = std::fabs(e - eb);
        if (hasNext && std::fabs(next - eb) < own) continue;
        if (peak > 1 && std::fabs(previous - eb) < own) continue;
        return k;
    }
    return -1;
}

}  // namespace

bool SubtractBackground(Workspace& ws, int peak, int regionLastPeak, std::string& report) {
    if (ws.params.BkgSubtract == 0 || ws.run.saveAsBackground) return false;
    if (peak < 1 || peak > ws.peaks.count) return false;
    // The background counts are a rate times the live time: none can be
    // formed without one (the peak has no rate either).
    if (!(ws.spectrum.info.LiveTime > 0.0f)) return false;
    PeakRecord& p = ws.peaks[peak];
    const double e = ChannelToEnergy(ws, p.centroid);
    const int k = MatchingEntry(ws, peak, regionLastPeak, e);
    if (k < 0) return false;

    const BackgroundRecord& b = ws.spectrum.background;
    const auto i = static_cast<std::size_t>(k);
    const double liveTime = ws.spectrum.info.LiveTime;
    const double rate = b.rate[i];
    const double rateUncert = b.rateUncert[i];
    const double counts = rate * liveTime;
    // A zero rate has no relative uncertainty to show.
    const double rateUncertPercent = rate != 0.0 ? 100.0 * rateUncert / rate : 0.0;
    AppendFormatted(report, " Background Peak found at %6.1f keV,  %9.0f %6.1f\r\n",
                    double(b.energy[i]), counts, rateUncertPercent);

    const double area = p.netArea;
    double remaining = area - counts;
    if (std::fabs(remaining) < 1.0) remaining = 1.0;
    const double areaSigma = area * p.netAreaUncert * 0.01;
    const double countsSigma = rateUncert * liveTime;
    const double remainingUncert =
        100.0 * std::sqrt(areaSigma * areaSigma + countsSigma * countsSigma) / std::fabs(remaining);

    if (p.libraryEnergy != 0 ||
        (remaining > 1.0 && remainingUncert <= double(ws.params.MaxAreaUncert))) {
        p.netArea = static_cast<float>(remaining);
        p.netAreaUncert = static_cast<float>(remainingUncert);
        // The area the report started from already carries any pulser scaling.
        ComputeGammasPerSecond(ws, static_cast<float>(e), peak, CurrentPulserRateCorrection(ws),
                               false);
        AppendFormatted(
            report, " Remaining Area at %6.1f keV is:-     %9.0f %6.1f  %12.4e %6.1f\r\n", e,
            remaining, remainingUncert, double(p.gammasPerSecond), double(p.gammasPerSecondUncert));
    } else {
        p.netAreaUncert = 0.0f;
        p.gammasPerSecond = 0.0f;
        AppendFormatted(report, " This Peak was Eliminated.\r\n");
    }
    return true;
}

}  // namespace corvalites
