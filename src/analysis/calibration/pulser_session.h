#pragma once
// The core of the "Pulser Calibration" dialogue: the record shown in its
// boxes, the cursor it indexes from peak to peak, and one method per command.
// The window only shows this state and calls the commands; questions go
// through ws.prompt, the file choice through ws.dialogs.

#include <optional>
#include <string>

#include "workspace/pulser_calibration.h"

namespace corvalites {

struct Workspace;

class PulserCalibrationSession {
  public:
    explicit PulserCalibrationSession(Workspace& ws) : ws_(ws) {}
    // A window closed without OK or Cancel drops a record it did not save.
    ~PulserCalibrationSession();
    PulserCalibrationSession(const PulserCalibrationSession&) = delete;
    PulserCalibrationSession& operator=(const PulserCalibrationSession&) = delete;

    // The checks before the dialogue (energy and shape calibrations, a peak
    // search offered when the list is empty); the cursor goes to the first
    // peak. Returns true when the dialogue opened.
    bool Open();

    // What the window shows.
    bool isOpen() const { return open_; }
    struct Boxes {
        std::string centre, energy, fwhm, countRate, uncertainty;
        bool gainShift = false, rateCorrection = false, areaBySum = false;
    };
    Boxes Shown() const;
    const std::string& statusText() const { return status_; }
    std::optional<int> cursorChannel() const { return cursor_; }

    // Commands.
    void PlaceCursor(int channel);
    void IndexLeft();
    void IndexRight();
    bool SetChannel();
    void GainShift(bool on);
    void CountRate(bool on);
    void AreaBySum(bool on);  // also fits the peak again
    // OK and Cancel: true when the dialogue closed.
    bool Ok();
    bool Cancel();

  private:
    void MoveToPeak(int peak);
    bool Save();
    void Close(bool keep);

    Workspace& ws_;
    bool open_ = false;
    PulserState before_;  // the calibration a Cancel without saving puts back
    std::optional<int> cursor_;
    int cursorPeak_ = 0;
    std::string status_;
};

}  // namespace corvalites
