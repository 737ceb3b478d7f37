#pragma once
// Importing another vendor's library listing: four text layouts, each read by
// its own importer into a library (names, half-lives, units and lines, in
// ascending energy, percentages turned into fractions).

#include <filesystem>
#include <string>
#include <string_view>

#include "nuclides/listing_parsing.h"

namespace corvalites {

struct Workspace;

enum class ListingFormat { Spectran, Omnigam, Gammavision, Genie };

// The chooser's filter for a format: its name and file pattern.
struct ListingFilter {
    const char* name;
    const char* pattern;
};
ListingFilter FilterOf(ListingFormat format);

ImportedListing ParseSpectranListing(std::string_view text);
ImportedListing ParseOmnigamListing(std::string_view text);
ImportedListing ParseGammavisionListing(std::string_view text);
ImportedListing ParseGenieListing(std::string_view text);
ImportedListing ParseListing(std::string_view text, ListingFormat format);

// Replaces ws.library by the nuclides of the listing file. A nuclide whose
// name matches one of the library it replaces keeps that one's description.
// The library is named after the file with ".lib" and marked modified.
// Returns 1, or 0 (library untouched, user told) when the file cannot be
// read or holds no nuclide. The editor asks its own questions (unsaved
// changes, its buffer) before calling this.
[[nodiscard]] int ImportLibraryListing(Workspace& ws, const std::filesystem::path& file,
                                       ListingFormat format);

}  // namespace corvalites
