#pragma once
// The main report: the template named in the parameters processed into
// "Main Report.txt" with the sections it calls for, then the copies beside
// the spectrum, the results database and "Header Report.txt".

#include <filesystem>
#include <string>

namespace corvalites {

struct Workspace;

inline constexpr const char* kMainReportName = "Main Report.txt";
inline constexpr const char* kHeaderTemplateName = "Header Report.tpl";
inline constexpr const char* kHeaderReportName = "Header Report.txt";

// Rounds the reported results for the reports (Round reported activities):
// each activity to the decade below the leading digit of its absolute
// uncertainty (the uncertainty capped at the activity; two significant
// figures when it has none), the uncertainties upwards to two significant
// figures.
void RoundResultsForReport(Workspace& ws);

// Writes the main report and what follows it. Returns 1 when "Main Report.txt"
// was written, 0 when the template is missing or the report could not be
// written (the user is told).
[[nodiscard]] int WriteMainReport(Workspace& ws);

// Where the copy of the report beside the spectrum goes: the spectrum's name
// with ".txt", or, when that is the spectrum file itself (a text spectrum),
// the name with "_report.txt".
std::filesystem::path NamedReportPath(const Workspace& ws);

// The numbered copy: the spectrum's name with the extension "%03d" of the
// first number from 001 whose file does not exist; empty when all are taken.
std::filesystem::path NumberedReportPath(const Workspace& ws);

}  // namespace corvalites
