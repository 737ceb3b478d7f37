// libFuzzer target for the calibration procedures' list files: the energy
// list (".enc"), the shape list (".shp"), the source data (".efc"), the ISOCS
// data (".ecc") and the efficiency data (".edf"). The first byte picks the
// reader; the rest is the file's text. Whatever is read must be bounded and
// finite, and what the writers make of it must read back (energies too small
// for the written decimals drop out).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "calibration/efficiency_data_file.h"
#include "calibration/efficiency_source.h"
#include "calibration/energy_list_file.h"
#include "calibration/shape_list_file.h"

namespace {

using namespace corvalites;

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

bool Usable(float value) {
    return std::isfinite(value) && value > 0.0f;
}

void EnergyList(std::string_view text) {
    const EnergyListContents list = ParseEnergyList(text);
    Require(list.energies.size() <= static_cast<std::size_t>(kMaxCalibrationPoints));
    for (float e : list.energies) Require(Usable(e));
    if (list.coefficients) {
        for (float c : *list.coefficients) Require(std::isfinite(c));
        Require((*list.coefficients)[1] != 0.0f);
    }
    CalibrationPoints points;
    points.count = static_cast<int>(list.energies.size());
    for (int i = 0; i < points.count; ++i) points.points[i].energy = list.energies[i];
    Require(ParseEnergyList(EnergyListText(points)).energies.size() <= list.energies.size());
}

void ShapeList(std::string_view text) {
    const std::vector<float> energies = ParseShapeList(text);
    for (float e : energies) Require(Usable(e));
    Require(ParseShapeList(ShapeListText(energies)).size() <= energies.size());
}

void SourceData(std::string_view text, bool isocs) {
    EfficiencySourceData data = EmptySourceData(0.0f, "gram");
    SourceReadNotes notes;
    const int lines = isocs ? ReadIsocsData(text, data, &notes)
                            : ParseSourceData(text, 0.0f, "gram", data, &notes);
    Require(lines >= 0 && lines == static_cast<int>(data.lines.size()));
    Require(data.lines.size() <= static_cast<std::size_t>(kMaxSourceLines));
    for (const SourceLine& line : data.lines) {
        Require(Usable(line.energy) && Usable(line.value));
        Require(std::isfinite(line.uncertainty));
    }
    for (float v : {data.crossover, data.sampleSize, data.standardMass, data.standardWeight,
                    data.totalUncertainty})
        Require(std::isfinite(v));
    EfficiencySourceData again = EmptySourceData(0.0f, "gram");
    Require(ParseSourceData(FormatSourceData(data), 0.0f, "gram", again, nullptr) <=
            kMaxSourceLines);
}

void EfficiencyData(std::string_view text) {
    const std::vector<MeasuredEfficiency> read = ParseEfficiencyData(text);
    for (const MeasuredEfficiency& m : read) {
        Require(Usable(m.energy) && Usable(m.efficiency));
        Require(std::isfinite(m.uncertainty));
    }
    // Merged onto themselves, answering yes and then no: never beyond room.
    for (bool combine : {true, false}) {
        CalibrationPoints list;
        MergeEfficiencyPoints(list, read, [] { return false; }, [](float e) { return e; });
        MergeEfficiencyPoints(list, read, [combine] { return combine; },
                              [](float e) { return e; });
        Require(list.count >= 0 && list.count <= kMaxCalibrationPoints);
        for (int i = 0; i < list.count; ++i) {
            Require(std::isfinite(list.points[i].value));
            Require(std::isfinite(list.points[i].weight));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 5) {
        case 0: EnergyList(text); break;
        case 1: ShapeList(text); break;
        case 2: SourceData(text, false); break;
        case 3: SourceData(text, true); break;
        default: EfficiencyData(text); break;
    }
    return 0;
}
