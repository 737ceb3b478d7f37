#pragma once
// The analysis parameters report: "Analysis Params.tpl" processed into
// "Analysis Params.txt" with the keywords of the parameters.

namespace corvalites {

struct Workspace;

inline constexpr const char* kAnalysisParamsTemplateName = "Analysis Params.tpl";
inline constexpr const char* kAnalysisParamsReportName = "Analysis Params.txt";

// Returns 1 when the report was written; 0 when the template is missing (the
// user is told) or the report could not be written.
[[nodiscard]] int WriteAnalysisParamsReport(Workspace& ws);

}  // namespace corvalites
