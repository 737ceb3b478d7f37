#pragma once
// Merging spectra: several spectrum files summed into one, "Sum_Spec.dat".

#include <filesystem>
#include <vector>

namespace corvalites {

struct Workspace;

inline constexpr const char* kMergeDialogTitle = "Merge Spectral data files";
inline constexpr const char* kMergedSpectrumName = "Sum_Spec.dat";

// Sums `files` (chosen in the "Merge Spectral data files" dialogue, each in
// the format its extension gives). With several files the first replaces the
// current spectrum; with one it is added to the current spectrum (or opened,
// when there is none). Counts, live and true times are summed and the sample
// information is the last file's. The result is named "Sum_Spec.dat" and
// marked modified. A file that cannot be read or has another channel count
// ends the merge with its message and the previous spectrum comes back: a
// partial sum is never kept. Returns 1 when merged, else 0.
[[nodiscard]] int MergeSpectra(Workspace& ws, const std::vector<std::filesystem::path>& files,
                               bool interactive);

}  // namespace corvalites
