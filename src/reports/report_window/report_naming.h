#pragma once
// The choices of the Open and Save As dialogues of the report window: their
// filters, which one starts selected for a file name, the extension a bare
// name gets, and what the chosen filter does to an RTF or plain document.

#include <array>
#include <string>
#include <string_view>

namespace corvalites {

inline constexpr std::array<const char*, 4> kOpenFilters = {
    "Text Files(*.txt)", "Database Files(*.csv)", "Template files(*.tpl *.rtp)", "All Files(*)"};

enum SaveFilter : int {
    kSaveText = 0,
    kSaveDatabase = 1,
    kSaveTemplateText = 2,
    kSaveTemplateRtf = 3,
    kSaveDatabaseTemplate = 4,
};
inline constexpr std::array<const char*, 5> kSaveFilters = {
    "Text Files(*.txt)", "Database Files(*.csv)", "Report Templates - Text format(*.rtp)",
    "Report Templates - RTF format(*.rtp)", "Database Templates(*.tpl)"};

// The Open filter shown first: databases for ".csv", templates for ".tpl" and
// ".rtp", text otherwise.
int OpenFilterFor(std::string_view fileName);
// The Save As filter shown first, from the current name and RTF flag.
int SaveFilterFor(std::string_view fileName, bool rtf);
// A chosen name without an extension gets the chosen filter's.
std::string NameWithFilterExtension(const std::string& fileName, int filter);
// The RTF template filter makes the document RTF, the text template filter
// plain; the others keep what it is.
bool RtfAfterSaveFilter(int filter, bool rtf);

// A plain document saved as an RTF template: its lines as RTF paragraphs in a
// fixed-pitch font, with the characters RTF reserves escaped and bytes above
// 127 written as \'hh (the text is Latin-1, RTF's ANSI code page 1252).
std::string PlainTextToRtf(std::string_view text);

}  // namespace corvalites
