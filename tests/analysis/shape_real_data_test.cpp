// The peak shape calibration on a real germanium spectrum: the IAEA 1995
// CALIB spectrum (Co-57, Cs-137, Mn-54, Co-60, Na-22) with the energy
// calibration in its file, compared with an independent FWHM curve and with
// a plain Gaussian fitted here to each calibration peak.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/calibration/shape_procedure.h"
#include "calibration/current_calibration.h"
#include "calibration/shape_list_file.h"
#include "support/chn_workspace.h"
#include "support/test_data.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

// Clean full-energy lines of the source (511 keV is Doppler broadened).
const std::vector<float> kCleanLines = {122.06f,  136.47f,  661.66f, 834.85f,
                                        1173.23f, 1274.54f, 1332.49f};

// The independent FWHM curve of the test data, channels.
double IndependentFwhm(double channel) {
    return 2.161163 + 5.785063e-04 * channel + 4.266411e-09 * channel * channel;
}

// FWHM (channels) of a Gaussian on a straight background fitted by weighted
// least squares to the counts within 9 channels of `centre`: the width and
// position by a fine grid, the background and amplitude solved at each.
double GaussianFwhm(const std::vector<double>& counts, int centre, double widest) {
    double best = 1e300;
    double bestSigma = 0.0;
    for (double sigma = 0.4; sigma <= widest; sigma += 0.005)
        for (double shift = -1.0; shift <= 1.0; shift += 0.02) {
            const double x0 = centre + shift;
            std::array<std::array<double, 4>, 3> a{};  // normal equations, last column b
            for (int c = centre - 9; c <= centre + 9; ++c) {
                const double g = std::exp(-0.5 * (c - x0) * (c - x0) / (sigma * sigma));
                const std::array<double, 3> row = {1.0, static_cast<double>(c - centre), g};
                const double w = 1.0 / std::max(counts[c], 1.0);
                for (int i = 0; i < 3; ++i) {
                    for (int j = 0; j < 3; ++j) a[i][j] += w * row[i] * row[j];
                    a[i][3] += w * row[i] * counts[c];
                }
            }
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k) {
                    if (k == i) continue;
                    const double f = a[k][i] / a[i][i];
                    for (int j = 0; j < 4; ++j) a[k][j] -= f * a[i][j];
                }
            double chi = 0.0;
            for (int c = centre - 9; c <= centre + 9; ++c) {
                const double g = std::exp(-0.5 * (c - x0) * (c - x0) / (sigma * sigma));
                const double model =
                    a[0][3] / a[0][0] + a[1][3] / a[1][1] * (c - centre) + a[2][3] / a[2][2] * g;
                chi += (counts[c] - model) * (counts[c] - model) / std::max(counts[c], 1.0);
            }
            if (chi < best) {
                best = chi;
                bestSigma = sigma;
            }
        }
    return 2.355 * bestSigma;
}

TEST(ShapeCalibrationRealData, CalibSpectrumWidths) {
    fs::path spectrum;
    ASSERT_TRUE(testing::FindTestData("iaea1995/CALIB_cal.CHN", &spectrum));
    testing::ChnWorkspace f(spectrum);
    ASSERT_TRUE(f.opened);
    Workspace& ws = f.ws;
    ASSERT_TRUE(PrepareShapeCalibration(ws));
    ASSERT_TRUE(WriteShapeList(f.dir / "CALIB.shp", kCleanLines));
    ShapeFitOptions options;
    options.Apply(ws.params);
    ClearShapePoints(ws);
    ASSERT_TRUE(ShapePointsFromList(ws, f.dir / "CALIB.shp"));
    const CalibrationPoints& points = ws.calibrationState.points;
    ASSERT_EQ(points.count, static_cast<int>(kCleanLines.size()));
    ASSERT_TRUE(FitAllShapePoints(ws, ShapeForms{}));

    // Each point's width is that of a plain Gaussian fitted to its counts.
    for (int i = 0; i < points.count; ++i) {
        const CalibrationPoint& p = points.points[i];
        SCOPED_TRACE(std::to_string(p.energy) + " keV");
        const int centre = static_cast<int>(ws.peaks[p.peakIndex].centroid + 0.5f);
        const double gaussian = GaussianFwhm(ws.spectrum.counts, centre, 4.0);
        const double fwhm = 2.355 * p.width;
        RecordProperty("fwhm_" + std::to_string(static_cast<int>(p.energy)),
                       std::to_string(fwhm) + " gaussian " + std::to_string(gaussian) +
                           " independent " + std::to_string(IndependentFwhm(p.channel)));
        EXPECT_NEAR(fwhm / gaussian, 1.0, 0.03);
    }

    // The calibrated curves against the independent one. The independent
    // curve is wider than this spectrum's low-energy peaks: at 122 and 136
    // keV it gives 2.34 channels where the Gaussian fits above give 2.0, and
    // there is no line between 136 and 661 keV. The curve is held to 5 %
    // from 400 keV up (second order, the form of a curved detector); the
    // deviation over 100-1500 keV is recorded for both orders.
    for (int form : {2, 3}) {
        ShapeForms forms;
        forms.width = form;
        ASSERT_TRUE(CalibrateShape(ws, forms));
        double worstHigh = 0.0;
        double worstAll = 0.0;
        for (int e = 100; e <= 1500; e += 10) {
            const float channel = EnergyToChannel(ws, static_cast<float>(e));
            const double fwhm = 2.355 * PeakWidthAt(ws, channel);
            const double deviation = std::fabs(fwhm / IndependentFwhm(channel) - 1.0);
            worstAll = std::max(worstAll, deviation);
            if (e >= 400) worstHigh = std::max(worstHigh, deviation);
        }
        const std::string order = form == 2 ? "first" : "second";
        RecordProperty(order + "_order_worst_percent_400_1500", std::to_string(100.0 * worstHigh));
        RecordProperty(order + "_order_worst_percent_100_1500", std::to_string(100.0 * worstAll));
        if (form == 3) {
            EXPECT_LT(worstHigh, 0.05);
        }
    }
}

}  // namespace
}  // namespace corvalites
