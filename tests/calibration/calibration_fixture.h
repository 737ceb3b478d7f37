/*
 * Builds the calibration data that the calibration tests read and write, and a fixture that sets
 * up a workspace for them. CalibratedRecord gives a fully filled record whose geometry-dependent
 * fields carry the geometry number. CalibrationFileImage places encoded copies of it at each
 * listed geometry's slot in a zero-filled file image, and RecordOf reads one back. FakeDialogs
 * stands in for the file choosers by returning a preset path and keeping the last request.
 * CalibrationFixture points the calibration directory at "." and reads and writes files by name
 * under its temporary directory.
 */
#pragma once
// A workspace whose calibration directory is its working directory, and
// calibration records and files built for the tests.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "calibration/calibration_file.h"
#include "platform/file_dialogs.h"
#include "support/shell_fixture.h"
#include "support/temp_dir.h"

namespace corvalites::testing {

// A record with an energy, shape and efficiency calibration whose values tell
// the geometry apart.
inline DetectorCalibration CalibratedRecord(int geometry) {
    DetectorCalibration c;
    c.energyTerms = 2.0f;
    c.energyCoeff = {0.5f, 0.25f, 0.0f};
    c.energyPointCount = 2.0f;
    c.energyPoints[0] = 122.1f;
    c.energyPoints[1] = 1332.5f;
    c.energyDate = {3, 4, 2023};
    c.energyTime = {9, 15};
    c.widthType = 2.0f;
    c.widthCoeff = {2.0f, 0.001f, 0.0f};
    c.lowTailTerms = 1.0f;
    c.lowTailCoeff = {3.0f, 0.0f, 0.0f};
    c.shapeDate = {4, 4, 2023};
    c.shapeTime = {10, 0};
    c.crossoverEnergy = 200.0f;
    c.lowOrder = 2.0f;
    // Only lowCoeff[1], the efficiency minute, the description, sampleSize and geometryNumber vary
    // with the geometry; for geometry 3 they are about 0.6, 3, "Geometry 3", 300 and 3. The energy
    // and shape fields are the same for every geometry, so a test that must see where those came
    // from has to alter them itself.
    c.lowCoeff = {-5.0f, 0.2f * static_cast<float>(geometry)};
    c.highOrder = 2.0f;
    c.highCoeff = {0.5f, -0.8f};
    c.lowVariance = {1e-4, 0.0, 0.0};
    c.highVariance = {2e-4, 0.0, 0.0};
    c.efficiencyDate = {5, 4, 2023};
    c.efficiencyTime = {11, static_cast<std::int16_t>(geometry)};
    c.geometryDescription.set("Geometry " + std::to_string(geometry));
    c.sampleSize = 100.0f * static_cast<float>(geometry);
    c.sampleSizeUnits.setUnterminated("gram");
    c.geometryNumber = static_cast<std::int16_t>(geometry);
    c.totalUncertainty = 2.0f;
    c.varianceTermsValid = 1;
    return c;
}

// A calibration file image of `records` records; record g - 1 of each listed
// geometry holds CalibratedRecord(g), the others are zero.
inline std::vector<std::uint8_t> CalibrationFileImage(int records,
                                                      const std::vector<int>& geometries) {
    // Zero-filled, so every record not listed stays all zero.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(records) * kCalibrationRecordSize, 0);
    for (int g : geometries) {
        const auto bytes = EncodeCalibration(CalibratedRecord(g));
        // Geometry g goes to zero-based record g - 1, so geometry 3 starts at 2 *
        // kCalibrationRecordSize; a geometry listed twice is written twice.
        std::copy(bytes.begin(), bytes.end(),
                  image.begin() + static_cast<std::ptrdiff_t>((g - 1) * kCalibrationRecordSize));
    }
    return image;
}

inline DetectorCalibration RecordOf(const std::vector<std::uint8_t>& image, int index) {
    const auto record = RecordAt(image, index);
    // When RecordAt gives no record, a default-constructed one is returned, so tests can compare
    // records without checking for absence.
    return record ? *record : DetectorCalibration{};
}

// File choosers that answer with a fixed path and remember how they were asked.
struct FakeDialogs : FileDialogs {
    // Both choosers return this, so leaving it empty makes them return no path.
    std::optional<std::filesystem::path> answer;
    std::string title;
    std::filesystem::path startDir;
    std::string suggested;
    std::optional<std::filesystem::path> ChooseSaveFile(const std::string& t, const std::string&,
                                                        const std::filesystem::path& start,
                                                        const std::string& name) override {
        return Remember(t, start, name);
    }
    std::optional<std::filesystem::path> ChooseOpenFile(const std::string& t, const std::string&,
                                                        const std::filesystem::path& start,
                                                        const std::string& name) override {
        return Remember(t, start, name);
    }

  private:
    // Both choosers share this, so only the latest request's title, start directory and suggested
    // name are kept; the unnamed second argument is not recorded.
    std::optional<std::filesystem::path> Remember(const std::string& t,
                                                  const std::filesystem::path& start,
                                                  const std::string& name) {
        title = t;
        startDir = start;
        suggested = name;
        return answer;
    }
};

struct CalibrationFixture : ShellFixture {
    CalibrationFixture() {
        ws.params.CalibrationDir.set(".");
        ws.spectrum.info.NumChannels = 4096;
        // With the chn format the loads under test take the detector file's calibration, whereas a
        // native spectrum keeps its own.
        ws.spectrum.format = kFormatChn;
    }
    // Prompts that quote a calibration file's full path are compared against paths built here.
    std::filesystem::path Path(const std::string& name) const { return dir.path() / name; }
    void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        WriteBytes(Path(name), bytes);
    }
    std::vector<std::uint8_t> File(const std::string& name) const { return ReadBytes(Path(name)); }
};

}  // namespace corvalites::testing
