#pragma once
// The text a CSV results database gets from its template: the header (for a
// new file) and the data row of the current analysis. Every '?' keyword of
// the template adds one field, or a column per line for the section keys
// (ACTS, ISO, GPSD, FWHM, CHAN, GROS) and two lines' worth for COMP.

#include <string>

#include "reports/template_engine.h"

namespace corvalites {

struct Workspace;

inline constexpr const char* kCsvHeaderTemplateName = "header.tpl";

struct CsvRecord {
    // For a new or nearly empty file: "header.tpl" expanded (when the
    // template holds HEAD), then the header row.
    std::string header;
    std::string row;
    // Working lines the limits of detection wrote (for "Diagnostic Report.txt").
    std::string diagnostic;
    // Non-empty when the record could not be made (a missing "header.tpl").
    std::string error;
};

// Builds both texts from the template. Sets the CORR, AERR and %ERR options
// in ws.reportOptions from wherever they stand in the template, marks the
// peaks a GPSD column uses as identified, and computes limits of detection
// for GPSD energies without a peak.
CsvRecord BuildCsvRecord(Workspace& ws, const TemplateFile& templ);

// Fields written as numbers: the value in a printf conversion with two-digit
// exponents; "n/a" instead of a value that is not finite.
std::string CsvNumber(const char* conversion, double value);

}  // namespace corvalites
