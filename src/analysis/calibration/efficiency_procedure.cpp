/*
 * Runs the efficiency calibration as a chain of steps: a precondition check that may search and
 * fit the peaks, reading a source data file into the job, an opening that resets the job and sets
 * the density and interpolation switches before building the points, and an unattended run that
 * calls them in that order. The job carries the source lines, crossover and orders from step to
 * step. The workspace holds the spectrum calibration, the points list and the prompts. The
 * unattended run snapshots the calibration first and restores it whenever its result is not 1.
 */
#include "analysis/calibration/efficiency_procedure.h"

#include <string>

#include "analysis/calibration/efficiency_points.h"
#include "analysis/calibration/unattended_calibration.h"
#include "analysis/peak_search_command.h"
#include "calibration/calibration_file.h"
#include "calibration/efficiency_report.h"
#include "numeric/report_format.h"
#include "peaks/fitting_driver.h"
#include "platform/file_io.h"
#include "reports/peak_fit_report.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// The source file of an automated run, found whatever its letter case.
std::optional<std::filesystem::path> CommandLineSource(Workspace& ws) {
    // Returns nullopt both when no path comes back and when the named file cannot be found; only
    // the second case is told here.
    const auto path = CommandLineList(
        ws, ".efc", "No source data file was given (src=): the Efficiency Calibration needs one");
    if (!path) return std::nullopt;
    if (const auto found = FindFile(*path)) return found;
    ws.prompt.Tell("Could not open source file:- " + path->string());
    return std::nullopt;
}

bool IsIsocsFile(const std::filesystem::path& path) {
    // The extension is compared lower-cased, so "A.ECC" and "a.ecc" both choose the ISOCS reader;
    // every other extension goes to ParseSourceData.
    return ToLowerAscii(path.extension().string()) == ".ecc";
}

}  // namespace

bool PrepareEfficiencyCalibration(Workspace& ws) {
    // A networked calibration directory only asks; any answer but Yes stops, and a missing
    // directory skips the question.
    if (const auto dir = CalibrationDirectory(ws); dir && IsNetworkDrive(ws, *dir)) {
        if (ws.prompt.Ask("Do you want to continue with the Calibration ?",
                          "Cannot Save Efficiency data onto a networked drive", kYesNo,
                          kAnswerNo) != kAnswerYes)
            return false;
    }
    const DetectorCalibration& cal = ws.spectrum.calibration;
    // A zero energyTerms is taken as no energy calibration; it is checked before the shape, so
    // only the energy message is told when both are missing.
    if (cal.energyTerms == 0.0f) {
        ws.prompt.Tell("The Energy Calibration should be performed first");
        return false;
    }
    if (cal.widthType == 0.0f) {
        ws.prompt.Tell("The Shape Calibration should be performed first");
        return false;
    }
    // Automated runs skip the question and always search and fit. Interactively No continues with
    // the peak list as it stands, without refitting, and Cancel stops.
    if (!ws.run.automated) {
        // The caption picks one reason in priority order: a modified shape first, then an empty
        // peak list, otherwise a single space.
        const char* caption = ws.calibrationState.shapeModified
                                  ? "The Peak Fitting should be repeated after shape Calibration"
                              : ws.peaks.count == 0
                                  ? "There are no Peaks to use for the Calibration"
                                  : " ";
        const int answer = ws.prompt.Ask("Do you want to perform a Peak Search and Fitting ?",
                                         caption, kYesNoCancel, kAnswerYes);
        if (answer == kAnswerCancel) return false;
        if (answer == kAnswerNo) return true;
    }
    // The stop request is checked before the search and again after fitting, so a stop raised
    // during either step returns false.
    if (ws.stop.Requested() || !PeakSearch(ws)) return false;
    // The fit is reported as the analysis reports it (net areas, background
    // subtraction, "Peak data.bin").
    PeakFitReport report;
    if (!FitAllPeaks(ws, report) || ws.stop.Requested()) return false;
    return true;
}

