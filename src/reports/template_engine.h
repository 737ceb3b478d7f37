#pragma once
// The template mechanism shared by every report: a user-editable template is
// copied line by line, and each keyword ('?' and a 4-character key, any case)
// is replaced in place by a value of the current analysis. A key can also
// drop its line, keep the rest of its line only on a condition, skip the rest
// of the template, or stop at a section that the report driver writes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/workspace.h"

namespace corvalites {

inline constexpr const char* kMissingTemplateMessage = "Could not find the template file:- ";
inline constexpr const char* kMissingTemplateCaption =
    "Template missing: copy one from the examples directory";

// Section codes a key can return.
inline constexpr int kSectionActivities = 1;
inline constexpr int kSectionLimits = 2;
inline constexpr int kSectionLibrary = 3;
inline constexpr int kSectionCustom = 4;

// What a key returns.
struct KeyValue {
    enum class Kind { Field, DropLine, RestOfLine, Section, SkipRest };
    Kind kind = Kind::Field;
    std::string text;  // Field: the value, padded to width when shorter
    int width = 5;
    int section = 0;

    static KeyValue Field(std::string text, int width);
    static KeyValue Blank() { return Field("", 5); }
    static KeyValue Drop();
    // The rest of the line when the condition holds; the line is dropped otherwise.
    static KeyValue RestIf(bool condition);
    static KeyValue Section(int code);
    static KeyValue SkipRest();
};

// Looks a key (4 characters, upper case) up in the sample table, then the
// parameters table; nullopt when it is in neither. `column` is where the
// keyword starts in its line (some values are clipped to the page).
// A keyword's 4-character key as the lookup takes it: upper case.
std::string UpperKey(std::string_view key);

std::optional<KeyValue> LookupKeyword(const Workspace& ws, std::string_view key,
                                      std::size_t column);

// A template read into lines. RTF templates (first bytes "{\rtf") make RTF
// reports, whose section lines end with "\par".
struct TemplateFile {
    std::vector<std::string> lines;
    std::size_t next = 0;
    bool rtf = false;

    // The next line as it stands (no keywords replaced); false at the end.
    bool NextLine(std::string& line);
    // How the lines written by a section end.
    std::string SectionLineEnd() const { return rtf ? "\\par\r\n" : "\r\n"; }
};

// Template text (read as bytes; CR, LF and CR LF end a line).
TemplateFile TemplateFromText(std::string_view text);
// The template file (found with FindFile); nullopt when it cannot be read.
std::optional<TemplateFile> ReadTemplate(const std::filesystem::path& path);

// One template line with its keywords replaced.
struct LineOutcome {
    enum class Kind { Write, Drop, Section, SkipRest };
    Kind kind = Kind::Write;
    std::string text;
    int section = 0;
};
// CORR, AERR and %ERR drop their line and set the option in `options`
// (ignored when null).
LineOutcome SubstituteKeywords(const Workspace& ws, std::string_view line,
                               Workspace::ReportOptions* options = nullptr);

// Copies template lines with their keywords replaced into `out`, each ending
// CR LF, until a section key (returns its code, 1 to 4; the key's line is not
// written), a key that skips the rest of the template, or the end (both 0).
[[nodiscard]] int ProcessTemplateLines(Workspace& ws, TemplateFile& templ, std::string& out);

// The whole template expanded, section keys passed over and the report
// options left as they are (headers of the text spectrum export, the peak
// fitting report, the header and analysis parameters reports).
std::string ExpandTemplate(const Workspace& ws, TemplateFile& templ);

// A section's format line of an RTF template: the RTF control words after the
// line's first word (a backslash and the characters up to the next blank,
// with that blank) are removed.
std::string StripRtfControlWords(std::string_view line);

// The RTF paragraph control that starts a custom report line: the line
// without its first word and the blank after it.
std::string WithoutFirstWord(std::string_view line);

}  // namespace corvalites
