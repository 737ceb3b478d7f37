#pragma once
// Everything one working directory's analysis holds: the current records and
// the run-time state around them. Passed explicitly to every operation, so a
// test builds a fresh one and several can live side by side.

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_dialogs.h"
#include "platform/message_prompt.h"
#include "platform/password_dialog.h"
#include "platform/report_printer.h"
#include "platform/status_line.h"
#include "platform/stop_flag.h"
#include "workspace/analysis_parameters.h"
#include "workspace/analysis_results.h"
#include "workspace/auxiliary_peaks.h"
#include "workspace/calibration_state.h"
#include "workspace/fitting_state.h"
#include "workspace/nuclide_library.h"
#include "workspace/peak_list.h"
#include "workspace/spectrum_record.h"

namespace corvalites {

class OdbcConnection;

// What one command line asks for.
struct RunOptions {
    bool automated = false;
    bool analyse = false;
    bool display = false;
    bool wait = false;
    bool print = false;
    bool saveAsBackground = false;
    bool quantAutoCal = false;
    bool energyReCal = false;
    bool energyCal = false;
    bool shapeCal = false;
    bool efficiencyCal = false;
    bool save = false;
    bool update = false;
    bool fileGiven = false;
    std::string sourcePath;  // src=
    // /json or --json=PATH: the results as JSON for laboratory systems
    // ("Results.json" in the working directory when no path is given).
    bool json = false;
    std::string jsonPath;
    // A batch from the command line: every usual-size spectrum of a
    // directory (--batch-dir=DIR) or the spectra a list names
    // (--batch-list=FILE, beside the list), analysed by `jobs` processes at
    // once (--jobs=N; 0: one per core). The other words of the command line
    // are passed on to each spectrum's process.
    std::string batchDir;
    std::string batchList;
    int jobs = 0;
    std::vector<std::string> batchJobWords;
    std::string batchSummary;  // what the batch came to, for the console
    bool batchGiven() const { return !batchDir.empty() || !batchList.empty(); }
};

// What one calibration step of an automated run came to, for its summary.
struct CalibrationStepResult {
    std::string step;  // "Energy calibration", ...
    enum class Outcome { Completed, NotCompleted, NotRun } outcome = Outcome::NotRun;
};

// The two password fields of "Normal.000", as stored (16 bytes each).
struct PasswordFields {
    std::array<std::uint8_t, 16> user{};
    std::array<std::uint8_t, 16> manager{};
};

struct Workspace {
    Workspace(MessagePrompt& prompt, StatusLine& status) : prompt(prompt), status(status) {}

    MessagePrompt& prompt;
    StatusLine& status;
    StopFlag stop;
    FileDialogs* dialogs = nullptr;    // none in unattended runs
    ReportPrinter* printer = nullptr;  // none: nothing can be printed
    PasswordDialog* passwordDialog = nullptr;

    std::filesystem::path programDir;
    std::filesystem::path workingDir;
    // Files the current run was to write and could not (each has been told):
    // an automated run that leaves any unwritten has failed.
    std::vector<std::filesystem::path> unwrittenFiles;

    AnalysisParameters params;
    PasswordFields passwords;
    bool privileged = false;

    SpectrumRecord spectrum;

    // Calibration: the current record is spectrum.calibration with
    // spectrum.efficiencyPoints (the interpolated-efficiency switch is
    // spectrum.efficiencyPointsInUse). calibrationModified is the
    // calibration-not-saved state: set by every calibration that changes the
    // record, asked about before the spectrum is replaced or the program ends,
    // cleared by a save. The rest (what was loaded, the modified flags, the
    // pulser gain hook, the working points) is in calibrationState.
    bool calibrationModified = false;
    CalibrationState calibrationState;

    // Carried by foreign spectrum files (spectrum/readers): the analyser's
    // detector description, printed by the report keyword DETD, and the
    // counting-geometry correction table an Ortec SPC file may hold (energy
    // keV, factor; up to 100 points). The table stays across spectra while
    // params.geomCorrMarker is -1 (a correction file was chosen).
    std::string foreignDetectorDescription;
    struct GeometryCorrectionTable {
        int count = 0;
        std::array<float, 100> energy{};
        std::array<float, 100> factor{};
    } geometryCorrection;

    // Nuclide libraries: the analysis library in memory (loaded from
    // params.AnalysisLib by LoadAnalysisLibrary, library.name says which),
    // with its modified flag and the editor's staging record. The peak search
    // and limit-of-detection libraries are read from their files as needed
    // (LibraryReader).
    NuclideLibrary library;

    // Peak analysis: the peak list of the current spectrum (cleared when a
    // spectrum is opened, filled by the peak search, restored from "Peak
    // data.bin"), what the fit remembers between regions and the auxiliary
    // peaks the search read. The region being fitted belongs to the fitting
    // driver. energyReCalibrating is set while an automatic energy
    // re-calibration runs (and in the first pass of Quan with Auto-cal): the
    // energy tolerance tol(E) is then wider.
    PeakList peaks;
    FittingState fitting;
    AuxiliaryPeaks auxiliaryPeaks;
    bool energyReCalibrating = false;

    // The fit in progress (peaks/region_completion.h): open or closed,
    // whether a region was completed in this fit (a new fit clears it), the
    // "!" legend flag, and whether the commands that need a finished fit may
    // be enabled.
    struct FitProgress {
        bool open = false;
        bool regionReported = false;
        bool widthLimitLegend = false;
        bool quantitativeCommandsEnabled = false;
    } fitProgress;

    // Directories spectra are currently opened from and saved to: native
    // spectra and the other formats.
    std::filesystem::path currentSpectraDir;
    std::filesystem::path currentOtherSpectraDir;

    // Run-time values taken from the parameters, changed per spectrum.
    float workingMaxWidthChange = 0.0f;
    bool lookForNewPeaks = false;
    bool highDeadTime = false;
    int deadTimePercent = 0;
    float currentDryWetRatio = 0.0f;
    bool displayFlag = false;
    bool overlayScaleByLiveTime = false;

    // The last quantitative analysis: identified and reported nuclides, line
    // assignments, limits of detection and the text of its reports.
    QuantitativeResults quant;

    // Options set by the report keywords CORR, AERR and %ERR while a template
    // is processed: decay-corrected activities and absolute or percent
    // uncertainties in the results database row; %ERR also gives the library
    // results of the main report the percent uncertainty.
    struct ReportOptions {
        bool decayCorrected = false;  // CORR
        bool absoluteUncert = false;  // AERR
        bool percentUncert = false;   // %ERR
    } reportOptions;

    // The open connection to the ODBC results database and the connection
    // string it was made with (reports/odbc_database.h): kept between
    // updates, closed when the parameters name another database.
    std::shared_ptr<OdbcConnection> resultsDatabase;
    std::string resultsDatabaseTarget;

    RunOptions run;
    int runResult = 1;
    // The calibration steps the last automated run was asked for, in order.
    std::vector<CalibrationStepResult> calibrationSteps;

    // The moment calibrations are dated and calibration reports stamped
    // with: the clock, unless a test fixes it.
    std::optional<std::time_t> fixedNow;
    std::time_t Now() const { return fixedNow ? *fixedNow : std::time(nullptr); }
    bool analysisRunning = false;

    std::filesystem::path librariesDir() const { return programDir / "LIBRARIES"; }
    std::filesystem::path defaultFilesDir() const { return workingDir / "DefaultFiles"; }
};

}  // namespace corvalites
