#pragma once
// The energy list file (".enc"): the known energies an energy calibration
// matches to peaks, one a line under a title line, or a line of calibration
// coefficients that sets the energy calibration directly.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/calibration_points.h"

namespace corvalites {

inline constexpr const char* kEnergyListTitle = "Energies Used for Energy Calibration";

struct EnergyListContents {
    // Energy coefficients 0, 1 and 2 of a usable coefficients line: one whose
    // first word is followed by at least two numbers, all finite, with
    // coefficient 1 not 0 (a missing coefficient 2 is 0).
    std::optional<std::array<float, 3>> coefficients;
    // The energies (keV) from the third line on: the number that starts each
    // line, when it is finite and above 0; other lines are skipped. At most
    // kMaxCalibrationPoints.
    std::vector<float> energies;
    bool truncated = false;  // more energies followed the last one kept
};

// Reads the text of a list. A coefficients line that is not usable is
// ignored, and the energies are read as from any list.
EnergyListContents ParseEnergyList(std::string_view text);

// The text of a list of the points' energies above 0, in list order.
std::string EnergyListText(const CalibrationPoints& list);

}  // namespace corvalites
