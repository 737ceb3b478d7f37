#pragma once
// Pieces shared by the importers of vendor library listings: text lines,
// numbers, and the collector that turns imported nuclides into a library.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/text_numbers.h"
#include "workspace/nuclide_library.h"

namespace corvalites {

// What an importer made of a listing: the library and notes on what it left
// out.
struct ImportedListing {
    NuclideLibrary library;
    std::vector<std::string> notes;
};

// One nuclide as an importer read it. Emission values are fractions.
struct ImportedNuclide {
    std::string name;
    std::string description;
    double halfLife = 0.0;
    double halfLifeUncert = 0.0;
    char unit = '\0';
    std::vector<StagedLine> lines;  // in listing order
};

// A name of up to 8 characters taken from `at`, ending at the first blank.
std::string NameFrom(std::string_view line, std::size_t at);

// Nuclide names start with the element's symbol.
bool StartsWithLetter(std::string_view text);

// The layout shared by the Spectran and Omnigam listings: a nuclide starts
// at a line with '-' as its third or fourth character and a name after it.
bool StartsDashedNuclide(std::string_view line);

// Gathers imported nuclides into a library: half-life units normalised
// (seconds become minutes), lines put in ascending energy and cut at 199,
// the number of nuclides and the line table bounded.
class ListingCollector {
  public:
    explicit ListingCollector(int nuclideLimit) : nuclideLimit_(nuclideLimit) {}
    void Add(ImportedNuclide nuclide);
    bool full() const { return full_; }
    ImportedListing Finish() { return std::move(result_); }

  private:
    int nuclideLimit_;
    bool full_ = false;
    ImportedListing result_;
};

}  // namespace corvalites
