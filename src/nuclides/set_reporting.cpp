/*
 * Turns a solved interference set into report output and bookkeeping. For each nuclide column it
 * writes the per-line activity text, sets flags, attributes peaks, collects recalibration points,
 * decay corrects the result, adds a reported-nuclide entry and appends an interference matrix
 * block. StartAnalysisWork sizes the per-peak working arrays, indexed by 1-based peak number with
 * slot 0 unused; BuildSetModel reads them, and DiscountPeak and ReportNuclide update them, so
 * StartAnalysisWork must run for the current peak list first. ReportUndeterminedSet handles a set
 * whose nuclides could not be separated, and HalfLifeForDecay picks the half-life used for decay
 * correction.
 */
#include "nuclides/set_reporting.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "calibration/current_calibration.h"
#include "calibration/energy_tolerance.h"
#include "nuclides/activity_report.h"
#include "nuclides/decay_correction.h"
#include "nuclides/half_life.h"
#include "nuclides/limits_of_detection.h"
#include "nuclides/quan_matrix.h"
#include "platform/text_trim.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// A value of 0 or less, or NaN (the comparison is then false), gives 1.0. For example, 2.5 stays
// 2.5 and -1 becomes 1.
double Sigma(float value) {
    return value > 0.0f ? value : 1.0;
}

// The nuclide is a 1-based number into the identified list, and its libraryIndex selects the
// library record.
const NuclideRecord& RecordOf(const Workspace& ws, int nuclide) {
    const int index = ws.quant.identified[static_cast<std::size_t>(nuclide - 1)].libraryIndex;
    return ws.library.records[static_cast<std::size_t>(index)];
}

// Runs before the room check in ReportNuclide, so even a nuclide left off a full reported list
// keeps no pending lines.
void ClearPending(QuantitativeResults& q, int nuclide) {
    for (LineAssignment& a : q.assignments)
        if (a.nuclide == nuclide) a.pending = 0;
}

bool PresentPeakWithin(const Workspace& ws, float energy, float tolerance) {
    for (int k = 1; k <= ws.peaks.count; ++k) {
        // Only peaks with a positive net area uncertainty count; the negated form also skips NaN.
        if (!(ws.peaks[k].netAreaUncert > 0.0f)) continue;
        if (std::fabs(ChannelToEnergy(ws, ws.peaks[k].centroid) - energy) < tolerance) return true;
    }
    return false;
}

// Strong lines of a found nuclide with no peak: when the limit of
// determination there is below the activity found, the line should have
// been seen, and the nuclide is flagged.
void TestMissingLines(Workspace& ws, int libraryIndex, double activity, char& flag) {
    // A zero, negative or NaN activity leaves nothing to test.
    if (!(activity > 0.0)) return;
    const float low = ws.quant.energyLow;
    const float high = ws.quant.energyHigh;
    const auto lines = LinesOf(ws.library, libraryIndex);
    float strongest = 0.0f;
    for (const GammaLine& line : lines)
        if (line.energy > low && line.energy < high) strongest = std::max(strongest, line.emission);
    for (const GammaLine& line : lines) {
        // Lines under 5% of the strongest in-range emission are skipped. With a strongest emission
        // of 0.8 the cut is 0.04, so a line of 0.03 is not tested.
        if (!(line.emission > 0.05f * strongest) || !(line.energy > low && line.energy < high))
            continue;
        if (PresentPeakWithin(ws, line.energy, EnergyTolerance(ws, line.energy))) continue;
        // Its working lines go to the diagnostic report, the diagnostic file
        // open at this point of the analysis.
        const double limit = LimitGammasPerSecond(ws, line.energy, false, kLimitOfDetermination,
                                                  &ws.quant.diagnosticText);
        // The limit as a percentage of emission times activity. A limit of 0.2, emission 0.1 and
        // activity 10 give 20%, which is under 100, so the line counts as missing.
        const double percent = 100.0 * limit / (line.emission * activity);
        if (!(percent < 100.0)) continue;
        ws.quant.activityText += MissingLineNote(line.energy, percent);
        // Undetermined or both becomes both. Any other flag, including inconsistent, becomes
        // missing-line.
        flag = flag == kFlagUndetermined || flag == kFlagBoth ? kFlagBoth : kFlagMissingLine;
    }
}

