#pragma once
// The auto energy re-calibration: the peaks at the reference energies of the
// last full energy calibration, found with the present calibration, fitted
// channel to energy again. The dialogue's core is auto_calibration_session.h;
// AutoRecalibrate is the run without anyone at the keyboard (/autocal).

namespace corvalites {

struct Workspace;

// The precondition: no re-calibration while the spectrum file's own energy
// calibration is in use, nor without an energy calibration. With no peaks,
// searches with the discriminator raised five times (then two and a half
// times when that finds fewer peaks than reference energies); the
// discriminator is put back afterwards. Returns whether to continue (false
// as well when the user stopped the search).
[[nodiscard]] bool PrepareAutoCalibration(Workspace& ws);

// Fills ws.calibrationState.points with one point per reference energy that
// has a peak within the identification tolerance: its centroid, the
// reference energy, the peak's present energy and its index. Starts from the
// record's term count (first order with fewer than 3 points). No point:
// "No matching Peaks were found" and the status "Could not re-calibrate".
// Returns the number of points.
int CollectAutoCalibrationPoints(Workspace& ws);

// Fits the points, second order when asked (unattended: when there are more
// than 2 points), and stores the fit in the energy block of the record,
// dated now; the reference energies stay those of the last full calibration.
// A failed fit (fewer than 2 points, singular, or a calibration that runs
// backwards) leaves the record as it was. Returns success.
[[nodiscard]] bool FitAutoCalibration(Workspace& ws, bool secondOrder);

// Writes "Det_%02d_aut.txt" (the spectrum's DetNum) in the working
// directory. Returns whether it was written.
bool WriteAutoCalibrationReport(Workspace& ws, bool success);

// The unattended re-calibration: prepare, collect, fit, save the detector
// calibration file without questions, and write the report either way. On
// failure "Calibration was not completed" is told and the calibration is the
// one from before. Returns 1 on success, 0 on failure.
[[nodiscard]] int AutoRecalibrate(Workspace& ws);

// Clears the energy mode of the working points and the auto-calibration
// state (the wider identification tolerance) when a re-calibration ends.
void EndAutoCalibration(Workspace& ws);

}  // namespace corvalites
