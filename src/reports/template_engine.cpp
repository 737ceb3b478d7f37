/*
 * Reads templates into lines and replaces their keywords. SubstituteKeywords scans a line for '?'
 * keys. It handles CHEC, CORR, AERR and %ERR itself and resolves every other key through
 * LookupKeyword, which tries the sample table and then the parameters table. ProcessTemplateLines
 * and ExpandTemplate both advance the TemplateFile's `next` cursor. This lets a report driver call
 * ProcessTemplateLines repeatedly, writing its section each time a code comes back, and then
 * continue from the line after the section key.
 */
#include "reports/template_engine.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/file_io.h"
#include "reports/template_keywords_parameters.h"
#include "reports/template_keywords_sample.h"

namespace corvalites {
namespace {

constexpr std::size_t kKeywordLength = 5;  // '?' and the key

// The energy after "?CHEC": the number following the keyword and a blank.
float CheckEnergy(std::string_view line, std::size_t at) {
    // The clamp covers a keyword at the very end of the line. strtof skips the leading blank and
    // returns 0 when no number follows, so "?CHEC 661.7 keV" gives 661.7.
    const std::string rest(line.substr(std::min(line.size(), at + kKeywordLength)));
    return std::strtof(rest.c_str(), nullptr);
}

}  // namespace

std::string UpperKey(std::string_view key) {
    std::string upper(key);
    // Each character goes through unsigned char because toupper on a negative char is undefined;
    // non-letters such as '%' are unchanged.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

KeyValue KeyValue::Field(std::string text, int width) {
    KeyValue v;
    v.kind = Kind::Field;
    v.text = std::move(text);
    v.width = width;
    return v;
}

KeyValue KeyValue::Drop() {
    KeyValue v;
    v.kind = Kind::DropLine;
    return v;
}

KeyValue KeyValue::RestIf(bool condition) {
    KeyValue v;
    // A false condition yields DropLine, so the whole line is removed rather than only the
    // keyword.
    v.kind = condition ? Kind::RestOfLine : Kind::DropLine;
    return v;
}

KeyValue KeyValue::Section(int code) {
    KeyValue v;
    v.kind = Kind::Section;
    v.section = code;
    return v;
}

KeyValue KeyValue::SkipRest() {
    KeyValue v;
    v.kind = Kind::SkipRest;
    return v;
}

std::optional<KeyValue> LookupKeyword(const Workspace& ws, std::string_view key,
                                      std::size_t column) {
    // The sample table is searched first, so a key defined in both tables resolves to the sample
    // value.
    if (auto v = SampleKeyword(ws, key)) return v;
    return ParameterKeyword(ws, key, column);
}

bool TemplateFile::NextLine(std::string& line) {
    if (next >= lines.size()) return false;
    // Post-increment leaves `next` on the following line; once `next` reaches the size, every
    // later call returns false.
    line = lines[next++];
    return true;
}

TemplateFile TemplateFromText(std::string_view text) {
    TemplateFile t;
    // Text shorter than five bytes compares unequal and so is read as plain text.
    t.rtf = text.substr(0, 5) == "{\\rtf";
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        t.lines.emplace_back(text.substr(start, i - start));
        // CR LF counts as a single break, so "a\r\nb" gives two lines, while "a\n\nb" gives three,
        // the middle one empty; a lone CR also ends a line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // A last line without a line end is kept, and text that ends with a break adds no empty line.
    if (start < text.size()) t.lines.emplace_back(text.substr(start));
    return t;
}

std::optional<TemplateFile> ReadTemplate(const std::filesystem::path& path) {
    const auto found = FindFile(path);
    // Both a file that cannot be found and one that cannot be read give nullopt, so callers cannot
    // tell them apart.
    if (!found) return std::nullopt;
    const auto bytes = ReadWholeFile(*found);
    if (!bytes) return std::nullopt;
    return TemplateFromText(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

LineOutcome SubstituteKeywords(const Workspace& ws, std::string_view source,
                               Workspace::ReportOptions* options) {
    LineOutcome out;
    std::string& line = out.text;
    line = source;
    std::size_t i = 0;
    // Searching resumes after any inserted value, so a '?' inside a substituted value is never
    // taken as a keyword.
    while ((i = line.find('?', i)) != std::string::npos) {
        // A '?' without four characters after it is ordinary text.
        if (i + kKeywordLength > line.size()) break;
        // The key as typed is kept so that an unknown key can be shown in its original case.
        const std::string raw = line.substr(i + 1, 4);
        const std::string key = UpperKey(raw);
        // Everything else on the line is discarded: text already substituted before the keyword
        // and any keywords after it.
        if (key == "CHEC") {
            const auto warning = PeakCheckWarning(ws, CheckEnergy(line, i));
            if (!warning) {
                out.kind = LineOutcome::Kind::Drop;
            } else {
                out.kind = LineOutcome::Kind::Write;
                line = *warning;
            }
            return out;
        }
        // These always drop their line; with null options, as ExpandTemplate passes, no option
        // changes.
        if (key == "CORR" || key == "AERR" || key == "%ERR") {
            if (options) {
                if (key == "CORR") options->decayCorrected = true;
                if (key == "AERR") options->absoluteUncert = true;
                if (key == "%ERR") options->percentUncert = true;
            }
            out.kind = LineOutcome::Kind::Drop;
            return out;
        }
        // `i` counts positions in the line as already changed, so a value wider than its field
        // shifts the column seen by later keys.
        const auto value = LookupKeyword(ws, key, i);
        if (!value) {
            // Unknown keys are shown, so that a typing error is seen in the report.
            line.replace(i, kKeywordLength, raw + " ");
            // The replacement "key plus blank" has the keyword's length, so "?abcd" becomes "abcd
            // " and the scan moves past it.
            i += kKeywordLength;
            continue;
        }
        switch (value->kind) {
            case KeyValue::Kind::DropLine:
                // Section and SkipRest lines are not written by either driver either, so only
                // Write lines reach a report.
                out.kind = LineOutcome::Kind::Drop;
                return out;
            case KeyValue::Kind::Section:
                out.kind = LineOutcome::Kind::Section;
                out.section = value->section;
                return out;
            case KeyValue::Kind::SkipRest:
                out.kind = LineOutcome::Kind::SkipRest;
                return out;
            case KeyValue::Kind::RestOfLine:
                // Only the keyword is removed; `i` stays put, so the text that follows is scanned
                // for keywords too.
                line.erase(i, kKeywordLength);
                break;
            case KeyValue::Kind::Field: {
                // The value overwrites its field; a longer value is written
                // whole and the line grows.
                std::string text = value->text;
                // A width below 1 is treated as 1. With width 8, "Ge" is padded to 8 and
                // overwrites 8 characters; a 12-character value overwrites 8 and the line grows by
                // 4. Near the end of the line fewer characters are overwritten.
                const auto width = static_cast<std::size_t>(std::max(value->width, 1));
                if (text.size() < width) text.append(width - text.size(), ' ');
                const std::size_t covered = std::min(width, line.size() - i);
                line.replace(i, covered, text);
                i += text.size();
                break;
            }
        }
    }
    return out;
}

int ProcessTemplateLines(Workspace& ws, TemplateFile& templ, std::string& out) {
    std::string line;
    while (templ.NextLine(line)) {
        // Options go into ws.reportOptions, so a CORR, AERR or %ERR key stays in force for the
        // rest of the report.
        LineOutcome result = SubstituteKeywords(ws, line, &ws.reportOptions);
        switch (result.kind) {
            case LineOutcome::Kind::Write:
                // Every written line ends CR LF, whatever line ends the template file used.
                out += result.text + "\r\n";
                break;
            case LineOutcome::Kind::Drop:
                break;
            case LineOutcome::Kind::Section:
                // `next` is already past the section key's line, so the next call resumes right
                // after it.
                return result.section;
            case LineOutcome::Kind::SkipRest:
                // Moving the cursor to the end makes any later call return 0 at once.
                templ.next = templ.lines.size();
                return 0;
        }
    }
    return 0;
}

std::string ExpandTemplate(const Workspace& ws, TemplateFile& templ) {
    std::string out;
    std::string line;
    while (templ.NextLine(line)) {
        // Without options, CORR, AERR and %ERR only drop their lines. Section lines fall through
        // and are dropped as well.
        const LineOutcome result = SubstituteKeywords(ws, line);
        if (result.kind == LineOutcome::Kind::SkipRest) break;
        if (result.kind == LineOutcome::Kind::Write) out += result.text + "\r\n";
    }
    return out;
}

std::string StripRtfControlWords(std::string_view line) {
    // The first word is kept whole, backslashes included; a line with no blank is returned
    // unchanged.
    std::size_t firstEnd = line.find(' ');
    if (firstEnd == std::string_view::npos) return std::string(line);
    std::string out(line.substr(0, firstEnd));
    for (std::size_t i = firstEnd; i < line.size();) {
        if (line[i] != '\\') {
            out += line[i++];
            continue;
        }
        // A backslash and everything up to and including the next blank are removed; with no blank
        // left, the rest of the line goes. "\pard \b %s\b0 x" becomes "\pard %sx".
        const std::size_t blank = line.find(' ', i);
        i = blank == std::string_view::npos ? line.size() : blank + 1;
    }
    return out;
}

std::string WithoutFirstWord(std::string_view line) {
    const std::size_t blank = line.find(' ');
    // Without a blank the result is empty; only the first blank is removed.
    if (blank == std::string_view::npos) return {};
    return std::string(line.substr(blank + 1));
}

}  // namespace corvalites
