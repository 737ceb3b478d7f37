#pragma once
// The "Energy Calibration" dialogue without its window: the working points
// with their list lines, the selection, the energy edit box, the order of
// fit, the goodness of fit and the status text, and one method per command.
// A window shows this state and forwards its controls; the display forwards
// its peak selection, insertions and removals.

#include <optional>
#include <string>
#include <vector>

namespace corvalites {

struct Workspace;

inline constexpr const char* kGoodnessOfFitLabel = "Goodness of Fit -";

class EnergyCalibrationSession {
  public:
    explicit EnergyCalibrationSession(Workspace& ws) : ws_(ws) {}

    // The opening: the energy list is chosen, read and paired with the peaks
    // (a first-order fit follows a successful pairing), else the peaks are
    // listed for their energies to be typed. A list of coefficients
    // calibrates at once and the dialogue closes itself.
    void Open();

    // What the window shows.
    bool isOpen() const { return open_; }
    std::vector<std::string> lines() const;
    int selection() const { return selection_; }  // -1: no point
    const std::string& energyText() const { return energyText_; }
    std::string goodnessText() const;
    bool secondOrderTicked() const { return secondOrder_; }
    const std::string& statusText() const { return status_; }
    // The energy marked on the plot: the selected point's once calibrated.
    std::optional<float> markedEnergy() const;
    bool deletesEnabled() const;

    // Commands.
    void Select(int index);
    void TypeEnergy(const std::string& text);  // the edit box changed
    void Ok();                                 // also Enter
    void Cancel();
    void FirstOrderFit();
    void SecondOrderFit();
    void ReadEnergies();
    void DeleteAll();
    void DeleteEnergy();
    void DeleteChannel();
    void DeletePoint();  // also the Delete key in the list
    // "Add Peak" or a double click on the display: the peak nearest the
    // cursor channel. `peakInserted`: the display has just put that peak
    // into the peak list.
    void AddPeak(int cursorChannel, bool peakInserted);
    // The display's current peak changed.
    void CurrentPeakChanged(int peak);
    // The peak list changed under the points: a peak was put in at, or
    // taken out of, this number.
    void PeakInsertedAt(int number);
    void PeakRemovedAt(int number);

  private:
    void SetStatus(const std::string& text);
    void Fit(bool secondOrder);
    void EnterTypedEnergy();
    void Delete(bool energies, bool channels);
    void Close();

    Workspace& ws_;
    bool open_ = false;
    int selection_ = -1;
    std::string energyText_;
    bool energyTyped_ = false;
    bool secondOrder_ = false;
    std::string status_;
};

}  // namespace corvalites
