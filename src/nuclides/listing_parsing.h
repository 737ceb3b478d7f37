#pragma once
// Pieces shared by the importers of vendor library listings: text lines,
// numbers, and the collector that turns imported nuclides into a library.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nuclides/nuclide_library.h"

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

// Lines of a text read as bytes; CR, LF and CR LF all end a line.
std::vector<std::string> SplitTextLines(std::string_view text);

// Blank- or tab-separated words.
std::vector<std::string> Tokens(std::string_view line);

// The number that starts at `at` (blanks skipped first); *end is set past it.
// Only finite numbers count.
std::optional<double> NumberAt(std::string_view text, std::size_t at, std::size_t* end = nullptr);

// The first number anywhere in the text (a digit, or '.' before a digit,
// starts it).
std::optional<double> FirstNumber(std::string_view text, std::size_t* end = nullptr);

// "%f %f": two numbers at the start of the line, blanks between.
bool ReadTwoNumbers(std::string_view line, double& first, double& second);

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
