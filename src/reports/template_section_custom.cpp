// Section 4 of the main report: the custom report. The line after ?CUST
// names the options (3-letter codes, each at the column where its value is
// to start), the next line holds one print format per option.

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "calibration/current_calibration.h"
#include "nuclides/decay_correction.h"
#include "nuclides/limits_of_detection.h"
#include "numeric/report_format.h"
#include "platform/text_trim.h"
#include "reports/template_format.h"
#include "reports/template_sections.h"
#include "workspace/library_reader.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// The most words allowed on each of the options line and the formats line.
constexpr std::size_t kMostColumns = 20;
constexpr std::size_t kLongestFormat = 15;
// The valid option codes. Words from the template are upper-cased before they are compared.
constexpr std::array<const char*, 18> kOptions = {"ISO", "ENE", "REF", "YIE", "CHA", "FWH",
                                                  "GFI", "SIG", "STA", "STO", "ARE", "GPS",
                                                  "%UN", "ACT", "UNC", "EFF", "CPS", "LOD"};

struct Word {
    std::string text;
    std::size_t column = 0;
};

// Splits the line on blanks and tabs and keeps each word's starting column. For example, "ISO
// ENE" gives ISO at 0 and ENE at 6.
std::vector<Word> Words(const std::string& line) {
    std::vector<Word> words;
    for (std::size_t i = 0; i < line.size();) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        words.push_back({line.substr(start, i - start), start});
    }
    return words;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Formats into a 128-byte buffer; snprintf cuts longer text.
std::string Printf(const char* format, int a, int b = 0) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string BaseName(const ReportedNuclide& r) {
    return std::string(TrimEnd(std::string_view(r.name).substr(0, 7), " "));
}

// The value of one option for one line assignment.
FormatValue OptionValue(Workspace& ws, const std::string& option, const ReportedNuclide& r,
                        const LineAssignment& a, bool firstLine, bool oneLine) {
    // The caller has already checked that a.peak lies inside the peak list.
    const PeakRecord& p = ws.peaks[a.peak];
    const SampleInfo& s = ws.spectrum.info;
    const double energy = ChannelToEnergy(ws, p.centroid);
    // When AreaSigma is zero or below, 1 is used. The peak's rate uncertainty is rescaled from the
    // area sigma to the activity sigma: ActSigma 2, AreaSigma 1 and an uncertainty of 5 give 10.
    const double sigma = ws.params.AreaSigma > 0.0f ? ws.params.AreaSigma : 1.0;
    const double lineUncert = ws.params.ActSigma * p.gammasPerSecondUncert / sigma;
    // The line's own activity: its rate divided by its emission, then decay-corrected. An emission
    // that is not positive gives 0.
    auto lineActivity = [&]() {
        if (!(a.emission > 0.0f)) return 0.0;
        return CorrectForDecay(ws, p.gammasPerSecond / a.emission, r.halfLifeMinutes, lineUncert,
                               0.0)
            .corrected;
    };
    using V = FormatValue;
    // The name prints only on a nuclide's first line; the following lines get empty text.
    if (option == "ISO") return V::Str(firstLine ? BaseName(r) : std::string());
    if (option == "ENE") return V::Real(energy);
    if (option == "REF") return V::Real(a.energy);
    if (option == "YIE") return V::Real(100.0 * a.emission);
    if (option == "CHA") return V::Real(p.centroid);
    if (option == "FWH") return V::Real(p.fwhm);
    if (option == "GFI") return V::Real(p.goodnessOfFit);
    if (option == "SIG") return V::Real(p.significance);
    if (option == "STA") return V::Int(p.regionStart);
    if (option == "STO") return V::Int(p.regionEnd);
    if (option == "ARE") return V::Real(p.netArea);
    if (option == "GPS") return V::Real(p.gammasPerSecond);
    // A nuclide with a single line reports its overall values; otherwise each line gets its own.
    if (option == "%UN") return V::Real(oneLine ? r.uncertaintyPercent : lineUncert);
    if (option == "ACT") return V::Real(oneLine ? r.decayCorrected : lineActivity());
    if (option == "UNC") {
        if (oneLine) return V::Real(r.decayCorrectedUncert);
        // A single line: the peak, sampling and calibration uncertainties.
        const double c =
            ws.params.IncludeCalUncert ? ws.spectrum.calibration.totalUncertainty : 0.0;
        const double g = s.SampleUncert;
        // The terms are added in quadrature. Values of 3, 4 and 0 combine to 5 percent of
        // |activity|, so an activity of 200 gives 10.
        return V::Real(std::fabs(lineActivity()) *
                       std::sqrt(lineUncert * lineUncert + g * g + c * c) / 100.0);
    }
    if (option == "EFF") {
        float u = 0.0f;
        // Prints the efficiency as a percent; the uncertainty written to u is not used.
        return V::Real(100.0 * EfficiencyAt(ws, static_cast<float>(energy), &u));
    }
    // Net area per second of live time, or 0 when the live time is not positive.
    if (option == "CPS") return V::Real(s.LiveTime > 0.0f ? p.netArea / s.LiveTime : 0.0);
    // LOD
    if (!(a.emission > 0.0f)) return V::Real(0.0);
    const double limit = LimitGammasPerSecond(ws, a.energy, false, ws.params.LODType, nullptr);
    return V::Real(CorrectForDecay(ws, limit / a.emission, r.halfLifeMinutes, 0.0, 0.0).corrected);
}

// options[i] is printed with formats[i]; WriteCustomSection makes sure both lists have the same
// length.
struct Layout {
    std::vector<Word> options;  // valid options with their columns
    std::vector<std::string> formats;
};

