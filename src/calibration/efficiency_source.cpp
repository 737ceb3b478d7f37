/*
 * Reads and writes the efficiency source data: the standard's keyword settings and its activity,
 * emission-rate or efficiency lines. ParseSourceData reads the plain source file: the first line
 * is the title, keyword lines fill the settings, and lines mentioning "act", "gps" or "eff" become
 * SourceLine records through ReadDataLine and Keep. ReadIsocsData reads a layout whose values
 * follow a colon and turns each efficiency entry into an "Eff" line with the efficiency in
 * percent. FormatSourceData writes settings and lines back in the layout ParseSourceData reads,
 * and WriteSourceData saves that text. Text fields are cut to fixed widths, and lines that are
 * unusable or beyond kMaxSourceLines are only counted in SourceReadNotes.
 */
#include "calibration/efficiency_source.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "calibration/calibration_text_file.h"
#include "numeric/report_format.h"
#include "numeric/text_numbers.h"
#include "platform/file_io.h"
#include "platform/text_trim.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// Field widths of the record the file was designed for, less the terminator.
constexpr std::size_t kTitleChars = 39;
constexpr std::size_t kTypeChars = 3;
constexpr std::size_t kNuclideChars = 9;
constexpr std::size_t kUnitChars = 5;
constexpr std::size_t kHeaderUnitChars = 4;
constexpr std::size_t kDateChars = 15;
constexpr std::size_t kTimeChars = 5;
constexpr std::size_t kBackgroundChars = 12;

// Cuts text to at most `most` characters; shorter text is kept whole.
std::string Bounded(std::string_view text, std::size_t most) {
    return std::string(text.substr(0, most));
}

// The text after the n-th blank of the line, or empty.
std::string_view AfterBlank(std::string_view line, int n) {
    // Example: "Sample Size 2.5 kg" with n = 2 gives "2.5 kg", and n = 0 returns the whole line.
    std::size_t at = 0;
    for (int k = 0; k < n; ++k) {
        at = line.find(' ', at);
        if (at == std::string_view::npos) return {};
        ++at;
    }
    return line.substr(at);
}

bool ContainsNoCase(std::string_view line, std::string_view word) {
    // Only the line is lowered, so callers must pass the word in lower case; "ACT" and "Act" both
    // match "act".
    return ToLowerAscii(std::string(line)).find(word) != std::string::npos;
}

// "%f %4s": a number and optional units; the units change only when given.
void ReadAmount(std::string_view text, float& value, std::string& units) {
    const std::vector<std::string> tokens = Tokens(text);
    // A missing or non-numeric first word leaves both value and units untouched, and units are cut
    // to 4 characters.
    if (tokens.empty()) return;
    const auto number = WholeWordFloat(tokens[0]);
    if (!number) return;
    value = static_cast<float>(*number);
    if (tokens.size() > 1) units = Bounded(tokens[1], kHeaderUnitChars);
}

// A data line; nullopt when its fields are missing or not numbers.
std::optional<SourceLine> ReadDataLine(std::string_view text) {
    const std::vector<std::string> t = Tokens(text);
    SourceLine line;
    // An "act" anywhere in the line, matched without regard to case, takes precedence over "gps".
    const bool activity = ContainsNoCase(text, "act");
    const bool rate = !activity && ContainsNoCase(text, "gps");
    if (activity || rate) {
        // Activity lines carry 9 words: type, energy, nuclide, value, uncertainty, units, date,
        // time and flag. Rate lines lack the units and carry 8.
        const std::size_t fields = activity ? 9 : 8;
        if (t.size() < fields) return std::nullopt;
        const auto energy = WholeWordFloat(t[1]);
        const auto value = WholeWordFloat(t[3]);
        const auto uncertainty = WholeWordFloat(t[4]);
        if (!energy || !value || !uncertainty) return std::nullopt;
        std::size_t k = 5;
        line.type = Bounded(t[0], kTypeChars);
        line.energy = static_cast<float>(*energy);
        line.nuclide = Bounded(t[2], kNuclideChars);
        line.value = static_cast<float>(*value);
        line.uncertainty = static_cast<float>(*uncertainty);
        line.units = activity ? Bounded(t[k++], kUnitChars) : std::string();
        line.referenceDate = Bounded(t[k++], kDateChars);
        line.referenceTime = Bounded(t[k++], kTimeChars);
        // Only the first character of the flag word is kept.
        line.totalFlag = t[k][0];
        return line;
    }
    // Efficiency lines need only type, energy, value and uncertainty; no nuclide or date is read.
    if (!ContainsNoCase(text, "eff") || t.size() < 4) return std::nullopt;
    const auto energy = WholeWordFloat(t[1]);
    const auto value = WholeWordFloat(t[2]);
    const auto uncertainty = WholeWordFloat(t[3]);
    if (!energy || !value || !uncertainty) return std::nullopt;
    line.type = Bounded(t[0], kTypeChars);
    line.energy = static_cast<float>(*energy);
    line.value = static_cast<float>(*value);
    line.uncertainty = static_cast<float>(*uncertainty);
    line.units.clear();
    line.referenceTime.clear();
    return line;
}

