#pragma once
// The certified data of an efficiency calibration source: the source data
// file (".efc", read and written) and the ISOCS data file (".ecc", read
// only), held in memory as EfficiencySourceData.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvalites {

struct Workspace;

inline constexpr int kMaxSourceLines = 50;

// One certified line. The type's first letter decides what value holds:
// 'A' an activity, 'G' a gamma emission rate, 'E' an efficiency in percent.
struct SourceLine {
    std::string type = "ACT";  // at most 3 characters
    float energy = 0.0f;       // keV
    float value = 0.0f;
    float uncertainty = 0.0f;  // percent
    std::string nuclide;       // at most 9 characters
    std::string units = "Bq";  // B, K, M or U (Bq, kBq, MBq, uCi)
    std::string referenceDate;
    std::string referenceTime = "12:00";
    char totalFlag = 'N';  // 'Y': the value is for the whole standard

    char kind() const { return type.empty() ? '\0' : type[0]; }
};

struct EfficiencySourceData {
    std::string title;            // at most 39 characters
    std::string description;      // geometry description, at most 39
    std::string sampleSizeUnits;  // at most 4 characters when read
    std::string standardMassUnits;
    std::string standardWeightUnits;
    std::string backgroundFile;  // a plain name of at most 12 characters
    float crossover = 0.0f;      // keV; 0 = one section only
    float sampleSize = 1.0f;
    float standardMass = 1.0f;  // factor on the activities
    float standardWeight = 0.0f;
    float totalUncertainty = 0.0f;  // percent
    std::vector<SourceLine> lines;  // at most kMaxSourceLines
};

// A fresh record: sample size and standard mass 1, the standard weight and
// its units those of the spectrum.
EfficiencySourceData EmptySourceData(float sampleWeight, std::string_view weightUnits);

// What a read found besides the data: lines that were dropped and why.
struct SourceReadNotes {
    int linesBeyondLimit = 0;  // usable lines after the 50th, ignored
    int unusedLines = 0;       // data lines that could not be read or have no value
};

// Reads the text of a ".efc" file into data (which the caller has reset).
// Keyword lines fill the header; data lines whose energy and value are above
// 0 become source lines. A standard weight above 0 of the spectrum
// (sampleWeight) replaces the file's. Returns the number of source lines.
int ParseSourceData(std::string_view text, float sampleWeight, std::string_view weightUnits,
                    EfficiencySourceData& data, SourceReadNotes* notes);

// Reads the text of an ISOCS ".ecc" file: description, source area and the
// energy-efficiency lines (as "Eff" lines, efficiency in percent).
int ReadIsocsData(std::string_view text, EfficiencySourceData& data, SourceReadNotes* notes);

// The ".efc" text of the data, CR LF lines.
std::string FormatSourceData(const EfficiencySourceData& data);

// Writes the ".efc" file whole; "Could not create the file: %s" on failure.
// Returns 1 or 0.
[[nodiscard]] int WriteSourceData(Workspace& ws, const EfficiencySourceData& data,
                                  const std::filesystem::path& path);

}  // namespace corvalites
