#pragma once
// "Peak data.bin": the peak list of the last complete fit, saved in the
// working directory so that a spectrum fitted once can be reopened without
// searching and fitting again.
//
// Little-endian, 36040 bytes:
//      0     4  marker, int32 -1
//      4    32  spectrum file name, NUL-terminated, zero-padded
//     36     4  peak count N
//     40  2000  centroid, float[500] (entry 0 holds no peak)
//   2040  2000  nearest channel, int32[500]
//   4040  2000  region start, int32[500]
//   6040  2000  region end, int32[500]
//   8040  2000  peak start, int32[500]
//  10040  2000  peak end, int32[500]
//  12040  2000  region continuum code, int32[500]
//  14040  2000  significance, float[500]
//  16040  2000  net area, float[500]
//  18040  2000  net area uncertainty, float[500]
//  20040  2000  gammas per second, float[500]
//  22040  2000  gammas per second uncertainty, float[500]
//  24040  2000  FWHM, float[500]
//  26040  2000  goodness of fit, float[500]
//  28040  2000  library energy flag, int32[500]
//  30040  2000  fixed position flag, int32[500]
//  32040  2000  library inserted flag, int32[500]
//  34040  2000  fitted flag, int32[500]
// The fitted area and its uncertainty are not stored.

#include <cstdint>
#include <string>
#include <vector>

#include "workspace/peak_list.h"

namespace corvalites {

struct Workspace;

inline constexpr const char* kPeakListFileName = "Peak data.bin";
inline constexpr std::size_t kPeakListFileSize = 36040;
inline constexpr int kStoredPeakEntries = 500;
inline constexpr int kMaxStoredPeaks = kStoredPeakEntries - 1;
inline constexpr std::size_t kStoredNameSize = 32;

// The file image of a list of at most 499 peaks under a name of at most 31
// characters (longer names are cut).
std::vector<std::uint8_t> EncodePeakListFile(const PeakList& list, const std::string& name);

// Writes the list of the current spectrum, replacing the file whole. A list
// of more than 499 peaks, or a spectrum name that does not fit the file, is
// not saved: the user is told and an older file is removed, so that it can
// never be restored in place of this analysis. Returns 1 when written.
[[nodiscard]] int SavePeakList(Workspace& ws);

// Restores the saved list when it belongs to the current spectrum: the name
// matches in any letter case, the file is not older than the spectrum file,
// and every centroid lies inside the spectrum in ascending order. Not for
// spectra from an MCA, nor Genie CNF spectra whose header is ignored. The
// count is clamped to 499; a short file leaves the list empty. Returns 1 when
// restored (the list then counts as searched and fitted).
[[nodiscard]] int LoadPeakList(Workspace& ws);

}  // namespace corvalites
