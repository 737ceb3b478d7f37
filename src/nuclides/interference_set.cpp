/*
 * Gathers, from the pending line assignments, a closed set of nuclides and the peaks their lines
 * fall on. A cell table links each peak row and nuclide column to the index of the assignment plus
 * one. FormInterferenceSet collects a set and checks it. While the set has more nuclides than
 * peaks, or two nuclides occupy the same peaks, it marks those nuclides undetermined and drops one
 * by clearing its pending assignments, then collects again. Pending flags in quant.assignments are
 * the state carried from round to round. Nuclide numbers are 1-based into quant.identified, and
 * peak numbers run from 1 to peakCount.
 */
#include "nuclides/interference_set.h"

#include <algorithm>

#include "workspace/workspace.h"

namespace corvalites {
namespace {

// Nuclide numbers are 1-based: number 1 is identified[0]. The number is not range-checked here.
NuclideResult& Nuclide(QuantitativeResults& q, int number) {
    return q.identified[static_cast<std::size_t>(number - 1)];
}

// An assignment the solving may use: pending, of a nuclide in the list, at a
// peak of the list.
bool Usable(const LineAssignment& a, int identifiedCount, int peakCount) {
    // Out-of-range numbers are left out so they can never index the membership tables or the
    // result list.
    return a.pending != 0 && a.nuclide >= 1 && a.nuclide <= identifiedCount && a.peak >= 1 &&
           a.peak <= peakCount;
}

// The column of the nuclide to drop while the set has more nuclides than
// peaks: the fewest peaks, then the lower confidence, the first of equals.
int FewestPeaks(const QuantitativeResults& q, const InterferenceSet& set) {
    // A later column replaces the chosen one only with strictly fewer peaks, or equal peaks and
    // strictly lower confidence. For example, columns with 2, 1, 1 peaks and confidences 0.9, 0.8,
    // 0.5 give column 2.
    int chosen = 0;
    for (int c = 1; c < set.columns(); ++c) {
        const int peaks = set.PeakCount(c);
        const int best = set.PeakCount(chosen);
        const float conf = q.identified[static_cast<std::size_t>(set.nuclides[c] - 1)].confidence;
        const float bestConf =
            q.identified[static_cast<std::size_t>(set.nuclides[chosen] - 1)].confidence;
        if (peaks < best || (peaks == best && conf < bestConf)) chosen = c;
    }
    return chosen;
}

bool SamePeaks(const InterferenceSet& set, int a, int b) {
    // Only whether a row is occupied is compared, not which assignment occupies it.
    for (int r = 0; r < set.rows(); ++r)
        if ((set.cell[r][a] != 0) != (set.cell[r][b] != 0)) return false;
    return true;
}

void Mark(QuantitativeResults& q, int nuclide) {
    NuclideResult& n = Nuclide(q, nuclide);
    // An existing flag is kept; only an unflagged nuclide becomes undetermined.
    if (n.flag == kFlagNone) n.flag = kFlagUndetermined;
}

}  // namespace

int InterferenceSet::PeakCount(int column) const {
    int n = 0;
    for (int r = 0; r < rows(); ++r) n += cell[r][column] != 0 ? 1 : 0;
    return n;
}

int InterferenceSet::RowOf(int peak) const {
    // Binary search, so peaks must be sorted; -1 when the peak is not in the set.
    const auto it = std::lower_bound(peaks.begin(), peaks.end(), peak);
    return it != peaks.end() && *it == peak ? static_cast<int>(it - peaks.begin()) : -1;
}

bool AnyPending(const QuantitativeResults& quant) {
    return std::any_of(quant.assignments.begin(), quant.assignments.end(),
                       [](const LineAssignment& a) { return a.pending != 0; });
}

// Every assignment of the nuclide stops being pending, but the dropped mark is set only for a
// number inside the list.
void DropNuclide(QuantitativeResults& quant, int nuclide) {
    for (LineAssignment& a : quant.assignments)
        if (a.nuclide == nuclide) a.pending = 0;
    if (nuclide >= 1 && nuclide <= static_cast<int>(quant.identified.size()))
        Nuclide(quant, nuclide).dropped = true;
}

SetForming CollectInterferenceSet(const QuantitativeResults& quant, int peakCount,
                                  InterferenceSet& set) {
    // The reset clears whatever a previous round left in the set.
    set = InterferenceSet{};
    const int identified = static_cast<int>(quant.identified.size());
    const auto& as = quant.assignments;
    // Seeding with the first usable assignment means sets are formed in the order of the
    // assignment list.
    const auto first = std::find_if(as.begin(), as.end(), [&](const LineAssignment& a) {
        return Usable(a, identified, peakCount);
    });
    if (first == as.end()) return SetForming::Nothing;

    // Grow until closed: the peaks of the set's nuclides bring in every other
    // nuclide with a pending assignment there. Membership is kept in tables
    // so each round costs one pass over the assignments.
    std::vector<char> nuclideIn(static_cast<std::size_t>(identified) + 1, 0);
    // Both tables get one extra entry because nuclide and peak numbers start at 1.
    std::vector<char> peakIn(static_cast<std::size_t>(peakCount) + 1, 0);
    auto addNuclide = [&](int n) {
        set.nuclides.push_back(n);
        nuclideIn[static_cast<std::size_t>(n)] = 1;
    };
    addNuclide(first->nuclide);
    // Each round first adds the peaks of all members, then admits outsiders with a usable
    // assignment at one of those peaks. The loop ends after a round that admits no one. For
    // example, A at peaks 3 and 5, B at 5 and 7, and C at 7: round one takes 3 and 5 and admits B,
    // round two takes 7 and admits C, and round three adds nothing.
    for (bool grew = true; grew;) {
        grew = false;
        for (const LineAssignment& a : as)
            if (Usable(a, identified, peakCount) &&
                nuclideIn[static_cast<std::size_t>(a.nuclide)] &&
                !peakIn[static_cast<std::size_t>(a.peak)]) {
                set.peaks.push_back(a.peak);
                peakIn[static_cast<std::size_t>(a.peak)] = 1;
            }
        for (const LineAssignment& a : as) {
            if (!Usable(a, identified, peakCount) || nuclideIn[static_cast<std::size_t>(a.nuclide)])
                continue;
            if (peakIn[static_cast<std::size_t>(a.peak)]) {
                addNuclide(a.nuclide);
                grew = true;
            }
        }
        // Limits are checked after every round; TooBig returns the set partly filled.
        if (static_cast<int>(set.nuclides.size()) > kSetNuclideLimit ||
            static_cast<int>(set.peaks.size()) > kSetPeakLimit)
            return SetForming::TooBig;
    }
    // Sorting orders the columns by nuclide number and lets RowOf search the peaks.
    std::sort(set.nuclides.begin(), set.nuclides.end());
    std::sort(set.peaks.begin(), set.peaks.end());

    set.cell.assign(set.peaks.size(), std::vector<int>(set.nuclides.size(), 0));
    for (std::size_t k = 0; k < as.size(); ++k) {
        const LineAssignment& a = as[k];
        if (!Usable(a, identified, peakCount)) continue;
        const auto col = std::find(set.nuclides.begin(), set.nuclides.end(), a.nuclide);
        if (col == set.nuclides.end()) continue;
        // Closure guarantees that every usable assignment of a member has its peak in the set, so
        // RowOf does not return -1 here.
        int& slot = set.cell[static_cast<std::size_t>(set.RowOf(a.peak))]
                            [static_cast<std::size_t>(col - set.nuclides.begin())];
        // Identification combines lines at one peak; should two still meet,
        // the first explains the peak and the other goes with the nuclide.
        if (slot == 0) slot = static_cast<int>(k) + 1;
    }
    return SetForming::Formed;
}

SetForming FormInterferenceSet(QuantitativeResults& quant, int peakCount, InterferenceSet& set) {
    // Each round drops one nuclide, so the rules end.
    for (;;) {
        const SetForming formed = CollectInterferenceSet(quant, peakCount, set);
        if (formed != SetForming::Formed) return formed;
        // With more nuclides than peaks the set cannot be solved. Every member is marked, one is
        // dropped, and the set is collected again.
        if (set.columns() > set.rows()) {
            for (int n : set.nuclides) Mark(quant, n);
            DropNuclide(quant, set.nuclides[static_cast<std::size_t>(FewestPeaks(quant, set))]);
            continue;
        }
        bool dropped = false;
        for (int a = 0; a < set.columns() && !dropped; ++a) {
            for (int b = a + 1; b < set.columns() && !dropped; ++b) {
                // Two nuclides with identical peak patterns cannot be told apart. Every column
                // sharing column a's pattern is marked, and the later column b is dropped while a
                // stays.
                if (!SamePeaks(set, a, b)) continue;
                for (int c = 0; c < set.columns(); ++c)
                    if (SamePeaks(set, a, c)) Mark(quant, set.nuclides[c]);
                DropNuclide(quant, set.nuclides[b]);
                dropped = true;
            }
        }
        if (!dropped) return SetForming::Formed;
    }
}

std::string ReportName(const Workspace& ws, int nuclide) {
    const NuclideResult& n = ws.quant.identified[static_cast<std::size_t>(nuclide - 1)];
    std::string name =
        PaddedName(ws.library.records[static_cast<std::size_t>(n.libraryIndex)].name.str());
    // The flag character overwrites the last character of the padded name.
    name[kNuclideNameSize - 1] = n.flag;
    return name;
}

}  // namespace corvalites
