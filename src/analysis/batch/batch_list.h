#pragma once
// The batch list "batchspc.$$$": one spectrum file name per line, CR LF after
// each. Names are plain: the batch runs in the directory it was built from.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvalites {

inline constexpr const char* kBatchListName = "batchspc.$$$";

// The names of a list image, up to its first empty line or its end. CR, LF
// and CR LF all end a line.
std::vector<std::string> ParseBatchList(std::span<const std::uint8_t> bytes);

// The list image: each name and CR LF.
std::string BatchListText(const std::vector<std::string>& names);

// Writes the list (replacing it). Every name must be a plain file name; a
// name that is not gives *badName and nothing is written. Returns true when
// written.
[[nodiscard]] bool WriteBatchList(const std::filesystem::path& path,
                                  const std::vector<std::string>& names,
                                  std::string* badName = nullptr);

}  // namespace corvalites
