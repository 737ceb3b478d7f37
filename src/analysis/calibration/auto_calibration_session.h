#pragma once
// The "Auto-Energy Re-Calibration" dialogue without its window: the points
// found at the reference energies with their list lines, the selection, the
// order of fit, the goodness of fit and the status text, and one method per
// command. A window shows this state and forwards its buttons.

#include <string>
#include <vector>

namespace corvalites {

struct Workspace;

class AutoCalibrationSession {
  public:
    explicit AutoCalibrationSession(Workspace& ws) : ws_(ws) {}

    // Sets the auto-calibration state, checks the precondition, collects the
    // points and fits at once. Returns whether the dialogue stays open: not
    // when the precondition failed or no peak matched (the state is cleared
    // again).
    bool Open();

    // What the window shows.
    bool isOpen() const { return open_; }
    std::vector<std::string> lines() const;
    std::string goodnessText() const;
    bool secondOrderTicked() const { return secondOrder_; }
    int selection() const { return selection_; }  // -1: no point
    const std::string& energyText() const { return energyText_; }
    const std::string& statusText() const { return status_; }
    bool calibrated() const;

    // Commands.
    void Select(int index);  // makes its peak current
    void FirstOrderFit();
    void SecondOrderFit();
    void DeletePoint();  // also the Delete key in the list
    void Ok();           // refits; a failed fit keeps the dialogue
    void Cancel();

  private:
    bool Fit(bool secondOrder);
    void SetStatus(const std::string& text);
    void Close();

    Workspace& ws_;
    bool open_ = false;
    bool secondOrder_ = false;
    int selection_ = -1;
    std::string energyText_;
    std::string status_;
};

}  // namespace corvalites
