#pragma once
// The evaluated photon tables the listing's lines come from (LNHB/DDEP and
// Nucleide-LARA, flattened to one row per photon line with the columns
// nuclide, energy_keV, intensity_pct, intensity_unc_pct, type, origin, ...).

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvalites::tools {

// One photon line per decay of the nuclide it is filed under. The texts are
// kept as the table writes them, so that a listing record repeats them.
struct PhotonRow {
    double energy = 0.0;   // keV
    double percent = 0.0;  // per decay
    std::string energyText;
    std::string percentText;
    std::string uncertaintyText;  // may be empty
    std::string type;             // "g", "XKa1", "XK'b1", "XL", "g511", ...
    std::string origin;           // the atom or level the photon comes from
};

// Rows by nuclide, in table order.
using PhotonTable = std::map<std::string, std::vector<PhotonRow>>;

// Reads a table. Rows repeated with only their coincidence column different
// (the LARA tables give a line once per coincidence) are kept once; rows
// without an energy or intensity are passed over. nullopt with *error when
// a needed column is missing or a number cannot be read.
std::optional<PhotonTable> ParsePhotonTable(std::string_view csv, std::string* error);

// Gamma lines and K X-rays, the photons a germanium spectrum shows as peaks
// of their own (L X-rays lie below the usual discriminator; "g511" is
// annihilation radiation, the same peak for every positron emitter).
bool IsPeakPhotonType(std::string_view type);

}  // namespace corvalites::tools