// Keeps a usable line while there is room; counts the others.
void Keep(EfficiencySourceData& data, const SourceLine& line, SourceReadNotes& notes) {
    // Zero, negative or NaN energy or value counts as unused before capacity is checked, so such
    // lines never take a slot.
    if (!(line.energy > 0.0f) || !(line.value > 0.0f)) {
        ++notes.unusedLines;
    } else if (static_cast<int>(data.lines.size()) >= kMaxSourceLines) {
        ++notes.linesBeyondLimit;
    } else {
        data.lines.push_back(line);
    }
}

// The first word of a keyword's value, when it is a number; else `to` stays.
void ReadFirstNumber(std::string_view text, float& to) {
    const auto tokens = Tokens(text);
    if (tokens.empty()) return;
    if (const auto value = WholeWordFloat(tokens[0])) to = static_cast<float>(*value);
}

bool ReadKeywordLine(std::string_view line, float sampleWeight, EfficiencySourceData& data) {
    // Keywords match case-sensitively anywhere in the line and are tried in this order, so a line
    // holding two keywords is read as the first one.
    if (line.find("Crossover") != std::string_view::npos) {
        ReadFirstNumber(AfterBlank(line, 1), data.crossover);
    } else if (line.find("Description") != std::string_view::npos) {
        data.description = Bounded(TrimEnd(AfterBlank(line, 1)), kTitleChars);
    } else if (line.find("Sample Size") != std::string_view::npos) {
        // Two-word keywords take their value after the second blank, and one-word keywords after
        // the first.
        ReadAmount(AfterBlank(line, 2), data.sampleSize, data.sampleSizeUnits);
    } else if (line.find("Standard Mass") != std::string_view::npos) {
        ReadAmount(AfterBlank(line, 2), data.standardMass, data.standardMassUnits);
    } else if (line.find("Standard Weight") != std::string_view::npos) {
        // The weighed spectrum's own weight is the better figure.
        if (!(sampleWeight > 0.0f))
            ReadAmount(AfterBlank(line, 2), data.standardWeight, data.standardWeightUnits);
    } else if (line.find("Total Uncertainty") != std::string_view::npos) {
        ReadFirstNumber(AfterBlank(line, 2), data.totalUncertainty);
    } else if (line.find("Bkg File") != std::string_view::npos) {
        // The background file name is trimmed on both sides and cut to 12 characters.
        data.backgroundFile = Bounded(Trim(AfterBlank(line, 2)), kBackgroundChars);
    } else {
        return false;
    }
    // A recognised keyword returns true even when its value is ignored, so the caller never reads
    // that line as a data line.
    return true;
}

// "%f" read two characters after the first colon.
std::string_view AfterColon(std::string_view line) {
    const std::size_t colon = line.find(':');
    // Returns empty when there is no colon or nothing lies two characters past it;
    // "Source_area_cm2: 25" gives "25".
    if (colon == std::string_view::npos || colon + 2 > line.size()) return {};
    return line.substr(colon + 2);
}

}  // namespace

// For a source with no file, only the standard weight and its units are set, taken from the
// weighed spectrum.
EfficiencySourceData EmptySourceData(float sampleWeight, std::string_view weightUnits) {
    EfficiencySourceData data;
    data.standardWeight = sampleWeight;
    data.standardWeightUnits = std::string(weightUnits);
    return data;
}

int ParseSourceData(std::string_view text, float sampleWeight, std::string_view weightUnits,
                    EfficiencySourceData& data, SourceReadNotes* notes) {
    SourceReadNotes ignored;
    // When the caller passes no notes, counts go to a local, so the code below never tests for
    // null.
    SourceReadNotes& told = notes ? *notes : ignored;
    const std::vector<std::string> lines = SplitTextLines(text);
    // A positive sample weight overrides any value already in data and makes ReadKeywordLine
    // ignore the file's "Standard Weight" line.
    if (sampleWeight > 0.0f) {
        data.standardWeight = sampleWeight;
        data.standardWeightUnits = std::string(weightUnits);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // The first line is always taken as the title, whatever it holds.
        if (i == 0) {
            data.title = Bounded(TrimEnd(line), kTitleChars);
            continue;
        }
        if (ReadKeywordLine(line, sampleWeight, data)) continue;
        // Lines that are neither keywords nor mention act, gps or eff are skipped without being
        // counted. Data-like lines that fail to parse count as unused.
        const bool data_line = ContainsNoCase(line, "act") || ContainsNoCase(line, "gps") ||
                               ContainsNoCase(line, "eff");
        if (!data_line) continue;
        if (const auto read = ReadDataLine(line)) {
            Keep(data, *read, told);
        } else {
            ++told.unusedLines;
        }
    }
    // Returns the number of lines held in data afterwards, which includes any lines it already
    // held.
    return static_cast<int>(data.lines.size());
}

