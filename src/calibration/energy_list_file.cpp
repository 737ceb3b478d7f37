#include "calibration/energy_list_file.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric/report_format.h"
#include "numeric/text_numbers.h"
#include "platform/file_io.h"

namespace corvalites {
namespace {

// First line of a list that sets the calibration: a word, then the energy
// coefficients 0, 1 and 2.
constexpr std::string_view kCoefficientsWord = "coefficients";
constexpr std::size_t kFirstEnergyLine = 2;

bool FitsAFloat(double value) {
    return std::fabs(value) <= std::numeric_limits<float>::max();
}

std::optional<std::array<float, 3>> CoefficientsOf(const std::string& line) {
    const std::vector<std::string> words = Tokens(line);
    std::array<float, 3> k{};
    // The word, coefficients 0 and 1 at least: a shorter line gives no gain.
    if (words.size() < 3) return std::nullopt;
    for (std::size_t i = 0; i < 3 && i + 1 < words.size(); ++i) {
        std::size_t end = 0;
        const auto value = NumberAt(words[i + 1], 0, &end);
        if (!value || !FitsAFloat(*value)) {
            if (i < 2) return std::nullopt;
            break;  // no coefficient 2: a first-order calibration
        }
        k[i] = static_cast<float>(*value);
    }
    if (k[1] == 0.0f) return std::nullopt;
    return k;
}

}  // namespace

EnergyListContents ParseEnergyList(std::string_view text) {
    EnergyListContents contents;
    const std::vector<std::string> lines = SplitTextLines(text);
    if (lines.empty()) return contents;
    if (ToLowerAscii(lines[0]).find(kCoefficientsWord) != std::string::npos) {
        contents.coefficients = CoefficientsOf(lines[0]);
        if (contents.coefficients) return contents;
    }
    for (std::size_t i = kFirstEnergyLine; i < lines.size(); ++i) {
        const auto number = NumberAt(lines[i], 0);
        if (!number || !FitsAFloat(*number)) continue;
        // Judged as the float it becomes: a tiny number is 0 there.
        const float energy = static_cast<float>(*number);
        if (!(energy > 0.0f)) continue;
        if (contents.energies.size() >= static_cast<std::size_t>(kMaxCalibrationPoints)) {
            contents.truncated = true;
            break;
        }
        contents.energies.push_back(energy);
    }
    return contents;
}

std::string EnergyListText(const CalibrationPoints& list) {
    std::string text = std::string(kEnergyListTitle) + "\r\n\r\n";
    const int count = std::min(std::max(list.count, 0), kMaxCalibrationPoints);
    for (int i = 0; i < count; ++i) {
        const float energy = list.points[static_cast<std::size_t>(i)].energy;
        // Not above 0 is "not entered"; NaN never reaches the file.
        if (energy > 0.0f && std::isfinite(energy)) AppendFormatted(text, "%8.2f\r\n", energy);
    }
    return text;
}

}  // namespace corvalites
