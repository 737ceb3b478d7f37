#pragma once
// The core of the "Peak Shape Calibration" dialogue: the points with their
// fitted shapes, the function shown with its form, the high-tailing switch,
// the goodness of fit, what the window enables and ticks, and one method per
// command. The window only shows this state and calls the commands; questions
// go through ws.prompt, file choices through ws.dialogs.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/calibration/shape_procedure.h"
#include "calibration/shape_calibration.h"
#include "peaks/shape_point_fit.h"

namespace corvalites {

struct Workspace;

class ShapeCalibrationSession {
  public:
    explicit ShapeCalibrationSession(Workspace& ws) : ws_(ws) {}
    // A window closed without OK or Cancel still puts the fitting options back.
    ~ShapeCalibrationSession();
    ShapeCalibrationSession(const ShapeCalibrationSession&) = delete;
    ShapeCalibrationSession& operator=(const ShapeCalibrationSession&) = delete;

    // Opens the dialogue (after PrepareShapeCalibration): fresh points and
    // forms, the calibration's fitting options, then the points of the list
    // chosen in "Select the required Energy List file", or of every peak
    // found when the choice is cancelled.
    void Open();
    // The same with the choice already made (nullopt: every peak).
    void OpenWith(const std::optional<std::filesystem::path>& list);

    // What the window shows.
    bool isOpen() const { return open_; }
    std::vector<std::string> Lines() const;
    int selection() const { return selection_; }
    ShapeFunction shownFunction() const { return shown_; }
    const ShapeForms& forms() const { return forms_; }
    bool firstOrderTicked() const;
    bool secondOrderTicked() const;
    bool squareRootTicked() const;
    bool squareRootEnabled() const { return shown_ == ShapeFunction::Width; }
    bool highTailEnabled() const { return forms_.highTailing; }
    bool calibrated() const;
    bool listModified() const { return listModified_; }
    // "Goodness of Fit - " with the value ("%11.3e") once calibrated.
    std::string GoodnessText() const;
    // The selected point's energy, width, low and high tail ("%5.3f"),
    // blank until its peak has been fitted.
    struct PointBoxes {
        std::string energy, width, lowTail, highTail;
    };
    PointBoxes SelectedBoxes() const;
    const std::string& statusText() const { return status_; }

    // Commands.
    void Select(int point);
    void ShowFunction(ShapeFunction f);
    void FirstOrder();
    void SecondOrder();
    void SquareRootWidth(bool on);
    void HighTailing(bool on);
    void FitAll();
    void FitNext();
    void RefitPeak();
    void ManualEntry(const std::string& width, const std::string& lowTail,
                     const std::string& highTail);
    void DeletePoint();
    void DeleteAll();
    void AddPeak(int cursorChannel);
    // The spectrum display changed the peak list or refitted a region.
    void PeakDeleted(int peak);
    void PeakInserted(int peak);
    void RegionRefitted(const std::vector<FittedShape>& shapes);
    // OK and Cancel: true when the dialogue closed.
    bool Ok();
    bool Cancel();

  private:
    void Reset();
    void SetStatus(const std::string& text);
    bool AllFitted() const;
    void Recalibrate();
    void CalibrateWithForm(int form);
    void AfterPointFit(int stored);
    void RemovePoint(int point);
    bool Close();
    bool SaveList();

    Workspace& ws_;
    ShapeFitOptions options_;
    ShapeForms forms_;
    ShapeFunction shown_ = ShapeFunction::Width;
    int selection_ = -1;
    bool listModified_ = false;
    bool open_ = false;
    std::string status_;
};

}  // namespace corvalites
