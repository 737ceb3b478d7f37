/*
 * Paints the workspace's spectrum through PaintPlot and turns mouse, wheel and key input into
 * changes of the shared DisplayState, or into signals for peak and region commands. Every geometry
 * question (the channel under a pixel, the data width, the peak near a pixel) builds a fresh
 * PlotGeometry with GeometryOf from the current rect, font and state, so no layout is cached.
 * State changes go through Redraw, which runs UpdateScale before repainting, and the view changes
 * also emit displayChanged. A left press is pending until it becomes a pan (expanded view only),
 * starts a Shift band, or moves the cursor on release.
 */
#include "ui/plot/spectrum_plot.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgGenerator>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "display/display_commands.h"
#include "display/plot_texts.h"
#include "display/plot_window.h"
#include "peaks/fit_region.h"
#include "ui/plot/plot_painter.h"
#include "workspace/workspace.h"

namespace corvalites::ui {
namespace {

// One notch forward multiplies the shown width by 1/1.25: 1000 channels become 800, and one notch
// back makes them 1250.
constexpr double kWheelZoom = 1.25;  // window width per notch of the wheel
// Wheel zoom never narrows the window below this many channels.
constexpr int kSmallestZoomWidth = 8;
constexpr double kDragStart = 4.0;   // pixels before a press becomes a drag
constexpr double kPeakReach = 6.0;   // pixels from a peak that still point at it

}  // namespace

SpectrumPlot::SpectrumPlot(Workspace& ws, DisplayState& state, QWidget* parent)
    : QWidget(parent), ws_(ws), state_(state) {
    // Strong focus lets the widget receive the arrow, Home, End and letter keys handled in
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, mouseMoveEvent arrives only while a button is held, which is the only time
    // the drags use it.
    setMouseTracking(false);
    // Declares that paintEvent covers the whole widget, so Qt does not clear the background before
    // painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The scale is set before the first paint so that yMax matches the data from the start.
    UpdateScale(ws_, state_, FittedRegion());
}

void SpectrumPlot::Redraw() {
    // UpdateScale runs before update() because the paint happens later and must see the new scale.
    UpdateScale(ws_, state_, FittedRegion());
    update();
}

void SpectrumPlot::RedrawChannels(int first, int last) {
    // The old vertical maximum tells whether repainting only the changed channels is enough.
    const double before = state_.yMax;
    UpdateScale(ws_, state_, FittedRegion());
    const ChannelWindow shown = ShownWindow(ws_, state_);
    // A new yMax rescales every bar, and content other than the spectrum is not drawn channel by
    // channel, so either case repaints the whole widget.
    if (state_.yMax != before || state_.content != PlotContent::kSpectrum) {
        update();
        return;
    }
    // The changed range is clipped to the shown window, and nothing is repainted when none of it
    // is visible. For example, channels 100–300 changed with the window at 250–400 repaints only
    // 250–300.
    first = std::max(first, shown.first);
    last = std::min(last, shown.last);
    if (last < first) return;
    const PlotScene scene{ws_, state_, FittedRegion(), band_};
    const PlotGeometry g = GeometryOf(rect(), fontMetrics(), scene);
    // The strip runs from the left edge of first to the right edge of last (the x of last + 1) and
    // is widened by one pixel on each side to cover rounding.
    const int left = static_cast<int>(std::floor(g.XOfChannel(first))) - 1;
    const int right = static_cast<int>(std::ceil(g.XOfChannel(last + 1))) + 1;
    update(QRect(left, 0, right - left + 1, height()));
    // The readout under the cursor may have changed with the counts.
    update(g.readoutArea().toAlignedRect());
}

void SpectrumPlot::SetFitRegion(const FitRegion* region) {
    if (region)
        fitted_ = CurvesOfRegion(*region);
    else
        fitted_.reset();
    if (region && state_.expanded) {
        // An expanded view follows the fit region by region.
        const ChannelWindow shown = ShownWindow(ws_, state_);
        // The window moves only when the fitted channels stick out of the shown window. A region
        // already in view leaves the window unchanged.
        if (fitted_->channels.first < shown.first || fitted_->channels.last > shown.last)
            state_.window = ExpandWindow(SpectrumChannels(ws_), static_cast<int>(DataWidth()),
                                         state_.cursor, fitted_->channels);
    }
    Redraw();
}

void SpectrumPlot::MoveCursor(int channel) {
    // The qualified name calls the core function that moves the cursor in the state, not this
    // member.
    corvalites::MoveCursor(ws_, state_, channel);
    Redraw();
}

// This is used for user input: it passes the new cursor on through cursorMoved, which MoveCursor
// alone never emits.
void SpectrumPlot::MoveCursorAndTell(int channel) {
    MoveCursor(channel);
    emit cursorMoved(state_.cursor);
}

void SpectrumPlot::ToggleExpand() {
    // The core ToggleExpand receives the data width in pixels and the fitted channels, if any.
    corvalites::ToggleExpand(ws_, state_, static_cast<int>(DataWidth()), FittedWindow());
    Redraw();
    emit displayChanged();
}

void SpectrumPlot::ChangeMagnification(int delta) {
    corvalites::ChangeMagnification(state_, delta);
    Redraw();
    emit displayChanged();
}

void SpectrumPlot::SetYScale(int scale) {
    // Values outside 1–3 are ignored, so the cast to YScale only ever sees the three listed
    // scales.
    if (scale < 1 || scale > 3) return;
    state_.yScale = static_cast<YScale>(scale);
    Redraw();
    emit displayChanged();
}

void SpectrumPlot::SetContent(PlotContent content) {
    state_.content = content;
    Redraw();
    emit displayChanged();
}

QString SpectrumPlot::TitleText() const { return FromCore(TitleLine(state_)); }
QString SpectrumPlot::RegionText() const { return FromCore(RegionLine(ws_, state_, FittedRegion())); }
QString SpectrumPlot::CursorReadout() const { return FromCore(corvalites::CursorReadout(ws_, state_)); }
QString SpectrumPlot::CalibrationReadout() const {
    return FromCore(corvalites::CalibrationReadout(ws_, state_));
}
QString SpectrumPlot::WindowTitleText() const {
    return FromCore(CalibrationWindowTitle(ws_, state_.content));
}

QStringList SpectrumPlot::PossibleNuclides() const {
    QStringList lines;
    for (const std::string& line : PossibleNuclideLines(ws_, state_.cursor)) lines << FromCore(line);
    return lines;
}

QImage SpectrumPlot::RenderImage(QSize size) const {
    if (size.isEmpty()) size = this->size();
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(font());
    // The band is left empty, so exported, copied and printed pictures show no selection in
    // progress.
    PaintPlot(painter, QRectF(QPointF(0, 0), QSizeF(size)), {ws_, state_, FittedRegion(), {}});
    return image;
}

bool SpectrumPlot::ExportImage(const QString& path, QSize size) {
    if (size.isEmpty()) size = this->size();
    // The extension decides the format without regard to case: "plot.SVG" is written as SVG and
    // any other name as PNG.
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(size);
        // A view box equal to the size makes one SVG unit equal one pixel of the painted layout.
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QStringLiteral("Corvalites Screen Print"));
        QPainter painter;
        // When the painter cannot begin on the generator, nothing is written and false is
        // returned.
        if (!painter.begin(&svg)) return false;
        painter.setFont(font());
        PaintPlot(painter, QRectF(QPointF(0, 0), QSizeF(size)), {ws_, state_, FittedRegion(), {}});
        // The result of end() becomes the return value, so a painting that fails to finish reports
        // false.
        return painter.end();
    }
    return RenderImage(size).save(path, "PNG");
}

