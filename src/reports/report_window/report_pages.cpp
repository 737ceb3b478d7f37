/*
 * Lays plain-text reports out in printed pages, and moves page margins and view choices to and
 * from AnalysisParameters. PaginateReport walks the text line by line, using HoldsNewPage to find
 * page breaks and PageHeader to begin every later page. The other functions only read and store
 * fields of the parameters record.
 */
#include "reports/report_window/report_pages.h"

#include <algorithm>

#include "workspace/analysis_parameters.h"

namespace corvalites {
namespace {

// new_page must stand as a whole word: each occurrence is checked for a letter, digit or '_' on
// either side, so "new_pages" or "xnew_page" do not break the page.
bool HoldsNewPage(std::string_view line) {
    constexpr std::string_view kWord = "new_page";
    const auto wordChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    for (std::size_t at = line.find(kWord); at != std::string_view::npos;
         at = line.find(kWord, at + 1)) {
        const std::size_t end = at + kWord.size();
        if ((at == 0 || !wordChar(line[at - 1])) && (end == line.size() || !wordChar(line[end])))
            return true;
    }
    return false;
}

// Bits of the report window setting word.
constexpr int kWrapBit = 1;
constexpr int kAnyFontBit = 2;  // clear: the font choice is fixed-pitch only

}  // namespace

std::string PageHeader(const std::string& title, int page) {
    const std::string text = title + " - Page " + std::to_string(page);
    // Title "Main Report" and page 2 make 20 characters, padded by (80 - 20) / 2 = 30 blanks. A
    // text of 80 or more gets no padding.
    const std::size_t pad = text.size() < 80 ? (80 - text.size()) / 2 : 0;
    return std::string(pad, ' ') + text;
}

std::vector<ReportPage> PaginateReport(std::string_view text, int linesPerPage,
                                       const std::string& title) {
    // The header counts among the lines, so at least 2 leaves room for one body line after it.
    linesPerPage = std::max(linesPerPage, 2);
    // The first page starts empty, with no header.
    std::vector<ReportPage> pages(1);
    bool pageHasBody = false;
    const auto newPage = [&] {
        pages.emplace_back();
        pages.back().push_back(PageHeader(title, static_cast<int>(pages.size())));
        pageHasBody = false;
    };
    // A final line end does not start another line.
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    std::size_t start = 0;
    // The <= also takes the line after the last '\n', so an empty text still yields one empty line
    // on the first page.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (HoldsNewPage(line)) {
            newPage();
            continue;
        }
        // With 3 lines per page, "a\nb\nc\nd" gives a, b and c on one page, then a page of header
        // and d.
        if (static_cast<int>(pages.back().size()) >= linesPerPage) newPage();
        pages.back().emplace_back(line);
        pageHasBody = true;
    }
    // A break on the last line leaves a page holding only its header, which is dropped.
    if (pages.size() > 1 && !pageHasBody) pages.pop_back();
    return pages;
}

PrintMargins MarginsFromParameters(const AnalysisParameters& params) {
    PrintMargins margins;
    // 0, negative values and values above 100 mm keep the defaults.
    const auto usable = [](std::int32_t mm) { return mm > 0 && mm <= 100; };
    if (usable(params.printMargins[0])) margins.side = params.printMargins[0];
    if (usable(params.printMargins[1])) margins.topBottom = params.printMargins[1];
    return margins;
}

void StoreMargins(AnalysisParameters& params, const PrintMargins& margins) {
    params.printMargins[0] = margins.side;
    params.printMargins[1] = margins.topBottom;
}

ReportViewChoices ViewChoicesFromParameters(const AnalysisParameters& params) {
    return ReportViewChoices{(params.reportWindowSetting & kWrapBit) != 0,
                             (params.reportWindowSetting & kAnyFontBit) == 0};
}

void StoreViewChoices(AnalysisParameters& params, const ReportViewChoices& choices) {
    // Other bits of the setting word are kept; only the wrap and font bits change.
    int word = params.reportWindowSetting & ~(kWrapBit | kAnyFontBit);
    if (choices.wordWrap) word |= kWrapBit;
    if (!choices.fixedPitch) word |= kAnyFontBit;
    params.reportWindowSetting = static_cast<std::int16_t>(word);
}

}  // namespace corvalites
