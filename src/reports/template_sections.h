#pragma once
// The sections a main report template calls for. Each reads its format
// line(s) from the template (the lines after its key) and appends its lines
// to the report text. Formats come from the user: they go through
// FormatChecked, and a bad one writes an error line instead.

#include <string>
#include <vector>

#include "reports/template_engine.h"
#include "workspace/date_time.h"

namespace corvalites {

struct Workspace;

// Section 1 (?ACTS): one line per reported nuclide in library order, the
// cascade summing warnings, nuclide descriptions and the flag legends.
void WriteActivitySection(Workspace& ws, TemplateFile& templ, std::string& out);

// Section 2 (?LODS): the limits of detection, computed first when the
// analysis has not computed them.
void WriteLimitsSection(Workspace& ws, TemplateFile& templ, std::string& out);

// Section 3 (?RESU): the nuclides of the peak search library (of the
// limit-of-detection library when limits are calculated) with their results.
void WriteLibrarySection(Workspace& ws, TemplateFile& templ, std::string& out);

// Section 4 (?CUST): the custom report, one line per line assignment of each
// reported nuclide, laid out by an options line and a formats line.
void WriteCustomSection(Workspace& ws, TemplateFile& templ, std::string& out);

// The section of a code (1 to 4).
void WriteSection(Workspace& ws, int code, TemplateFile& templ, std::string& out);

// The next template line as a section's format: RTF control words after its
// first word removed in RTF templates. False when the template has ended.
bool NextFormatLine(TemplateFile& templ, std::string& format);

// Reported nuclides (indices into ws.quant.reported) in library order.
std::vector<int> ReportedInLibraryOrder(const Workspace& ws);

}  // namespace corvalites
