/*
 * Produces the main report from the template named in the parameters, and then the files that
 * follow it. WriteMainReport first rounds the reported results in place when asked to. It then
 * calls ProcessTemplateLines again and again, appending a section with WriteSection for each
 * nonzero code it returns, until it returns 0. Only after "Main Report.txt" has been written does
 * it update the results database and then write the named and numbered copies beside the spectrum
 * and the header report, in that order. A failed file write is listed in ws.unwrittenFiles and
 * told to the user.
 */
#include "reports/main_report.h"

#include <cmath>
#include <cstdio>
#include <span>

#include "nuclides/decay_correction.h"
#include "nuclides/limits_of_detection.h"
#include "platform/file_io.h"
#include "platform/plain_names.h"
#include "reports/odbc_database.h"
#include "reports/template_engine.h"
#include "reports/template_sections.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
    // Views the string's bytes without copying, so the span is valid only while `text` lives
    // unchanged.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool WriteReportFile(Workspace& ws, const std::filesystem::path& path, const std::string& text) {
    // A failed write is listed and told but does not stop the caller; only the main report file's
    // failure ends WriteMainReport.
    if (WriteFileAtomically(path, Bytes(text))) return true;
    ws.unwrittenFiles.push_back(path);
    ws.prompt.Tell("Could not write the report file:- " + path.string(), "", kOk | kIconWarning);
    return false;
}

// Rounds to the decade below the leading digit of `scale` (of the value
// itself when scale is 0); zero and values that are not finite stay.
double RoundBelowLeading(double value, double scale) {
    if (!std::isfinite(value) || value == 0.0) return value;
    // A zero or non-finite scale falls back to the value itself, so a result with no uncertainty
    // is rounded on its own leading digit.
    const double s = std::fabs(scale) > 0.0 && std::isfinite(scale) ? scale : value;
    return RoundForReport(DigitBelowLeading(std::fabs(s)), value, false);
}

double RoundUpTwoFigures(double value) {
    // Zero, negative and NaN values are returned as they are; the true flag makes RoundForReport
    // round upwards.
    if (!std::isfinite(value) || !(value > 0.0)) return value;
    return RoundForReport(DigitBelowLeading(value), value, true);
}

std::filesystem::path SpectrumPath(const Workspace& ws) {
    // Uses the path the spectrum was read from, then the path it was saved to, then its name in
    // the working directory. With none of them the result is empty, and both copy paths are then
    // empty too.
    if (!ws.spectrum.sourcePath.empty()) return ws.spectrum.sourcePath;
    if (!ws.spectrum.savedPath.empty()) return ws.spectrum.savedPath;
    if (ws.spectrum.fileName.empty()) return {};
    return ws.workingDir / ws.spectrum.fileName;
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    // equivalent() is false when either file is missing, as a report not yet written is. The
    // fallback compares the directories exactly and the names without case, so "A.TXT" matches
    // "a.txt".
    if (std::filesystem::equivalent(a, b, ec)) return true;
    return a.parent_path() == b.parent_path() &&
           SameNameIgnoringCase(a.filename().string(), b.filename().string());
}

// The results database: the ODBC form here; the CSV form is written by its
// own module, which joins here. Until it does no CSV row is written, and the
// status line says so rather than letting the update pass for done.
void UpdateResultsDatabase(Workspace& ws, bool limitsSectionWritten) {
    if (!ws.params.UpdateDatabase) return;
    // The row carries the limits of detection even when the template did not
    // print them.
    if (ws.params.CalcLOD && !limitsSectionWritten) ComputeLibraryLimits(ws, false);
    if (ws.params.AccessDatabase) {
        (void)UpdateOdbcDatabase(ws);  // a failure is told and counted there
        return;
    }
    ws.status.Show("The results database was not updated: not available in this version");
}

void WriteReportCopies(Workspace& ws, const std::string& report) {
    // Without a spectrum name neither copy path can be formed, so no copy is written.
    if (ws.spectrum.fileName.empty()) return;
    if (ws.params.NamedReports) {
        const auto path = NamedReportPath(ws);
        if (!path.empty()) WriteReportFile(ws, path, report);
    }
    if (ws.params.NumberedReports) {
        const auto path = NumberedReportPath(ws);
        // When all extensions from .001 to .999 are taken, the user is told and nothing is
        // overwritten.
        if (path.empty())
            ws.prompt.Tell("All numbered report files of " + ws.spectrum.fileName +
                               " (001 to 999) exist already",
                           "", kOk | kIconWarning);
        else
            WriteReportFile(ws, path, report);
    }
}

