#pragma once
// The cascade summing library "Sum Peaks Library.txt": pseudo-nuclides whose
// lines are the sum peaks of coincident cascade gammas, merged into the
// analysis library before identification.

namespace corvalites {

struct Workspace;

// Merges "LIBRARIES/Sum Peaks Library.txt" under the program directory into
// ws's analysis library and marks the library modified. Returns the number of
// pseudo-nuclides merged; a missing file is passed over silently (0).
[[nodiscard]] int LoadCascadeSummingLibrary(Workspace& ws);

}  // namespace corvalites
