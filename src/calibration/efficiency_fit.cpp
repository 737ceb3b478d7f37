/*
 * Turns the workspace's calibration points into the current geometry's efficiency calibration.
 * CalibrateEfficiency sorts the points by energy through SortedEfficiencyPoints and splits them at
 * the crossover. It calls FitEfficiencySection for each section on a local copy of the spectrum's
 * calibration record. That copy, the sorted points and the change note reach the workspace only
 * after every check has passed. Each section fit solves weighted normal equations in a centred,
 * scaled variable, then maps the coefficients and their covariance back to ln E, or to 1000/E in
 * the linear form.
 */
#include "calibration/efficiency_fit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "calibration/calibration_file.h"
#include "numeric/invert_matrix.h"
#include "numeric/report_format.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// Number of low-section variance entries cleared before a fit: t terms fill variance[0..2t-2], so
// 5 terms reach index 8 and need 9 entries; the high section's 6 terms need the 11 used inline.
constexpr int kHighVarianceStart = 9;
// Relative uncertainty used for a point whose own is zero, negative or NaN, which gives that point
// weight 1/0.01² = 10000.
constexpr float kUnknownUncertainty = 0.01f;

// The count is clamped to the arrays' size, so a negative or oversized count cannot index past
// them.
int CountOf(const EfficiencyPoints& points) {
    return std::clamp(points.count, 0, kMaxEfficiencyPoints);
}

const char* SectionName(EfficiencySection section) {
    return section == EfficiencySection::Low ? "low" : "high";
}

}  // namespace

