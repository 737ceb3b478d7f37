#pragma once
// A workspace ready for the quantitative analysis: 1 keV per channel over
// 4096 channels, an efficiency of 1 (no efficiency calibration), an energy
// tolerance base of 1 keV, sigma values of 1, and fitted peaks and library
// nuclides put in by the test.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "analysis/quantitative_analysis.h"
#include "library_fixture.h"
#include "nuclides/interference_set.h"
#include "workspace/workspace.h"

namespace corvalites::testing {

struct ActivityTest : ::testing::Test, ShellFixture {
    ActivityTest() {
        DetectorCalibration& cal = ws.spectrum.calibration;
        cal.energyTerms = 2.0f;
        cal.energyCoeff = {0.0f, 1.0f, 0.0f};
        SampleInfo& info = ws.spectrum.info;
        info.NumChannels = 4096;
        info.LiveTime = 1000.0f;
        info.CollectDate = {10, 3, 2024};
        info.CollectTime = {12, 0};
        info.SampleDate = {10, 3, 2024};
        info.SampleTime = {12, 0};
        info.ActivityUnits.setUnterminated("Bq");
        info.SizeUnits.setUnterminated("kg");
        ws.spectrum.fileName = "TEST0001.dat";
        ws.spectrum.present = true;
        ws.params.SearchStart = 40.0f;
        ws.params.SearchStop = 4096.0f;
        ws.fitting.searchLowLimit = 40.0f;
        ws.fitting.peaksFitted = true;
        ws.params.EnergyTol = 1.0f;
        ws.params.MinConfidence = 0.5f;
        ws.params.AreaSigma = 1.0f;
        ws.params.ActSigma = 1.0f;
        ws.params.MaxActUncert = 50.0f;
        ws.params.LODSigma = 1.645f;
        ws.params.MaxAreaUncert = 10;
        ws.params.LODType = 4;
    }

    // A fitted peak at `energy` keV with `rate` gammas per second and its
    // uncertainty in percent; peaks are added in ascending energy.
    int AddPeak(float energy, double rate, float uncertPercent = 2.0f) {
        const int k = ++ws.peaks.count;
        PeakRecord& p = ws.peaks[k];
        p.centroid = energy;
        p.nearestChannel = static_cast<int>(energy + 0.5f);
        p.gammasPerSecond = static_cast<float>(rate);
        p.gammasPerSecondUncert = uncertPercent;
        p.netAreaUncert = uncertPercent;
        p.fitted = 1;
        return k;
    }

    // A nuclide of the analysis library with its half-life in minutes.
    NuclideRecord& AddNuclide(const std::string& name, std::initializer_list<StagedLine> lines,
                              float halfLifeMinutes = 1.0e9f, float principal = 0.0f) {
        NuclideRecord rec = Nuclide(name, halfLifeMinutes, 'M');
        rec.principalEnergy = principal;
        Add(ws.library, rec, lines);
        return ws.library.records.back();
    }

    // Five lines of one nuclide, "Multi", with the consistency check on; the
    // peak at 300 keV holds twice what the other four say.
    void AddFiveLinesOneOutlying() {
        ws.params.ConsistencyCheck = 1;
        AddNuclide("Multi", {{100.0f, 0.2f, 0.0f},
                             {200.0f, 0.2f, 0.0f},
                             {300.0f, 0.2f, 0.0f},
                             {400.0f, 0.2f, 0.0f},
                             {500.0f, 0.2f, 0.0f}});
        for (float e : {100.0f, 200.0f, 300.0f, 400.0f, 500.0f})
            AddPeak(e, e == 300.0f ? 500.0 : 250.0, 1.0f);
    }

    // Puts an identified nuclide (library index) with one assignment per
    // (peak, emission, uncertainty), as identification would.
    struct Assigned {
        int peak;
        float emission;
        float uncertainty = 0.0f;
    };
    int Identified(int libraryIndex, std::initializer_list<Assigned> lines,
                   float confidence = 1.0f) {
        NuclideResult r;
        r.libraryIndex = libraryIndex;
        r.confidence = confidence;
        ws.quant.identified.push_back(r);
        const int n = static_cast<int>(ws.quant.identified.size());
        for (const Assigned& a : lines) {
            LineAssignment la;
            la.nuclide = n;
            la.peak = a.peak;
            la.emission = a.emission;
            la.emissionUncert = a.uncertainty;
            la.energy = ws.peaks[a.peak].centroid;
            ws.quant.assignments.push_back(la);
        }
        return n;
    }

    const ReportedNuclide* Reported(const std::string& name) const {
        for (const ReportedNuclide& r : ws.quant.reported)
            if (r.name.substr(0, name.size()) == name) return &r;
        return nullptr;
    }

    std::string ReportedNames() const {
        std::string out;
        for (const ReportedNuclide& r : ws.quant.reported) out += r.name + ";";
        return out;
    }

    bool InActivityReport(const std::string& text) const {
        return ws.quant.activityText.find(text) != std::string::npos;
    }
    bool InDiagnosticReport(const std::string& text) const {
        return ws.quant.diagnosticText.find(text) != std::string::npos;
    }
};

}  // namespace corvalites::testing
