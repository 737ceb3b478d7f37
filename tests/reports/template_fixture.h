/*
 * Sets up a workspace with one fully described sample, its detector calibration and the search
 * tolerances, so that each template keyword expands to a known text. The constructor fills
 * ws.spectrum.info, ws.spectrum.calibration and a few ws.params fields. Tests then change single
 * fields and rely on the rest. AddPeak appends fitted peaks by bumping ws.peaks.count and filling
 * that slot. WriteFile and ReadFile move raw bytes to and from the fixture's directory.
 */
#pragma once
// A workspace with a small, fully known sample, calibration and peak list for
// the template tests.

#include <string>

#include "support/shell_fixture.h"

namespace corvalites::testing {

struct TemplateFixture : ShellFixture {
    TemplateFixture() {
        SampleInfo& s = ws.spectrum.info;
        SetTitleAndDescription(s, "Soil core 7", "");
        s.User.set("J. Smith");
        s.SampleNum = 1234;
        s.DetNum = 1;
        s.GeomNum = 3;
        s.LiveTime = 3000.0f;
        s.TrueTime = 3100.0f;
        // Dates are day, month, year, so SampleDate prints as 10-Mar-2014 and SampleTime as 8:00.
        s.CollectDate = {12, 3, 2014};
        s.CollectTime = {10, 30};
        s.SampleDate = {10, 3, 2014};
        s.SampleTime = {8, 0};
        s.SampleSize = 0.25f;
        s.SizeUnits.setUnterminated("kg");
        s.ActivityUnits.setUnterminated("Bq");
        s.CorrFactor = 1.0f;
        s.SampleUncert = 5.0f;
        s.NumChannels = 4096;
        ws.spectrum.fileName = "SOIL0001.dat";
        ws.spectrum.present = true;

        DetectorCalibration& cal = ws.spectrum.calibration;
        cal.energyTerms = 2.0f;
        cal.energyCoeff = {0.0f, 1.0f, 0.0f};  // 1 keV per channel
        cal.widthType = 2.0f;
        cal.widthCoeff = {1.0f, 0.0f, 0.0f};  // sigma 1 channel: FWHM 2.355 keV
        cal.energyDate = {1, 2, 2014};
        cal.energyTime = {9, 5};
        cal.efficiencyDate = {2, 2, 2014};
        cal.efficiencyTime = {14, 45};
        cal.geometryDescription.set("500 ml Marinelli");
        cal.totalUncertainty = 3.0f;

        // With this base, the ?CHEC tolerance at 661.7 keV comes to 0.83 keV.
        ws.params.EnergyTol = 1.0f;
        ws.params.AreaSigma = 1.0f;
        ws.params.ActSigma = 2.0f;
        // Under this limit, a 3.5 keV peak, 49 % above the calibrated 2.355 keV, draws the
        // too-wide warning.
        ws.workingMaxWidthChange = 0.2f;
    }

    // A fitted peak at an energy (keV = channel) with a rate and uncertainty.
    PeakRecord& AddPeak(float energy, float gps, float gpsUncert) {
        // The count is bumped before indexing, so from an empty list the first peak lands at index
        // 1.
        const int k = ++ws.peaks.count;
        PeakRecord& p = ws.peaks[k];
        p.centroid = energy;
        p.fwhm = 2.355f;
        p.fitted = 1;
        p.significance = 25.0f;
        p.goodnessOfFit = 1.1f;
        p.netArea = gps * 1000.0f;
        p.netAreaUncert = gpsUncert;
        p.gammasPerSecond = gps;
        p.gammasPerSecondUncert = gpsUncert;
        // The region bounds truncate the energy: 661.5 gives channels 651 to 671.
        p.regionStart = static_cast<int>(energy) - 10;
        p.regionEnd = static_cast<int>(energy) + 10;
        return p;
    }

    // The text bytes go to disk unchanged, so the line ends given here are the ones the engine
    // reads.
    void WriteFile(const std::string& name, const std::string& text) {
        WriteBytes(dir / name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    std::string ReadFile(const std::string& name) {
        const auto bytes = ReadBytes(dir / name);
        return std::string(bytes.begin(), bytes.end());
    }
};

}  // namespace corvalites::testing
