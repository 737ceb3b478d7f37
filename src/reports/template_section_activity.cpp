// Sections 1 (activity results) and 2 (limits of detection) of the main
// report, and the dispatch of a section code.

#include <algorithm>
#include <cmath>
#include <vector>

#include "nuclides/decay_correction.h"
#include "nuclides/limits_of_detection.h"
#include "numeric/report_format.h"
#include "platform/text_trim.h"
#include "reports/template_format.h"
#include "reports/template_keywords_sample.h"
#include "reports/template_sections.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// ln 2, used to turn a half-life into a decay constant.
constexpr double kLn2 = 0.6931471;

// The name as the activity lines show it: '?' and '!' in the eighth
// character, '*' in a ninth after a blank, '#' as "?*".
std::string FlaggedName(const ReportedNuclide& r) {
    // The name is clipped or padded to seven characters, so "Co-60" becomes "Co-60  " before its
    // flag. Lines with the '*' flags are 9 characters long; the others are 8.
    std::string base = r.name.substr(0, 7);
    base.resize(7, ' ');
    switch (r.flag) {
        case kFlagUndetermined:
        case kFlagInconsistent:
            return base + r.flag;
        case kFlagMissingLine:
            return base + " *";
        case kFlagBoth:
            return base + "?*";
        default:
            return base + ' ';
    }
}

bool AnyPeakPresent(const Workspace& ws) {
    for (int k = 1; k <= ws.peaks.count && k < kPeakListRoom; ++k)
        if (PeakPresent(ws, k)) return true;
    return false;
}

// The saturation activity: the activity at the end of an irradiation that
// started at IrradDate, when that start lies before the sample date.
std::optional<double> SaturationActivity(const Workspace& ws, const ReportedNuclide& r) {
    const SampleInfo& s = ws.spectrum.info;
    // A saturation activity needs both the irradiation and sample dates and a positive half-life.
    if (!s.IrradDate.isSet() || !s.SampleDate.isSet() || !(r.halfLifeMinutes > 0.0))
        return std::nullopt;
    // d is the number of minutes from the irradiation start to the sample date. It must be
    // positive.
    const double d = MinutesBetween(s.IrradDate, s.IrradTime, s.SampleDate, s.SampleTime);
    if (!(d > 0.0)) return std::nullopt;
    const double x = kLn2 * d / r.halfLifeMinutes;
    if (!(std::fabs(x) > 1e-10)) return std::nullopt;
    // A = A_decayCorrected / (1 − e^(−λd)). With a half-life of 60 and d = 60, x = 0.693 and the
    // divisor is 0.5, so 100 becomes 200. A tiny x is rejected so the divisor cannot come near
    // zero.
    return r.decayCorrected / (1.0 - std::exp(-x));
}

}  // namespace

// Returns false when the template has no more lines. RTF templates have their control words
// removed before the line is used as a print format.
bool NextFormatLine(TemplateFile& templ, std::string& format) {
    if (!templ.NextLine(format)) return false;
    if (templ.rtf) format = StripRtfControlWords(format);
    return true;
}

// Returns indices into the reported list, sorted by library index. The sort is stable, so entries
// with the same library index keep their report order: library indices [3, 1, 3] give [1, 0, 2].
std::vector<int> ReportedInLibraryOrder(const Workspace& ws) {
    std::vector<int> order(ws.quant.reported.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return ws.quant.reported[std::size_t(a)].libraryIndex <
               ws.quant.reported[std::size_t(b)].libraryIndex;
    });
    return order;
}

