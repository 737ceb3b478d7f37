// How well the energy re-calibrations follow a detector whose gain and
// offset drifted, on spectra drawn with the simulator's independent peak
// shape (not the analysis' own): the example standard re-calibrated by
// /autocal, and the example soil analysed with /quauto.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "analysis/parameters/defaults_load.h"
#include "calibration/calibration_file.h"
#include "calibration/energy_calibration.h"
#include "examples/example_samples.h"
#include "platform/message_prompt.h"
#include "platform/status_line.h"
#include "scoring/results_json.h"
#include "simulate/job_file.h"
#include "simulate/line_catalogue.h"
#include "simulate/simulation_output.h"
#include "simulate/spectrum_model.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;

// The drift, in the terms of an energy calibration (keV = offset + gain x
// channel): the detector now has gain x 1.003 and offset + 1 keV, so its
// true line is E_true(ch) = (e0 + 1) + 1.003 e1 ch with e0, e1 those of
// Det_01.cal. A line of energy E lands at channel (E - e0 - 1) / (1.003 e1),
// lower than before: the old calibration reads it 1 keV + 0.3 % too low
// (-1.3 keV at 100 keV, -7 keV at 2000 keV).
constexpr double kGainFactor = 1.003;
constexpr double kOffsetShift = 1.0;  // keV

// The re-calibrations look for their peaks within the identification
// tolerance, 0.5 T + 0.001 T E keV while re-calibrating. The shipped
// T = 1 keV reaches a drift of about 0.1 %; a laboratory whose detector
// drifts by 0.3 % sets T = 3 keV (1.5 + 0.003 E keV), which reaches this
// drift with 0.5 keV to spare at every energy. Every run here uses it.
constexpr float kShippedEnergyTolerance = 1.0f;
constexpr float kLabEnergyTolerance = 3.0f;

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// A copy of the example working directory, its spectra simulated afresh on
// the example detector with the independent response.
class DriftedDetector : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::copy(fs::path(CORVALITES_SOURCE_DIR) / "examples", lab.path(),
                 fs::copy_options::recursive);
        const auto record = RecordAt(testing::ReadBytes(lab / "Det_01.cal"), 0);
        ASSERT_TRUE(record);
        old = *record;
        ASSERT_EQ(old.energyTerms, 2.0f);  // a straight line: the drift keeps it one
        SetEnergyTolerance(kLabEnergyTolerance);
    }

    double TrueEnergy(double channel) const {
        return old.energyCoeff[0] + kOffsetShift + kGainFactor * old.energyCoeff[1] * channel;
    }

    // The example sample `name` (its nuclides, activities, count and sample
    // information) on the example detector, drifted or not, written to
    // `file`. The spectrum carries Det_01.cal's energy and shape calibration
    // (detector 1, geometry 1), as one counted since the last calibration
    // does.
    void Simulate(const char* name, bool drifted, const std::string& file) {
        const tools::ExampleSample* sample = nullptr;
        for (const tools::ExampleSample& s : tools::ExampleSamples())
            if (std::strcmp(s.name, name) == 0) sample = &s;
        ASSERT_NE(sample, nullptr) << name;
        const fs::path library = lab / "LIBRARIES" / "Environmental.lib";
        simulate::SimulationJob job;
        std::string error;
        ASSERT_TRUE(tools::ExampleJob(*sample, {old, {}}, library, lab.path(), job, &error))
            << error;
        std::string text =
            "response = independent\nstored_calibration = " + (lab / "Det_01.cal").string() +
            "\noutput = " + (lab / file).string() +
            "\ntruth = " + (lab / (file + ".truth.csv")).string() + "\n";
        if (drifted)
            text += "energy = " + Number(old.energyCoeff[0] + kOffsetShift) + " " +
                    Number(kGainFactor * old.energyCoeff[1]) + "\n";
        std::vector<simulate::Setting> settings;
        ASSERT_TRUE(simulate::ParseSettings(text, "drift", settings, &error) &&
                    simulate::ApplySettings(settings, job, &error) &&
                    simulate::CompleteJob(job, &error))
            << error;
        ASSERT_EQ(job.response.mode, simulate::ResponseMode::Independent);
        simulate::LineCatalogue catalogue;
        simulate::SimulationResult result;
        ASSERT_TRUE(simulate::LoadLineCatalogue(library, catalogue, &error) &&
                    simulate::SimulateSpectrum(job, catalogue, result, &error))
            << error;
        SpectrumRecord spectrum;
        simulate::FillSpectrumRecord(job, result, simulate::JobCounts(job, result), spectrum);
        // The old calibration goes with the spectrum, not the drawn line.
        ASSERT_EQ(spectrum.calibration.energyCoeff, old.energyCoeff);
        ASSERT_TRUE(simulate::WriteSimulation(job, result, spectrum, &error)) << error;
    }

    int Run(const std::vector<std::string>& args, const std::string& tag) {
        return testing::WaitProgram(testing::StartProgram(lab.path(), args, tag),
                                    std::chrono::minutes(3));
    }

    // The nuclides the last /json run reported.
    std::set<std::string> Identified() {
        scoring::AnalysisResults results;
        std::string error;
        EXPECT_TRUE(
            scoring::ParseResultsJson(ReadText(lab / "Results.json"), 1.0, &results, &error))
            << error;
        std::set<std::string> names;
        for (const auto& n : results.nuclides) names.insert(n.name);
        return names;
    }

    void SetEnergyTolerance(float tolerance) {
        ScriptedPrompt prompt;
        RecordingStatusLine status;
        Workspace ws(prompt, status);
        ws.workingDir = ws.programDir = lab.path();
        ASSERT_EQ(LoadDefaults(ws, 0), 1);
        ws.params.EnergyTol = tolerance;
        ASSERT_EQ(SaveDefaults(ws), 1);
    }

    testing::TempDir lab;
    DetectorCalibration old;
};

