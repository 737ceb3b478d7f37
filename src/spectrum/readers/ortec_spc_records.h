#pragma once
// The record pointers of an Ortec SPC file and the reading of its
// calibration, efficiency and geometry correction records (ortec_spc.cpp
// reads the rest).

#include <cstddef>
#include <optional>

#include "spectrum/readers/reader_common.h"

namespace corvalites {

// Byte offsets of the records the first record points to; empty when the
// pointer is 0 (or negative).
struct SpcPointers {
    std::optional<std::size_t> acquisition, sample, detector, analysis, geometryFile;
    std::optional<std::size_t> geometryHeader, geometryFactors, calibration, calibrationDates;
    std::optional<std::size_t> efficiencyPairs, spectrum;
};

SpcPointers ReadSpcPointers(FileBytes file);

// Energy, shape and efficiency calibration, efficiency points and the
// geometry correction table (or the name of its file), under the calibration
// gates.
void ReadSpcCalibration(SpectrumRead& read, const SpectrumReadOptions& options, FileBytes file,
                        const SpcPointers& p);

}  // namespace corvalites
