// Writes the example working directory: the shipped defaults, an (empty)
// LIBRARIES folder and a soil spectrum with the natural and fallout peaks an
// environmental laboratory sees every day.
//
//   make_examples OUTPUT_DIR

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "examples/synthetic_spectrum.h"
#include "platform/message_prompt.h"
#include "platform/status_line.h"
#include "shell/parameters/defaults_file.h"
#include "shell/parameters/shipped_defaults.h"
#include "shell/workspace.h"
#include "spectrum/spectrum_file.h"

namespace fs = std::filesystem;
using namespace corvalites;

namespace {

// Net peak counts of a dried soil counted for an hour on a 40 % germanium
// detector: the uranium and thorium series, potassium and fallout caesium.
const std::vector<tools::SyntheticPeak> kSoilPeaks = {
    {186.2, 500}, {238.6, 3500}, {242.0, 700},   {295.2, 1800}, {338.3, 450},  {351.9, 3000},
    {477.6, 400}, {511.0, 300},  {583.2, 800},   {609.3, 2800}, {661.7, 2500}, {911.2, 900},
    {969.0, 500}, {1120.3, 700}, {1460.8, 4000}, {1764.5, 600}, {2614.5, 300},
};

void FillSoilSpectrum(Workspace& ws) {
    const tools::SyntheticDetector detector;
    const auto counts =
        tools::CountedSpectrum(tools::ExpectedCounts(detector, kSoilPeaks), 20240312);
    SpectrumRecord& s = ws.spectrum;
    std::copy(counts.begin(), counts.end(), s.counts.begin());

    SampleInfo& info = s.info;
    SetTitleAndDescription(info, "Garden soil, plot 4", "dried, sieved < 2 mm");
    info.User.set("Environmental lab");
    info.SampleNum = 17;
    info.CollectDate = {12, 3, 2024};
    info.CollectTime = {10, 30};
    info.SampleDate = {4, 3, 2024};
    info.SampleTime = {9, 15};
    info.DetNum = 1;
    info.McaNum = 1;
    info.AdcNum = 1;
    info.GeomNum = 1;
    info.NumChannels = static_cast<std::int16_t>(detector.channels);
    info.SampleSize = 450.0f;
    info.SizeUnits.setUnterminated("gram");
    info.CorrFactor = 1.0f;
    info.ActivityUnits.setUnterminated("Bq");
    info.LiveTime = 3600.0f;
    info.TrueTime = 3655.0f;
    info.SampleWht = 450.0f;
    info.WeightUnits.setUnterminated("gram");
    info.SampleUncert = 2.0f;
    info.SamLocat.set("North field, plot 4");
    info.SamID.set("S-2024-017");
    info.SamType.set("Soil");

    DetectorCalibration& cal = s.calibration;
    cal.energyTerms = 2.0f;
    cal.energyCoeff = {static_cast<float>(detector.offset), static_cast<float>(detector.gain),
                       0.0f};
    cal.energyDate = {1, 2, 2024};
    cal.energyTime = {14, 0};

    s.fileName = "SOIL0001.dat";
    s.format = kFormatNative;
    s.present = true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_examples OUTPUT_DIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    fs::create_directories(out / "DefaultFiles");
    fs::create_directories(out / "LIBRARIES");
    std::ofstream(out / "LIBRARIES" / "README.txt")
        << "Nuclide libraries (.lib) and peak search libraries live in this folder.\r\n";

    AutomatedPrompt prompt("");
    LoggingStatusLine status(false);
    Workspace ws(prompt, status);
    ws.workingDir = out;
    ws.programDir = out;
    ws.currentSpectraDir = out;
    ws.currentOtherSpectraDir = out;
    ws.params = ShippedDefaults();
    if (!SaveDefaults(ws)) return 1;

    FillSoilSpectrum(ws);
    ws.params.SpectrumNumber = 0;  // keep the file's own name
    if (!WriteSpectrumFile(ws, false, false, true)) return 1;
    std::printf("Example working directory written to %s\n", out.c_str());
    return 0;
}
