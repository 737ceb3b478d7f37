#pragma once
// The gamma lines the simulator draws, per nuclide: from one of our library
// files (.lib, with the cascade sums of "Sum Peaks Library.txt" beside it) or
// from the source listing the shipped libraries are built from (.csv, with
// its SUM records).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvalites::simulate {

struct EmittedLine {
    double energy = 0.0;    // keV
    double emission = 0.0;  // per decay, fraction
};

// Two coincident photons absorbed together: a peak at their summed energy.
struct CascadeSum {
    double energy = 0.0;  // keV
    double yield = 0.0;   // both photons emitted, per decay, fraction
    double upper = 0.0;   // keV of the two photons
    double lower = 0.0;
};

struct NuclideData {
    std::string name;
    double halfLifeSeconds = 0.0;  // 0: no decay correction
    std::vector<EmittedLine> lines;
    std::vector<CascadeSum> sums;
};

struct LineCatalogue {
    std::vector<NuclideData> nuclides;
    // By name, without regard to letter case or padding blanks; null when
    // absent.
    const NuclideData* Find(std::string_view name) const;
};

// False with *error when the file cannot be read or is not a library or
// listing (a damaged library is refused whole).
bool LoadLineCatalogue(const std::filesystem::path& path, LineCatalogue& out, std::string* error);

// The cascade sums of a "Sum Peaks Library.txt" text ("name\xE4 ..." heads a
// nuclide, then "Es y% E1 E2" lines) added to the catalogue's nuclides.
// Returns the number of sums taken; lines of other shapes are passed over.
int AddCascadeSums(std::string_view text, LineCatalogue& catalogue);

}  // namespace corvalites::simulate
