/*
 * Turns a CSV database template into a header row and a data row. BuildCsvRecord first scans the
 * whole template for the CORR, AERR and %ERR options. It then runs RowBuilder twice over the same
 * lines, once for heads and once for values, so both passes meet the keywords in the same order
 * and each head lines up with its value. RowBuilder consumes lines in order through next_. A
 * section key takes over the lines that follow its own and drops the rest of its line; a plain
 * keyword goes through LookupKeyword.
 */
#include "reports/csv_database_row.h"

#include <cctype>
#include <map>

#include "numeric/report_format.h"
#include "numeric/text_numbers.h"
#include "reports/csv_database_columns.h"
#include "reports/template_engine.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// After a keyword is handled, the search resumes this far past its '?', so characters inside the
// key are never read as another keyword.
constexpr std::size_t kKeywordLength = 5;  // '?' and the key

// The header row's names of the ordinary keys; any other key's column is
// headed by as many blanks as its value is wide.
const std::map<std::string, const char*, std::less<>>& ColumnNames() {
    // Built once, on first use.
    static const std::map<std::string, const char*, std::less<>> names = {
        {"DNOW", "Date"},        {"TNOW", "Time"},         {"SPCF", "Filename"},
        {"TITL", "Title"},       {"SAMN", "Sample No."},   {"USER", "User"},
        {"DETN", "Det No."},     {"GEON", "Geom No."},     {"LTIM", "Live Time"},
        {"TTIM", "True Time"},   {"DTIM", "% Dead Time"},  {"DSAV", "Save Date"},
        {"TSAV", "Save Time"},   {"DCOL", "Collect Date"}, {"TCOL", "Collect Time"},
        {"DSAM", "Sample Date"}, {"TSAM", "Sample Time"},  {"DCYD", "Decay Days"},
        {"DCYM", "Decay Mins"},  {"SAMS", "Size"},         {"SAMW", "Weight"},
        {"GEOD", "Geom Desc"},   {"SLOC", "Location"},     {"SIDE", "ID"},
        {"STYP", "Desc"},
    };
    return names;
}

// Keys whose columns come from the following lines, one column per line (plus an uncertainty
// column for the measured ones). COMP is handled apart because it reads exactly two lines.
bool IsColumnSection(std::string_view key) {
    return key == "ACTS" || key == "ISO " || key == "GPSD" || key == "FWHM" || key == "CHAN" ||
           key == "GROS";
}

// next_ and out_ are never reset, so each row is built by a fresh builder. It holds references to
// the template's lines and to the record, and both must outlive Build.
class RowBuilder {
  public:
    RowBuilder(Workspace& ws, const TemplateFile& templ, bool header, CsvRecord& record)
        : ws_(ws), lines_(templ.lines), header_(header), record_(record) {
        const Workspace::ReportOptions& o = ws.reportOptions;
        // Either uncertainty option adds a column after every measured value and after its head.
        uncertaintyColumns_ = o.absoluteUncert || o.percentUncert;
    }

    std::string Build() {
        while (next_ < lines_.size()) Line(lines_[next_++]);
        // UNID anywhere in the template puts the unidentified energies after all other fields,
        // whatever its position.
        if (unidentified_) out_ += header_ ? "\"Unidentified Energies\"" : UnidentifiedEnergiesFields(ws_);
        // Every row ends with CR LF, so the next append finds a line end.
        return out_ + "\r\n";
    }

  private:
    void Line(const std::string& line) {
        // A key with fewer than 4 characters left on the line, e.g. "?AB" at the end of the line,
        // ends the line.
        for (std::size_t i = line.find('?'); i != std::string::npos; i = line.find('?', i)) {
            std::string key = UpperKey(std::string_view(line).substr(i + 1, 4));
            // "?ISO" may end its line without the blank that completes the key.
            if (key == "ISO") key = "ISO ";
            if (key.size() < 4) return;
            // The section keys take the lines that follow theirs.
            if (IsColumnSection(key)) return ColumnSection(key);
            if (key == "COMP") return ComptonToPeak();
            Keyword(key, line.substr(i + 1, 4), i);
            i += kKeywordLength;
        }
    }

