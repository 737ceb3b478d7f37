#pragma once
// The simulated detector as the analysis will see it: the calibration record
// and efficiency points stored with the spectrum are built from the job
// first, and peak positions and efficiencies are then taken from them
// through the calibration functions. Peak widths and tails: in the analysis
// mode from the record too, so the drawn peaks follow the model the analysis
// fits; in the independent mode the core width comes from the job's
// resolution curve itself (CoreFwhmAt) and the tails from line_response.h.

#include <array>
#include <string>

#include "calibration/evaluation_context.h"
#include "simulate/simulation_job.h"
#include "workspace/detector_calibration.h"
#include "workspace/spectrum_record.h"

namespace corvalites::simulate {

class DetectorResponse {
  public:
    // False with *error when the job's calibrations cannot be used (a
    // resolution curve that does not fit or is not positive).
    bool Build(const SimulationJob& job, std::string* error);

    // What the peaks are drawn with.
    const DetectorCalibration& calibration() const { return calibration_; }
    // What is stored with the spectrum: the same, or the energy and shape of
    // the job's stored_calibration file.
    const DetectorCalibration& storedCalibration() const { return stored_; }
    const EfficiencyPoints& points() const { return points_; }
    bool pointsInUse() const { return pointsInUse_; }
    int channels() const { return channels_; }
    double relativeEfficiency() const { return relativeEfficiency_; }

    double ChannelOf(double energy) const;
    double EnergyOf(double channel) const;
    double KeVPerChannel(double channel) const;
    double WidthAt(double channel) const;  // Gaussian sigma, channels
    double LowTailAt(double channel) const;
    double HighTailAt(double channel) const;
    double FwhmAt(double energy) const;  // keV
    // FWHM (keV) of the job's resolution curve, not through the record.
    double CoreFwhmAt(double energy) const;
    double EfficiencyAt(double energy) const;

  private:
    EvaluationContext Context() const;

    DetectorCalibration calibration_;
    DetectorCalibration stored_;
    ResolutionForm resolutionForm_ = ResolutionForm::SquareRoot;
    std::array<double, 3> resolution_{};
    EfficiencyPoints points_;
    bool pointsInUse_ = false;
    int channels_ = 0;
    double relativeEfficiency_ = 40.0;
};

// The smooth efficiency of the model detector (fraction) at an energy: a
// power law above the region where absorption in the sample and the end cap
// cuts it off, scaled with the relative efficiency.
double ModelEfficiency(DetectorKind kind, double relativeEfficiency, double energy);

}  // namespace corvalites::simulate
