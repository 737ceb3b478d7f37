#pragma once
// The plot's thirteen colours and the colour file that keeps them: 52 bytes,
// one little-endian 32-bit red-green-blue value per entry (red in the low
// byte), in table order, no header.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace corvalites {

enum class PlotColour : int {
    kSpectrumBackground = 0,
    kSpectrumData,
    kCursor,
    kRegionCursor,
    kRegion1,
    kRegion2,
    kTextBackground,
    kText,
    kBorders,
    kPeakFit,
    kFittedPeak1,
    kFittedPeak2,
    kOverlappedSpectrum,
};
inline constexpr int kPlotColourCount = 13;
inline constexpr int kColourFileBytes = 4 * kPlotColourCount;
inline constexpr const char* kDefaultColourFile = "Colour.inf";

struct ColourTable {
    std::array<std::uint32_t, kPlotColourCount> rgb{};

    std::uint32_t operator[](PlotColour c) const { return rgb[static_cast<int>(c)]; }
    std::uint32_t& operator[](PlotColour c) { return rgb[static_cast<int>(c)]; }
};

// The name the Colours dialogue shows for an entry ("Spectrum Background", ...).
std::string_view PlotColourName(int index);

// The colours a new working directory starts with: a white plot with dark
// data, as analysts print it.
ColourTable ShippedColours();

// 0xBBGGRR from its three components, and back.
constexpr std::uint32_t PackRgb(int red, int green, int blue) {
    return static_cast<std::uint32_t>(red & 0xFF) | (static_cast<std::uint32_t>(green & 0xFF) << 8) |
           (static_cast<std::uint32_t>(blue & 0xFF) << 16);
}
constexpr int RedOf(std::uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }
constexpr int GreenOf(std::uint32_t rgb) { return static_cast<int>((rgb >> 8) & 0xFF); }
constexpr int BlueOf(std::uint32_t rgb) { return static_cast<int>((rgb >> 16) & 0xFF); }

// Reads a colour file over `table`: a file shorter than 52 bytes changes only
// the entries it holds whole. False when the file cannot be read.
bool ReadColourFile(const std::filesystem::path& file, ColourTable* table);

// Writes the table as a colour file (replacing it whole). False on failure.
bool WriteColourFile(const std::filesystem::path& file, const ColourTable& table);

}  // namespace corvalites