    // The next line of a section: false at a line holding '?', a line
    // shorter than 2 characters (which is passed over) or the end.
    bool SectionLine(std::string& line) {
        // A line holding '?' is not consumed, so Line reads it next. A short line is consumed and
        // ends the section, so an empty line closes a column list.
        if (next_ >= lines_.size()) return false;
        const std::string& candidate = lines_[next_];
        if (candidate.find('?') != std::string::npos) return false;
        ++next_;
        if (candidate.size() < 2) return false;
        line = candidate;
        return true;
    }

    void Keyword(const std::string& key, const std::string& raw, std::size_t column) {
        if (key == "CORR" || key == "AERR" || key == "%ERR") return;  // options, read beforehand
        if (key == "UNID") {
            unidentified_ = true;
            return;
        }
        // HEAD adds the header template only in the header pass; in the data row it adds no field.
        if (key == "HEAD") {
            if (header_) HeaderTemplate();
            return;
        }
        if (key == "CO_O") {
            // Five blank heads, 10, 10, 10, 8 and 1 wide, one for each of the three numbers, the
            // word and the BKG flag that CoordinatesFields writes.
            out_ += header_ ? "\"          \",\"          \",\"          \",\"        \",\" \","
                            : CoordinatesFields(ws_);
            return;
        }
        if (key == "186R") {
            out_ += header_ ? "\"Resolved U_Ra\"," : std::string(ResolvedUraniumRadium(ws_)) + ",";
            return;
        }
        // Looked up in both passes. In the header pass, an unnamed Field column gets as many
        // blanks as its value is wide (e.g. 12 blanks for a 12-wide field), or 5 when there is no
        // Field value.
        const auto value = LookupKeyword(ws_, key, column);
        if (header_) {
            const auto name = ColumnNames().find(key);
            if (name != ColumnNames().end()) {
                out_ += CsvText(name->second) + ",";
            } else {
                const int width = value && value->kind == KeyValue::Kind::Field ? value->width : 5;
                out_ += CsvText(std::string(static_cast<std::size_t>(std::max(width, 1)), ' ')) + ",";
            }
            return;
        }
        // A key that drops its line or stands for a section gives an empty
        // field, so the columns stay under their heads; an unknown key is
        // shown as the reports show it.
        std::string text;
        // An unknown key keeps its letter case as written, e.g. "?abcd" gives the field "abcd ". A
        // value of any other kind gives an empty field.
        if (!value) text = raw + " ";
        else if (value->kind == KeyValue::Kind::Field) text = value->text;
        // Only one leading blank is dropped, e.g. " 12.5" becomes "12.5".
        if (!text.empty() && text.front() == ' ') text.erase(0, 1);
        out_ += CsvText(text) + ",";
    }

    void ColumnSection(const std::string& key) {
        std::string line;
        while (SectionLine(line)) {
            if (key == "ACTS" || key == "ISO ") {
                // Only the first 9 characters name the nuclide, matching what NuclideColumn
                // compares.
                const std::string name = line.substr(0, std::min<std::size_t>(line.size(), 9));
                if (header_) {
                    // Trailing blanks are trimmed. For a name made only of blanks, npos + 1 wraps
                    // to 0, so the head is empty.
                    out_ += CsvText(name.substr(0, name.find_last_not_of(' ') + 1)) + ",";
                    UncertaintyHead();
                } else {
                    Measured(NuclideColumn(ws_, name, ws_.reportOptions.decayCorrected));
                }
            } else if (key == "GPSD") {
                if (header_) {
                    out_ += CsvText("GPS @ " + line.substr(0, std::min<std::size_t>(line.size(), 9))) + ",";
                    UncertaintyHead();
                } else {
                    // A line without a number asks for energy 0.
                    const float energy = static_cast<float>(FirstNumber(line).value_or(0.0));
                    Measured(EmissionRateColumn(ws_, energy, &record_.diagnostic));
                }
            } else if (key == "FWHM" || key == "CHAN") {
                const float energy = static_cast<float>(FirstNumber(line).value_or(0.0));
                if (header_) out_ += key == "FWHM" ? "\"FWHM\"," : "\"Chan\",";
                else out_ += (key == "FWHM" ? PeakWidthField(ws_, energy) : PeakChannelField(ws_, energy)) + ",";
            } else {  // GROS
                if (header_) {
                    // The head takes the whole line, e.g. "100 200" gives "CPS:- 100 200 KeV";
                    // continue skips the data branch.
                    out_ += CsvText("CPS:- " + line + " KeV") + ",";
                    continue;
                }
                double e1 = 0.0, e2 = 0.0;
                // Both energies are reset, so a line that reads only one number does not give a
                // range from that energy to 0.
                if (!ReadTwoNumbers(line, e1, e2)) e1 = e2 = 0.0;
                out_ += CsvNumber("%11.4e", GrossCountRate(ws_, float(e1), float(e2))) + ",";
            }
        }
    }

