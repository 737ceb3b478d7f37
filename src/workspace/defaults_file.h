#pragma once
// Defaults files ("DefaultFiles/<application>.%03d" with the detector number,
// "Normal.000" for detector 0) and reference defaults files ("ref_dflt.%03d").
//
// Defaults file layout:
//      0  1936  AnalysisParameters
//   1936    16  user password field (see passwords.h)
//   1952    16  manager password field
// The password fields are written into every defaults file and read only from
// "Normal.000". A reference file holds the 1936-byte record alone.

#include <cstddef>
#include <filesystem>
#include <string>

namespace corvalites {

struct Workspace;

inline constexpr std::size_t kUserPasswordAt = 1936;
inline constexpr std::size_t kManagerPasswordAt = 1952;
inline constexpr std::size_t kDefaultsFileSize = 1968;

// The defaults file of an application and detector. A name that is not a
// valid application name is replaced by "Normal", so no path leaves
// "DefaultFiles".
std::filesystem::path DefaultsFilePath(const Workspace& ws, const std::string& appName,
                                       int detector);

// Stores the checksum and writes the record to "Normal.000" and to the file of
// the current application and DetectorNumber. Returns 1 when both were written.
[[nodiscard]] int SaveDefaults(Workspace& ws);

// "ref_dflt.%03d" of DetectorNumber in the working directory.
std::filesystem::path ReferenceFilePath(const Workspace& ws);
// Writes the reference defaults of the current detector, asking before an
// existing file is replaced. Returns 1 when written.
[[nodiscard]] int SaveReference(Workspace& ws);

}  // namespace corvalites
