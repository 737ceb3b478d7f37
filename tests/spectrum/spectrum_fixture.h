/*
 * Holds shared helpers for the spectrum tests: a FileDialogs double, the fixture alias and a
 * routine that fills a SpectrumRecord. The double hands out queued paths one per save dialogue and
 * records each request. Tests queue answers first, call the writer, then check the call count, the
 * suggested names and the last title, filter and start directory. FillSpectrum resets each block
 * before filling it, so no state from an earlier test reaches a round trip.
 */
#pragma once
// A workspace over a fresh directory for the spectrum tests, a scripted save
// dialogue, and a spectrum with every block filled.

#include <algorithm>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_dialogs.h"
#include "platform/message_prompt.h"
#include "platform/status_line.h"
#include "support/shell_fixture.h"
#include "workspace/workspace.h"

namespace corvalites::testing {

// Answers save dialogues from a queue; an empty queue is Cancel.
class ScriptedDialogs : public FileDialogs {
  public:
    void Queue(std::filesystem::path path) { answers_.push_back(std::move(path)); }
    // The request is recorded before the queue is looked at. A cancelled dialogue therefore still
    // counts in `calls` and keeps its suggested name, and each queued answer is handed out once,
    // oldest first.
    std::optional<std::filesystem::path> ChooseSaveFile(const std::string& title,
                                                        const std::string& filter,
                                                        const std::filesystem::path& startDir,
                                                        const std::string& name) override {
        lastTitle = title;
        lastFilter = filter;
        lastStartDir = startDir;
        names.push_back(name);
        ++calls;
        if (answers_.empty()) return std::nullopt;
        auto answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    int calls = 0;
    std::string lastTitle, lastFilter;
    std::vector<std::string> names;  // the suggested names, in order
    std::filesystem::path lastStartDir;

  private:
    std::deque<std::filesystem::path> answers_;
};

// The spectrum tests work in the shell's fixture directory.
using SpectrumFixture = ShellFixture;

// Fills a spectrum of n channels with distinct values in every block,
// reserved bytes included, so that a round trip shows any field lost.
inline void FillSpectrum(SpectrumRecord& s, int n) {
    SampleInfo& info = s.info;
    // Resetting to a value-initialised SampleInfo first means any field not set below has a known
    // default rather than leftovers from the workspace.
    info = SampleInfo{};
    SetTitleAndDescription(info, "Soil core 7", "Upper layer");
    info.User.set("RJ");
    info.SampleNum = 4711;
    info.SaveDate = {2, 1, 2024};
    info.SaveTime = {8, 15};
    info.CollectDate = {12, 3, 2024};
    info.CollectTime = {10, 30};
    info.SampleDate = {1, 3, 2024};
    info.SampleTime = {9, 0};
    info.IrradDate = {28, 2, 2024};
    info.IrradTime = {7, 45};
    info.DetNum = 3;
    info.McaNum = 1;
    info.AdcNum = 2;
    info.GeomNum = 5;
    // NumChannels is a 16-bit field, so n must stay within int16_t; the tests use 1024.
    info.NumChannels = static_cast<std::int16_t>(n);
    info.SampleSize = 250.5f;
    // The unit fields are filled to all four characters with no NUL, which is the form
    // ForceTerminators leaves intact.
    info.SizeUnits.setUnterminated("gram");
    info.CorrFactor = 1.0f;
    info.ActivityUnits.setUnterminated("Bq  ");
    info.reserved142 = {1, 2, 3, 4};
    info.DataType = kCountsUInt16;
    info.LiveTime = 3600.0f;
    info.TrueTime = 3650.0f;
    info.SampleWht = 120.25f;
    info.WeightUnits.setUnterminated("gram");
    info.QuantityUnits.set("grams dry");
    info.SampleUncert = 5.0f;
    info.SamLocat.set("North field");
    info.SamID.set("NF-7");
    info.SamType.set("soil");
    info.reserved250 = {9, 8, 7, 6, 5, 4};

    DetectorCalibration& cal = s.calibration;
    // The calibration block is reset the same way before its fields get distinct values.
    cal = DetectorCalibration{};
    cal.energyTerms = 2.0f;
    cal.energyCoeff = {0.5f, 0.25f, 0.0f};
    cal.widthType = 2.0f;
    cal.widthCoeff = {1.1f, 0.002f, 0.0f};
    cal.energyDate = {10, 3, 2024};
    cal.reserved182 = {0xAB, 0xCD};
    cal.highOrder = 4.0f;
    cal.highCoeff = {-3.0f, 0.5f, -0.1f, 0.01f, 0.0f, 0.0f};
    // Only the first variance entry is set; the rest stay at the reset value.
    cal.highVariance[0] = 1e-4;
    cal.efficiencyDate = {11, 3, 2024};
    cal.geometryDescription.set("Marinelli 1 l");
    cal.defaultBackgroundFile.setUnterminated("BKG0001A.bkg");
    cal.reserved482 = {0x12, 0x34};
    cal.geometryNumber = 5;

    s.efficiencyPoints = EfficiencyPoints{};
    // The count of 3 matches the three filled entries. The save test later raises it to 30 to see
    // the file clip it while the record keeps it.
    s.efficiencyPoints.count = 3;
    s.efficiencyPoints.energy[0] = 122.0f;
    s.efficiencyPoints.energy[1] = 662.0f;
    s.efficiencyPoints.energy[2] = 1332.0f;
    s.efficiencyPoints.efficiency[0] = 0.05f;
    s.efficiencyPoints.efficiency[1] = 0.02f;
    s.efficiencyPoints.efficiency[2] = 0.01f;
    s.efficiencyPoints.uncertainty[0] = 0.03f;
    s.efficiencyPoints.uncertainty[1] = 0.02f;
    s.efficiencyPoints.uncertainty[2] = 0.04f;

    s.background = BackgroundRecord{};
    // peakCount matches the two filled peaks.
    s.background.peakCount = 2;
    s.background.energy[0] = 1460.8f;
    s.background.rate[0] = 0.12f;
    s.background.rateUncert[0] = 0.01f;
    s.background.energy[1] = 609.3f;
    s.background.rate[1] = 0.05f;
    s.background.rateUncert[1] = 0.004f;
    s.background.title.set("Shield background");

    // The whole counts array is zeroed first, so channels 0, 1 and any beyond n read 0.
    std::fill(s.counts.begin(), s.counts.end(), 0.0);
    // Values run as (i*37) % 1000; for example channel 500 gives 18500 % 1000 = 500. All are whole
    // numbers below 1000, so they fit 16-bit counts exactly.
    for (int i = 2; i < n; ++i) s.counts[i] = static_cast<double>((i * 37) % 1000);
    // A present spectrum is needed before the writer will save at all. The file name gives the
    // default save name "soil7.dat" that the save tests look for.
    s.present = true;
    s.fileName = "soil7.dat";
}

}  // namespace corvalites::testing
