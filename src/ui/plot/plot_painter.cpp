/*
 * Draws one frame of the plot. GeometryOf lays out the areas and picks the channel window and
 * vertical top, then PaintPlot runs a Painter through either the spectrum view or the
 * calibration-curve view. Both views paint back to front: margins and background, then grid and
 * shaded spans, then data clipped to the data area, and last the unclipped axes, border and text
 * lines.
 */
#include "ui/plot/plot_painter.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QVector>
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "calibration/current_calibration.h"
#include "display/calibration_curves.h"
#include "display/column_reduction.h"
#include "display/fitted_region.h"
#include "display/plot_texts.h"
#include "display/plot_window.h"
#include "workspace/workspace.h"

namespace corvalites::ui {
namespace {

QColor ColourOf(const DisplayState& state, PlotColour which) {
    const std::uint32_t rgb = state.colours[which];
    return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

bool IsSpectrum(const PlotScene& scene) { return scene.state.content == PlotContent::kSpectrum; }

// The scaled value at the top of the data area.
double ScaledTop(const DisplayState& state) {
    // The maximum count, put through the y scale, is divided by the magnification, taken as at
    // least 1: a linear yMax of 10000 at magnification 4 gives 2500. A zero, negative or NaN
    // result becomes 1.
    const double top = ScaledCount(state.yMax, state.yScale) / std::max(state.magnification, 1);
    return top > 0.0 ? top : 1.0;
}

// Counts back from a scaled value.
double CountsOfScaled(double scaled, YScale scale) {
    // Log values are read as powers of ten and square-root values are squared; linear values pass
    // through unchanged.
    switch (scale) {
        case YScale::kLog:
            return std::pow(10.0, scaled);
        case YScale::kSquareRoot:
            return scaled * scaled;
        case YScale::kLinear:
            break;
    }
    return scaled;
}

// A step of 1, 2 or 5 times a power of ten giving at most `ticks` ticks.
double NiceStep(double range, int ticks) {
    // Zero, negative or NaN ranges give a step of 1. Otherwise range/ticks is rounded up to 1, 2,
    // 5 or 10 times its power of ten: a range of 1000 over 7 ticks gives a raw 142.9, power 100,
    // step 200.
    if (!(range > 0.0)) return 1.0;
    const double raw = range / std::max(ticks, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) return m * power;
    return 10.0 * power;
}

QString Number(double value) { return QString::number(value, 'g', 7); }

// Holds references to the painter, scene and geometry of one PaintPlot call, where it is built on
// the stack, so all three outlive it.
class Painter {
  public:
    Painter(QPainter& p, const PlotScene& scene, const PlotGeometry& g)
        : p_(p), scene_(scene), ws_(scene.ws), state_(scene.state), g_(g) {}

    void Spectrum();
    void Calibration();

  private:
    QColor Colour(PlotColour which) const { return ColourOf(state_, which); }
    double Y(double counts) const { return g_.YOfScaled(ScaledCount(counts, state_.yScale)); }
    // Only the first SpectrumChannels entries are viewed, so nothing past the spectrum's length is
    // drawn.
    std::span<const double> Counts() const {
        return {ws_.spectrum.counts.data(), static_cast<std::size_t>(SpectrumChannels(ws_))};
    }

    void Frame();
    // The counts and channels where the axes have a label and the grid a line.
    std::vector<double> ChannelTicks() const;
    std::vector<double> CountTicks() const;
    // Under the data, in the grid colour already mixed with the background:
    // a translucent pen costs the raster engine some thirty times as much.
    QColor GridColour() const;
    void ChannelGrid();
    void Grid();
    void Texts(const QString& first, const QString& second, const QString& readout,
               const QString& readout2);
    void ChannelAxis();
    void EnergyAxis();
    void CountsAxis();
    void Trace(std::span<const double> counts, double offset, int last, const QColor& colour);
    // The fitted peaks filled under the data, the fit's lines over it.
    void FittedPeaks();
    void FitLines();
    void RegionSpan();
    void PeakMarkers();
    void Cursors();
    void Band();

    QPainter& p_;
    const PlotScene& scene_;
    const Workspace& ws_;
    const DisplayState& state_;
    const PlotGeometry& g_;
};

// Each pixel filled once: the margins around the data area, then the area.
void Painter::Frame() {
    // The top and bottom strips span the full width, and the side strips fill only between the
    // data area's top and bottom. The right and bottom strips reach one pixel past the bounds.
    const QRectF b = g_.bounds();
    const QRectF d = g_.data();
    const QColor margin = Colour(PlotColour::kTextBackground);
    p_.fillRect(QRectF(QPointF(b.left(), b.top()), QPointF(b.right() + 1, d.top())), margin);
    p_.fillRect(QRectF(QPointF(b.left(), d.bottom()), QPointF(b.right() + 1, b.bottom() + 1)), margin);
    p_.fillRect(QRectF(QPointF(b.left(), d.top()), QPointF(d.left(), d.bottom())), margin);
    p_.fillRect(QRectF(QPointF(d.right(), d.top()), QPointF(b.right() + 1, d.bottom())), margin);
    p_.fillRect(d, Colour(PlotColour::kSpectrumBackground));
}

void Painter::Texts(const QString& first, const QString& second, const QString& readout,
                    const QString& readout2) {
    // Two lines go in the text area, inset 8 pixels at the sides and 2 at the top, and two go in
    // the readout area; each is drawn in a box one font line tall.
    p_.setPen(Colour(PlotColour::kText));
    const QFontMetrics metrics = p_.fontMetrics();
    const double line = metrics.height();
    const QRectF text = g_.textArea().adjusted(8, 2, -8, 0);
    p_.drawText(QRectF(text.left(), text.top(), text.width(), line), Qt::AlignLeft, first);
    p_.drawText(QRectF(text.left(), text.top() + line, text.width(), line), Qt::AlignLeft, second);
    const QRectF bottom = g_.readoutArea().adjusted(8, 0, -8, 0);
    p_.drawText(QRectF(bottom.left(), bottom.top(), bottom.width(), line), Qt::AlignLeft, readout);
    p_.drawText(QRectF(bottom.left(), bottom.top() + line, bottom.width(), line), Qt::AlignLeft,
                readout2);
}

std::vector<double> Painter::ChannelTicks() const {
    const ChannelWindow w = g_.window();
    const QFontMetrics metrics = p_.fontMetrics();
    // As many labels as six-digit numbers with 12-pixel gaps fit across the data width, but at
    // least 2.
    const int labels = std::max(2, static_cast<int>(g_.data().width() / (metrics.horizontalAdvance("000000") + 12)));
    const double step = std::max(1.0, NiceStep(w.width(), labels));
    std::vector<double> ticks;
    // Ticks run from the first multiple of the step at or after the first channel up to last + 1,
    // the right edge of the last bin: a 0 to 999 window stepped by 200 gets 0, 200 and so on up to
    // 1000.
    for (double c = std::ceil(w.first / step) * step; c <= w.last + 1; c += step) ticks.push_back(c);
    return ticks;
}

std::vector<double> Painter::CountTicks() const {
    const QFontMetrics metrics = p_.fontMetrics();
    const double topCounts = CountsOfScaled(g_.top(), state_.yScale);
    std::vector<double> ticks;
    if (state_.yScale == YScale::kLog) {
        // On a log scale there is one tick per decade from 1; the 1.0001 factor keeps a decade
        // equal to the top despite rounding in pow.
        for (double c = 1.0; c <= topCounts * 1.0001; c *= 10.0) ticks.push_back(c);
        return ticks;
    }
    const int labels = std::max(2, static_cast<int>(g_.data().height() / (2.5 * metrics.height())));
    const double step = NiceStep(topCounts, labels);
    // A square-root tick is skipped when it lies less than a line above the row of c - step,
    // whether or not that tick was kept; the final tick is never skipped.
    for (double c = 0.0; c <= topCounts * 1.0001; c += step) {
        // Square-root ticks crowd at the top: keep those a label apart.
        if (state_.yScale == YScale::kSquareRoot && c > 0.0 &&
            Y(c - step) - Y(c) < metrics.height() && c + step <= topCounts)
            continue;
        ticks.push_back(c);
    }
    return ticks;
}

// Mixes 20% of the border colour into 80% of the data background per channel, rounded: a white
// border over black gives 51.
QColor Painter::GridColour() const {
    const QColor line = Colour(PlotColour::kBorders);
    const QColor under = Colour(PlotColour::kSpectrumBackground);
    constexpr double kStrength = 0.2;
    const auto mix = [&](int a, int b) {
        return static_cast<int>(std::lround(kStrength * a + (1.0 - kStrength) * b));
    };
    return QColor(mix(line.red(), under.red()), mix(line.green(), under.green()),
                  mix(line.blue(), under.blue()));
}

void Painter::ChannelGrid() {
    const QRectF d = g_.data();
    // This pen stays set after the loop, and Grid draws its count lines with it.
    p_.setPen(GridColour());
    for (const double c : ChannelTicks()) {
        const double x = g_.XOfChannel(c);
        p_.drawLine(QPointF(x, d.top()), QPointF(x, d.bottom()));
    }
}

void Painter::Grid() {
    ChannelGrid();
    const QRectF d = g_.data();
    for (const double counts : CountTicks()) {
        const double y = Y(counts);
        p_.drawLine(QPointF(d.left(), y), QPointF(d.right(), y));
    }
}

void Painter::ChannelAxis() {
    const QRectF d = g_.data();
    const QFontMetrics metrics = p_.fontMetrics();
    // Each tick is a 4-pixel line under the data area with its label centred beneath it, and the
    // pen switches between the border and text colours for each tick.
    for (const double c : ChannelTicks()) {
        const double x = g_.XOfChannel(c);
        p_.setPen(Colour(PlotColour::kBorders));
        p_.drawLine(QPointF(x, d.bottom()), QPointF(x, d.bottom() + 4));
        p_.setPen(Colour(PlotColour::kText));
        const QString label = Number(c);
        const double half = metrics.horizontalAdvance(label) / 2.0;
        p_.drawText(QPointF(x - half, d.bottom() + 6 + metrics.ascent()), label);
    }
}

void Painter::EnergyAxis() {
    // GeometryOf reserves this axis's strip under the same condition.
    if (!EnergyCalibrated(ws_)) return;
    const QRectF d = g_.data();
    const ChannelWindow w = g_.window();
    const double low = ChannelToEnergy(ws_, static_cast<float>(w.first));
    // Energies at the window's left edge and at the right edge of its last bin; a calibration that
    // does not rise across the window draws no axis.
    const double high = ChannelToEnergy(ws_, static_cast<float>(w.last + 1));
    if (!(high > low)) return;
    const QFontMetrics metrics = p_.fontMetrics();
    const int labels = std::max(2, static_cast<int>(d.width() / (metrics.horizontalAdvance("00000 keV") + 12)));
    const double step = NiceStep(high - low, labels);
    // Ticks sit at round energies mapped back to channels, and one landing more than half a pixel
    // outside the data area is skipped. Labels sit above the data top.
    for (double e = std::ceil(low / step) * step; e <= high; e += step) {
        const double x = g_.XOfChannel(EnergyToChannel(ws_, static_cast<float>(e)));
        if (x < d.left() - 0.5 || x > d.right() + 0.5) continue;
        p_.setPen(Colour(PlotColour::kBorders));
        p_.drawLine(QPointF(x, d.top()), QPointF(x, d.top() - 4));
        p_.setPen(Colour(PlotColour::kText));
        const QString label = Number(e) + QStringLiteral(" keV");
        const double half = metrics.horizontalAdvance(label) / 2.0;
        p_.drawText(QPointF(x - half, d.top() - 6 - metrics.descent()), label);
    }
}

void Painter::CountsAxis() {
    const QRectF d = g_.data();
    const QFontMetrics metrics = p_.fontMetrics();
    p_.setPen(Colour(PlotColour::kText));
    for (const double counts : CountTicks()) {
        const QString label = Number(counts);
        p_.drawText(QPointF(d.left() - 6 - metrics.horizontalAdvance(label), Y(counts) + metrics.ascent() / 2.5),
                    label);
    }
}

// One trace over the shown window: a min-max line per pixel column when the
// channels outnumber the columns, else each channel as a step.
void Painter::Trace(std::span<const double> counts, double offset, int last, const QColor& colour) {
    const ChannelWindow w = g_.window();
    last = std::min(last, w.last);
    if (last < w.first) return;
    p_.setPen(QPen(colour, 1.0));
    const QRectF d = g_.data();
    const int columns = static_cast<int>(std::floor(d.width()));
    const int n = last - w.first + 1;
    // The reduced path is chosen by the whole window's width, even when the trace stops before the
    // window's end.
    if (w.width() > columns) {
        // Only the columns the channels up to `last` reach.
        const int used = std::clamp(static_cast<int>(std::ceil(double(n) * columns / w.width())), 1, columns);
        const auto extents = ReduceToColumns(counts, w.first, last, used);
        QVector<QLineF> lines;
        lines.reserve(used);
        for (int x = 0; x < used; ++x) {
            const double px = d.left() + x + 0.5;
            const double low = Y(extents[x].low + offset);
            const double high = Y(extents[x].high + offset);
            // Rows grow downward, so high lies above low; each line is at least half a pixel long,
            // so a flat column still marks a point.
            lines.append(QLineF(px, low, px, std::min(high, low - 0.5)));
        }
        p_.drawLines(lines);
        return;
    }
    QPolygonF steps;
    steps.reserve(2 * n);
    for (int c = w.first; c <= last; ++c) {
        // Each channel is a flat step from its bin's left edge to the next bin's left edge.
        // Channels past the counts span are drawn at 0, without the offset.
        const double v = c < static_cast<int>(counts.size()) ? counts[c] + offset : 0.0;
        const double y = Y(v);
        steps.append(QPointF(g_.XOfChannel(c), y));
        steps.append(QPointF(g_.XOfChannel(c + 1), y));
    }
    p_.drawPolyline(steps);
}

void Painter::RegionSpan() {
    const FittedRegionCurves* f = scene_.fitted;
    if (!f) return;
    const QRectF d = g_.data();
    // The clip is not set yet, so the span is cut to the data area here.
    const double left = std::max(d.left(), g_.XOfChannel(f->channels.first));
    const double right = std::min(d.right(), g_.XOfChannel(f->channels.last + 1));
    if (right > left) p_.fillRect(QRectF(left, d.top(), right - left, d.height()), Colour(PlotColour::kRegion1));
}

// The region's channels [from, to] inside the window (to < from: none).
std::pair<int, int> ShownPart(const FittedRegionCurves& f, ChannelWindow w) {
    // Positions are offsets into the region's curves, counted from its first channel: for a region
    // starting at 100 with size 50 and a window of 120 to 300, the result is {20, 49}.
    return {std::max(0, w.first - f.channels.first), std::min(f.size() - 1, w.last - f.channels.first)};
}

void Painter::FittedPeaks() {
    const FittedRegionCurves* f = scene_.fitted;
    if (!f || f->size() == 0) return;
    const auto [from, to] = ShownPart(*f, g_.window());
    if (to < from) return;
    const auto x = [&](int k) { return g_.XOfCentre(f->channels.first + k); };
    for (std::size_t j = 0; j < f->peaks.size(); ++j) {
        QPolygonF shape;
        // Each peak is a closed shape, out along the background plus that peak at the channel
        // centres and back along the background alone.
        for (int k = from; k <= to; ++k) shape.append(QPointF(x(k), Y(f->background[k] + f->peaks[j][k])));
        for (int k = to; k >= from; --k) shape.append(QPointF(x(k), Y(f->background[k])));
        // Even and odd peaks alternate colours, and alpha 170 lets overlapping peaks show through
        // one another.
        QColor fill = Colour(j % 2 == 0 ? PlotColour::kFittedPeak1 : PlotColour::kFittedPeak2);
        fill.setAlpha(170);
        p_.setPen(Qt::NoPen);
        p_.setBrush(fill);
        p_.drawPolygon(shape);
    }
    // The brush is cleared so that the border rectangle drawn later is not filled.
    p_.setBrush(Qt::NoBrush);
}

void Painter::FitLines() {
    const FittedRegionCurves* f = scene_.fitted;
    if (!f || f->size() == 0) return;
    const auto [from, to] = ShownPart(*f, g_.window());
    if (to < from) return;
    const auto x = [&](int k) { return g_.XOfCentre(f->channels.first + k); };
    QPolygonF continuum;
    QPolygonF total;
    // The continuum is the background alone, dashed at 1 pixel; the total is solid at 1.5 pixels.
    for (int k = from; k <= to; ++k) {
        continuum.append(QPointF(x(k), Y(f->background[k])));
        total.append(QPointF(x(k), Y(f->total[k])));
    }
    // Antialiasing is on only for these two lines and is switched off again before the markers and
    // cursors.
    p_.setRenderHint(QPainter::Antialiasing, true);
    p_.setPen(QPen(Colour(PlotColour::kPeakFit), 1.0, Qt::DashLine));
    p_.drawPolyline(continuum);
    p_.setPen(QPen(Colour(PlotColour::kPeakFit), 1.5));
    p_.drawPolyline(total);
    p_.setRenderHint(QPainter::Antialiasing, false);
}

// A tick per peak at the top of the data, with labels in up to three rows
// where they fit without overlapping one another.
void Painter::PeakMarkers() {
    const QRectF d = g_.data();
    const QFontMetrics metrics = p_.fontMetrics();
    const auto markers = corvalites::PeakMarkers(ws_, g_.window());
    // rowEnd holds the right end of the last label in each of the three rows; the far negative
    // start lets any first label fit.
    std::array<double, 3> rowEnd;
    rowEnd.fill(-1e9);
    // Labels are drawn only while the markers number fewer than a quarter of the data width in
    // pixels.
    const bool roomForLabels = markers.size() < static_cast<std::size_t>(d.width() / 4);
    for (const PeakMarker& m : markers) {
        const double x = g_.XOfChannel(m.centroid + 0.5);
        const QColor colour = m.fitted ? Colour(PlotColour::kPeakFit) : Colour(PlotColour::kBorders);
        p_.setPen(QPen(colour, 1.0));
        p_.drawLine(QPointF(x, d.top()), QPointF(x, d.top() + 8));
        if (!roomForLabels) continue;
        const QString label = FromCore(m.label);
        const double width = metrics.horizontalAdvance(label);
        const double left = x - width / 2.0;
        for (std::size_t row = 0; row < rowEnd.size(); ++row) {
            // A label takes the first row where it starts at least 4 pixels after that row's last
            // label and lies wholly inside the data area. If no row fits, only its tick is drawn.
            if (left < rowEnd[row] + 4.0 || left < d.left() || left + width > d.right()) continue;
            p_.setPen(Colour(PlotColour::kText));
            p_.drawText(QPointF(left, d.top() + 10 + metrics.ascent() + row * metrics.height()), label);
            rowEnd[row] = left + width;
            break;
        }
    }
}

void Painter::Cursors() {
    const QRectF d = g_.data();
    const ChannelWindow w = g_.window();
    const auto line = [&](int channel, PlotColour colour) {
        if (channel < w.first || channel > w.last) return;
        const double x = g_.XOfCentre(channel);
        p_.setPen(QPen(Colour(colour), 1.0));
        p_.drawLine(QPointF(x, d.top()), QPointF(x, d.bottom()));
    };
    // The main cursor is drawn second, so it covers the region cursor when both sit on one
    // channel.
    line(state_.regionCursor, PlotColour::kRegionCursor);
    line(state_.cursor, PlotColour::kCursor);
}

void Painter::Band() {
    if (!scene_.band) return;
    const QRectF d = g_.data();
    const double left = g_.XOfChannel(scene_.band->first);
    const double right = g_.XOfChannel(scene_.band->last + 1);
    QColor fill = Colour(PlotColour::kRegion2);
    fill.setAlpha(110);
    p_.fillRect(QRectF(QPointF(left, d.top()), QPointF(right, d.bottom())), fill);
}

void Painter::Spectrum() {
    Frame();
    Grid();
    RegionSpan();
    Band();
    // Everything from here until the clip is turned off is clipped to the data area. The fitted
    // peaks go under the trace and the fit lines over it.
    p_.setClipRect(g_.data());
    FittedPeaks();
    Trace(Counts(), 0.0, SpectrumChannels(ws_) - 1, Colour(PlotColour::kSpectrumData));
    if (ws_.spectrum.overlayShown) {
        // The overlay covers only the channels both spectra have, its own count clamped to 0
        // through kMaxChannels first, and it is shifted up by the overlap offset.
        const int common = std::min(SpectrumChannels(ws_), std::clamp(ws_.spectrum.overlayChannels, 0, kMaxChannels));
        Trace({ws_.spectrum.overlay.data(), static_cast<std::size_t>(common)}, state_.overlapOffset,
              common - 1, Colour(PlotColour::kOverlappedSpectrum));
    }
    FitLines();
    PeakMarkers();
    Cursors();
    p_.setClipping(false);
    CountsAxis();
    ChannelAxis();
    EnergyAxis();
    p_.setPen(Colour(PlotColour::kBorders));
    p_.drawRect(g_.data());
    const QString region = FromCore(RegionLine(ws_, state_, scene_.fitted));
    const QString overlap = ws_.spectrum.overlayShown
                                ? QStringLiteral("Overlapped: ") + FromCore(ws_.spectrum.overlayTitle)
                                : QString();
    Texts(FromCore(TitleLine(state_)), region, FromCore(CursorReadout(ws_, state_)), overlap);
}

void Painter::Calibration() {
    Frame();
    // Without the needed calibration, the data area shows the message and the readout lines stay
    // empty.
    const auto missing = MissingCalibrationMessage(ws_, state_.content);
    const QString title = FromCore(CalibrationPlotTitle(state_.content));
    if (missing) {
        p_.setPen(Colour(PlotColour::kText));
        p_.drawText(g_.data(), Qt::AlignCenter, FromCore(*missing));
        p_.setPen(Colour(PlotColour::kBorders));
        p_.drawRect(g_.data());
        Texts(FromCore(TitleLine(state_)), title, QString(), QString());
        return;
    }
    const QRectF d = g_.data();
    const CalibrationCurve curve = CalibrationCurveOf(ws_, state_.content, static_cast<int>(d.width()));
    const double span = curve.high - curve.low;
    // The value range is padded by 5% of its span at both ends: a curve from 0 to 1000 is drawn
    // over -50 to 1050.
    const double low = curve.low - 0.05 * span;
    const double high = curve.high + 0.05 * span;
    // A value maps to its fraction of the padded range times the top, which GeometryOf sets to 1
    // for this view.
    const auto y = [&](double v) { return g_.YOfScaled((v - low) / (high - low) * g_.top()); };

    const QFontMetrics metrics = p_.fontMetrics();
    ChannelGrid();
    const double step = NiceStep(high - low, std::max(2, static_cast<int>(d.height() / (2.5 * metrics.height()))));
    for (double v = std::ceil(low / step) * step; v <= high; v += step) {
        p_.setPen(GridColour());
        p_.drawLine(QPointF(d.left(), y(v)), QPointF(d.right(), y(v)));
        p_.setPen(Colour(PlotColour::kText));
        const QString label = Number(v);
        p_.drawText(QPointF(d.left() - 6 - metrics.horizontalAdvance(label), y(v) + metrics.ascent() / 2.5), label);
    }
    p_.setClipRect(d);
    p_.setRenderHint(QPainter::Antialiasing, true);
    QPolygonF line;
    // The sampled curve is a line through bin centres, and the calibration's points are drawn over
    // it as filled circles of radius 3.
    for (const CurvePoint& s : curve.samples) line.append(QPointF(g_.XOfChannel(s.channel + 0.5), y(s.value)));
    p_.setPen(QPen(Colour(PlotColour::kPeakFit), 1.5));
    p_.drawPolyline(line);
    p_.setPen(QPen(Colour(PlotColour::kSpectrumData), 1.5));
    p_.setBrush(Colour(PlotColour::kSpectrumData));
    for (const CurvePoint& point : curve.points)
        p_.drawEllipse(QPointF(g_.XOfChannel(point.channel + 0.5), y(point.value)), 3.0, 3.0);
    p_.setBrush(Qt::NoBrush);
    p_.setRenderHint(QPainter::Antialiasing, false);
    Cursors();
    p_.setClipping(false);
    ChannelAxis();
    EnergyAxis();
    p_.setPen(Colour(PlotColour::kBorders));
    p_.drawRect(d);
    Texts(FromCore(TitleLine(state_)), title, FromCore(CursorReadout(ws_, state_)),
          FromCore(CalibrationReadout(ws_, state_)));
}

}  // namespace

PlotGeometry GeometryOf(const QRectF& bounds, const QFontMetrics& metrics, const PlotScene& scene) {
    const bool spectrum = IsSpectrum(scene);
    // A spectrum shows the state's window and scaled top; a calibration view spans every channel
    // with a top of 1.
    const ChannelWindow window = spectrum ? ShownWindow(scene.ws, scene.state)
                                          : ChannelWindow{0, SpectrumChannels(scene.ws) - 1};
    return PlotGeometry(bounds, metrics, window, spectrum ? ScaledTop(scene.state) : 1.0,
                        EnergyCalibrated(scene.ws));
}

void PaintPlot(QPainter& painter, const QRectF& bounds, const PlotScene& scene) {
    // Save and restore keep the pen, brush, clip and antialiasing changes made while drawing from
    // reaching the caller's painter.
    painter.save();
    const PlotGeometry geometry = GeometryOf(bounds, painter.fontMetrics(), scene);
    Painter draw(painter, scene, geometry);
    if (IsSpectrum(scene))
        draw.Spectrum();
    else
        draw.Calibration();
    painter.restore();
}

}  // namespace corvalites::ui
