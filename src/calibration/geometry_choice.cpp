/*
 * Builds the sample dialogue's counting geometry box and handles choosing a geometry or opening
 * another detector file. The box lists the geometries of the chosen calibration file, or is
 * disabled and shows a single text when no file is chosen. Choosing a geometry applies the form
 * first, so a form error stops it before anything loads. Both a geometry change and a newly opened
 * detector file reload the calibration and then recompute the density correction.
 */
#include "calibration/geometry_choice.h"

#include "calibration/calibration_file.h"
#include "calibration/density_correction.h"
#include "spectrum/spectrum_file.h"
#include "workspace/workspace.h"

namespace corvalites {

GeometryBox LoadGeometryBox(const Workspace& ws) {
    GeometryBox box;
    const int detectorFile = ws.spectrum.info.DetectorFile;
    // The spectrum counts as calibrated if its record has an efficiency curve or if efficiency
    // points are in use.
    if (detectorFile == 0) {
        const bool calibrated =
            HasEfficiencyCurve(ws.spectrum.calibration) || ws.spectrum.efficiencyPointsInUse;
        box.shown = calibrated ? ws.spectrum.calibration.geometryDescription.str()
                               : "No Efficiency Calibration";
        return box;
    }
    box.enabled = true;
    for (const CalibratedGeometry& g : CalibratedGeometries(ws, detectorFile))
        box.choices.push_back({g.number, std::to_string(g.number) + " - " + g.description});
    return box;
}

std::string ChooseGeometry(Workspace& ws, const SampleForm& form, int geometry) {
    const SampleInfo& info = ws.spectrum.info;
    // An empty result means nothing went wrong, including these cases where nothing is done.
    if (info.DetectorFile == 0 || geometry < 1 || geometry == info.GeomNum) return {};
    if (std::string message = ApplySampleForm(ws, form); !message.empty()) return message;
    (void)LoadDetectorCalibration(ws, info.DetectorFile, geometry, true);  // told there
    (void)RecomputeDensityCorrection(ws);  // the standards are the new geometry's
    ws.spectrum.modified = true;
    return {};
}

int OpenDetectorFileForSample(Workspace& ws) {
    const int loaded = OpenDetectorFile(ws, ws.spectrum.info.GeomNum);
    // A result of 0 means cancelled; the spectrum is then neither recomputed nor marked.
    if (loaded) {
        (void)RecomputeDensityCorrection(ws);
        ws.spectrum.modified = true;
    }
    return loaded;
}

}  // namespace corvalites
