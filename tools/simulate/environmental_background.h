#pragma once
// The lines every germanium detector sees from its room even in a lead
// shield: potassium, the uranium and thorium series and annihilation.

#include <span>
#include <string_view>

namespace corvalites::simulate {

struct BackgroundLine {
    std::string_view source;
    double energy;  // keV
    double rate;    // full-energy counts per second, 40 % detector, 10 cm lead
};

// At strength 1; the simulation scales them with the strength and the
// relative efficiency.
std::span<const BackgroundLine> EnvironmentalLines();

// The annihilation line is Doppler-broadened: drawn twice as wide, as the
// analysis fits it.
inline constexpr double kAnnihilationEnergy = 511.0;

}  // namespace corvalites::simulate