void SpectrumPlot::CopyToClipboard() {
    QGuiApplication::clipboard()->setImage(RenderImage());
    ws_.prompt.Tell("This image has been copied to the Clipboard");
}

void SpectrumPlot::Print(QPrinter* printer) {
    bool printed = false;
    if (printer) {
        printer->setDocName(QStringLiteral("Corvalites Screen Print"));
        QPainter painter;
        if (painter.begin(printer)) {
            // The plot is rendered at widget size and then scaled to the page keeping its aspect
            // ratio. For example, a 900x500 image on a 4000x6000 viewport is drawn at 4000x2222
            // from the page's top left.
            const QImage image = RenderImage();
            const QRect page = painter.viewport();
            const QSize fitted = image.size().scaled(page.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRect(page.topLeft(), fitted), image);
            printed = painter.end();
        }
    }
    // This one message covers a null printer, a painter that would not begin and one that failed
    // to end.
    if (!printed) ws_.prompt.Tell("Could not finish Printing");
}

void SpectrumPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The whole plot is painted every time; Qt clips the drawing to the region requested, such as
    // the strip from RedrawChannels.
    PaintPlot(painter, rect(), {ws_, state_, FittedRegion(), band_});
}

void SpectrumPlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The layout depends on the size, so the whole widget is repainted.
    update();
}

