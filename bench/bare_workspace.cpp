/*
 * Sets up a workspace in an empty scratch directory with the shipped parameters and the
 * automated-run flag, then loads one spectrum into it: either STRAIGHT through the normal open
 * path, or simulated counts copied directly into the spectrum record with a fixed calibration.
 */
#include "bare_workspace.h"

#include <algorithm>
#include <filesystem>

#include "analysis/parameters/shipped_defaults.h"
#include "analysis/spectrum_open.h"

namespace corvalites::bench {

// ws is declared after dir, prompt and status, so those members are already built when ws is
// constructed from them.
BareWorkspace::BareWorkspace() : ws(prompt, status) {
    ws.workingDir = dir.path();
    ws.programDir = dir.path();
    std::error_code ec;
    std::filesystem::create_directories(dir.path() / "LIBRARIES", ec);
    std::filesystem::create_directories(dir.path() / "DefaultFiles", ec);
    ws.params = ShippedDefaults();
    ws.run.automated = true;
}

bool BareWorkspace::OpenStraight() {
    const std::filesystem::path path = StraightSpectrum();
    if (path.empty()) return false;
    ws.params.DefaultDetFile = 0;  // the calibration in the file's trailer
    ws.spectrum.format = kFormatChn;
    ws.spectrum.fileName = path.filename().string();
    ws.currentOtherSpectraDir = path.parent_path();
    // OpenSpectrum reports success as 1; any other result becomes false.
    return OpenSpectrum(ws, false) == 1;
}

void BareWorkspace::UseSynthetic(const tools::SyntheticDetector& detector,
                                 const std::vector<tools::SyntheticPeak>& peaks, std::uint32_t seed,
                                 float liveTime) {
    const auto counts = tools::CountedSpectrum(tools::ExpectedCounts(detector, peaks), seed);
    SpectrumRecord& s = ws.spectrum;
    s.info.NumChannels = static_cast<std::int16_t>(detector.channels);
    s.info.LiveTime = s.info.TrueTime = liveTime;
    // counts must not hold more values than s.counts has room for, since std::copy writes without
    // a bound.
    std::copy(counts.begin(), counts.end(), s.counts.begin());
    s.calibration.energyTerms = 2.0f;
    s.calibration.energyCoeff = {static_cast<float>(detector.offset),
                                 static_cast<float>(detector.gain), 0.0f};
    // FWHM in keV = 0.9 + 0.0274 sqrt(E): close to the detector's.
    s.calibration.widthType = -2.0f;
    // At 1332 keV this gives 0.9 + 0.0274 × 36.5 ≈ 1.90 keV.
    s.calibration.widthCoeff = {0.9f, 0.0274f, 0.0f};
    s.fileName = "synthetic.dat";
    s.present = true;
}

}  // namespace corvalites::bench
