#pragma once
// Fingerprints of the files a result depends on, so that a laboratory system
// can tell later exactly which calibration and library produced it.

#include <filesystem>
#include <optional>
#include <string>

namespace corvalites {

// SHA-256 of the whole file (found through FindFile), as 64 lower-case hex
// digits; nullopt when the file cannot be opened or read.
std::optional<std::string> Sha256OfFile(const std::filesystem::path& path);

}  // namespace corvalites
