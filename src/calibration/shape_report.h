#pragma once
// The peak shape calibration report "Det_%02d_shp.txt": the points with
// their fitted shape and the functions stored, or the failure.

#include <ctime>
#include <string>

#include "calibration/shape_calibration.h"

namespace corvalites {

struct Workspace;

std::string ShapeReportName(int detector);  // "Det_%02d_shp.txt"

// The report text for the current points and record, dated `now`.
std::string ShapeReportText(const Workspace& ws, const ShapeForms& forms, bool success,
                            std::time_t now);

// Writes the report into the working directory (nn = the spectrum's DetNum),
// dated ws.Now(). A report that cannot be written is told and noted in
// ws.unwrittenFiles. Returns true when written.
bool WriteShapeReport(Workspace& ws, const ShapeForms& forms, bool success);

}  // namespace corvalites
