#pragma once
// The project's source listing of the nuclides it ships (nuclide_sources.csv,
// values from the LNHB/DDEP and Nucleide-LARA tables) and the libraries built
// from it: the analysis, peak search and limit-of-detection libraries and the
// cascade summing library "Sum Peaks Library.txt".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/nuclide_library.h"

namespace corvalites::tools {

inline constexpr const char* kAnalysisLibraryName = "Environmental.lib";
inline constexpr const char* kPeakSearchLibraryName = "EnvSearch.lib";
inline constexpr const char* kDetectionLimitLibraryName = "EnvLOD.lib";
inline constexpr const char* kSumPeaksFileName = "Sum Peaks Library.txt";
// Marks a cascade summing pseudo-nuclide: the name before it is the main
// nuclide's.
inline constexpr char kDerivedMark = '\xE4';

// A line as the evaluated tables give it, per decay of its emitter, and the
// branching that leads to the emitter from the nuclide listed.
struct SourceLine {
    double energy = 0.0;  // keV
    double percent = 0.0;
    double uncertaintyPercent = 0.0;
    std::string emitter;
    double factor = 1.0;
};

// A line of the evaluated tables deliberately kept out of a nuclide.
struct OmittedLine {
    double energy = 0.0;  // keV
    std::string emitter;
    std::string reason;
};

struct SourceNuclide {
    std::string name;
    std::string libraries;  // letters A, S, L
    double halfLifeSeconds = 0.0;
    double halfLifeUncertSeconds = 0.0;
    char unit = 'D';
    std::uint32_t categories = 0;
    double principal = 0.0;  // keV
    std::string parent;
    double parentHalfLifeSeconds = 0.0;
    std::string dataSource;
    std::string description;
    std::string reference;
    std::vector<std::string> composition;  // how a composed nuclide was made
    std::vector<SourceLine> lines;
    std::vector<OmittedLine> omitted;
    bool in(char library) const { return libraries.find(library) != std::string::npos; }
};

// One cascade sum peak: the probability per decay of the main nuclide that
// both photons are emitted is upper % x lower % / population % x factor.
struct SourceSum {
    std::string main;
    double sum = 0.0;
    double upper = 0.0;
    double upperPercent = 0.0;
    double lower = 0.0;
    double lowerPercent = 0.0;
    double populationPercent = 0.0;
    double factor = 1.0;
    std::string note;
    double yieldPercent() const { return upperPercent * lowerPercent / populationPercent * factor; }
};

struct SourceListing {
    std::vector<SourceNuclide> nuclides;
    std::vector<SourceSum> sums;
};

// Reads the listing; nullopt with *error ("line N: ...") when it is not
// well formed or breaks a limit of the library format.
std::optional<SourceListing> ParseSourceListing(std::string_view text, std::string* error);

// The library record of a listed nuclide and its lines (fractions).
NuclideRecord RecordOf(const SourceNuclide& nuclide);
std::vector<StagedLine> StagedLinesOf(const SourceNuclide& nuclide);

NuclideLibrary AnalysisLibrary(const SourceListing& listing);
// The lines of at least half the strongest line of each nuclide marked S.
NuclideLibrary PeakSearchLibrary(const SourceListing& listing);
// The principal line of each nuclide marked L.
NuclideLibrary DetectionLimitLibrary(const SourceListing& listing);
// "Sum Peaks Library.txt": per main nuclide a line with its name and the
// mark, then "Es y E1 E2" lines, CR LF.
std::string SumPeaksText(const SourceListing& listing);

struct ShippedFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};
// Every file the LIBRARIES folder of the examples receives.
std::vector<ShippedFile> ShippedLibraryFiles(const SourceListing& listing);

}  // namespace corvalites::tools