void WriteActivitySection(Workspace& ws, TemplateFile& templ, std::string& out) {
    std::string format;
    if (!NextFormatLine(templ, format)) return;
    const std::string end = templ.SectionLineEnd();
    // The U-235 flags are reset only once a format line was read, and before the no-peak early
    // returns. Later report parts can therefore read them as false in those cases.
    ws.quant.u235Reported = false;
    ws.quant.u235Undetermined = false;
    if (ws.peaks.count == 0) {
        out += end + " No Significant Peaks were found." + end + end;
        return;
    }
    if (!AnyPeakPresent(ws)) {
        out += end + " All Peaks were eliminated by Background Subtraction." + end + end;
        return;
    }
    // Counted once from the template format; each nuclide line may then use a shortened copy of
    // it.
    const int conversions = CountConversions(format);
    bool undetermined = false, missingLine = false, inconsistent = false;
    for (const int i : ReportedInLibraryOrder(ws)) {
        const ReportedNuclide& r = ws.quant.reported[std::size_t(i)];
        const std::string name = std::string(Trim(r.name.substr(0, 7), " "));
        // A nuclide with cascade summing gets a warning in place of its line, and its flags do not
        // count toward the legends.
        if (r.cascadeSumming) {
            out += "     *** Warning : Sum Peaks of " + name + " were found. ***" + end + "\r\n";
            continue;
        }
        std::vector<FormatValue> values = {
            FormatValue::Str(FlaggedName(r)),      FormatValue::Real(r.confidence),
            FormatValue::Real(r.specificActivity), FormatValue::Real(r.uncertaintyPercent),
            FormatValue::Real(r.decayCorrected),   FormatValue::Real(r.decayCorrectedUncert)};
        std::string lineFormat = format;
        // Formats with seven or more conversions also get the saturation activity and, as its
        // uncertainty, the decay-corrected uncertainty. When no saturation value exists, the
        // format is cut before the 7th conversion so only the first six values print.
        if (conversions >= 7) {
            if (const auto saturation = SaturationActivity(ws, r)) {
                values.push_back(FormatValue::Real(*saturation));
                values.push_back(FormatValue::Real(r.decayCorrectedUncert));
            } else {
                lineFormat = CutBeforeConversion(format, 7);
            }
        }
        const FormatResult line = FormatChecked(lineFormat, values);
        // The first bad line writes an error line and ends the section, so no legend lines follow.
        if (!line.ok) {
            out += FormatErrorText(format, line.error) + end;
            return;
        }
        out += TwoDigitExponents(line.text) + end;
        if (ws.params.NuclideDescriptions && r.libraryIndex >= 0 &&
            r.libraryIndex < ws.library.nuclideCount())
            out += "     " + ws.library.records[std::size_t(r.libraryIndex)].description.str() +
                   "\r\n" + end;
        // The comparison uses the trimmed name. When U-235 appears more than once, the last entry
        // sets the flag.
        if (name == "U-235") {
            ws.quant.u235Reported = true;
            ws.quant.u235Undetermined = r.flag == kFlagUndetermined || r.flag == kFlagBoth;
        }
        undetermined |= r.flag == kFlagUndetermined || r.flag == kFlagBoth;
        missingLine |= r.flag == kFlagMissingLine || r.flag == kFlagBoth;
        inconsistent |= r.flag == kFlagInconsistent;
    }
    // A legend is written only for the flags that occurred on printed lines.
    if (undetermined)
        out += "     ? represents:- Cannot determine which of these Nuclides are present." + end;
    if (missingLine)
        out += "     * represents:- One or more Peaks failed the Limit of Detection test." + end;
    if (inconsistent)
        out += "     ! represents:- All Peak Activity values were inconsistant." + end;
}

void WriteLimitsSection(Workspace& ws, TemplateFile& templ, std::string& out) {
    std::string format;
    if (!NextFormatLine(templ, format)) return;
    const std::string end = templ.SectionLineEnd();
    // Limits are computed here only when none exist yet.
    if (ws.quant.limits.empty()) ComputeLibraryLimits(ws, true);
    for (const NuclideLimit& limit : ws.quant.limits) {
        // A limit that was not computed prints its note with the trailing line breaks removed; an
        // empty note prints nothing.
        if (!limit.computed) {
            // The words written instead of a value ("The Sample age is > 20 ...").
            std::string note = limit.note;
            while (!note.empty() && (note.back() == '\n' || note.back() == '\r')) note.pop_back();
            if (!note.empty()) out += note + end;
            continue;
        }
        const FormatValue values[] = {FormatValue::Str(limit.name),
                                      FormatValue::Real(limit.specificLimit),
                                      FormatValue::Real(limit.decayCorrectedLimit)};
        // As in the activity section, a format error writes one error line and ends the section.
        const FormatResult line = FormatChecked(format, values);
        if (!line.ok) {
            out += FormatErrorText(format, line.error) + end;
            return;
        }
        out += TwoDigitExponents(line.text) + end;
    }
}

// Codes other than the four section codes write nothing.
void WriteSection(Workspace& ws, int code, TemplateFile& templ, std::string& out) {
    switch (code) {
        case kSectionActivities:
            WriteActivitySection(ws, templ, out);
            break;
        case kSectionLimits:
            WriteLimitsSection(ws, templ, out);
            break;
        case kSectionLibrary:
            WriteLibrarySection(ws, templ, out);
            break;
        case kSectionCustom:
            WriteCustomSection(ws, templ, out);
            break;
        default:
            break;
    }
}

}  // namespace corvalites
