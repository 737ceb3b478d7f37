#pragma once
// The spectrum plot: the current spectrum (or a calibration curve) with the
// region being fitted, the peaks, the overlap and the cursor readouts,
// driven by mouse and keyboard. It draws the workspace as it stands and
// changes only the display state; commands on peaks and regions go out as
// signals for the main window.

#include <QImage>
#include <QPrinter>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "display/display_state.h"
#include "display/fitted_region.h"

namespace corvalites {
struct Workspace;
struct FitRegion;
}  // namespace corvalites

namespace corvalites::ui {

class SpectrumPlot : public QWidget {
    Q_OBJECT

  public:
    SpectrumPlot(Workspace& ws, DisplayState& state, QWidget* parent = nullptr);

    // After any change of the spectrum, the peaks or the display state.
    void Redraw();
    // After channels [first, last] changed (an analyser being read).
    void RedrawChannels(int first, int last);
    // The region being fitted or fitted last, drawn with its fit (nullptr:
    // none). Its curves are taken now: the region may change afterwards.
    void SetFitRegion(const FitRegion* region);
    void MoveCursor(int channel);
    void ToggleExpand();
    void ChangeMagnification(int delta);
    void SetYScale(int scale);  // 1 linear, 2 log, 3 square root
    void SetContent(PlotContent content);

    // The texts shown, for the status bar and the window title.
    QString TitleText() const;
    QString RegionText() const;
    QString CursorReadout() const;
    QString CalibrationReadout() const;  // empty for the spectrum
    QStringList PossibleNuclides() const;
    QString WindowTitleText() const;     // a calibration plot's, else empty
    const FittedRegionCurves* FittedRegion() const { return fitted_ ? &*fitted_ : nullptr; }

    // The plot drawn at `size` (the widget's own when empty).
    QImage RenderImage(QSize size = {}) const;
    // PNG, or SVG when the path ends in ".svg". False when not written.
    bool ExportImage(const QString& path, QSize size = {});
    void CopyToClipboard();
    void Print(QPrinter* printer);

    QSize sizeHint() const override { return {900, 500}; }
    QSize minimumSizeHint() const override { return {240, 160}; }

  signals:
    void cursorMoved(int channel);
    void regionRequested(int channel);
    void insertPeakRequested(int channel);
    void deletePeakRequested(int channel);
    void fitRegionRequested(int channel);
    void setLimitsRequested(int first, int last);
    void showInReportRequested(int peak);
    void displayChanged();  // expand, scale, magnification or content changed

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    int ChannelAt(double x) const;
    double DataWidth() const;
    // The peak whose centroid lies within a few pixels of x, 0 when none.
    int PeakNear(double x) const;
    std::optional<ChannelWindow> FittedWindow() const;
    void ShowWindow(int first, int width);
    void MoveCursorAndTell(int channel);

    Workspace& ws_;
    DisplayState& state_;
    std::optional<FittedRegionCurves> fitted_;

    enum class Drag { kNone, kPending, kPan, kBand } drag_ = Drag::kNone;
    QPointF pressAt_;
    ChannelWindow panStart_;
    std::optional<ChannelWindow> band_;
    std::optional<ChannelWindow> lastBand_;
};

}  // namespace corvalites::ui
