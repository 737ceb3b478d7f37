// Section 3 of the main report: the library results, the nuclides of the peak
// search library (or of the limit-of-detection library when limits are
// calculated) with the results of those that were reported.

#include "numeric/report_format.h"
#include "platform/text_trim.h"
#include "reports/template_format.h"
#include "reports/template_sections.h"
#include "workspace/library_reader.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// Returns the first reported entry for the library index that is not a cascade summing entry, or
// null when the nuclide has no result of its own.
const ReportedNuclide* ReportedAt(const Workspace& ws, int libraryIndex) {
    for (const ReportedNuclide& r : ws.quant.reported)
        if (r.libraryIndex == libraryIndex && !r.cascadeSumming) return &r;
    return nullptr;
}

}  // namespace

void WriteLibrarySection(Workspace& ws, TemplateFile& templ, std::string& out) {
    std::string format;
    // A template that ends before the format line leaves the section empty.
    if (!NextFormatLine(templ, format)) return;
    const std::string end = templ.SectionLineEnd();
    const std::string library =
        ws.params.CalcLOD ? ws.params.LODLib.str() : ws.params.PeakSearchLib.str();
    if (library.empty()) return;
    // The count of '%' signs picks the values: four or more adds the specific activity before the
    // decay-corrected activity, and six or more adds an uncertainty to a measured result.
    const int percents = CountPercentSigns(format);
    LibraryReader reader;
    // Open and Next return 0 while a record has been read; any other value ends the loop, so a
    // library that fails to open writes nothing.
    for (int done = reader.Open(ws, library); done == 0; done = reader.Next()) {
        const std::string name = PaddedName(reader.record().name.str());
        const int index = FindNuclide(ws.library, name);
        // A name missing from the analysis library writes a warning line in place of a result, and
        // the next record is read.
        if (index < 0) {
            out += "**** " + std::string(TrimEnd(name, " ")) +
                   " was not in the Main Analysis Library ****" + end;
            continue;
        }
        const ReportedNuclide* r = ReportedAt(ws, index);
        // Library nuclides that were not reported write no line.
        if (!r) continue;
        // '<': a limit (no uncertainty) rather than a measured activity.
        const bool limitOnly = r->uncertaintyPercent == 0.0;
        const char flag = limitOnly && r->decayCorrected > 0.0 ? '<' : ' ';
        std::vector<FormatValue> values = {FormatValue::Str(name), FormatValue::Char(flag)};
        if (percents >= 4) values.push_back(FormatValue::Real(r->specificActivity));
        values.push_back(FormatValue::Real(r->decayCorrected));
        std::string lineFormat = format;
        // A limit has no uncertainty, so the format is cut after as many conversions as values
        // were given (three or four), leaving no conversion without a value.
        if (limitOnly) {
            lineFormat = CutAfterConversion(format, static_cast<int>(values.size()));
        } else if (percents >= 6) {
            values.push_back(FormatValue::Real(
                ws.reportOptions.percentUncert ? r->uncertaintyPercent : r->decayCorrectedUncert));
        }
        const FormatResult line = FormatChecked(lineFormat, values);
        // A bad format writes one error line and ends the section; the lines already appended stay
        // in the report.
        if (!line.ok) {
            out += FormatErrorText(format, line.error) + end;
            return;
        }
        out += TwoDigitExponents(line.text) + end;
    }
}

}  // namespace corvalites
