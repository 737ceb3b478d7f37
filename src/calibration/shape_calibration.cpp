/*
 * Fits peak width, low tail and, optionally, high tail of the calibration points against energy
 * and stores them in the current record. CalibrateShape checks that every point is fitted. It then
 * runs FitFunction once per function and writes to the record only after all fits succeed.
 * FitFunction builds a point list for the chosen form, solves it with PolynomialLeastSquares, and
 * then overwrites each point's value with the fitted quantity. ShapeGoodnessOfFit compares point
 * values with the functions as the record now holds them.
 */
#include "calibration/shape_calibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "calibration/calibration_file.h"
#include "calibration/current_calibration.h"
#include "numeric/report_format.h"
#include "workspace/date_time.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

struct FittedFunction {
    float terms = 0.0f;
    std::array<float, 3> coeff{};
};

bool Finite(const FittedFunction& f) {
    return std::all_of(f.coeff.begin(), f.coeff.end(), [](float c) { return std::isfinite(c); });
}

// One function against energy: constant for a single point, else the shared
// weighted polynomial fit on the points usable for the form.
std::optional<FittedFunction> FitFunction(Workspace& ws, ShapeFunction f, int form) {
    const CalibrationPoints& all = ws.calibrationState.points;
    FittedFunction result;
    // One point needs no solver: terms 1 and its own value give the same result at every energy.
    if (all.count == 1) {
        result.terms = 1.0f;
        result.coeff[0] = ShapeValue(all.points[0], f);
        return result;
    }
    const bool squareRoot = form == kSquareRootTerms;
    auto list = std::make_unique<CalibrationPoints>();
    // Other forms are clamped, so form 5 fits 3 terms and form 0 fits 1.
    list->termCount = squareRoot ? kSquareRootTerms : std::clamp(form, 1, 3);
    for (int i = 0; i < std::min(all.count, kMaxCalibrationPoints); ++i) {
        CalibrationPoint p = all.points[i];
        // The square root of an energy at or below 0 means nothing.
        if (squareRoot && !(p.energy > 0.0f)) continue;
        p.value = ShapeValue(p, f);
        list->points[list->count++] = p;
    }
    auto work = std::make_unique<SolverWork>();
    // The solver is given the prompt, so it reports its own failure.
    if (!PolynomialLeastSquares(*list, *work, &ws.prompt)) return std::nullopt;
    // The square-root fit has two coefficients, but the record's term count keeps the form value.
    const int terms = squareRoot ? 2 : list->termCount;
    result.terms = squareRoot ? static_cast<float>(kSquareRootTerms) : static_cast<float>(terms);
    for (int j = 0; j < terms; ++j) result.coeff[j] = static_cast<float>(work->solution[j]);
    // Coefficients that are not finite, as from coincident energies, are refused before they can
    // be stored.
    if (!Finite(result)) {
        ws.prompt.Tell("Could not fit the Calibration points: too few distinct points");
        return std::nullopt;
    }
    // The points keep the quantity fitted last.
    for (int i = 0; i < std::min(all.count, kMaxCalibrationPoints); ++i)
        ws.calibrationState.points.points[i].value = ShapeValue(all.points[i], f);
    return result;
}

}  // namespace

float ShapeValue(const CalibrationPoint& p, ShapeFunction f) {
    switch (f) {
        case ShapeFunction::Width:
            return p.width;
        case ShapeFunction::LowTail:
            return p.lowTail;
        case ShapeFunction::HighTail:
            return p.highTail;
    }
    // This is reached only for a value outside the enumerators.
    return 0.0f;
}

bool CalibrateShape(Workspace& ws, const ShapeForms& forms) {
    const CalibrationPoints& points = ws.calibrationState.points;
    const int count = std::min(points.count, kMaxCalibrationPoints);
    for (int i = 0; i < count; ++i)
        if (!ShapePointFitted(points.points[i])) {
            ws.prompt.Tell("Not all of the Peaks have been fitted yet");
            return false;
        }
    // This is checked after the fitted check, which passes trivially on an empty list.
    if (count < 1) {
        ws.prompt.Tell(kNeedTwoPeaksMessage);
        return false;
    }
    // All three are fitted before any is stored: a failure leaves the
    // record as it was.
    const auto width = FitFunction(ws, ShapeFunction::Width, forms.width);
    if (!width) return false;
    const auto low = FitFunction(ws, ShapeFunction::LowTail, forms.lowTail);
    if (!low) return false;
    std::optional<FittedFunction> high;
    // When the high tail is not asked for, the record's high-tail block is left as it was.
    if (forms.highTailing) {
        high = FitFunction(ws, ShapeFunction::HighTail, forms.highTail);
        if (!high) return false;
    }
    DetectorCalibration& cal = ws.spectrum.calibration;
    cal.widthType = width->terms;
    cal.widthCoeff = width->coeff;
    cal.lowTailTerms = low->terms;
    cal.lowTailCoeff = low->coeff;
    if (high) {
        cal.highTailTerms = high->terms;
        cal.highTailCoeff = high->coeff;
    }
    const std::time_t now = ws.Now();
    cal.shapeDate = DateOf(now);
    cal.shapeTime = TimeOf(now);
    // The calibration is noted as changed only after all shape blocks and the date are written.
    NoteCalibrationChanged(ws, CalibrationBlock::Shape);
    ws.calibrationState.points.calibrated = true;
    return true;
}

std::optional<double> ShapeGoodnessOfFit(const Workspace& ws, ShapeFunction f) {
    const CalibrationPoints& points = ws.calibrationState.points;
    double sum = 0.0;
    int n = 0;
    for (int i = 0; i < std::min(points.count, kMaxCalibrationPoints); ++i) {
        const CalibrationPoint& p = points.points[i];
        const double value = ShapeValue(p, f);
        // Points whose value is not above 0, including NaN, count in neither the sum nor n.
        if (!(value > 0.0)) continue;
        double calibrated = 0.0;
        switch (f) {
            case ShapeFunction::Width:
                calibrated = PeakWidthAt(ws, p.channel);
                break;
            case ShapeFunction::LowTail:
                calibrated = LowTailAt(ws, p.channel);
                break;
            case ShapeFunction::HighTail:
                calibrated = HighTailAt(ws, p.channel);
                break;
        }
        sum += (value - calibrated) * (value - calibrated);
        ++n;
    }
    if (n == 0) return std::nullopt;
    // Example: differences of 0.1 and -0.1 give sqrt(0.02 / 2) = 0.1.
    const double rms = std::sqrt(sum / n);
    if (!std::isfinite(rms)) return std::nullopt;
    return rms;
}

std::string ShapePointLine(const CalibrationPoint& p) {
    // An unfitted point shows its energy alone.
    if (!ShapePointFitted(p)) return Formatted("%7.1f", p.energy);
    return Formatted("%7.1f %6.3f %6.3f  %6.3f", p.energy, p.width, p.lowTail, p.highTail);
}

}  // namespace corvalites
