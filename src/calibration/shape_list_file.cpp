#include "calibration/shape_list_file.h"

#include <cmath>
#include <cstdint>

#include "numeric/report_format.h"
#include "numeric/text_numbers.h"
#include "platform/file_io.h"

namespace corvalites {

std::vector<float> ParseShapeList(std::string_view text) {
    std::vector<float> energies;
    const std::vector<std::string> lines = SplitTextLines(text);
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const auto value = NumberAt(lines[i], 0);
        // A number beyond float range would turn into inf; an energy not
        // above 0 names no line (and would take a peak near channel 0).
        const float energy = value ? static_cast<float>(*value) : 0.0f;
        if (std::isfinite(energy) && energy > 0.0f) energies.push_back(energy);
    }
    return energies;
}

std::optional<std::vector<float>> ReadShapeList(const std::filesystem::path& path) {
    const auto bytes = ReadWholeFile(path);
    if (!bytes) return std::nullopt;
    return ParseShapeList(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::string ShapeListText(std::span<const float> energies) {
    std::string text = "Energies Used for Shape Calibration\r\n\r\n";
    for (float e : energies)
        if (e > 0.0f && std::isfinite(e)) AppendFormatted(text, "%8.3f\r\n", e);
    return text;
}

bool WriteShapeList(const std::filesystem::path& path, std::span<const float> energies) {
    const std::string text = ShapeListText(energies);
    // A list already there under another letter case is replaced, not doubled.
    return WriteFileAtomically(
        FindFile(path).value_or(path),
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                      text.size()));
}

}  // namespace corvalites
