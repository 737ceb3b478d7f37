#pragma once
// The peak shape list file (".shp"): the energies a shape calibration uses,
// one per line after a title line and an empty line, CR LF.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvalites {

inline constexpr const char* kShapeListExtension = ".shp";
inline constexpr const char* kShapeListFilter = "Peak Shape List Files (*.shp)";

// The energies of a list file's text: the first number of every line after
// the first two; lines without a finite number above 0 are skipped.
std::vector<float> ParseShapeList(std::string_view text);

// Reads a list file (found case-insensitively); nullopt when it cannot be read.
std::optional<std::vector<float>> ReadShapeList(const std::filesystem::path& path);

// The text of a list file: the title, an empty line, then every energy above
// 0 as "%8.3f".
std::string ShapeListText(std::span<const float> energies);

// Writes the list file whole (through a temporary beside it), over a file of
// that name in another letter case when there is one. False when it
// could not be written; the file is then as it was.
[[nodiscard]] bool WriteShapeList(const std::filesystem::path& path,
                                  std::span<const float> energies);

}  // namespace corvalites
