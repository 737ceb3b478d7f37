#pragma once
// A workspace ready for nuclide identification: 1 keV per channel, an energy
// tolerance base of 1 keV, an analysis range of 40-2000 keV, and peaks and
// library nuclides put in by the test.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "library_fixture.h"
#include "nuclides/identification.h"
#include "workspace/workspace.h"

namespace corvalites::testing {

struct IdentificationTest : ::testing::Test, ShellFixture {
    IdentificationTest() {
        DetectorCalibration& cal = ws.spectrum.calibration;
        cal.energyTerms = 2.0f;
        cal.energyCoeff = {0.0f, 1.0f, 0.0f};
        ws.spectrum.info.NumChannels = 4096;
        ws.params.EnergyTol = 1.0f;
        ws.params.MinConfidence = 0.5f;
        ws.params.LODCheckThreshold = 0;
        ws.quant.energyLow = 40.0f;
        ws.quant.energyHigh = 2000.0f;
        ws.quant.decayIntervalMinutes = 0.0;
    }

    // A fitted peak at `energy` keV with `rate` gammas per second; peaks are
    // added in ascending energy.
    int AddPeak(float energy, float rate, bool present = true, bool libraryEnergy = false) {
        const int k = ++ws.peaks.count;
        PeakRecord& p = ws.peaks[k];
        p.centroid = energy;
        p.nearestChannel = static_cast<int>(energy + 0.5f);
        p.gammasPerSecond = rate;
        p.netAreaUncert = present ? 5.0f : 0.0f;
        p.libraryEnergy = libraryEnergy ? 1 : 0;
        return k;
    }

    // A nuclide of the analysis library with a half-life in minutes.
    NuclideRecord& AddNuclide(const std::string& name, std::initializer_list<StagedLine> lines,
                              float principal = 0.0f, float halfLifeMinutes = 1.0e6f) {
        NuclideRecord rec = Nuclide(name, halfLifeMinutes, 'M');
        rec.principalEnergy = principal;
        Add(ws.library, rec, lines);
        return ws.library.records.back();
    }

    void Identify(const LimitOfDetermination& limit = {}) { IdentifyNuclides(ws, limit); }

    std::string IdentifiedNames() const {
        std::string out;
        for (const NuclideResult& r : ws.quant.identified)
            out += DisplayName(ws.library.records[static_cast<std::size_t>(r.libraryIndex)]) + ";";
        return out;
    }

    bool Diagnosed(const std::string& text) const {
        return ws.quant.diagnosticText.find(text) != std::string::npos;
    }
};

}  // namespace corvalites::testing
