/*
 * Runs the peak search as a command, and runs it again and again for an energy calibration.
 * PeakSearch first deletes the old diagnostic report and runs SearchPeaks into a text listing.
 * When the pulser correction is on, it adds the pulser measurement to that listing, then writes
 * the listing atomically. SearchForCalibration may clear the old energy and shape calibration, or
 * keep existing peaks. It then changes SearchDiscrim, UseLibSearch and UseAuxPeaks for its
 * searches and puts all three back before it returns.
 */
#include "analysis/peak_search_command.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "peaks/peak_search.h"
#include "peaks/pulser_measure.h"
#include "platform/file_io.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// A search that finds this many peaks or more is followed by another one with a doubled
// discriminator.
constexpr int kCalibrationPeakLimit = 101;
// Upper bound on the doubling rounds after the first search.
constexpr int kMaxRepetitions = 32;

bool WriteListing(Workspace& ws, const std::string& text) {
    const auto path = ws.workingDir / kDiagnosticReportName;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (WriteFileAtomically(path, std::span<const std::uint8_t>(bytes, text.size()))) return true;
    // A failed write leaves the path among the workspace's unwritten files and is told to the
    // user, and the caller turns its result into 0.
    ws.unwrittenFiles.push_back(path);
    ws.prompt.Tell("Could not write " + path.string(), "", kOk | kIconError);
    return false;
}

}  // namespace

int PeakSearch(Workspace& ws) {
    // Nothing to search: returns 0 and leaves the previous report in place.
    if (!ws.spectrum.present || ws.spectrum.info.NumChannels < 1) return 0;
    std::error_code ec;
    // The error_code overload makes a missing report no error and keeps a failed removal from
    // throwing.
    std::filesystem::remove(ws.workingDir / kDiagnosticReportName, ec);
    std::string listing;
    int result = SearchPeaks(ws, listing);
    // The pulser peak is looked up in every completed search; what it
    // measured joins the listing. A pulser peak not found is told there and
    // leaves the spectrum uncorrected.
    if (result == 1 && ws.params.PulserCorr != 0 && !ws.calibrationState.pulser.calibrating) {
        std::string pulserLines;
        if (MeasurePulserPeak(ws, pulserLines)) listing += pulserLines;
    }
    // A listing that could not be written turns even a completed search into 0.
    if (!WriteListing(ws, listing)) result = 0;
    return result;
}

int SearchForCalibration(Workspace& ws) {
    if (!ws.spectrum.present) return 0;
    DetectorCalibration& cal = ws.spectrum.calibration;
    // A positive term count marks a stored energy calibration. Automated runs clear it without
    // asking, and Cancel ends the command before anything changes.
    if (cal.energyTerms > 0.0f) {
        const int answer = ws.run.automated
                               ? kAnswerYes
                               : ws.prompt.Ask("Clear the Energy and Shape Calibration ?",
                                               "There is an old Calibration for this Detector",
                                               kYesNoCancel, kAnswerYes);
        if (answer == kAnswerCancel) return 0;
        if (answer == kAnswerYes) {
            cal.energyTerms = 0.0f;
            cal.energyCoeff = {};
            cal.widthType = 0.0f;
            cal.widthCoeff = {};
            cal.lowTailTerms = 0.0f;
            cal.lowTailCoeff = {};
            cal.highTailTerms = 0.0f;
            cal.highTailCoeff = {};
            ws.calibrationModified = true;
        }
    }
    // No keeps the peaks already found and returns 1 without searching.
    if (ws.peaks.count > 0) {
        const int answer =
            ws.prompt.Ask("Repeat the Peak Search ?", "There are already some Peaks found",
                          kYesNoCancel, kAnswerYes);
        if (answer == kAnswerCancel) return 0;
        if (answer == kAnswerNo) return 1;
    }

    AnalysisParameters& p = ws.params;
    // These three values are saved here and restored on every path below.
    const float discriminator = p.SearchDiscrim;
    const std::int32_t library = p.UseLibSearch;
    const std::int32_t auxiliary = p.UseAuxPeaks;
    p.UseLibSearch = 0;
    p.UseAuxPeaks = 0;
    // A calibration wants the clear peaks only: the discriminator is raised
    // until at most 100 are found.
    p.SearchDiscrim = 2.0f * discriminator;
    int result = PeakSearch(ws);
    bool repeated = false;
    // Doubling ends any spectrum's peaks long before the cap; the cap only
    // guards a discriminator of 0.
    for (int round = 0; round < kMaxRepetitions && ws.peaks.count >= kCalibrationPeakLimit &&
                        !ws.peaks.tooManyPeaks && !ws.stop.Requested();
         ++round) {
        p.SearchDiscrim *= 2.0f;
        ws.status.Show("Trying less sensitive Peak Search");
        result = PeakSearch(ws);
        repeated = true;
    }
    // After any doubling round the discriminator steps back once and the search runs again. For
    // example, with 3 stored, the searches run at 6, then 12, then at 6 once more.
    if (repeated) {
        p.SearchDiscrim *= 0.5f;
        result = PeakSearch(ws);
    }
    p.SearchDiscrim = discriminator;
    p.UseLibSearch = library;
    p.UseAuxPeaks = auxiliary;
    return result;
}

}  // namespace corvalites
