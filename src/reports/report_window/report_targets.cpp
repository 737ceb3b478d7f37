/*
 * Maps each report window command to a file in the working directory and a window title. Names
 * come from fixed strings, from the parameters (ReportTemplate, DatabaseName) or from the
 * calibration report name functions using the current spectrum's detector number. Every path goes
 * through FindFile, and the exact path is kept when it finds nothing.
 */
#include "reports/report_window/report_targets.h"

#include "calibration/auto_calibration_report.h"
#include "calibration/efficiency_report.h"
#include "calibration/energy_report.h"
#include "calibration/shape_report.h"
#include "platform/file_io.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

ReportTarget InWorkingDir(const Workspace& ws, const std::string& name, std::string title) {
    const std::filesystem::path exact = ws.workingDir / name;
    // FindFile's result is used when it returns one; otherwise the exact joined path, which need
    // not exist yet.
    return ReportTarget{FindFile(exact).value_or(exact), std::move(title)};
}

}  // namespace

std::filesystem::path ActivityDatabasePath(const Workspace& ws) {
    // The extension is an upper-case ".CSV", while the database template in ReportTargetFor uses
    // ".tpl" with the same DatabaseName.
    const std::filesystem::path exact = ws.workingDir / (ws.params.DatabaseName.str() + ".CSV");
    return FindFile(exact).value_or(exact);
}

std::optional<ReportTarget> ReportTargetFor(Workspace& ws, ReportCommand command) {
    // The loaded spectrum's detector number names the energy, shape and auto re-calibration
    // reports; the efficiency name is built from the whole workspace.
    const int detector = ws.spectrum.info.DetNum;
    switch (command) {
        case ReportCommand::MainReport: return InWorkingDir(ws, "Main Report.txt", "Main Report");
        case ReportCommand::HeaderReport: return InWorkingDir(ws, "Header Report.txt", "Header Report");
        case ReportCommand::PeakFitReport:
            return InWorkingDir(ws, "Peak Fit Report.txt", "Peak fitting Report");
        case ReportCommand::ActivityReport:
            return InWorkingDir(ws, "Activity Report.txt", "Activity Report");
        case ReportCommand::DiagnosticReport:
            return InWorkingDir(ws, "Diagnostic Report.txt", "Diagnostic Report");
        case ReportCommand::MainReportTemplate: {
            // The title shows the template name as set in the parameters, not the file FindFile
            // found.
            const std::string name = ws.params.ReportTemplate.str();
            return InWorkingDir(ws, name, "Report template file:- " + name);
        }
        case ReportCommand::HeaderTemplate:
            return InWorkingDir(ws, "Header Report.tpl", "Header Report template");
        case ReportCommand::DatabaseTemplate: {
            const std::string name = ws.params.DatabaseName.str() + ".tpl";
            return InWorkingDir(ws, name, "Database template file:- " + name);
        }
        case ReportCommand::PeakReportTemplate:
            return InWorkingDir(ws, "Peak Fit Report.tpl", "Peak Fit Report template");
        case ReportCommand::ActivityReportTemplate:
            return InWorkingDir(ws, "Activity Report.tpl", "Detailed Activity Report template");
        case ReportCommand::AnalysisParamsTemplate:
            return InWorkingDir(ws, "Analysis Params.tpl", "Analysis Params.tpl");
        case ReportCommand::EnergyCalibrationReport:
            return InWorkingDir(ws, EnergyReportName(detector), "Energy Calibration Report");
        case ReportCommand::ShapeCalibrationReport:
            return InWorkingDir(ws, ShapeReportName(detector), "Peak Shape Calibration Report");
        case ReportCommand::EfficiencyCalibrationReport:
            return InWorkingDir(ws, EfficiencyReportName(ws), "Efficiency Calibration Report");
        case ReportCommand::AutoRecalibrationReport:
            return InWorkingDir(ws, AutoCalibrationReportName(detector),
                                "Auto Energy Re-Calibration Report");
        case ReportCommand::PeakAreaDatabase:
            return InWorkingDir(ws, "Peak Database.csv", "Peak Area Database file");
        case ReportCommand::ActivityDatabase: {
            // A nonzero AccessDatabase refuses the command and tells why. The caller gets nullopt
            // and opens nothing.
            if (ws.params.AccessDatabase != 0) {
                ws.prompt.Tell("Cannot edit an Access database file",
                               "The current database type is set to Access");
                return std::nullopt;
            }
            const std::filesystem::path path = ActivityDatabasePath(ws);
            // The title uses the file name found, which may differ in letter case from
            // DatabaseName.
            return ReportTarget{path, "Activity Database file:- " + path.filename().string()};
        }
    }
    // Reached only for a value outside the listed commands.
    return std::nullopt;
}

}  // namespace corvalites
