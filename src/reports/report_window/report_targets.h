#pragma once
// What each command of the report window opens: the file in the working
// directory and the window title, taken from the parameters and the current
// spectrum where the name depends on them.

#include <filesystem>
#include <optional>
#include <string>

namespace corvalites {

struct Workspace;

enum class ReportCommand {
    MainReport,
    HeaderReport,
    PeakFitReport,
    ActivityReport,
    DiagnosticReport,
    MainReportTemplate,
    HeaderTemplate,
    DatabaseTemplate,
    PeakReportTemplate,
    ActivityReportTemplate,
    AnalysisParamsTemplate,
    EnergyCalibrationReport,
    ShapeCalibrationReport,
    EfficiencyCalibrationReport,
    AutoRecalibrationReport,
    PeakAreaDatabase,
    ActivityDatabase,
};

// A file to show and the window title it gets.
struct ReportTarget {
    std::filesystem::path path;
    std::string title;
};

// The target of a command, in the working directory. The activity database
// is refused (and the refusal told) while the results go to an ODBC database.
std::optional<ReportTarget> ReportTargetFor(Workspace& ws, ReportCommand command);

// The results database as a CSV file: DatabaseName followed by ".CSV", found
// whatever its letter case.
std::filesystem::path ActivityDatabasePath(const Workspace& ws);

// Other windows show their files with their own titles ("Auxillary Peaks
// file", "Energy Calibration list file", "Shape Calibration list file").
inline ReportTarget FileTarget(std::filesystem::path path, std::string title) {
    return ReportTarget{std::move(path), std::move(title)};
}

}  // namespace corvalites
