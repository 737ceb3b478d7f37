#pragma once
// Interference sets: the identified nuclides that share peaks, solved
// together. A set grows from the first pending line assignment until no
// other nuclide with a pending assignment touches its peaks; nuclides the
// peaks cannot tell apart are marked undetermined ('?') and thinned out.

#include <string>
#include <vector>

#include "workspace/analysis_results.h"

namespace corvalites {

struct Workspace;

struct InterferenceSet {
    std::vector<int> nuclides;  // identified numbers (from 1), in identification order
    std::vector<int> peaks;     // peak numbers, ascending
    // [row][column]: the number of the nuclide's pending assignment at that
    // peak, 0 when it has none there.
    std::vector<std::vector<int>> cell;

    int rows() const { return static_cast<int>(peaks.size()); }
    int columns() const { return static_cast<int>(nuclides.size()); }
    // Peaks of the column's nuclide in the set.
    int PeakCount(int column) const;
    // The row of a peak number, -1 when the peak is not in the set.
    int RowOf(int peak) const;
};

enum class SetForming {
    Formed,   // a set ready to solve
    Nothing,  // no assignment is pending
    TooBig,   // more than 79 nuclides (or peaks beyond the list)
};

// Gathers the set of the first pending assignment (steps of growth only).
SetForming CollectInterferenceSet(const QuantitativeResults& quant, int peakCount,
                                  InterferenceSet& set);

// Collects a set and applies the rules that keep it solvable: while it has
// more nuclides than peaks, all its nuclides are marked '?' and the one with
// the fewest peaks (then the lower confidence, then the first) is dropped;
// while two nuclides have exactly the same peaks, the nuclides with those
// peaks are marked '?' and the later of the two is dropped.
SetForming FormInterferenceSet(QuantitativeResults& quant, int peakCount, InterferenceSet& set);

// Takes a nuclide out of the solving: its assignments are no longer pending.
void DropNuclide(QuantitativeResults& quant, int nuclide);

// True while some assignment is pending.
bool AnyPending(const QuantitativeResults& quant);

// The nuclide's name as reported: 8 characters with its report flag in the
// eighth (blank when it has none).
std::string ReportName(const Workspace& ws, int nuclide);

}  // namespace corvalites
