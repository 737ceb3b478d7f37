/*
 * Holds the steps of a quantitative analysis pass over the current peak list: a check that fitting
 * finished, the pass's decay interval, energy range and units, a scoped exclusion of the pulser
 * peak, and identification followed by interference solving. Quantify identifies only when at
 * least one peak has a positive net-area uncertainty; otherwise it appends the reason to the
 * activity text. While a PulserExclusion is alive, the pulser's zeroed uncertainty keeps it out of
 * that count.
 */
#include "nuclides/quantification.h"

#include <algorithm>

#include "calibration/current_calibration.h"
#include "nuclides/activity_report.h"
#include "nuclides/decay_correction.h"
#include "nuclides/identification.h"
#include "nuclides/interference_solving.h"
#include "nuclides/limits_of_detection.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// A peak counts as present only when its net-area uncertainty is positive, which PulserExclusion
// sets to zero for the pulser peak.
int PresentPeaks(const Workspace& ws) {
    int n = 0;
    for (int k = 1; k <= ws.peaks.count; ++k) n += ws.peaks[k].netAreaUncert > 0.0f ? 1 : 0;
    return n;
}

// Identification, then the interference sets.
SolvingEnd IdentifyAndSolve(Workspace& ws, AnalysisWork& work) {
    ws.status.Show("Searching Library...");
    // Identification is given a limit function: the limit-of-determination rate at a given energy.
    IdentifyNuclides(ws, [&ws](float energy) {
        return LimitGammasPerSecond(ws, energy, false, kLimitOfDetermination, nullptr);
    });
    // From here on a peak counts as unidentified until a reported line uses it.
    ws.quant.peakAttribution.assign(static_cast<std::size_t>(ws.peaks.count) + 1, -1);
    for (int k = 1; k <= ws.peaks.count; ++k) ws.peaks[k].unidentified = true;
    // The excluded pulser peak is no unexplained gamma ray.
    const int pulser = ws.peaks.pulserPeak;
    if (ws.params.PulserCorr != 0 && pulser >= 1 && pulser <= ws.peaks.count)
        ws.peaks[pulser].unidentified = false;
    // work is replaced here, so anything it held before the call is dropped.
    work = StartAnalysisWork(ws);
    return SolveInterferenceSets(ws, work);
}

}  // namespace

bool ConfirmUnfittedPeaks(Workspace& ws) {
    if (ws.fitting.peaksFitted) return true;
    return ws.prompt.AskYes(
        "Warning - not all peaks have been fitted yet, do you want to continue ?",
        "Quantitative Analysis", kAnswerYes);
}

void SetAnalysisState(Workspace& ws) {
    QuantitativeResults& q = ws.quant;
    const SampleInfo& info = ws.spectrum.info;
    q.decayIntervalMinutes = DecayIntervalMinutes(info);

    // A positive search low limit from fitting overrides the start channel from the parameters.
    const float start =
        ws.fitting.searchLowLimit > 0.0f ? ws.fitting.searchLowLimit : ws.params.SearchStart;
    q.energyLow = ChannelToEnergy(ws, start);
    // If peak 1's centroid lies below the search start, energyLow moves down to it so that peak
    // falls inside the range.
    if (ws.peaks.count > 0)
        q.energyLow = std::min(q.energyLow, ChannelToEnergy(ws, ws.peaks[1].centroid));
    // The stop channel is clamped to the spectrum's channel count before conversion.
    q.energyHigh =
        ChannelToEnergy(ws, std::min(ws.params.SearchStop, static_cast<float>(info.NumChannels)));

    // A positive activity factor means the parameter units replace the sample's own units.
    q.activityUnits =
        ws.params.ActFactor > 0.0f ? ws.params.ActUnits.str() : info.ActivityUnits.str();
    q.sizeUnits = info.SizeUnits.str();
}

PulserExclusion::PulserExclusion(Workspace& ws) : ws_(ws) {
    const int p = ws.peaks.pulserPeak;
    // Nothing is saved or changed when pulser correction is off or the index is outside 1..count;
    // peak_ then stays 0 and the destructor does nothing.
    if (ws.params.PulserCorr == 0 || p < 1 || p > ws.peaks.count) return;
    peak_ = p;
    netAreaUncert_ = ws.peaks[p].netAreaUncert;
    rateUncert_ = ws.peaks[p].gammasPerSecondUncert;
    ws.peaks[p].netAreaUncert = 0.0f;
    ws.peaks[p].gammasPerSecondUncert = 0.0f;
}

PulserExclusion::~PulserExclusion() {
    // The range check skips the restore if the peak list shrank below the saved index in the
    // meantime.
    if (peak_ == 0 || peak_ > ws_.peaks.count) return;
    ws_.peaks[peak_].netAreaUncert = netAreaUncert_;
    ws_.peaks[peak_].gammasPerSecondUncert = rateUncert_;
}

Quantification Quantify(Workspace& ws, AnalysisWork& work) {
    Quantification result;
    if (ws.peaks.count == 0) {
        ws.quant.activityText += kNoSignificantPeaks;
    } else if (PresentPeaks(ws) == 0) {
        ws.quant.activityText += kAllPeaksRemovedByBackground;
    } else {
        result.end = IdentifyAndSolve(ws, work);
        result.identified = true;
    }
    return result;
}

}  // namespace corvalites
