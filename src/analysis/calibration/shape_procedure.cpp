/*
 * Sets up and runs the peak shape calibration. A shape calibration first needs an energy
 * calibration and a peak list, searching for peaks only when the list is empty. It builds unfitted
 * points from a list's energies matched to peaks, or from every peak, then fits each point and
 * calibrates. ShapeFitOptions swaps the calibration's fitting parameters in and later puts the
 * user's back. AutoShapeCalibration chains these steps unattended: it snapshots the calibration
 * record before starting, restores it on any failure (a failed save included), and writes the
 * report either way.
 */
#include "analysis/calibration/shape_procedure.h"

#include <algorithm>
#include <cmath>

#include "analysis/calibration/unattended_calibration.h"
#include "analysis/peak_search_command.h"
#include "calibration/calibration_file.h"
#include "calibration/current_calibration.h"
#include "calibration/shape_list_file.h"
#include "calibration/shape_report.h"
#include "peaks/fitting_driver.h"
#include "peaks/shape_point_fit.h"
#include "platform/file_io.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// The discriminator of the search a shape calibration makes for itself:
// clear peaks only.
constexpr float kCalibrationSearchDiscriminator = 20.0f;
constexpr std::int16_t kCalibrationRegionEnd = 8;
constexpr float kListMatchKeV = 2.0f;
// A cap used only by ShapePointsFromPeaks, separate from kMaxCalibrationPoints, which caps list
// and cursor points.
constexpr int kMaxPeakPoints = 99;

// The first peak whose centroid lies strictly between the channels of
// energy - 2 and energy + 2 keV; 0 when none.
int PeakNearEnergy(const Workspace& ws, float energy) {
    // The ±2 keV window goes through the current energy calibration, so its width in channels
    // follows the gain: at 0.5 keV per channel and no offset, 662 keV gives channels 1320 to 1328.
    const float low = EnergyToChannel(ws, energy - kListMatchKeV);
    const float high = EnergyToChannel(ws, energy + kListMatchKeV);
    // Peaks are numbered from 1, which leaves 0 free to mean that no peak was found.
    for (int k = 1; k <= ws.peaks.count; ++k) {
        const float c = ws.peaks[k].centroid;
        // The comparison is strict, so a centroid exactly on a window edge is not matched.
        if (c > low && c < high) return k;
    }
    return 0;
}

// The order matters: points are cleared only once preparation has succeeded, and fewer than two
// matched energies stop the run before any fit.
bool RunAutomated(Workspace& ws, const ShapeForms& forms) {
    if (!PrepareShapeCalibration(ws)) return false;
    ClearShapePoints(ws);
    const auto list = CommandLineList(
        ws, kShapeListExtension,
        "No Peak Shape List file was named (src=): an automated Shape Calibration needs one");
    if (!list || !ShapePointsFromList(ws, *list)) return false;
    if (ws.calibrationState.points.count < 2) {
        ws.prompt.Tell(kNeedTwoPeaksMessage);
        return false;
    }
    return FitAllShapePoints(ws, forms);
}

}  // namespace

void ShapeFitOptions::Apply(AnalysisParameters& p) {
    // Only the first Apply since the last Restore saves the originals, so applying twice never
    // overwrites them with the calibration's own settings.
    if (!applied_) {
        double511_ = p.Double511;
        findBest_ = p.ContFindBest;
        positions_ = p.IterPosSingle;
        widths_ = p.IterWidth;
        tails_ = p.IterTailing;
        linear_ = p.ContLinear;
        regionEnd_ = p.RegionEndChannels;
        applied_ = true;
    }
    p.Double511 = 0;
    p.ContFindBest = 0;
    p.IterPosSingle = 1;
    p.IterWidth = 1;
    p.IterTailing = 1;
    p.ContLinear = 1;
    p.RegionEndChannels = kCalibrationRegionEnd;
}

void ShapeFitOptions::Restore(AnalysisParameters& p) {
    // Clearing applied_ makes a second Restore harmless; the session's Close and its destructor
    // both call it.
    if (!applied_) return;
    p.Double511 = double511_;
    p.ContFindBest = findBest_;
    p.IterPosSingle = positions_;
    p.IterWidth = widths_;
    p.IterTailing = tails_;
    p.ContLinear = linear_;
    p.RegionEndChannels = regionEnd_;
    applied_ = false;
}

CalibrationPoint UnfittedShapePoint(int peak, float energy, float channel) {
    CalibrationPoint p;
    p.peakIndex = peak;
    p.energy = energy;
    p.channel = channel;
    p.weight = 1.0f;
    return p;
}

