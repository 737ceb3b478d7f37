#pragma once
// The steps of nuclide identification, shared by its source files. Not for
// use outside identification.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "nuclides/identification.h"
#include "workspace/nuclide_library.h"

namespace corvalites {

// What the walk knows of the spectrum while it runs.
struct IdentificationScene {
    float energyLow = 0.0f;
    float energyHigh = 0.0f;
    std::vector<float> peakEnergy;  // index = peak number; entry 0 unused
    // The lowest energy of the interpolated efficiency table when one is in
    // use: below it efficiencies are extrapolated and prove nothing.
    std::optional<float> lowestTableEnergy;

    bool InRange(float energy) const { return energy > energyLow && energy < energyHigh; }
    bool BelowTable(float energy) const {
        return lowestTableEnergy && energy <= *lowestTableEnergy;
    }
};

// One nuclide of the library as the walk considers it.
struct Candidate {
    int libraryIndex = -1;
    std::string name;  // as held in the library (8 characters)
    std::span<const GammaLine> lines;
    double halfLifeMinutes = 0.0;  // the longer of its own and its parent's; 0 when none
    bool unconditional = false;

    float ymax = 0.0f;   // strongest emission among the lines in range
    int strongest = -1;  // index into lines of that line, -1 when none

    std::vector<int> matchedPeak;  // per line, 0 when unmatched
    double foundYield = 0.0;
    double totalYield = 0.0;
    std::optional<double> smallestActivity;  // Amin
    float confidence = 0.0f;
    int principalPeak = 0;
};

IdentificationScene MakeScene(const Workspace& ws);

// Ymax and the strongest line among the lines strictly inside the range.
void FindStrongestLine(const IdentificationScene& scene, Candidate& c);

// Matches each line in range to the nearest candidate peak in its window,
// gathers the yields and Amin, and writes the matching lines.
void MatchLines(const Workspace& ws, const IdentificationScene& scene, Candidate& c,
                std::string& diagnostic);

// True when the nuclide's own principal line has a peak; records the peak
// (also the strongest line's peak when only principal peaks are used).
bool PrincipalLineFound(const Workspace& ws, const IdentificationScene& scene, Candidate& c);

// True when every strong line (above half the strongest) has some peak of
// the list (present or not) near it, so its peaks may have been taken by
// background subtraction; true as well when the nuclide has no such line.
bool MayHaveBeenEliminated(const Workspace& ws, const IdentificationScene& scene,
                           const Candidate& c);

// The check of a nuclide neither proved by its principal line nor reported
// unconditionally: expected lines that have no peak although a peak would
// have been big enough to see remove it. False when it fails.
bool ConfirmByLimits(const Workspace& ws, const IdentificationScene& scene, const Candidate& c,
                     const LimitOfDetermination& limit, std::string& diagnostic,
                     std::string& activity);

// Turns the matched lines of the entered nuclide `number` into line
// assignments (line share test, combined lines, room for 1000).
void AssignLines(Workspace& ws, const IdentificationScene& scene, const Candidate& c, int number);

}  // namespace corvalites
