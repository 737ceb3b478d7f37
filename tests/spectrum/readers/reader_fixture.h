#pragma once
// A workspace for the reader tests: reads a file image with a format's
// reader as an open does (DetectorFile set, CorrFactor 1).

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "workspace/workspace.h"
#include "spectrum/spectrum_readers.h"
#include "support/shell_fixture.h"
#include "support/test_data.h"

namespace corvalites::testing {

struct ReaderTest : ::testing::Test, ShellFixture {
    // Runs the reader of `format` on the image as OpenSpectrum would, with
    // `detectorFile` as the calibration file choice.
    int Read(int format, const std::vector<std::uint8_t>& bytes, int detectorFile = 0) {
        ws.spectrum.format = format;
        ws.spectrum.info = SampleInfo{};
        ws.spectrum.info.DetectorFile = static_cast<std::int16_t>(detectorFile);
        ws.spectrum.info.CorrFactor = 1.0f;
        ws.spectrum.calibration = DetectorCalibration{};
        ws.spectrum.efficiencyPoints.count = 0;
        return ReaderFor(format)(ws, bytes);
    }
    int Read(int format, const std::string& text, int detectorFile = 0) {
        return Read(format, std::vector<std::uint8_t>(text.begin(), text.end()), detectorFile);
    }
    double CountSum() const {
        const auto& c = ws.spectrum.counts;
        return std::accumulate(c.begin(), c.begin() + ws.spectrum.info.NumChannels, 0.0);
    }
    const SampleInfo& info() const { return ws.spectrum.info; }
    const DetectorCalibration& cal() const { return ws.spectrum.calibration; }
};

}  // namespace corvalites::testing
