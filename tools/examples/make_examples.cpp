// Writes the example working directory: the shipped defaults, an (empty)
// LIBRARIES folder, the calibration file of detector 1 ("Det_01.cal" with its
// efficiency points "Det_01.efp") and a soil spectrum with the natural and
// fallout peaks an environmental laboratory sees every day, carrying the same
// calibration.
//
//   make_examples OUTPUT_DIR

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "calibration/calibration_file.h"
#include "examples/example_calibration.h"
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

void FillSoilSpectrum(Workspace& ws, const tools::ExampleCalibration& calibration) {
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

    // A native spectrum uses its own calibration record.
    s.calibration = calibration.record;
    s.efficiencyPoints = calibration.points;

    s.fileName = "SOIL0001.dat";
    s.format = kFormatNative;
    s.present = true;
}

// "Det_01.cal" and "Det_01.efp" in the calibration directory, written by the
// program's own save as after a complete calibration of geometry 1.
bool WriteDetectorCalibration(Workspace& ws, const tools::ExampleCalibration& calibration) {
    SpectrumRecord& s = ws.spectrum;
    s.calibration = calibration.record;
    s.efficiencyPoints = calibration.points;
    s.info.DetectorFile = 1;
    s.info.GeomNum = 1;
    NoteCalibrationChanged(ws, CalibrationBlock::Energy);
    NoteCalibrationChanged(ws, CalibrationBlock::Shape);
    NoteCalibrationChanged(ws, CalibrationBlock::Efficiency);
    const bool saved = SaveDetectorCalibration(ws, false) == 1;
    s = SpectrumRecord{};
    return saved;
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
    std::ofstream(out / "LIBRARIES" / "README.txt", std::ios::binary)
        << "Nuclide libraries of this working directory.\r\n\r\n"
           "Environmental.lib      analysis library (environmental and radiochemistry work)\r\n"
           "EnvSearch.lib          peak search library\r\n"
           "EnvLOD.lib             limit of detection library\r\n"
           "Sum Peaks Library.txt  cascade summing library\r\n\r\n"
           "Decay data: LNHB/DDEP, Nucleide-LARA; BIPM Monographie-5. The libraries are made\r\n"
           "by tools/libraries/make_libraries from tools/libraries/nuclide_sources.csv.\r\n";

    AutomatedPrompt prompt("");
    LoggingStatusLine status(false);
    Workspace ws(prompt, status);
    ws.workingDir = out;
    ws.programDir = out;
    ws.currentSpectraDir = out;
    ws.currentOtherSpectraDir = out;
    ws.params = ShippedDefaults();
    if (!SaveDefaults(ws)) return 1;

    tools::ExampleCalibration calibration;
    if (!tools::MakeExampleCalibration(tools::SyntheticDetector(), calibration)) return 1;
    if (!WriteDetectorCalibration(ws, calibration)) return 1;

    FillSoilSpectrum(ws, calibration);
    ws.params.SpectrumNumber = 0;  // keep the file's own name
    if (!WriteSpectrumFile(ws, false, false, true)) return 1;
    std::printf("Example working directory written to %s\n", out.c_str());
    return 0;
}
