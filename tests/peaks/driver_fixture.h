#pragma once
// A workspace ready for the fitting driver: the region parameters, pure
// Gaussian test peaks (tails far out) and helpers to list peaks and look at
// what the driver left.

#include <cmath>
#include <string>
#include <vector>

#include "peaks/fitting_driver.h"
#include "peaks/peak_list_edit.h"
#include "reports/peak_fit_report.h"
#include "search_fixture.h"

namespace corvalites::testing {

struct DriverTest : FittingTest {
    // The fits write their report as the automated analysis does.
    PeakFitReport report;

    DriverTest() {
        AnalysisParameters& p = ws.params;
        p.AreaSigma = 2.0f;
        p.MaxAreaUncert = 100;
        p.NewPeakDiscrim = 4.0f;
    }

    void List(const std::vector<double>& centroids, float significance = 50.0f) {
        ws.peaks = PeakList{};
        ws.fitting = FittingState{};
        ws.fitting.searchLowLimit = 10.0f;
        for (double c : centroids)
            ASSERT_GT(InsertFoundPeak(ws, static_cast<float>(c), width, significance), 0);
    }

    bool AllFitted() const {
        for (int k = 1; k <= ws.peaks.count; ++k)
            if (ws.peaks[k].fitted != 1) return false;
        return true;
    }

    bool StatusSaw(const std::string& words) const {
        for (const std::string& text : status.shown)
            if (text.find(words) != std::string::npos) return true;
        return false;
    }

    int PeakNear(double channel, double within = 1.5) const {
        for (int k = 1; k <= ws.peaks.count; ++k)
            if (std::fabs(ws.peaks[k].centroid - channel) < within) return k;
        return 0;
    }

    int PromptsSaying(const std::string& words) const {
        int n = 0;
        for (const auto& p : prompt.prompts())
            if (p.text.find(words) != std::string::npos) ++n;
        return n;
    }
};

}  // namespace corvalites::testing
