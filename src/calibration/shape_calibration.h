#pragma once
// The peak shape calibration from fitted points: the width, low tail and
// (when asked for) high tail of the points fitted against energy and stored
// as the shape blocks of the current calibration record.

#include <optional>
#include <string>

#include "numeric/calibration_points.h"

namespace corvalites {

struct Workspace;

// The three shape functions of the record.
enum class ShapeFunction { Width, LowTail, HighTail };

// The form chosen for each function (2 first order, 3 second order,
// kSquareRootTerms the square root of energy, for the width only) and
// whether the high-energy tailing is calibrated at all.
struct ShapeForms {
    int width = 2;
    int lowTail = 2;
    int highTail = 2;
    bool highTailing = false;

    int& of(ShapeFunction f) {
        return f == ShapeFunction::Width ? width : f == ShapeFunction::LowTail ? lowTail : highTail;
    }
    int of(ShapeFunction f) const {
        return f == ShapeFunction::Width ? width : f == ShapeFunction::LowTail ? lowTail : highTail;
    }
};

// A point's peak has been fitted once it has a width.
inline bool ShapePointFitted(const CalibrationPoint& p) {
    return p.width > 0.0f;
}

// The value of a function at a point: its fitted width, low tail or high tail.
float ShapeValue(const CalibrationPoint& p, ShapeFunction f);

// Fits the shape functions of ws.calibrationState.points against energy
// (weights = peak areas) and stores them in the current record with the
// shape date, noting the change. A single point gives constant functions.
// Every point must be fitted ("Not all of the Peaks have been fitted yet");
// the square-root form leaves out points at 0 keV or below. On any failure
// the record is left wholly as it was. Returns true on success.
[[nodiscard]] bool CalibrateShape(Workspace& ws, const ShapeForms& forms);

// Root-mean-square difference between the points' values of `f` (those
// above 0) and the calibrated function at their channels; nullopt when no
// point has a value.
std::optional<double> ShapeGoodnessOfFit(const Workspace& ws, ShapeFunction f);

// A point's line in the dialogue's list: "%7.1f %6.3f %6.3f  %6.3f" (energy,
// width, low tail, high tail) once fitted, the energy "%7.1f" before.
std::string ShapePointLine(const CalibrationPoint& p);

}  // namespace corvalites