bool FitEfficiencySection(const EfficiencyPoints& points, int first, int last,
                          EfficiencySection section, int terms, DetectorCalibration& record) {
    const bool low = section == EfficiencySection::Low;
    const int most = low ? kMaxLowEfficiencyOrder : kMaxHighEfficiencyOrder;
    // Rejected before the record is touched: for example 5 terms pass for the low section but 7
    // fail for the high one, and first..last must lie inside the clamped count.
    if (terms < 1 || terms > most || first < 0 || last >= CountOf(points) || first > last)
        return false;
    // The low section is also fitted in the linear form whenever its term count equals the
    // linearPolyOrder that CalibrateEfficiency set from the high term count.
    const bool linear = record.linearPolyOrder == terms;
    std::vector<double> xs;
    std::vector<double> ys;
    std::vector<double> ws;
    for (int i = first; i <= last; ++i) {
        const double energy = points.energy[i];
        const double efficiency = points.efficiency[i];
        // One point with zero, negative or NaN energy or efficiency fails the whole section, since
        // its logarithm would not be finite.
        if (!(energy > 0.0) || !(efficiency > 0.0)) return false;
        double x = std::log(energy);
        double y = std::log(efficiency);
        // Linear form example: E = 500 keV and eff = 0.02 give x = 2 and y = 2·ln 0.02 ≈ −7.82.
        if (linear) {
            x = 1000.0 / energy;
            y *= 1000.0 / energy;
        }
        double u = points.uncertainty[i] > 0.0f ? points.uncertainty[i] : kUnknownUncertainty;
        // u is the relative uncertainty of the efficiency, that of ln(eff);
        // the linear form fits ln(eff) x 1000 / E, whose uncertainty scales so.
        if (linear) u *= 1000.0 / energy;
        xs.push_back(x);
        ys.push_back(y);
        // Weight is 1/u², so a 2 % point (u = 0.02) counts 2500, four times as much as a 4 %
        // point.
        ws.push_back(1.0 / (u * u));
    }
    // The normal equations are solved in x' = (x - centre) / scale: powers of
    // ln E up to the tenth over a narrow range would look singular to the
    // solver. The solution and its inverse are then carried back to x.
    const auto [lowest, highest] = std::minmax_element(xs.begin(), xs.end());
    const double centre = 0.5 * (*lowest + *highest);
    // When there is one point, or all x are equal, the span is zero and scale falls back to 1 so
    // the division stays finite. For example, x from 4 to 8 gives centre 6 and scale 2, which maps
    // the range onto −1..1.
    const double scale = *highest > *lowest ? 0.5 * (*highest - *lowest) : 1.0;
    auto work = std::make_unique<SolverWork>();
    // The sums below add into normal and rhs with +=, so Reset(terms) must run before them.
    work->Reset(terms);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const double x = (xs[i] - centre) / scale;
        for (int j = 0; j < terms; ++j) {
            // Entry (j,l) sums w·x'^(j+l) and rhs entry j sums w·y·x'^j. Together they form the
            // weighted least-squares equations for y ≈ Σ a'_j x'^j.
            for (int l = 0; l < terms; ++l) work->normal[j][l] += ws[i] * std::pow(x, j + l);
            work->rhs[j] += ws[i] * ys[i] * std::pow(x, j);
        }
    }
    // Nothing has been written to the record if this fails. On success, work->solution and
    // work->inverse are read as the coefficients in x' and their covariance.
    if (!InvertMatrix(*work, terms)) return false;

    // back[j][k]: the x^j part of x'^k.
    double back[kMaxHighEfficiencyOrder][kMaxHighEfficiencyOrder] = {};
    // Expands x'^k = ((x − centre)/scale)^k binomially, walking j down from k with C(k,j−1) =
    // C(k,j)·j/(k−j+1). For k = 2 the column holds centre²/scale², −2·centre/scale² and 1/scale²
    // for j = 0, 1 and 2.
    for (int k = 0; k < terms; ++k) {
        double binomial = 1.0;
        for (int j = k; j >= 0; --j) {
            back[j][k] = binomial * std::pow(-centre, k - j) / std::pow(scale, k);
            binomial = binomial * j / (k - j + 1);
        }
    }
    double solution[kMaxHighEfficiencyOrder] = {};
    double covariance[kMaxHighEfficiencyOrder][kMaxHighEfficiencyOrder] = {};
    // The coefficient of x^j is Σ_k back[j][k]·a'_k, and the covariance transforms as B·C'·Bᵀ with
    // B = back.
    for (int j = 0; j < terms; ++j) {
        for (int k = 0; k < terms; ++k) solution[j] += back[j][k] * work->solution[k];
        for (int l = 0; l < terms; ++l)
            for (int k = 0; k < terms; ++k)
                for (int q = 0; q < terms; ++q)
                    covariance[j][l] += back[j][k] * work->inverse[k][q] * back[l][q];
    }
    // Checked before any write, so a fit that overflows in the back-transformation leaves the
    // record as it was.
    for (int j = 0; j < terms; ++j)
        if (!std::isfinite(solution[j])) return false;

    float* coeff = low ? record.lowCoeff.data() : record.highCoeff.data();
    double* variance = low ? record.lowVariance.data() : record.highVariance.data();
    // Clears every coefficient slot of the section and the variance prefix that a maximal fit
    // would use. This keeps terms from an earlier, higher-order fit from surviving.
    std::fill(coeff, coeff + most, 0.0f);
    std::fill(variance, variance + (low ? kHighVarianceStart : 11), 0.0);
    for (int j = 0; j < terms; ++j) coeff[j] = static_cast<float>(solution[j]);
    // Summing the covariance along anti-diagonals gives var(Σ c_j x^j) = Σ_t variance[t]·x^t. With
    // 2 terms this fills variance[0] = C00, variance[1] = C01 + C10 and variance[2] = C11.
    for (int j = 0; j < terms; ++j)
        for (int l = 0; l < terms; ++l) variance[j + l] += covariance[j][l];
    (low ? record.lowOrder : record.highOrder) = static_cast<float>(terms);
    record.varianceTermsValid = 1;
    return true;
}

// Points with equal energies keep their list order because the sort is stable. When the list holds
// more than kMaxEfficiencyPoints, only the lowest energies are kept.
EfficiencyPoints SortedEfficiencyPoints(const Workspace& ws) {
    const CalibrationPoints& list = ws.calibrationState.points;
    const int n = std::clamp(list.count, 0, kMaxCalibrationPoints);
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return list.points[a].energy < list.points[b].energy; });
    EfficiencyPoints points;
    points.count = std::min(n, kMaxEfficiencyPoints);
    for (int k = 0; k < points.count; ++k) {
        const CalibrationPoint& p = list.points[order[k]];
        points.energy[k] = p.energy;
        points.efficiency[k] = p.value;
        points.uncertainty[k] = p.weight;
    }
    return points;
}

