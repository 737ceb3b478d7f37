#pragma once
// The peak list of the current spectrum: every peak the search, the fit, the
// library search and the user put there, numbered from 1 in ascending
// centroid (entry 0 holds no peak).

#include <array>
#include <cstdint>
#include <vector>

namespace corvalites {

inline constexpr int kPeakListRoom = 1000;  // entries 0-999, so at most 999 peaks
inline constexpr int kSearchPeakLimit = 900;
inline constexpr int kRecentChannelCount = 10;
// Peaks inserted by hand, by the library search or from the auxiliary peaks
// file carry this significance (the fitting tells them apart by it).
inline constexpr float kInsertedSignificance = 10.0f;

struct PeakRecord {
    float centroid = 0.0f;  // fractional channel
    std::int32_t nearestChannel = 0;
    std::int32_t regionStart = 0;  // the fitting region the peak was last fitted in
    std::int32_t regionEnd = 0;
    std::int32_t peakStart = 0;  // limits of the peak itself (summation)
    std::int32_t peakEnd = 0;
    // 0: region and continuum chosen automatically; else |code| is the
    // continuum used (2 linear, 3 non-linear, 1 step), negative with the
    // step-like-continuum mark.
    std::int32_t continuumCode = 0;
    // Negative while the search runs for a peak of the second-difference rescan.
    float significance = 0.0f;
    float fittedArea = 0.0f;        // counts
    float fittedAreaUncert = 0.0f;  // percent
    float netArea = 0.0f;           // after background subtraction and pulser correction
    float netAreaUncert = 0.0f;     // percent
    float gammasPerSecond = 0.0f;
    float gammasPerSecondUncert = 0.0f;  // percent
    float fwhm = 0.0f;                   // keV, or channels without an energy gain
    float goodnessOfFit = 0.0f;          // reduced chi-square of its region
    std::int32_t libraryEnergy = 0;      // at an energy of the peak search library ("*")
    std::int32_t fixedPosition = 0;      // position fitting must not move it (" X")
    std::int32_t libraryInserted = 0;    // added by the library search ("+")
    std::int32_t fitted = 0;             // its region was fitted and the peak kept
    // Put in by the library search without unconditional reporting (and kept
    // by its single-peak test); not stored in the peak list file. A region of
    // such peaks only keeps the calibrated width.
    bool libraryTrial = false;
    // Attribution mark of the nuclide analysis: set for every entry when the
    // list is cleared, cleared when a reported nuclide's line uses the peak.
    bool unidentified = true;
    // An unidentified fitted peak with a net area uncertainty under 30 %
    // (shown 'U' in the peak list).
    bool significantUnidentified = false;
    // The fitted width lies at the limit the calibration allows ("!" in the
    // peak fit report): often two lines fitted as one. Not stored in the file.
    bool widthAtLimit = false;
};

struct PeakList {
    int count = 0;
    std::vector<PeakRecord> entries = std::vector<PeakRecord>(kPeakListRoom);
    int currentPeak = 0;  // last inserted, selected or handled; -1 when none
    // The channels of the last ten insertions, so that the residual search
    // does not propose again a peak that was just removed.
    std::array<int, kRecentChannelCount> recentChannels{};
    int ringPosition = 0;
    int pulserPeak = 0;  // the peak of the pulser correction, 0 when none
    // Set when the search filled the list to its limit: every stage of the
    // search stops (the user's abort is the workspace stop flag).
    bool tooManyPeaks = false;

    PeakRecord& operator[](int number) { return entries[static_cast<std::size_t>(number)]; }
    const PeakRecord& operator[](int number) const {
        return entries[static_cast<std::size_t>(number)];
    }
    bool full() const { return count >= kPeakListRoom - 1; }
};

// True when a peak's centroid lies within [x - t, x + t].
bool PeakWithin(const PeakList& list, double x, double t);

// The first peak whose centroid is greater than x (count + 1 when none).
int FirstPeakAbove(const PeakList& list, double x);

}  // namespace corvalites
