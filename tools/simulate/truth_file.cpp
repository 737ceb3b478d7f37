/*
 * Builds the truth CSV text for a simulation result. It writes a peak table with one row per drawn
 * peak, in the order drawn, then a nuclide table with one row per nuclide. When the job's response
 * mode is Independent, it adds a table of the response curves. The helpers quote text cells,
 * format numbers with snprintf and render date-time stamps; every nuclide row takes its sample
 * stamp from the job.
 */
#include "simulate/truth_file.h"

#include <cstdio>

namespace corvalites::simulate {
namespace {

// CSV cell: quoted, with embedded quotes doubled, when it holds a comma.
std::string Cell(const std::string& text) {
    // A cell holding a quote but no comma is quoted too, so a"b becomes "a""b".
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// "4-Mar-2024 09:15": the shared forms without their padding blanks.
std::string Stamp(const DateStamp& date, const TimeStamp& time) {
    std::string day = FormatDate(date);
    // Drops only the leading blanks; an all-blank date erases to empty.
    day.erase(0, day.find_first_not_of(' '));
    char clock[16];
    // Zero-pads both fields, so 9:05 becomes "09:05".
    std::snprintf(clock, sizeof clock, "%02d:%02d", time.hour, time.minute);
    return day + " " + clock;
}

std::string Number(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string CurveRow(const char* name, const EnergyCurve& curve) {
    std::string row = std::string("response,independent,") + name + "," +
                      (curve.perFwhm ? "FWHM multiple" : "MeV polynomial");
    // Writes one cell per entry of curve.coeff, while the header names c0 to c2.
    for (double c : curve.coeff) row += "," + Number("%.6g", c);
    return row + "\n";
}

// The parameters the peaks were drawn with (docs/simulator.md).
std::string ResponseTable(const LineResponseSettings& r) {
    return "record,response,parameter,form,c0,c1,c2\n" + CurveRow("tail_fraction", r.tailFraction) +
           CurveRow("tail_slope", r.tailSlope) + CurveRow("step", r.step) +
           CurveRow("pileup_fraction", r.pileupFraction) + CurveRow("pileup_slope", r.pileupSlope);
}

}  // namespace

std::string TruthCsv(const SimulationJob& job, const SimulationResult& result) {
    std::string csv = "record,source,kind,energy_keV,channel,fwhm_keV,net_area\n";
    for (const TruePeak& p : result.peaks) {
        csv += "peak," + Cell(p.source) + "," + PeakKindName(p.kind) + "," +
               Number("%.3f", p.energy) + "," + Number("%.3f", p.channel) + "," +
               Number("%.3f", p.fwhm) + "," + Number("%.6g", p.area) + "\n";
    }
    // Writes this header even when there are no nuclides.
    csv += "record,nuclide,reference_Bq,reference_date,sample_Bq,sample_date,half_life_s\n";
    for (const TrueNuclide& n : result.nuclides) {
        csv += "nuclide," + Cell(n.name) + "," + Number("%.6g", n.referenceActivity) + "," +
               Stamp(n.referenceDate, n.referenceTime) + "," + Number("%.6g", n.sampleActivity) +
               "," + Stamp(job.sampleDate, job.sampleTime) + "," +
               Number("%.6g", n.halfLifeSeconds) + "\n";
    }
    if (job.response.mode == ResponseMode::Independent) csv += ResponseTable(job.response);
    return csv;
}

}  // namespace corvalites::simulate
