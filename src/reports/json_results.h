#pragma once
// The results of the last analysis as one JSON document, for laboratory
// systems that read results by program rather than from the text reports.
// The layout is documented in docs/json-results.md and, as a JSON Schema, in
// docs/corvalites-results.schema.json.

#include <filesystem>
#include <string>

namespace corvalites {

struct Workspace;

// Raised when a field is removed, renamed or changes its meaning or units;
// added fields keep the version.
inline constexpr int kJsonResultsSchemaVersion = 1;

// Written in the working directory by /json without a path.
inline constexpr const char* kDefaultJsonResultsName = "Results.json";

// The document as text (two-space indented, UTF-8). Values that are not
// finite numbers are written as null.
std::string JsonResultsText(const Workspace& ws);

// Writes the document to `target`, replacing it whole. Returns 1, or 0 after
// telling the user that the file could not be written.
[[nodiscard]] int WriteJsonResults(const Workspace& ws, const std::filesystem::path& target);

}  // namespace corvalites