int CalibrateEfficiency(Workspace& ws, EfficiencyCalibrationJob& job) {
    // Works on a copy, so every early return leaves ws.spectrum.calibration and the stored points
    // unchanged.
    DetectorCalibration record = ws.spectrum.calibration;
    const EfficiencySourceData& source = job.source;
    record.standardWeightUnits.setUnterminated(source.standardWeightUnits);
    record.standardWeight = source.standardWeight;
    record.totalUncertainty = source.totalUncertainty;
    const EfficiencyPoints points = SortedEfficiencyPoints(ws);
    const int n = points.count;
    float crossover = job.crossover;

    int sections = 0;
    // With the interpolated switch, the points themselves are the calibration: both orders are
    // zeroed and only the point count is checked below.
    if (ws.spectrum.efficiencyPointsInUse) {
        record.lowOrder = 0.0f;
        record.highOrder = 0.0f;
        sections = n;
    } else {
        int nL = 0;
        for (int i = 0; i < n; ++i)
            if (points.energy[i] <= crossover + 1.0f) ++nL;
        // job.lowOrder is written back: an unset low order becomes 3 whenever a crossover is
        // given, even if the low section is then dropped.
        if (job.lowOrder <= 0 && crossover > 0.0f) job.lowOrder = 3;
        // A low section that cannot be fitted would leave the energies below
        // the crossover without a curve: one section then covers them all.
        if (nL < 3) crossover = 0.0f;
        int nH = 0;
        int iH = 0;
        // nH counts the points from 1 keV below the crossover upward. iH ends at the last point
        // under that, so the high fit also takes one point below the crossover, or starts at 0
        // when none lies below.
        for (int i = 0; i < n; ++i) {
            if (points.energy[i] >= crossover - 1.0f)
                ++nH;
            else
                iH = i;
        }
        // Term counts are limited by the points available: high order 6 with 4 high points gives 4
        // terms, and an unset order (0) still gives 1.
        const int lowTerms = nL >= 3 && crossover > 0.0f
                                 ? std::clamp(std::min(job.lowOrder, nL), 1, kMaxLowEfficiencyOrder)
                                 : 0;
        const int highTerms = std::clamp(std::min(job.highOrder, nH), 1, kMaxHighEfficiencyOrder);
        record.linearPolyOrder = job.linearEnergy ? static_cast<std::int16_t>(highTerms) : 0;
        record.lowOrder = 0.0f;
        record.lowCoeff.fill(0.0f);
        record.lowVariance.fill(0.0);
        if (lowTerms > 0) {
            const int iL = nL - 1;
            // The low fit reaches one point past its section when there is one. Example: energies
            // 60, 122, 344, 662 and 1332 with crossover 400 give nL = 3, nH = 2 and iH = 2, so the
            // low fit takes indices 0..3 and the high fit 2..4.
            const int last = iL + 1 < n ? iL + 1 : iL;
            if (!FitEfficiencySection(points, 0, last, EfficiencySection::Low, lowTerms, record)) {
                ws.prompt.Tell(Formatted("The %s energy section could not be fitted with %d terms",
                                         SectionName(EfficiencySection::Low), lowTerms));
                return 0;
            }
        }
        // With one high point or none, the high fit is skipped and the sections check below fails.
        if (nH > 1 &&
            !FitEfficiencySection(points, iH, n - 1, EfficiencySection::High, highTerms, record)) {
            ws.prompt.Tell(Formatted("The %s energy section could not be fitted with %d terms",
                                     SectionName(EfficiencySection::High), highTerms));
            return 0;
        }
        sections = nH;
    }
    if (sections < 2) {
        ws.prompt.Tell(kNeedTwoPeaksMessage);
        return 0;
    }

    const std::time_t now = ws.Now();
    record.efficiencyDate = DateOf(now);
    record.efficiencyTime = TimeOf(now);
    // In interpolated mode the job's crossover is kept as given. Otherwise the crossover actually
    // used is stored, which is 0 when the low section was dropped.
    record.crossoverEnergy = ws.spectrum.efficiencyPointsInUse ? job.crossover : crossover;
    record.geometryDescription.set(source.description);
    record.defaultBackgroundFile.setUnterminated(source.backgroundFile);
    record.sampleSize = source.sampleSize;
    record.sampleSizeUnits.setUnterminated(source.sampleSizeUnits);
    record.geometryNumber = ws.spectrum.info.GeomNum;
    // Only here, after every check has passed, do the record and the points reach the workspace.
    ws.spectrum.calibration = record;
    ws.spectrum.efficiencyPoints = points;
    NoteCalibrationChanged(ws, CalibrationBlock::Efficiency);
    job.calibrated = true;
    return 1;
}

}  // namespace corvalites
