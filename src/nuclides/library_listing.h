#pragma once
// The printable listing of a library (Save as Text, Print Library): plain
// text with CR LF line ends.

#include <filesystem>
#include <string>

#include "workspace/date_time.h"
#include "workspace/nuclide_library.h"

namespace corvalites {

struct Workspace;

// The listing text, headed with the given date and time.
std::string LibraryListing(const NuclideLibrary& library, const DateStamp& date,
                           const TimeStamp& time);

// Writes the listing of ws.library, dated now, to `path`. Returns 1, or 0
// after telling the user.
[[nodiscard]] int WriteLibraryListing(Workspace& ws, const std::filesystem::path& path);

// "Save Library as Text": asks for a text file (".txt" added to a name
// without extension) and writes the listing there.
[[nodiscard]] int SaveLibraryAsText(Workspace& ws);

}  // namespace corvalites