int ReadSourceData(Workspace& ws, EfficiencyCalibrationJob& job) {
    std::optional<std::filesystem::path> path;
    if (ws.run.automated) {
        path = CommandLineSource(ws);
        // A missing source gives 0, which AutoEfficiencyCalibration treats as failure.
        if (!path) return 0;
    } else {
        ws.status.Show("Select 'Cancel' to create a new file");
        if (ws.dialogs)
            path = ws.dialogs->ChooseOpenFile("Select the required Source data file",
                                              "Source data Files (*.efc);;ISOCS data Files (*.ecc)",
                                              ws.workingDir, "");
        // Cancelling the dialogue keeps the loaded source unless no file name was recorded; in
        // that case it empties the source for a new one. It returns the existing line count so the
        // opening can still go on.
        if (!path) {
            if (job.sourceFileName.empty()) job.source = EfficiencySourceData{};
            return static_cast<int>(job.source.lines.size());
        }
    }
    const auto bytes = ReadWholeFile(*path);
    if (!bytes) {
        ws.prompt.Tell("Could not open source file:- " + path->string());
        return 0;
    }
    const SampleInfo& info = ws.spectrum.info;
    // The source is reset with the spectrum's sample weight and units before parsing, so a file
    // with no usable lines leaves an empty source rather than the previous one.
    job.source = EmptySourceData(info.SampleWht, info.WeightUnits.str());
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    SourceReadNotes notes;
    const int lines =
        IsIsocsFile(*path)
            ? ReadIsocsData(text, job.source, &notes)
            : ParseSourceData(text, info.SampleWht, info.WeightUnits.str(), job.source, &notes);
    // The name is recorded even when no line was usable, so a later Cancel keeps this source
    // instead of clearing it.
    job.sourceFileName = path->filename().string();
    if (notes.linesBeyondLimit > 0)
        ws.prompt.Tell(Formatted("Only the first %d source lines are used: %d more were ignored",
                                 kMaxSourceLines, notes.linesBeyondLimit));
    if (notes.unusedLines > 0)
        ws.prompt.Tell(
            Formatted("%d source lines were not used: fields missing, or an energy or "
                      "value not above 0",
                      notes.unusedLines));
    if (lines == 0)
        ws.prompt.Tell("The source data file " + job.sourceFileName + " has no usable lines");
    return lines;
}

int StartEfficiencyCalibration(Workspace& ws, EfficiencyCalibrationJob& job) {
    job.calibrated = false;
    // Zeroed orders are left for BuildEfficiencyPoints to fill with its defaults; the crossover
    // starts from the source file.
    job.lowOrder = 0;
    job.highOrder = 0;
    job.crossover = job.source.crossover;
    job.linearEnergy = ws.spectrum.calibration.linearPolyOrder != 0;
    // The points list is emptied so the build starts from nothing.
    ws.calibrationState.points.count = 0;
    if (ws.spectrum.info.GeomNum == 0) ws.spectrum.info.GeomNum = ws.params.DefaultGeometry;
    ws.spectrum.calibration.densityCalibrate = 0;
    ws.spectrum.efficiencyPointsInUse = ws.params.InterpolatedEff != 0;
    // Any units containing "kg" in any case become grams with the weight scaled: 0.25 kg becomes
    // 250 gram.
    if (ToLowerAscii(job.source.standardWeightUnits).find("kg") != std::string::npos) {
        job.source.standardWeightUnits = "gram";
        job.source.standardWeight *= 1000.0f;
    }
    // Density calibrate is turned on only interactively, with the density parameter set and a
    // positive standard weight. It turns interpolation off, because the session refuses the two
    // together.
    if (!ws.run.automated && ws.params.DensityCorr && job.source.standardWeight > 0.0f) {
        ws.spectrum.calibration.densityCalibrate = 1;
        ws.spectrum.efficiencyPointsInUse = false;
    }
    return BuildEfficiencyPoints(ws, job);
}

int AutoEfficiencyCalibration(Workspace& ws) {
    EfficiencyCalibrationJob job;
    // A run that fails leaves the calibration in memory as it was.
    const CalibrationSnapshot before(ws);
    bool calibrated = false;
    // Each step runs only if the one before succeeded; a -1 from the opening (no live time) stops
    // before the fit.
    if (PrepareEfficiencyCalibration(ws) && ReadSourceData(ws, job) > 0 &&
        StartEfficiencyCalibration(ws, job) >= 0)
        calibrated = CalibrateEfficiency(ws, job) == 1;
    int result = 0;
    // A calibration with geometry 0 is told and not saved, so the result stays 0 and the snapshot
    // is restored.
    if (calibrated && ws.spectrum.info.GeomNum == 0)
        ws.prompt.Tell("There is currently no Geometry number set");
    else if (calibrated)
        result = SaveDetectorCalibration(ws, false);
    // The report is written whether or not the fit succeeded; a failed write forces 0 even after a
    // save.
    if (!WriteEfficiencyReport(ws, job, calibrated)) result = 0;
    if (result != 1) {
        before.Restore(ws);
        ws.prompt.Tell(kNotCompletedMessage);
    }
    return result;
}

}  // namespace corvalites
