#pragma once
// The reader tests: a format's reader run on a file image with the settings
// of `options`, no workspace involved. The workspace of the shell fixture
// serves the tests that read through the common frame.

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "spectrum/spectrum_readers.h"
#include "support/shell_fixture.h"
#include "support/test_data.h"

namespace corvalites::testing {

struct ReaderTest : ::testing::Test, ShellFixture {
    // Runs the reader of `format` on the image with `detectorFile` as the
    // calibration file choice. Returns the number of channels, or -1 when the
    // read failed.
    int Read(int format, const std::vector<std::uint8_t>& bytes, int detectorFile = 0) {
        options.detectorFile = detectorFile;
        read = ReaderFor(format)(bytes, options);
        return read.ok ? read.info.NumChannels : -1;
    }
    int Read(int format, const std::string& text, int detectorFile = 0) {
        return Read(format, std::vector<std::uint8_t>(text.begin(), text.end()), detectorFile);
    }
    // True when the last read has a warning or a failure reason containing `words`.
    bool Told(const std::string& words) const {
        if (read.error.find(words) != std::string::npos) return true;
        for (const std::string& warning : read.warnings)
            if (warning.find(words) != std::string::npos) return true;
        return false;
    }
    bool NothingTold() const { return read.error.empty() && read.warnings.empty(); }
    // What the user would be told first, for failure messages.
    std::string FirstTold() const {
        return read.warnings.empty() ? read.error : read.warnings.front();
    }
    double CountSum() const {
        return std::accumulate(read.counts.begin(), read.counts.begin() + read.info.NumChannels,
                               0.0);
    }
    const SampleInfo& info() const { return read.info; }
    const DetectorCalibration& cal() const { return read.calibration; }
    const std::vector<double>& counts() const { return read.counts; }
    const EfficiencyPoints& points() const { return read.efficiencyPoints; }
    std::string detectorDescription() const { return read.detectorDescription.value_or(""); }

    SpectrumReadOptions options;
    SpectrumRead read;
};

}  // namespace corvalites::testing
