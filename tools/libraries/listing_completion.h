#pragma once
// Completes the source listing from the evaluated tables: every nuclide gets
// each gamma line and K X-ray of its emitters that a spectrum can show, so
// that no line of a listed nuclide is left for another nuclide to explain.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "libraries/photon_tables.h"

namespace corvalites::tools {

// Lines below the usual discriminator, or weaker than this per decay of the
// listed nuclide, are not added.
inline constexpr double kCompletionMinimumKeV = 20.0;
inline constexpr double kCompletionMinimumPercent = 0.1;
// K X-rays are added for elements whose Ka1 line lies at 40 keV or more
// (samarium and heavier). Below, efficiency calibrations are extrapolated
// (their lowest line is usually 46.5 or 59.5 keV) and the peaks sit near the
// discriminator: such X-rays biased activities (Ce-139 +4 % in the example
// calibration) and let Cd-109 be entered on a fluctuation at 22 keV.
inline constexpr double kCompletionMinimumKa1KeV = 40.0;

struct ListingCompletion {
    std::string text;  // the listing with the added LINE records
    int added = 0;
    std::vector<std::string> perNuclide;  // "Eu-152 +34", nuclides that gained lines
};

// The emitters of a nuclide, and the factor of each, are those of its LINE
// records. For each emitter the first table that holds it gives its rows;
// a row of a peak photon type (IsPeakPhotonType) of at least the minimum
// energy (for a K X-ray, of an element whose Ka1 line reaches its minimum)
// whose intensity times the factor reaches the minimum percentage is
// added as a LINE record, unless the nuclide already lists that energy of
// that emitter or an OMIT record keeps it out. The lines of each nuclide end
// up in ascending energy, the listing's own records unchanged among them;
// comments and every other record stay as they are. Completing a completed
// listing adds nothing. nullopt with *error when an emitter is in no table
// or carries two factors.
std::optional<ListingCompletion> CompleteListing(std::string_view listing,
                                                 const std::vector<PhotonTable>& tables,
                                                 std::string* error);

}  // namespace corvalites::tools
