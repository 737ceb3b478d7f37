/*
 * Holds the plot's colour table: the entry names, the starting colours, and reading and writing
 * the 52-byte colour file, where each entry sits at offset 4 × index. Reading writes over a table
 * the caller already has. A table that starts from ShippedColours therefore keeps its defaults
 * where a short file has no entry.
 */
#include "display/colour_table.h"

#include <algorithm>
#include <vector>

#include "platform/byte_cursor.h"
#include "platform/file_io.h"

namespace corvalites {

std::string_view PlotColourName(int index) {
    static constexpr std::string_view kNames[kPlotColourCount] = {
        "Spectrum Background", "Spectrum Data", "Cursor", "Region Cursor", "Region 1",
        "Region 2", "Text Background", "Text", "Borders", "Peak Fit", "Fitted Peak 1",
        "Fitted Peak 2", "Overlapped Spectrum"};
    // An index outside 0 to 12 gives an empty name.
    return index >= 0 && index < kPlotColourCount ? kNames[index] : std::string_view();
}

ColourTable ShippedColours() {
    ColourTable t;
    t[PlotColour::kSpectrumBackground] = PackRgb(255, 255, 255);
    t[PlotColour::kSpectrumData] = PackRgb(0, 0, 160);
    t[PlotColour::kCursor] = PackRgb(220, 0, 0);
    t[PlotColour::kRegionCursor] = PackRgb(0, 150, 0);
    t[PlotColour::kRegion1] = PackRgb(255, 236, 179);
    t[PlotColour::kRegion2] = PackRgb(255, 214, 153);
    t[PlotColour::kTextBackground] = PackRgb(245, 245, 245);
    t[PlotColour::kText] = PackRgb(0, 0, 0);
    t[PlotColour::kBorders] = PackRgb(120, 120, 120);
    t[PlotColour::kPeakFit] = PackRgb(200, 0, 0);
    t[PlotColour::kFittedPeak1] = PackRgb(120, 200, 120);
    t[PlotColour::kFittedPeak2] = PackRgb(120, 170, 230);
    t[PlotColour::kOverlappedSpectrum] = PackRgb(230, 120, 0);
    return t;
}

bool ReadColourFile(const std::filesystem::path& file, ColourTable* table) {
    const auto bytes = ReadWholeFile(file);
    if (!bytes) return false;
    ByteReader in(*bytes);
    // Only whole 4-byte entries are read, never more than 13. A 30-byte file sets entries 0 to 6
    // and leaves the rest as they were; bytes past 52 are ignored.
    const std::size_t whole = std::min<std::size_t>(bytes->size() / 4, kPlotColourCount);
    for (std::size_t i = 0; i < whole; ++i) table->rgb[i] = in.u32(4 * i);
    return true;
}

bool WriteColourFile(const std::filesystem::path& file, const ColourTable& table) {
    // The buffer is always the full 52 bytes, so a written file holds every entry.
    std::vector<std::uint8_t> bytes(kColourFileBytes);
    ByteWriter out(bytes);
    for (int i = 0; i < kPlotColourCount; ++i) out.u32(4 * static_cast<std::size_t>(i), table.rgb[i]);
    // The file is written only when every value went into the buffer.
    return out.ok() && WriteFileAtomically(file, bytes);
}

}  // namespace corvalites