double SpectrumPlot::DataWidth() const {
    // The width in pixels of the area where channels are drawn, used to convert between pixels and
    // channels.
    return GeometryOf(rect(), fontMetrics(), {ws_, state_, FittedRegion(), {}}).data().width();
}

int SpectrumPlot::ChannelAt(double x) const {
    return GeometryOf(rect(), fontMetrics(), {ws_, state_, FittedRegion(), {}}).ChannelAt(x);
}

int SpectrumPlot::PeakNear(double x) const {
    const PlotGeometry g = GeometryOf(rect(), fontMetrics(), {ws_, state_, FittedRegion(), {}});
    // Index 0 is never tested, so a result of 0 means no peak. Peaks from 1 to min(count,
    // kPeakListRoom - 1) are scanned, and the one nearest to x within kPeakReach pixels wins; on
    // an equal distance the later index wins because of <=.
    int best = 0;
    double bestDistance = kPeakReach;
    for (int i = 1; i <= std::min(ws_.peaks.count, kPeakListRoom - 1); ++i) {
        // The centroid + 0.5 aims at the middle of the centroid's channel rather than its left
        // edge.
        const double distance = std::fabs(g.XOfChannel(ws_.peaks[i].centroid + 0.5) - x);
        if (distance <= bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<ChannelWindow> SpectrumPlot::FittedWindow() const {
    if (!fitted_) return std::nullopt;
    return fitted_->channels;
}

void SpectrumPlot::ShowWindow(int first, int width) {
    const int channels = SpectrumChannels(ws_);
    if (width >= channels) {
        state_.expanded = false;
    } else {
        // A width that covers the whole spectrum leaves expanded mode. Otherwise the width is at
        // least 1 and first is clamped so that the window stays inside [0, channels - 1]. For
        // example, with 4096 channels, first 4000 and width 200, the window becomes 3896–4095.
        width = std::max(width, 1);
        first = std::clamp(first, 0, channels - width);
        state_.expanded = true;
        state_.window = {first, first + width - 1};
    }
    Redraw();
    emit displayChanged();
}

void SpectrumPlot::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // The press position and the window at press time are the base for every later move, so a pan
    // is measured from the press rather than added up from move to move.
    pressAt_ = event->position();
    panStart_ = ShownWindow(ws_, state_);
    // Shift starts a band at once. Otherwise the press stays pending until it moves far enough or
    // is released.
    drag_ = event->modifiers() & Qt::ShiftModifier ? Drag::kBand : Drag::kPending;
    if (drag_ == Drag::kBand) {
        const int c = ChannelAt(pressAt_.x());
        band_ = ChannelWindow{c, c};
    }
}

void SpectrumPlot::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (drag_ == Drag::kBand) {
        const int a = ChannelAt(pressAt_.x());
        const int b = ChannelAt(at.x());
        // The band runs between the channels under the press and under the pointer, in order, so
        // dragging left works like dragging right.
        band_ = ChannelWindow{std::min(a, b), std::max(a, b)};
        update();
        return;
    }
    // A pending press becomes a pan only after kDragStart pixels of horizontal movement and only
    // in an expanded view. An unexpanded view stays pending, and its release moves the cursor.
    if (drag_ == Drag::kPending && std::fabs(at.x() - pressAt_.x()) >= kDragStart && state_.expanded)
        drag_ = Drag::kPan;
    if (drag_ == Drag::kPan) {
        // Pixels are converted to channels using the width shown at the press. For example, 200
        // channels over 800 pixels is 0.25 per pixel, so dragging 40 pixels right moves the window
        // 10 channels toward lower channels. The max with 1.0 keeps the division away from zero.
        const double perPixel = panStart_.width() / std::max(DataWidth(), 1.0);
        const int shift = static_cast<int>(std::lround((at.x() - pressAt_.x()) * perPixel));
        ShowWindow(panStart_.first - shift, panStart_.width());
    }
}

void SpectrumPlot::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const Drag drag = drag_;
    // drag_ is reset before acting, so nothing done below sees a drag still in progress.
    drag_ = Drag::kNone;
    if (drag == Drag::kBand) {
        const std::optional<ChannelWindow> band = band_;
        band_.reset();
        // A band of width 1 or less, such as a Shift click without movement, only clears the
        // drawing. A wider band is zoomed to and remembered for Set Limits.
        if (band && band->width() > 1) {
            lastBand_ = band;
            ShowWindow(band->first, band->width());
        } else {
            update();
        }
        return;
    }
    // Only a press that never became a pan or a band moves the cursor.
    if (drag == Drag::kPending) MoveCursorAndTell(ChannelAt(event->position().x()));
}