int ReadIsocsData(std::string_view text, EfficiencySourceData& data, SourceReadNotes* notes) {
    SourceReadNotes ignored;
    SourceReadNotes& told = notes ? *notes : ignored;
    for (const std::string& line : SplitTextLines(text)) {
        if (line.find("_description") != std::string::npos) {
            data.description = Bounded(TrimEnd(AfterColon(line)), kTitleChars);
        } else if (const std::size_t at = line.find("Source_area_"); at != std::string::npos) {
            // The four characters after the 12-character "Source_area_" prefix are read as units.
            // For example, "Source_area_cm2: 25" gives units "cm2:" and size 25, which are
            // rewritten as "m2" and 0.0025.
            std::string units = line.substr(at + 12, 4);
            float size = data.sampleSize;
            ReadFirstNumber(AfterColon(line), size);
            if (units.find("cm2") != std::string::npos) {
                units = "m2";
                size *= 0.0001f;
            }
            data.sampleSizeUnits = units;
            data.sampleSize = size;
        } else if (line.find("keV_eff_") != std::string::npos) {
            const auto tokens = Tokens(AfterColon(line));
            std::optional<float> v[3];
            // Reads up to three words after the colon: energy, efficiency as a fraction, and
            // uncertainty. Fewer words or a non-number leave an entry empty, and the line is then
            // counted unused.
            for (std::size_t k = 0; k < 3 && k < tokens.size(); ++k)
                v[k] = WholeWordFloat(tokens[k]);
            // The efficiency becomes a percentage, which must still fit.
            if (!v[0] || !v[1] || !v[2] ||
                !(std::fabs(*v[1] * 100.0) <= std::numeric_limits<float>::max())) {
                ++told.unusedLines;
                continue;
            }
            SourceLine eff;
            eff.type = "Eff";
            eff.energy = static_cast<float>(*v[0]);
            // A fraction of 0.0123 is stored as 1.23, in percent.
            eff.value = static_cast<float>(*v[1] * 100.0);
            eff.uncertainty = static_cast<float>(*v[2]);
            eff.units.clear();
            eff.referenceTime.clear();
            Keep(data, eff, told);
        }
    }
    return static_cast<int>(data.lines.size());
}

std::string FormatSourceData(const EfficiencySourceData& data) {
    // Written in the order and layout ParseSourceData reads back: title first, then keyword lines
    // whose values sit after the blanks it counts.
    std::string out = data.title + "\r\n";
    AppendFormatted(out, "Crossover %6.1f\r\n", data.crossover);
    AppendFormatted(out, "Description %s\r\n", data.description.c_str());
    AppendFormatted(out, "Sample Size %9.4f %s\r\n", data.sampleSize, data.sampleSizeUnits.c_str());
    AppendFormatted(out, "Standard Mass %9.4f %s\r\n", data.standardMass,
                    data.standardMassUnits.c_str());
    AppendFormatted(out, "Standard Weight %9.4f %s\r\n", data.standardWeight,
                    data.standardWeightUnits.c_str());
    AppendFormatted(out, "Total Uncertainty %6.1f\r\n", data.totalUncertainty);
    if (!data.backgroundFile.empty())
        AppendFormatted(out, "Bkg File %s\r\n", data.backgroundFile.c_str());
    for (const SourceLine& line : data.lines) {
        // A zero flag is written as 'N' so the flag word, the last field ReadDataLine requires, is
        // never missing.
        const char flag = line.totalFlag ? line.totalFlag : 'N';
        switch (line.kind()) {
            case 'A':
                // Activity lines write the units word and rate lines omit it, matching the 9 and 8
                // words ReadDataLine expects for each.
                AppendFormatted(out, "%3s %6.1f %8s %10.4f %6.2f %3s %s %s %c\r\n",
                                line.type.c_str(), line.energy, line.nuclide.c_str(), line.value,
                                line.uncertainty, line.units.c_str(), line.referenceDate.c_str(),
                                line.referenceTime.c_str(), flag);
                break;
            case 'G':
                AppendFormatted(out, "%3s %6.1f %8s %10.4f %6.2f %s %s %c\r\n", line.type.c_str(),
                                line.energy, line.nuclide.c_str(), line.value, line.uncertainty,
                                line.referenceDate.c_str(), line.referenceTime.c_str(), flag);
                break;
            default: {
                // Values above 0.999 print fixed. Smaller ones print in exponent form through
                // TwoDigitExponents, because four fixed decimals would turn 0.00012 into 0.0001.
                const std::string value = line.value > 0.999f
                                              ? Formatted("%10.4f", line.value)
                                              : TwoDigitExponents(Formatted("%10.3e", line.value));
                AppendFormatted(out, "%3s %6.1f %s %6.2f\r\n", line.type.c_str(), line.energy,
                                value.c_str(), line.uncertainty);
            }
        }
    }
    return out;
}

int WriteSourceData(Workspace& ws, const EfficiencySourceData& data,
                    const std::filesystem::path& path) {
    return WriteCalibrationText(ws, path, FormatSourceData(data)) ? 1 : 0;
}

}  // namespace corvalites