void ReportNuclide(Workspace& ws, AnalysisWork& work, const InterferenceSet& set, int column,
                   const NuclideEvaluation& e) {
    QuantitativeResults& q = ws.quant;
    const int n = set.nuclides[static_cast<std::size_t>(column)];
    NuclideResult& result = q.identified[static_cast<std::size_t>(n - 1)];
    ClearPending(q, n);
    // A full list gets only a diagnostic note: no activity text, flags, attributions or reported
    // entry.
    if (static_cast<int>(q.reported.size()) >= kReportedRoom) {
        q.diagnosticText += "Not reported " + ReportName(ws, n) + ", the list of " +
                            std::to_string(kReportedRoom) + " reported nuclides is full.\r\n";
        return;
    }
    const NuclideRecord& record = RecordOf(ws, n);
    std::string& text = q.activityText;
    text += NuclideSectionHeading(ReportName(ws, n));

    // Lines in assignment order (the library's line order).
    std::vector<std::pair<int, const LineEvaluation*>> lines;
    // Each cell value is the line's 1-based assignment number. Sorting on it puts the text lines
    // in assignment order.
    for (const LineEvaluation& l : e.lines)
        lines.push_back(
            {set.cell[static_cast<std::size_t>(l.row)][static_cast<std::size_t>(column)], &l});
    std::sort(lines.begin(), lines.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

    // Starts true only when there are lines. Any line that is neither discounted nor beyond its
    // misfit tolerance clears it, so discounted lines count as inconsistent.
    bool allInconsistent = !lines.empty();
    bool combined = false;
    QuanMatBlock block;
    for (const auto& [number, l] : lines) {
        const LineAssignment& a = q.assignments[static_cast<std::size_t>(number - 1)];
        const int peak = set.peaks[static_cast<std::size_t>(l->row)];
        ActivityLine line;
        line.peak = peak;
        const float peakEnergy = ChannelToEnergy(ws, ws.peaks[peak].centroid);
        line.peakEnergy = peakEnergy;
        line.lineEnergy = a.energy;
        line.emissionPercent = 100.0 * a.emission;
        // The principal peak's 'P' outranks the combined mark '&'.
        line.lineFlag = peak == result.principalPeak ? 'P' : (a.combined ? '&' : ' ');
        combined = combined || a.combined;
        line.percentUsed = 100.0 * l->fraction;
        // A discounted peak shows '*' even when it also misfits.
        if (work.discounted[static_cast<std::size_t>(peak)])
            line.consistencyFlag = '*';
        else if (l->misfit > l->tolerance)
            line.consistencyFlag = '!';
        else
            allInconsistent = false;
        line.lineActivity = l->lineActivity;
        line.lineUncertainty = l->uncertainty;
        // Only the first other column in column order that shares this row is named, padded and
        // cut to 7 characters.
        for (int c = 0; c < set.columns(); ++c) {
            if (c == column ||
                set.cell[static_cast<std::size_t>(l->row)][static_cast<std::size_t>(c)] == 0)
                continue;
            line.otherNuclide = PaddedName(RecordOf(ws, set.nuclides[c]).name.str()).substr(0, 7);
            break;
        }
        text += FormatActivityLine(line);

        // The peak is attributed to the nuclide with the largest share over all sets reported so
        // far. The strict comparison keeps the earlier nuclide on a tie, and a zero share never
        // attributes.
        double& best = work.bestFraction[static_cast<std::size_t>(peak)];
        if (l->fraction > best) {
            best = l->fraction;
            q.peakAttribution[static_cast<std::size_t>(peak)] = result.libraryIndex;
        }
        ws.peaks[peak].unidentified = false;
        // Recalibration points are taken only on the first auto-calibration pass, from lines
        // carrying over half their peak with uncertainty under 20. The flag tested is the one
        // before this call's inconsistent and missing-line updates.
        if (q.autoCalFirstPass && l->fraction > 0.5 && l->uncertainty < 20.0 &&
            result.flag != kFlagUndetermined &&
            static_cast<int>(q.recalibrationPoints.size()) < kRecalibrationPointRoom)
            q.recalibrationPoints.push_back(
                {ws.peaks[peak].centroid, a.energy, 1.0f,
                 std::string(TrimEnd(record.name.str(), kSpacesAndNuls).substr(0, 8))});
        block.pairs.push_back({peakEnergy, static_cast<float>(100.0 * l->fraction)});
    }
    // No line agrees with the others: that outweighs a flag the nuclide
    // already had (an undetermined '?' from the set forming).
    if (allInconsistent) result.flag = kFlagInconsistent;

    // A missing half-life is only noted; CorrectForDecay still runs, with 0 minutes.
    const DecayHalfLife halfLife = HalfLifeForDecay(record);
    if (!(halfLife.minutes > 0.0))
        q.diagnosticText +=
            ReportName(ws, n) + " has no Halflife, its Activity was not decay corrected.\r\n";
    const DecayCorrection d = CorrectForDecay(ws, e.activity, halfLife.minutes,
                                              e.totalUncertPercent, halfLife.uncertMinutes);
    constexpr double kNotComputed = std::numeric_limits<double>::quiet_NaN();
    ActivityResult shown;
    shown.confidence = result.confidence;
    shown.activity = e.activity;
    shown.uncertaintyPercent = e.totalUncertPercent;
    shown.specific = d.specific;
    shown.specificUncertPercent = e.totalUncertPercent;
    // The shown result gets NaN when the correction is not finite, while the reported entry below
    // keeps d.corrected as returned.
    shown.decayCorrected = d.finite ? d.corrected : kNotComputed;
    shown.decayCorrectedUncertPercent = d.finite ? d.uncertaintyPercent : kNotComputed;
    shown.activityUnits = q.activityUnits;
    shown.sizeUnits = q.sizeUnits;
    text += FormatActivityResult(shown);
    if (combined) text += kCombinedLinesLegend;
    if (!d.finite)
        q.diagnosticText +=
            ReportName(ws, n) + " could not be decay corrected: the sample is too old.\r\n";

    // Runs after the result text, so any missing-line notes follow it. It may still change the
    // flag, which the reported entry copies afterwards.
    if (ws.params.UnconditionalLibPeaks == 0)
        TestMissingLines(ws, result.libraryIndex, e.activity, result.flag);

    ReportedNuclide reported;
    reported.identified = n;
    reported.libraryIndex = result.libraryIndex;
    reported.name = ReportName(ws, n);
    reported.flag = result.flag;
    reported.confidence = result.confidence;
    reported.activity = e.activity;
    reported.specificActivity = d.specific;
    reported.uncertaintyPercent = e.totalUncertPercent;
    reported.decayCorrected = d.corrected;
    reported.decayCorrectedUncert = d.absoluteUncert;
    reported.halfLifeMinutes = halfLife.minutes;
    reported.hasPrincipalPeak = result.principalPeak > 0;
    reported.cascadeSumming = reported.name.find('\xE4') != std::string::npos;
    q.reported.push_back(reported);
    // Set once and never cleared here, so one nuclide with a principal peak is enough.
    if (reported.hasPrincipalPeak) work.principalLegend = true;

    block.name = reported.name;
    AppendQuanMatBlock(work.quanMat, block);
}

}  // namespace

