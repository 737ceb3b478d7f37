#pragma once
// A workspace over an empty scratch working directory with the shipped
// parameters: what the single-stage benchmarks (search, fit) run in, without
// the examples' calibration and libraries.

#include <cstdint>
#include <vector>

#include "bench_scene.h"
#include "examples/synthetic_spectrum.h"

namespace corvalites::bench {

struct BareWorkspace {
    BareWorkspace();

    // Opens STRAIGHT_cal.CHN of the shared data with the calibration in its
    // trailer, as an automated run would. False when it is not beside the
    // clone or cannot be opened.
    bool OpenStraight();
    // Fills the spectrum with the counted lines (Poisson noise from the seed),
    // the detector's linear energy calibration and a width close to its own.
    void UseSynthetic(const tools::SyntheticDetector& detector,
                      const std::vector<tools::SyntheticPeak>& peaks, std::uint32_t seed,
                      float liveTime);

    ScratchDir dir;
    QuietPrompt prompt;
    LoggingStatusLine status{false};  // shows nothing
    Workspace ws;
};

}  // namespace corvalites::bench