    // Reads up to two following lines in both passes, so both passes consume the same lines. A
    // value not read stays 0, which ComptonToPeakField writes as "0.0".
    void ComptonToPeak() {
        double e[2] = {0.0, 0.0};
        std::string line;
        for (double& value : e)
            if (SectionLine(line)) value = FirstNumber(line).value_or(0.0);
        out_ += header_ ? std::string("\"Compton/Peak\",")
                        : ComptonToPeakField(ws_, float(e[0]), float(e[1])) + ",";
    }

    void UncertaintyHead() {
        if (!uncertaintyColumns_) return;
        // The head says percent whenever %ERR is set, also when AERR makes the value absolute.
        out_ += ws_.reportOptions.percentUncert ? "\"+/- %\"," : "\"+/-\",";
    }

    // "%11.4e" and, when the template asks for it, the uncertainty.
    void Measured(const CsvValue& v) {
        out_ += CsvNumber("%11.4e", v.value) + ",";
        if (!uncertaintyColumns_) return;
        const Workspace::ReportOptions& o = ws_.reportOptions;
        // For example, a value of 2.0e3 at 5 % gives 100 with AERR and 5 without it. %ERR alone
        // chooses "%5.1f" over "%9.2e".
        const double u = o.absoluteUncert ? v.absolute() : v.percent;
        out_ += CsvNumber(o.percentUncert ? "%5.1f" : "%9.2e", u) + ",";
    }

    void HeaderTemplate() {
        // header.tpl is read from the working directory each time HEAD is met in the header pass.
        auto templ = ReadTemplate(ws_.workingDir / kCsvHeaderTemplateName);
        if (!templ) {
            record_.error = kMissingTemplateMessage + std::string(kCsvHeaderTemplateName);
            return;
        }
        // Inserted at the front, so the expanded header comes before every column head, wherever
        // HEAD stands.
        out_.insert(0, ExpandTemplate(ws_, *templ));
    }

    Workspace& ws_;
    const std::vector<std::string>& lines_;
    bool header_;
    CsvRecord& record_;
    std::size_t next_ = 0;
    std::string out_;
    bool uncertaintyColumns_ = false;
    bool unidentified_ = false;
};

// The options hold for the whole row wherever the template sets them, since
// the uncertainty heads follow columns that may come before them.
void ReadOptions(Workspace& ws, const TemplateFile& templ) {
    Workspace::ReportOptions& o = ws.reportOptions;
    // Reset first, so options from an earlier template do not carry over.
    o = {};
    for (const std::string& line : templ.lines) {
        for (std::size_t i = line.find('?'); i != std::string::npos; i = line.find('?', i + 1)) {
            // A '?' with fewer than four characters after it ends the scan of that line.
            if (i + kKeywordLength > line.size()) break;
            const std::string key = UpperKey(std::string_view(line).substr(i + 1, 4));
            if (key == "CORR") o.decayCorrected = true;
            if (key == "AERR") o.absoluteUncert = true;
            if (key == "%ERR") o.percentUncert = true;
        }
    }
}

}  // namespace

std::string CsvNumber(const char* conversion, double value) {
    return TwoDigitExponents(FormatNumber(conversion, 0, value));
}

CsvRecord BuildCsvRecord(Workspace& ws, const TemplateFile& templ) {
    CsvRecord record;
    ReadOptions(ws, templ);
    // The header is built first, so a missing header.tpl is found before the data pass computes
    // limits of detection and marks peaks as identified.
    record.header = RowBuilder(ws, templ, true, record).Build();
    if (!record.error.empty()) return record;
    record.row = RowBuilder(ws, templ, false, record).Build();
    return record;
}

}  // namespace corvalites
