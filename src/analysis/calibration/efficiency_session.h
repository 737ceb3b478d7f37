#pragma once
// The core of the "Efficiency Calibration" dialogue: the state the window
// shows (boxes, point list, goodness of fit, switches, status) and one
// method per command. The window only draws this state and forwards commands.

#include <string>
#include <vector>

#include "calibration/calibration_file.h"
#include "calibration/efficiency_fit.h"

namespace corvalites {

struct Workspace;

class EfficiencyCalibrationSession {
  public:
    explicit EfficiencyCalibrationSession(Workspace& ws) : ws_(ws) {}

    // The opening: reads the source data, sets the switches and builds the
    // points. Returns false when the points cannot be measured.
    bool Open();

    // What the boxes hold; the window writes typed text here.
    std::string geometryBox;
    std::string crossoverBox;
    std::string lowOrderBox;
    std::string highOrderBox;
    std::string weightBox;

    const std::vector<std::string>& pointLines() const { return pointLines_; }
    const std::string& goodnessText() const { return goodnessText_; }
    const std::string& statusText() const { return statusText_; }
    int selection() const { return selection_; }
    bool calibrated() const { return job_.calibrated; }
    bool densityCalibrate() const;
    bool interpolated() const;
    bool linearEnergy() const { return job_.linearEnergy; }
    bool weightBoxEnabled() const { return densityCalibrate(); }
    bool linearPlot = true;
    bool expandPlot = false;
    bool closed() const { return closed_; }
    EfficiencyCalibrationJob& job() { return job_; }

    // Selecting a point makes its peak current.
    void Select(int index);
    void DeletePoint();
    // Reads the boxes and fits; false when a box is refused or the fit fails.
    bool Calibrate();
    // After the source editing dialogue: the points again, refitted when calibrated.
    void SourceEdited();
    void ToggleDensityCalibrate();
    // The density weights may be shown: told when density calibrate is off.
    bool ViewAllWeights();
    void SetInterpolated(bool on);
    void SetLinearEnergy(bool ticked);
    // "List": the geometries calibrated in the current detector file; the
    // one chosen fills the geometry box.
    std::vector<CalibratedGeometry> GeometryList() const;
    void ChooseGeometry(int number);
    // Adds or combines the points of a chosen ".edf" file, then fits.
    void MergeCalibration();
    // Closes the dialogue when the rules allow (closed() tells).
    void Ok();
    void Cancel();

  private:
    void Refresh();
    void Recalibrate();
    bool ReadBoxes();
    bool BoxesChanged() const;
    void ShowStatus(const std::string& text);
    void Finish();

    Workspace& ws_;
    EfficiencyCalibrationJob job_;
    std::vector<std::string> pointLines_;
    std::string goodnessText_;
    std::string statusText_;
    int selection_ = -1;
    bool closed_ = false;
    // What the boxes showed last, to tell an edit.
    std::vector<std::string> shownBoxes_;
};

}  // namespace corvalites