// Sized count + 1 for 1-based peak numbers; a negative count gives size 1. Slot 0 of peakUncert
// stays 0, and the others start from the peak list's rate uncertainties.
AnalysisWork StartAnalysisWork(const Workspace& ws) {
    AnalysisWork work;
    const std::size_t size = static_cast<std::size_t>(std::max(ws.peaks.count, 0)) + 1;
    work.peakUncert.assign(size, 0.0);
    for (int k = 1; k <= ws.peaks.count; ++k)
        work.peakUncert[k] = ws.peaks[k].gammasPerSecondUncert;
    work.discounted.assign(size, false);
    work.bestFraction.assign(size, 0.0);
    return work;
}

// Rows are the set's peaks and columns its nuclides. A cell of 0 means no line; any other value is
// a 1-based assignment whose emission gives the yield. Rate uncertainties come from
// work.peakUncert, so earlier discounts carry into later sets.
SetModel BuildSetModel(const Workspace& ws, const AnalysisWork& work, const InterferenceSet& set) {
    SetModel m = MakeSetModel(set.rows(), set.columns());
    for (int r = 0; r < set.rows(); ++r) {
        const int peak = set.peaks[static_cast<std::size_t>(r)];
        m.rate[r] = ws.peaks[peak].gammasPerSecond;
        m.uncert[r] = work.peakUncert[static_cast<std::size_t>(peak)];
        for (int c = 0; c < set.columns(); ++c) {
            const int number = set.cell[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            if (number == 0) continue;
            const LineAssignment& a = ws.quant.assignments[static_cast<std::size_t>(number - 1)];
            m.yield[m.Index(r, c)] = a.emission;
            m.yieldUncert[m.Index(r, c)] = a.emissionUncert;
        }
    }
    for (int c = 0; c < set.columns(); ++c) {
        const int principal =
            ws.quant.identified[static_cast<std::size_t>(set.nuclides[c] - 1)].principalPeak;
        // The principal row is set only when the principal peak is in the set and has a line in
        // that column.
        const int row = principal > 0 ? set.RowOf(principal) : -1;
        if (row >= 0 && m.Has(row, c)) m.principalRow[c] = row;
    }
    return m;
}

EvaluationOptions EvaluationOptionsFor(const Workspace& ws) {
    const AnalysisParameters& p = ws.params;
    EvaluationOptions o;
    o.solve.areaSigma = Sigma(p.AreaSigma);
    o.solve.activitySigma = Sigma(p.ActSigma);
    o.solve.principalOnly = p.PrincipalPeakOnly != 0;
    o.consistencyCheck = p.ConsistencyCheck != 0;
    o.sampleUncertPercent = ws.spectrum.info.SampleUncert;
    // With a density correction the efficiency's own uncertainty is already
    // in the peak rates.
    const bool densityCorrected = static_cast<bool>(CurrentContext(ws).densityEfficiency);
    // Otherwise calibrationUncertPercent keeps its default.
    if (p.IncludeCalUncert != 0 && !densityCorrected)
        o.calibrationUncertPercent = ws.spectrum.calibration.totalUncertainty;
    return o;
}

void DiscountPeak(Workspace& ws, AnalysisWork& work, int peak) {
    const EvaluationOptions o = EvaluationOptionsFor(ws);
    // The discounted uncertainty scales with the sigma ratio: with areaSigma 2 and activitySigma 1
    // it is twice kDiscountedLinePercent. The options are rebuilt on each call.
    const double discounted = kDiscountedLinePercent * o.solve.areaSigma / o.solve.activitySigma;
    work.peakUncert[static_cast<std::size_t>(peak)] = discounted;
    work.discounted[static_cast<std::size_t>(peak)] = true;
    // The peak list carries it too, so the peak lines of the reports and the
    // result rows show the uncertainty the activities were solved with.
    ws.peaks[peak].gammasPerSecondUncert = static_cast<float>(discounted);
}

void ReportSet(Workspace& ws, AnalysisWork& work, const InterferenceSet& set,
               const std::vector<NuclideEvaluation>& evaluation) {
    // The evaluation is indexed by column, so it needs an entry for every column.
    for (int c = 0; c < set.columns(); ++c)
        ReportNuclide(ws, work, set, c, evaluation[static_cast<std::size_t>(c)]);
}

// Each nuclide of the set gets '?', is dropped, and is noted in both texts, with no activity, peak
// attribution or reported entry.
void ReportUndeterminedSet(Workspace& ws, const InterferenceSet& set) {
    QuantitativeResults& q = ws.quant;
    for (int n : set.nuclides) {
        NuclideResult& result = q.identified[static_cast<std::size_t>(n - 1)];
        result.flag = kFlagUndetermined;
        DropNuclide(q, n);
        const std::string name = ReportName(ws, n);
        q.diagnosticText +=
            name + " could not be told apart from the nuclides sharing its peaks.\r\n";
        q.activityText += "\r\n " + name +
                          " - Activity could not be determined, its peaks are "
                          "explained equally well by other nuclides.\r\n\r\n";
    }
}

DecayHalfLife HalfLifeForDecay(const NuclideRecord& record) {
    DecayHalfLife out;
    double minutes = HalfLifeMinutes(record);
    double uncert = record.halfLifeUncert;
    // A half-life that is not positive or not finite, or an uncertainty that is not finite or
    // converts to 0 in its unit, zeroes the uncertainty. The half-life itself is kept only when it
    // is finite and positive.
    if (!(minutes > 0.0) || !std::isfinite(minutes) ||
        HalfLifeToMinutes(uncert, record.halfLifeUnit) == 0 || !std::isfinite(uncert)) {
        minutes = std::isfinite(minutes) && minutes > 0.0 ? minutes : 0.0;
        uncert = 0.0;
    }
    out.minutes = minutes;
    out.uncertMinutes = uncert > 0.0 ? uncert : 0.0;
    // A longer-lived parent wins, with zero uncertainty. An own half-life of 10 and a parent of
    // 1440 give 1440; a nuclide with no half-life (0) takes any positive parent value.
    if (record.hasParent != 0 && record.parentHalfLife > out.minutes) {
        out.minutes = record.parentHalfLife;
        out.uncertMinutes = 0.0;
    }
    return out;
}

}  // namespace corvalites
