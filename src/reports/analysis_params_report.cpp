/*
 * Writes the analysis-parameter report: the template from the working directory is expanded
 * against the workspace and written next to it. The return value is the number of reports written,
 * 1 or 0.
 */
#include "reports/analysis_params_report.h"

#include <span>
#include <string>

#include "platform/file_io.h"
#include "reports/template_engine.h"
#include "workspace/workspace.h"

namespace corvalites {

int WriteAnalysisParamsReport(Workspace& ws) {
    // A missing template gives a warning and returns 0; nothing is written and nothing is recorded
    // in unwrittenFiles.
    auto templ = ReadTemplate(ws.workingDir / kAnalysisParamsTemplateName);
    if (!templ) {
        ws.prompt.Tell(std::string(kMissingTemplateMessage) + kAnalysisParamsTemplateName,
                       kMissingTemplateCaption, kOk | kIconWarning);
        return 0;
    }
    const std::string text = ExpandTemplate(ws, *templ);
    const auto path = ws.workingDir / kAnalysisParamsReportName;
    if (WriteFileAtomically(
            path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())))
        return 1;
    // Only a failed write adds the report path to unwrittenFiles, and the user is warned as well.
    ws.unwrittenFiles.push_back(path);
    ws.prompt.Tell("Could not write the report file:- " + path.string(), "", kOk | kIconWarning);
    return 0;
}

}  // namespace corvalites