// Writes one line per line assignment of a reported nuclide; false after a
// format error was written.
bool WriteNuclide(Workspace& ws, const Layout& layout, const ReportedNuclide& r,
                  const std::vector<float>* lodLines, const std::string& end, std::string& out) {
    std::vector<const LineAssignment*> lines;
    // Whether the nuclide has one line counts all its lines, not only those
    // the limit-of-detection library lets through.
    int nuclideLines = 0;
    // Takes this nuclide's assignments whose peak index lies inside the peak list.
    for (const LineAssignment& a : ws.quant.assignments) {
        if (a.nuclide != r.identified || a.peak < 1 || a.peak > ws.peaks.count ||
            a.peak >= kPeakListRoom)
            continue;
        ++nuclideLines;
        if (lodLines) {
            bool near = false;
            // Keeps a line only when it lies within 1 keV of a line of the limit-of-detection
            // library.
            for (const float e : *lodLines) near |= std::fabs(e - a.energy) <= 1.0f;
            if (!near) continue;
        }
        lines.push_back(&a);
    }
    const bool oneLine = nuclideLines == 1;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::string line;
        for (std::size_t i = 0; i < layout.options.size(); ++i) {
            // Pads the line to the option's column. When earlier text already passes that column,
            // nothing is added and the value follows directly.
            if (line.size() < layout.options[i].column)
                line.append(layout.options[i].column - line.size(), ' ');
            const FormatValue value[] = {
                OptionValue(ws, layout.options[i].text, r, *lines[k], k == 0, oneLine)};
            // Each value is formatted on its own with its own format, so each format should hold
            // one conversion.
            const FormatResult text = FormatChecked(layout.formats[i], value);
            if (!text.ok) {
                out += FormatErrorText(layout.formats[i], text.error) + end;
                return false;
            }
            line += text.text;
        }
        out += TwoDigitExponents(line) + end;
    }
    return true;
}

}  // namespace

void WriteCustomSection(Workspace& ws, TemplateFile& templ, std::string& out) {
    std::string optionsLine, formatsLine;
    // Without an options line nothing is written. A missing formats line leaves formatsLine empty,
    // which shows up as a count mismatch.
    if (!templ.NextLine(optionsLine)) return;
    templ.NextLine(formatsLine);
    // In RTF templates the first word of each line is removed before the words are split.
    if (templ.rtf) {
        optionsLine = WithoutFirstWord(optionsLine);
        formatsLine = WithoutFirstWord(formatsLine);
    }
    const std::string end = templ.SectionLineEnd();

    Layout layout;
    const std::vector<Word> optionWords = Words(optionsLine);
    const std::vector<Word> formatWords = Words(formatsLine);
    if (optionWords.size() > kMostColumns || formatWords.size() > kMostColumns) {
        out += "The Custom Report can hold at most 20 options and 20 formats" + end;
        return;
    }
    // An invalid option is reported and skipped, so the option and format counts then differ and
    // the mismatch check stops the section.
    for (const Word& w : optionWords) {
        const std::string code = Upper(w.text);
        bool valid = false;
        for (const char* o : kOptions) valid |= code == o;
        if (valid)
            layout.options.push_back({code, w.column});
        else
            out += "The Custom Report option:- '" + w.text + "' was not valid" + end;
    }
    for (std::size_t i = 0; i < formatWords.size(); ++i) {
        const std::string& f = formatWords[i].text;
        const int number = static_cast<int>(i) + 1;
        // A format without '%' or longer than 15 characters stops the section, and the formats
        // line is echoed after the message.
        if (f.find('%') == std::string::npos) {
            out +=
                Printf("The Custom Report format number %d did not contain a %% symbol", number) +
                end + formatsLine + end;
            return;
        }
        if (f.size() > kLongestFormat) {
            out +=
                Printf("The Custom Report format number %d was longer than 15 characters", number) +
                end + formatsLine + end;
            return;
        }
        layout.formats.push_back(f);
    }
    if (layout.options.size() != layout.formats.size()) {
        out += "The number of Custom Report options and formats did not match" + end;
        out += Printf("There were %d valid options, %d valid formats",
                      static_cast<int>(layout.options.size()),
                      static_cast<int>(layout.formats.size())) +
               end;
        return;
    }
    // With no options and no formats, nothing more is written.
    if (layout.options.empty()) return;

    // Without limit calculation, nuclides print in library order and those with cascade summing
    // are skipped.
    if (!ws.params.CalcLOD) {
        for (const int i : ReportedInLibraryOrder(ws)) {
            const ReportedNuclide& r = ws.quant.reported[std::size_t(i)];
            if (r.cascadeSumming) continue;
            if (!WriteNuclide(ws, layout, r, nullptr, end, out)) return;
        }
        return;
    }
    // With limits calculated: the order of the limit-of-detection library,
    // and only the lines within 1 keV of its lines.
    LibraryReader reader;
    // The loop runs while Open or Next returns 0. Nuclides of the limit-of-detection library that
    // are missing from the analysis library are skipped.
    for (int done = reader.Open(ws, ws.params.LODLib.str()); done == 0; done = reader.Next()) {
        const int index = FindNuclide(ws.library, PaddedName(reader.record().name.str()));
        if (index < 0) continue;
        std::vector<float> energies;
        for (const StagedLine& l : reader.lines()) energies.push_back(l.energy);
        // Every reported entry with that library index is printed, in report order.
        for (const ReportedNuclide& r : ws.quant.reported) {
            if (r.libraryIndex != index || r.cascadeSumming) continue;
            if (!WriteNuclide(ws, layout, r, &energies, end, out)) return;
        }
    }
}

}  // namespace corvalites