bool PrepareShapeCalibration(Workspace& ws) {
    // Fewer than two energy terms means there is no usable energy calibration to turn energies
    // into channels.
    if (ws.spectrum.calibration.energyTerms < 2.0f) {
        ws.prompt.Tell("The Energy Calibration should be performed first");
        return false;
    }
    if (ws.spectrum.format == kFormatOrtecSpc && ws.spectrum.info.DetectorFile == 0)
        ws.spectrum.info.DetectorFile = 1;
    // Peaks already found are used as they stand; the search runs only for an empty list.
    if (ws.peaks.count > 0) return true;
    const float discriminator = ws.params.SearchDiscrim;
    ws.params.SearchDiscrim = kCalibrationSearchDiscriminator;
    const int searched = PeakSearch(ws);
    // The user's discriminator is put back before the result is checked, so a failed or stopped
    // search still leaves it unchanged.
    ws.params.SearchDiscrim = discriminator;
    return searched == 1 && !ws.stop.Requested();
}

void ClearShapePoints(Workspace& ws) {
    CalibrationPoints& points = ws.calibrationState.points;
    // Every slot is cleared, not only the first count, so no stale fit survives beyond the new
    // count.
    points.points.fill(CalibrationPoint{});
    points.count = 0;
    points.termCount = 2;
    points.calibrated = false;
    points.energyMode = false;
    points.energyListModified = false;
}

bool ShapePointsFromList(Workspace& ws, const std::filesystem::path& path) {
    const auto energies = ReadShapeList(path);
    if (!energies) {
        ws.prompt.Tell("Could not open source file:- " + path.string());
        return false;
    }
    CalibrationPoints& points = ws.calibrationState.points;
    for (float energy : *energies) {
        const int peak = PeakNearEnergy(ws, energy);
        if (peak == 0) continue;
        if (points.count >= kMaxCalibrationPoints) {
            ws.prompt.Tell("Warning, can only use 100 points");
            break;
        }
        // The channel comes from the list energy through the energy calibration, not from the
        // peak's centroid; ShapePointsFromPeaks does the reverse.
        points.points[points.count++] =
            UnfittedShapePoint(peak, energy, EnergyToChannel(ws, energy));
    }
    return true;
}

void ShapePointsFromPeaks(Workspace& ws) {
    CalibrationPoints& points = ws.calibrationState.points;
    for (int k = 1; k <= ws.peaks.count; ++k) {
        if (points.count >= kMaxPeakPoints) {
            ws.prompt.Tell("Warning, can only use 100 Peaks");
            break;
        }
        const float centroid = ws.peaks[k].centroid;
        points.points[points.count++] =
            UnfittedShapePoint(k, ChannelToEnergy(ws, centroid), centroid);
    }
}

bool FitAllShapePoints(Workspace& ws, const ShapeForms& forms) {
    // Clearing the stop flag first keeps a stop left from an earlier command from ending this loop
    // before its first point.
    ws.stop.Clear();
    CalibrationPoints& points = ws.calibrationState.points;
    // The min keeps the loop inside the point array even if count exceeds it.
    for (int i = 0; i < std::min(points.count, kMaxCalibrationPoints) && !ws.stop.Requested();
         ++i) {
        FitShapePoint(ws, i, forms.highTailing);
        PauseAfterRegion(ws);
    }
    // Calibration runs even after a stop, with whatever points were fitted by then.
    return CalibrateShape(ws, forms);
}

int AutoShapeCalibration(Workspace& ws) {
    ShapeFitOptions options;
    options.Apply(ws.params);
    // Nobody chooses the width's form here: the second order follows the
    // curvature of a germanium detector's width from 60 keV to 2 MeV, which a
    // straight line misses by several per cent (the fit drops to a straight
    // line below three points).
    ShapeForms forms;
    forms.width = 3;
    // A run that fails, its save included, leaves the record as it found it.
    const CalibrationSnapshot before(ws);
    bool success = RunAutomated(ws, forms);
    // A save that does not return 1 counts as a failure and rolls the record back.
    if (success && SaveDetectorCalibration(ws, false) != 1) success = false;
    if (!success) {
        ws.prompt.Tell(kNotCompletedMessage);
        before.Restore(ws);
    }
    WriteShapeReport(ws, forms, success);
    ws.calibrationState.regionWidthFactor.reset();
    options.Restore(ws.params);
    return success ? 1 : 0;
}

}  // namespace corvalites
