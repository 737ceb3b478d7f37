/*
 * Holds a fixed table of room-background lines and returns it as a span over static storage, which
 * stays valid for the program's life. The entries are not sorted by energy, because the last two
 * fall between earlier ones.
 */
#include "simulate/environmental_background.h"

#include <array>

namespace corvalites::simulate {
namespace {

// The annihilation entry takes its energy from kAnnihilationEnergy, so the table and the
// broadening constant agree.
constexpr std::array<BackgroundLine, 17> kLines = {{
    {"Pb-212", 238.632, 0.0060},
    {"Pb-214", 295.224, 0.0040},
    {"Ac-228", 338.320, 0.0015},
    {"Pb-214", 351.932, 0.0070},
    {"annihilation", kAnnihilationEnergy, 0.0060},
    {"Tl-208", 583.187, 0.0030},
    {"Bi-214", 609.312, 0.0080},
    {"Ac-228", 911.196, 0.0030},
    {"Ac-228", 968.960, 0.0018},
    {"Bi-214", 1120.287, 0.0020},
    {"Bi-214", 1238.111, 0.0008},
    {"K-40", 1460.822, 0.0120},
    {"Bi-214", 1764.494, 0.0020},
    {"Bi-214", 2204.210, 0.0006},
    {"Tl-208", 2614.511, 0.0020},
    {"Bi-214", 1377.669, 0.0005},
    {"Ac-228", 1588.190, 0.0004},
}};

}  // namespace

std::span<const BackgroundLine> EnvironmentalLines() {
    return kLines;
}

}  // namespace corvalites::simulate
