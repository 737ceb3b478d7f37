/*
 * Turns a solved set into per-nuclide results. It takes the first-pass activities and the
 * second-pass covariance and works out each nuclide's activity, relative and total uncertainties,
 * and one LineEvaluation per peak the nuclide has a line at. Misfit judges each peak against the
 * rate that all columns' first-pass activities explain together. InconsistentRow then scans the
 * finished evaluations and names one peak row that the other lines contradict.
 */
#include "nuclides/activity_evaluation.h"

#include <algorithm>
#include <cmath>

namespace corvalites {
namespace {

// With only the principal peak used, a nuclide's activity comes from that
// peak alone when a nuclide with no other peak claims it too.
bool SharedWithSinglePeakNuclide(const SetModel& m, int column, int row) {
    // Only other columns that have a line at this row and no other peak in the set count.
    for (int c = 0; c < m.columns; ++c)
        if (c != column && m.Has(row, c) && m.PeakCount(c) == 1) return true;
    return false;
}

double Misfit(const SetModel& m, const std::vector<double>& a, int row) {
    // A zero, negative or non-number rate counts as a full miss.
    if (!(m.rate[row] > 0.0)) return 100.0;
    double explained = 0.0;
    for (int c = 0; c < m.columns; ++c)
        if (m.Has(row, c)) explained += a[c] * m.Y(row, c);
    // Rate 10 with 9 explained gives a misfit of 10 %.
    return 100.0 * std::fabs(1.0 - explained / m.rate[row]);
}

}  // namespace

std::vector<NuclideEvaluation> EvaluateSet(const SetModel& m, const std::vector<double>& a,
                                           const std::vector<double>& covariance,
                                           const EvaluationOptions& o) {
    const double s = o.solve.activitySigma;
    const double sa = o.solve.areaSigma;
    std::vector<NuclideEvaluation> out(static_cast<std::size_t>(m.columns));
    for (int j = 0; j < m.columns; ++j) {
        NuclideEvaluation& e = out[static_cast<std::size_t>(j)];
        // Without principalOnly, principal is -1, so neither the override below nor the
        // principal-line branch runs.
        const int principal = o.solve.principalOnly ? m.principalRow[j] : -1;
        e.activity = a[j];
        if (principal >= 0 && SharedWithSinglePeakNuclide(m, j, principal))
            e.activity = m.rate[principal] / m.Y(principal, j);

        const double variance = std::fabs(covariance[static_cast<std::size_t>(j * m.columns + j)]);
        // A zero activity has no relative uncertainty; it is shown as 100 %.
        e.relativeUncert = a[j] != 0.0 ? s * std::sqrt(variance) / std::fabs(a[j]) : 1.0;

        for (int r = 0; r < m.rows; ++r) {
            if (!m.Has(r, j)) continue;
            LineEvaluation line;
            line.row = r;
            const double y = m.Y(r, j);
            const double rate = m.rate[r];
            // The fraction uses e.activity, which may be the principal-peak override rather than
            // the solved value.
            line.fraction = rate > 0.0 ? e.activity * y / rate : 0.0;
            line.lineActivity = rate / y;
            // q brings the peak uncertainty back to one sigma. An uncertainty of 2 % quoted at
            // area sigma 2 gives q = 1, so the tolerance is 3 % and the line uncertainty is s %.
            const double q = m.uncert[r] / sa;
            line.tolerance = std::max(3.0 * q, 1.0);
            line.uncertainty = q * s;
            line.misfit = Misfit(m, a, r);
            if (r == principal) {
                const double yieldTerm = s * m.U(r, j) / y;
                const double peakTerm = q * s;
                // The principal line replaces the covariance-based uncertainty. When that line
                // explains 1 % of its peak or less, the uncertainty is set to 100 %.
                e.relativeUncert =
                    line.fraction > 0.01
                        ? std::sqrt(yieldTerm * yieldTerm + peakTerm * peakTerm * 1e-4) /
                              line.fraction
                        : 1.0;
            }
            e.lines.push_back(line);
        }
        const double g = o.sampleUncertPercent / 100.0;
        const double c = o.calibrationUncertPercent / 100.0;
        // Terms add in quadrature: r 0.03, g 0.04 and c 0 give 5 %.
        e.totalUncertPercent =
            100.0 * std::sqrt(e.relativeUncert * e.relativeUncert + g * g + c * c);
    }
    return out;
}

int InconsistentRow(const std::vector<NuclideEvaluation>& evaluation) {
    for (const NuclideEvaluation& e : evaluation) {
        const auto useful =
            std::count_if(e.lines.begin(), e.lines.end(),
                          [](const LineEvaluation& l) { return l.uncertainty < 50.0; });
        // A nuclide needs at least three lines under 50 % before the check judges it.
        if (useful <= 2) continue;
        const LineEvaluation* worst = nullptr;
        for (const LineEvaluation& l : e.lines)
            if (l.uncertainty < 10.0 && (worst == nullptr || l.misfit > worst->misfit)) worst = &l;
        // A tolerance of 3 % and a misfit of 7 % flag the row. The first flagged nuclide, in
        // evaluation order, decides the result.
        if (worst != nullptr && worst->misfit > 2.0 * worst->tolerance) return worst->row;
    }
    return -1;
}

}  // namespace corvalites
