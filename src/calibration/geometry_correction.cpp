/*
 * Reads counting-geometry correction factors from a text file into ws.geometryCorrection and
 * interpolates a factor at an energy. geomCorrMarker is cleared at the start of every read and set
 * to -1 only after a complete read. LoadChosenGeometryCorrection reads the parameters' file only
 * while the option is on and the marker is -1. GeometryCorrectionInForce and
 * MissingGeometryCorrection report whether the table can divide the efficiency, and why not.
 */
#include "calibration/geometry_correction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "calibration/calibration_file.h"
#include "platform/file_io.h"

namespace corvalites {
namespace {

constexpr const char* kKeyword = "energy(kev)";

// The lines of a text file; CR, LF and CR LF end a line.
std::vector<std::string> LinesOf(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = static_cast<char>(bytes[i]);
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // A CR directly followed by LF ends one line, not two, so CR LF files gain no empty
            // lines.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    // A last line without a terminator is still kept; a trailing terminator adds no empty line.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Rejects NaN, infinities, zero and negatives.
bool Usable(float value) { return std::isfinite(value) && value > 0.0f; }

}  // namespace

int ReadGeometryCorrection(Workspace& ws, const std::filesystem::path& path) {
    GeometryCorrectionTable& table = ws.geometryCorrection;
    // Both are cleared up front, so a read that fails part-way leaves the marker at 0.
    table.count = 0;
    ws.params.geomCorrMarker = 0;
    const auto bytes = ReadWholeFile(path);
    if (!bytes) {
        ws.prompt.Tell(path.string(), "Could not open the file");
        return 0;
    }
    const std::string caption = "Error reading Geometry correction file:- " + path.string();
    const auto lines = LinesOf(*bytes);
    std::size_t k = 0;
    while (k < lines.size() && ToLowerAscii(lines[k]).find(kKeyword) == std::string::npos) ++k;
    if (k == lines.size()) {
        ws.prompt.Tell("Did not find the key-word:- 'ENERGY(KEV)'", caption);
        return 0;
    }
    for (++k; k < lines.size(); ++k) {
        float energy = 0.0f;
        float factor = 0.0f;
        // Lines that do not start with two numbers, such as headings or blank lines, are skipped
        // rather than failing the read.
        if (std::sscanf(lines[k].c_str(), "%f %f", &energy, &factor) != 2) continue;
        if (!Usable(energy) || !Usable(factor)) continue;
        table.energy[table.count] = energy;
        table.factor[table.count] = factor;
        // Reaching the 100th valid point ends the read with 0 and leaves the marker at 0.
        if (++table.count == kMaxGeometryCorrectionPoints) {
            ws.prompt.Tell("Can only read 100 energy lines", caption);
            return 0;
        }
    }
    // At least two points are needed to form an interpolation segment.
    if (table.count < 2) {
        ws.prompt.Tell("Read less than two valid energy lines", caption);
        return 0;
    }
    ws.params.geomCorrMarker = -1;
    return 1;
}

int LoadChosenGeometryCorrection(Workspace& ws) {
    if (ws.params.GeomCorr == 0 || ws.params.geomCorrMarker != -1) return 1;
    const std::string name = ws.params.GeomCorrFile.str();
    const auto dir = CalibrationDirectory(ws);
    // Without a calibration directory the bare name is resolved against the process's current
    // directory.
    return ReadGeometryCorrection(ws, dir ? *dir / name : std::filesystem::path(name));
}

float GeometryCorrectionFactor(const GeometryCorrectionTable& table, float energy) {
    const int n = std::min(table.count, kMaxGeometryCorrectionPoints);
    if (n < 1) return 0.0f;
    const auto& e = table.energy;
    const auto& f = table.factor;
    if (n == 1) return f[0];
    int i = n - 1;
    // The factor comes from the first point from index 1 whose energy reaches the request, else
    // from the last segment. With points (100, 1.0), (200, 1.2), (400, 1.6), energy 300 gives 1.2
    // + 0.002 × 100 = 1.4, and energy 500 gives 2.0.
    for (int k = 1; k < n; ++k) {
        if (e[k] >= energy) {
            i = k;
            break;
        }
    }
    // Two equal energies would divide by zero, so the later point's factor is returned instead.
    if (e[i] == e[i - 1]) return f[i];
    const double slope = (static_cast<double>(f[i]) - f[i - 1]) / (e[i] - e[i - 1]);
    return static_cast<float>(f[i - 1] + slope * (energy - e[i - 1]));
}

bool GeometryCorrectionInForce(const Workspace& ws) {
    return ws.params.GeomCorr != 0 && ws.geometryCorrection.count > 0;
}

std::string MissingGeometryCorrection(const Workspace& ws) {
    if (ws.params.GeomCorr == 0 || GeometryCorrectionInForce(ws)) return {};
    const std::string name = ws.params.GeomCorrFile.str();
    // With no file name the message names no file.
    if (name.empty()) return "No Counting geometry correction factors are loaded";
    return "No Counting geometry correction factors are loaded from " + name;
}

}  // namespace corvalites
