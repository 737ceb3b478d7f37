#pragma once
// The auxiliary peaks file as the peak search read it last: extra peaks to
// insert beside named ones, and per energy a width factor or a request for
// the step continuum, which the region set-up applies.

#include <array>

namespace corvalites {

inline constexpr int kMaxAuxiliaryPeaks = 100;

// One entry of the auxiliary peaks file.
struct AuxiliaryPeak {
    float energy = 0.0f;       // keV
    float widthFactor = 1.0f;  // multiplies the calibration width near the energy
    // Above 0: the energy of a peak to insert when the named peak is found;
    // negative: the region of a peak at the energy takes the step continuum.
    float third = -1.0f;
};

struct AuxiliaryPeaks {
    std::array<AuxiliaryPeak, kMaxAuxiliaryPeaks> entries{};
    int count = 0;
};

}  // namespace corvalites