void SpectrumPlot::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int peak = PeakNear(event->position().x());
    // A double-click near a peak asks for its region by the peak's nearest channel; anywhere else
    // it does nothing.
    if (peak > 0) emit regionRequested(ws_.peaks[peak].nearestChannel);
}

void SpectrumPlot::wheelEvent(QWheelEvent* event) {
    // angleDelta counts 120 per standard notch and integer division truncates, so a partial delta
    // such as 60 gives 0 and is ignored.
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0 || state_.content != PlotContent::kSpectrum) return;
    const PlotGeometry g = GeometryOf(rect(), fontMetrics(), {ws_, state_, FittedRegion(), {}});
    const ChannelWindow shown = g.window();
    const double x = event->position().x();
    // fraction is where the pointer lies across the data area, clamped to 0..1, and pointer is the
    // channel there; the new window keeps that channel at the same fraction. For example, with
    // 0–999 shown and the pointer at 0.5, the pointer channel is 500, and one notch forward gives
    // width 800 with first = 500 - 400 = 100.
    const double fraction = std::clamp((x - g.data().left()) / g.data().width(), 0.0, 1.0);
    const double pointer = shown.first + fraction * shown.width();
    const double factor = std::pow(kWheelZoom, -notches);
    const int width = std::max(kSmallestZoomWidth, static_cast<int>(std::lround(shown.width() * factor)));
    ShowWindow(static_cast<int>(std::lround(pointer - fraction * width)), width);
    event->accept();
}

void SpectrumPlot::keyPressEvent(QKeyEvent* event) {
    // With Shift, the arrow keys move the cursor ten channels instead of one.
    const int step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    switch (event->key()) {
        case Qt::Key_Left:
            return MoveCursorAndTell(state_.cursor - step);
        case Qt::Key_Right:
            return MoveCursorAndTell(state_.cursor + step);
        case Qt::Key_Up:
            return ChangeMagnification(1);
        case Qt::Key_Down:
            return ChangeMagnification(-1);
        case Qt::Key_Home:
            return MoveCursorAndTell(0);
        case Qt::Key_End:
            return MoveCursorAndTell(SpectrumChannels(ws_) - 1);
        case Qt::Key_L:
            return SetYScale(static_cast<int>(YScale::kLog));
        case Qt::Key_S:
            return SetYScale(static_cast<int>(YScale::kSquareRoot));
        case Qt::Key_Q:
            return SetYScale(static_cast<int>(YScale::kLinear));
        case Qt::Key_E:
            return ToggleExpand();
        default:
            QWidget::keyPressEvent(event);
    }
}

void SpectrumPlot::contextMenuEvent(QContextMenuEvent* event) {
    // The menu exists only for the spectrum view.
    if (state_.content != PlotContent::kSpectrum) return;
    const int channel = ChannelAt(event->pos().x());
    const int peak = PeakNear(event->pos().x());
    QMenu menu(this);
    // Peak actions appear only when the click lands within reach of a peak; they act on its
    // nearest channel, or on its index for the report.
    if (peak > 0) {
        const int at = ws_.peaks[peak].nearestChannel;
        menu.addAction(QStringLiteral("Fit Region"), this, [this, at] { emit fitRegionRequested(at); });
        menu.addAction(QStringLiteral("Delete Peak %1").arg(peak), this,
                       [this, at] { emit deletePeakRequested(at); });
        menu.addAction(QStringLiteral("Show in Peak Fitting Report"), this,
                       [this, peak] { emit showInReportRequested(peak); });
        menu.addSeparator();
    }
    menu.addAction(QStringLiteral("Insert Peak at Channel %1").arg(channel), this,
                   [this, channel] { emit insertPeakRequested(channel); });
    // Set Limits offers the last band zoomed to, which stays until a later band replaces it.
    if (lastBand_) {
        const ChannelWindow band = *lastBand_;
        menu.addAction(QStringLiteral("Set Limits to Channels %1 - %2").arg(band.first).arg(band.last),
                       this, [this, band] { emit setLimitsRequested(band.first, band.last); });
    }
    menu.exec(event->globalPos());
}

}  // namespace corvalites::ui