void WriteHeaderReport(Workspace& ws) {
    auto templ = ReadTemplate(ws.workingDir / kHeaderTemplateName);
    // A missing header template is not an error; the header report is then simply not written.
    if (!templ) return;
    WriteReportFile(ws, ws.workingDir / kHeaderReportName, ExpandTemplate(ws, *templ));
}

}  // namespace

void RoundResultsForReport(Workspace& ws) {
    for (ReportedNuclide& r : ws.quant.reported) {
        const double a = r.specificActivity;
        // The absolute uncertainty is capped at the activity itself. For example, 1234 at 5
        // percent gives 61.7, while at 150 percent the cap gives 1234.
        const double absolute = std::min(std::fabs(a * r.uncertaintyPercent / 100.0), std::fabs(a));
        r.specificActivity = RoundBelowLeading(a, absolute);
        // The percentage is rounded only after the line above used it, so the activity's rounding
        // scale comes from the unrounded uncertainty.
        r.uncertaintyPercent = RoundUpTwoFigures(r.uncertaintyPercent);
        const double d = r.decayCorrected;
        r.decayCorrected =
            RoundBelowLeading(d, std::min(std::fabs(r.decayCorrectedUncert), std::fabs(d)));
        // The same order holds for the decay-corrected value: the unrounded absolute uncertainty
        // sets its scale first.
        r.decayCorrectedUncert = RoundUpTwoFigures(r.decayCorrectedUncert);
    }
}

std::filesystem::path NamedReportPath(const Workspace& ws) {
    const auto spectrum = SpectrumPath(ws);
    if (spectrum.empty()) return {};
    auto path = spectrum;
    path.replace_extension(".txt");
    // A text spectrum would be overwritten by its own report.
    if (SameFile(path, spectrum)) path.replace_filename(spectrum.stem().string() + "_report.txt");
    return path;
}

std::filesystem::path NumberedReportPath(const Workspace& ws) {
    const auto spectrum = SpectrumPath(ws);
    if (spectrum.empty()) return {};
    // Extensions from .001 to .999 are tried in order and the first free one wins, so a deleted
    // copy's number is used again. A spectrum that itself has such an extension is skipped.
    for (int n = 1; n <= 999; ++n) {
        char extension[8];
        std::snprintf(extension, sizeof extension, ".%03d", n);
        auto path = spectrum;
        path.replace_extension(extension);
        if (SameFile(path, spectrum)) continue;
        if (!FileExists(path)) return path;
    }
    return {};
}

int WriteMainReport(Workspace& ws) {
    // Rounding changes ws.quant.reported in place before any section reads it, so the database
    // rows written afterwards carry the rounded values too.
    if (ws.params.RoundActivities) RoundResultsForReport(ws);
    const std::string name = ws.params.ReportTemplate.str();
    // Only a plain file name is taken, so the template is read from the working directory and
    // nowhere else.
    if (!IsPlainFileName(name)) {
        ws.prompt.Tell("The report template name \"" + name + "\" must be a plain file name", "",
                       kOk | kIconWarning);
        return 0;
    }
    auto templ = ReadTemplate(ws.workingDir / name);
    if (!templ) {
        ws.prompt.Tell(kMissingTemplateMessage + name, kMissingTemplateCaption, kOk | kIconWarning);
        return 0;
    }
    // The report options are reset so that options set by an earlier report's template lines do
    // not carry over.
    ws.reportOptions = {};
    std::string report;
    bool limitsSectionWritten = false;
    // Each nonzero code is a section the template calls for. The limits section is noted so that
    // the database update does not compute the limits a second time.
    for (int code; (code = ProcessTemplateLines(ws, *templ, report)) != 0;) {
        if (code == kSectionLimits) limitsSectionWritten = true;
        WriteSection(ws, code, *templ, report);
    }
    // Without the main report nothing else follows: no database update, no copies and no header
    // report.
    if (!WriteReportFile(ws, ws.workingDir / kMainReportName, report)) return 0;
    UpdateResultsDatabase(ws, limitsSectionWritten);
    WriteReportCopies(ws, report);
    WriteHeaderReport(ws);
    return 1;
}

}  // namespace corvalites