std::string Joined(const std::set<std::string>& names) {
    std::string text;
    for (const auto& n : names) text += (text.empty() ? "" : " ") + n;
    return text;
}

TEST_F(DriftedDetector, AutoRecalibrationFindsTheTrueEnergyLine) {
    ASSERT_NO_FATAL_FAILURE(Simulate("CALS0001", true, "DRIFT001.dat"));
    ASSERT_EQ(Run({"/batch", "/autocal", "/file=DRIFT001.dat"}, "autocal"), 1)
        << ReadText(lab / "corvalites.log") << ReadText(lab / "Det_01_aut.txt");
    const auto saved = RecordAt(testing::ReadBytes(lab / "Det_01.cal"), 0);
    ASSERT_TRUE(saved);

    double worst = 0.0;
    double worstAt = 0.0;
    const double first = (100.0 - TrueEnergy(0.0)) / (TrueEnergy(1.0) - TrueEnergy(0.0));
    const double last = (2000.0 - TrueEnergy(0.0)) / (TrueEnergy(1.0) - TrueEnergy(0.0));
    for (double ch = std::ceil(first); ch <= last; ch += 1.0) {
        const double d =
            std::fabs(ChannelToEnergy(*saved, static_cast<float>(ch)) - TrueEnergy(ch));
        if (d > worst) {
            worst = d;
            worstAt = TrueEnergy(ch);
        }
    }
    RecordProperty("largest difference keV", Number(worst));
    RecordProperty("at keV", Number(worstAt));
    std::printf("Re-calibrated energy line: largest difference %.4f keV at %.1f keV\n", worst,
                worstAt);
    EXPECT_LT(worst, 0.1) << ReadText(lab / "Det_01_aut.txt");
}

TEST_F(DriftedDetector, QuanWithAutoCalIdentifiesWhatTheUndriftedDetectorDoes) {
    ASSERT_NO_FATAL_FAILURE(Simulate("SOIL0001", false, "STEADY01.dat"));
    ASSERT_NO_FATAL_FAILURE(Simulate("SOIL0001", true, "DRIFT001.dat"));
    ASSERT_EQ(Run({"/batch", "/json", "/file=STEADY01.dat"}, "steady"), 1)
        << ReadText(lab / "steady.out");
    const auto steady = Identified();
    // The plain run first: /quauto keeps its new calibration in Det_01.cal.
    ASSERT_EQ(Run({"/batch", "/json", "/file=DRIFT001.dat"}, "plain"), 1)
        << ReadText(lab / "plain.out");
    const auto plain = Identified();
    ASSERT_EQ(Run({"/batch", "/quauto", "/json", "/file=DRIFT001.dat"}, "quauto"), 1)
        << ReadText(lab / "quauto.out");
    const auto quauto = Identified();

    RecordProperty("undrifted", Joined(steady));
    RecordProperty("drifted, /quauto", Joined(quauto));
    RecordProperty("drifted, plain", Joined(plain));
    std::printf("undrifted: %s\ndrifted, /quauto: %s\ndrifted, plain: %s\n", Joined(steady).c_str(),
                Joined(quauto).c_str(), Joined(plain).c_str());
    EXPECT_FALSE(steady.empty());
    EXPECT_EQ(quauto, steady);
    // Without the re-calibration the drift costs identifications: the
    // comparison above is not one the drift leaves alone.
    EXPECT_NE(plain, steady);
}

// Beyond its reach the re-calibration fails as a failure: no peak matched,
// the run's exit code 0, and the detector file as it was.
TEST_F(DriftedDetector, AtTheShippedToleranceTheDriftIsOutOfReach) {
    ASSERT_NO_FATAL_FAILURE(SetEnergyTolerance(kShippedEnergyTolerance));
    ASSERT_NO_FATAL_FAILURE(Simulate("CALS0001", true, "DRIFT001.dat"));
    const std::string before = ReadText(lab / "Det_01.cal");
    EXPECT_EQ(Run({"/batch", "/autocal", "/file=DRIFT001.dat"}, "autocal"), 0);
    EXPECT_NE(ReadText(lab / "corvalites.log").find("No matching Peaks were found"),
              std::string::npos)
        << ReadText(lab / "corvalites.log");
    EXPECT_NE(ReadText(lab / "Det_01_aut.txt").find("Auto-Calibration Failed"), std::string::npos);
    EXPECT_EQ(ReadText(lab / "Det_01.cal"), before);
}

}  // namespace
}  // namespace corvalites
