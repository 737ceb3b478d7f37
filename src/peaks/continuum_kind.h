#pragma once
// The shapes a region's continuum can take: what the user chooses for a
// region and what the plot says the region was fitted with.

namespace corvalites {

enum class ContinuumKind { kLinear, kNonLinear, kStep };

}  // namespace corvalites
