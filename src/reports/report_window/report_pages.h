#pragma once
// How a plain-text report is laid out in printed pages, and the page margins
// and view choices the report window keeps in the analysis parameters.

#include <string>
#include <string_view>
#include <vector>

namespace corvalites {

struct AnalysisParameters;

// One printed page: its lines in order.
using ReportPage = std::vector<std::string>;

// Splits the text ('\n' lines) into pages of at most `linesPerPage` lines. A
// line holding the word new_page ends its page and is not printed; every page
// after the first begins with "%s - Page %d" (title and number) centred in 80
// columns. A page that would hold only its header is not made.
std::vector<ReportPage> PaginateReport(std::string_view text, int linesPerPage,
                                       const std::string& title);
// The page header line, centred in 80 columns.
std::string PageHeader(const std::string& title, int page);

// Print margins in millimetres: beside the text and above and below it.
struct PrintMargins {
    int side = 20;
    int topBottom = 15;
};
// Values outside 0-100 mm (a record that never held them) give the defaults.
PrintMargins MarginsFromParameters(const AnalysisParameters& params);
void StoreMargins(AnalysisParameters& params, const PrintMargins& margins);

// Word wrap and the fixed-pitch font restriction, kept with the font.
struct ReportViewChoices {
    bool wordWrap = false;
    bool fixedPitch = true;
};
ReportViewChoices ViewChoicesFromParameters(const AnalysisParameters& params);
void StoreViewChoices(AnalysisParameters& params, const ReportViewChoices& choices);

}  // namespace corvalites
