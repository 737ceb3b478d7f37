#include "reports/results_database.h"

#include <cstdint>
#include <span>
#include <string>

#include "nuclides/limits_of_detection.h"
#include "platform/file_io.h"
#include "reports/csv_database.h"
#include "reports/csv_deferred_rows.h"
#include "reports/odbc_database.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr const char* kDiagnosticReportFile = "Diagnostic Report.txt";

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The limits of detection of GPSD columns write their working lines to the
// diagnostic report, which the analysis has written already.
void AddToDiagnosticReport(Workspace& ws, const std::string& lines) {
    if (lines.empty()) return;
    ws.quant.diagnosticText += lines;
    const auto path = ws.workingDir / kDiagnosticReportFile;
    if (WriteFileAtomically(path, Bytes(ws.quant.diagnosticText))) return;
    ws.unwrittenFiles.push_back(path);
    ws.prompt.Tell(std::string("Cannot write \"") + kDiagnosticReportFile + "\"", "Results database",
                   kOk | kIconWarning);
}

int UpdateCsvDatabase(Workspace& ws) {
    const auto templatePath = FindCsvTemplate(ws);
    const std::string name = ResultsDatabaseName(ws);
    const auto copies = CsvDatabaseCopies(ws);
    auto fail = [&](const std::string& message) {
        for (const auto& copy : copies) ws.unwrittenFiles.push_back(copy);
        ws.prompt.Tell(message, "Results database", kOk | kIconWarning);
        return 0;
    };
    // Updating is on, so a missing template is a failure, not a quiet skip.
    if (!templatePath)
        return fail(kMissingTemplateMessage + name + ".TPL (or " + kCsvFallbackTemplateName + ")");
    auto templ = ReadTemplate(*templatePath);
    if (!templ) return fail(kMissingTemplateMessage + templatePath->string());

    const CsvRecord record = BuildCsvRecord(ws, *templ);
    AddToDiagnosticReport(ws, record.diagnostic);
    if (!record.error.empty()) return fail(record.error);

    // A spectrum process of a parallel batch leaves the rows to the batch,
    // which appends them in list order.
    if (!DeferredCsvRowsFile().empty()) {
        if (DeferCsvRows(ws, copies, record) == 1) return 1;
        for (const auto& copy : copies) ws.unwrittenFiles.push_back(copy);
        return 0;
    }
    int result = 1;
    for (const auto& copy : copies) {
        if (WriteCsvRow(ws, copy, record) == 1) continue;
        ws.unwrittenFiles.push_back(copy);
        result = 0;
        // The user's Cancel stops the update (and a batch) here.
        if (ws.stop.Requested()) break;
    }
    if (result == 1) ws.status.Show("Results database updated: " + copies.front().string());
    return result;
}

}  // namespace

int UpdateResultsDatabase(Workspace& ws, bool limitsSectionWritten) {
    if (!ws.params.UpdateDatabase) return 1;
    ws.reportOptions = {};
    // The row carries the limits of detection even when the template did not
    // print them.
    if (ws.params.CalcLOD && !limitsSectionWritten) ComputeLibraryLimits(ws, false);
    if (ws.params.AccessDatabase) return UpdateOdbcDatabase(ws);  // failures told there
    return UpdateCsvDatabase(ws);
}

}  // namespace corvalites
