#pragma once
// The density correction: one counting geometry efficiency-calibrated with
// standards of several weights, each calibration kept whole as a 512-byte
// calibration record in the density correction file "DET_%02d.EFF" of the
// calibration directory. The efficiency for a sample is interpolated between
// the standards by the sample's weight.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "calibration/evaluation_context.h"
#include "workspace/detector_calibration.h"
#include "workspace/sample_info.h"

namespace corvalites {

struct Workspace;

// A new density correction file holds this many zeroed records.
inline constexpr int kNewDensityFileRecords = 50;
// Geometry numbers with a meaning in the file: 0 ends the list, -1 is deleted.
inline constexpr std::int16_t kDensityListEnd = 0;
inline constexpr std::int16_t kDensityDeleted = -1;

std::string DensityFileName(int detector);  // "DET_%02d.EFF"

// The detector whose density correction file applies: DetectorFile, else
// DetNum, else the parameters' DetectorNumber.
int DensityDetector(const Workspace& ws);

// The density correction file of the density detector (the name found in any
// letter case); nullopt when the calibration directory is unknown.
std::optional<std::filesystem::path> DensityFilePath(const Workspace& ws);

// The records of one geometry in file order: reading stops at a record of
// geometry 0 or one cut short by the end of the file; deleted records (-1) are
// skipped. Records whose weight is not a finite number are left out. Empty
// when there is no file.
std::vector<DetectorCalibration> ReadDensityRecords(const Workspace& ws, int geometry);

// One standard of the density table at one energy.
struct DensityEntry {
    float weight = 0.0f;       // grams
    float efficiency = 0.0f;   // fraction
    float uncertainty = 0.0f;  // relative, fraction
};

// The table at an energy, sorted by weight ascending.
std::vector<DensityEntry> DensityTable(const std::vector<DetectorCalibration>& records,
                                       const EvaluationContext& ctx, float energy);

// The context of the current spectrum without the corrections on top of the
// efficiency, in which the density records are evaluated.
EvaluationContext UncorrectedContext(const Workspace& ws);

// The sample's weight in grams (SampleWht x 1000 when its units say "kg").
float SampleWeightGrams(const SampleInfo& info);

// The efficiency at a sample weight from a sorted table: the lightest or the
// heaviest standard's outside their range, else linear between the two
// standards around it with the heavier one's uncertainty. 0 (and *uncertainty
// 0) with fewer than two standards.
float InterpolateDensity(const std::vector<DensityEntry>& table, float weight, float* uncertainty);

// The density-corrected efficiency of the current sample at an energy, read
// from the density correction file for the current geometry; 0 when fewer
// than two weights are calibrated. *uncertainty may be null.
float DensityCorrectedEfficiency(const Workspace& ws, float energy, float* uncertainty);

// The same from the records CheckDensityCorrection kept, for EfficiencyAt
// while the correction is in force (no file read per efficiency).
float DensityEfficiencyInForce(const Workspace& ws, float energy, float* uncertainty);

// Decides whether the density correction is in force for the current
// spectrum and keeps its records for EfficiencyAt. Unless quiet (automated
// runs are always quiet) the user is told why it cannot be. Returns the state.
bool CheckDensityCorrection(Workspace& ws, bool quiet);

// What the density correction of the current spectrum takes from the sample
// information; the sample dialogue decides again when it changed.
struct DensityInputs {
    float weight = 0.0f;  // SampleWht as entered
    std::string units;    // WeightUnits
    int geometry = 0;     // GeomNum
    friend bool operator==(const DensityInputs&, const DensityInputs&) = default;
};
DensityInputs DensityInputsOf(const Workspace& ws);

// After the sample's weight or geometry changed (the sample information
// dialogue): with the density correction on, it is decided again, telling
// the user. Returns whether it is in force.
bool RecomputeDensityCorrection(Workspace& ws);

// True when EfficiencyAt uses the density correction: the option is on and
// CheckDensityCorrection put it in force for the current geometry.
bool DensityCorrectionInForce(const Workspace& ws);

// Why the density correction that the parameters ask for is not in force;
// empty when it is, or is not asked for.
std::string MissingDensityCorrection(const Workspace& ws);

// Writes the current record into the density correction file: over the
// record of the same geometry and standard weight (after asking), else into
// the first free slot, else after the last record. A new file gets 50 zeroed
// records first. Returns 1, or 0 with the reason told; nothing is written on
// failure.
[[nodiscard]] int UpdateDensityFile(Workspace& ws);

// Deletes (marks -1) the record of a geometry whose standard weight is the
// one shown ("%7.2f") in the selected line of the weights list, after asking.
// Lines 0 and 1 are the headings. Returns 1 when deleted.
[[nodiscard]] int DeleteDensityWeight(Workspace& ws, int geometry, int selectedLine,
                                      const std::string& lineText);

}  // namespace corvalites
