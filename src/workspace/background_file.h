#pragma once
// Background data files (".bkg"): the peaks of an analysed background
// spectrum with their count rates, kept in the background directory. Reading
// them into the spectrum's background record.

#include <filesystem>
#include <optional>
#include <string>

namespace corvalites {

struct Workspace;

// A background data file is the 16-bit marker 255 and the 2480-byte record.
inline constexpr std::size_t kBackgroundFileSize = 2482;
inline constexpr std::size_t kMaxBackgroundName = 12;  // including ".bkg"

// The background directory of the parameters, or nullopt when its stored text
// names a drive this machine does not map.
std::optional<std::filesystem::path> BackgroundDirectory(const Workspace& ws);

// The name the listing starts with: the current geometry's default background
// file when its calibration names one, else the current background file name.
std::string InitialBackgroundName(const Workspace& ws);

// Reads the named background file of the background directory into the
// spectrum's background record. The peak count is 0 after any failure, so no
// subtraction happens. Returns 1 or 0.
[[nodiscard]] int LoadBackgroundFile(Workspace& ws, const std::string& name);

// The background a spectrum with its own calibration uses: the file named by
// the calibration record, else the parameters' default file. A loaded file's
// name becomes the default; after a failure the previous name stays.
[[nodiscard]] int LoadDefaultBackground(Workspace& ws);

// With subtraction on, after a geometry's calibration was loaded: the
// geometry's default background file is loaded, else (or when it fails) the
// parameters' default. When the geometry names none and the parameters'
// default cannot be loaded, subtraction is switched off. The parameters'
// default name is left as it is, so that a geometry without its own file
// never inherits another geometry's. Returns 1 when a file was loaded.
[[nodiscard]] int LoadGeometryBackground(Workspace& ws);

}  // namespace corvalites
