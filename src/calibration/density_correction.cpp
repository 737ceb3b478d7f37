/*
 * Keeps the density correction file of weight-calibrated standards and turns it into an efficiency
 * for the sample's weight. Records of one geometry are read from the file, evaluated at an energy
 * in the uncorrected context into a weight-sorted table, and interpolated at the sample weight in
 * grams. CheckDensityCorrection decides whether the correction is in force and stores its records
 * in ws.calibrationState, where DensityEfficiencyInForce and DensityCorrectionInForce read them.
 * UpdateDensityFile and DeleteDensityWeight rewrite the whole file image. When the correction is
 * in force, they re-run the check quietly so the kept records match the file.
 */
#include "calibration/density_correction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "calibration/calibration_file.h"
#include "calibration/current_calibration.h"
#include "calibration/efficiency.h"
#include "numeric/report_format.h"
#include "platform/file_io.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;

namespace {

// The path is appended after the line break, so the message and the path show on separate lines.
constexpr const char* kOpenFailure = "Error Opening Density Correction file\r\n";

std::string TwoWeightsMessage(const Workspace& ws) {
    return Formatted("There are not yet two Weights Calibrated on Detector %d for Geometry %d",
                     DensityDetector(ws), ws.spectrum.info.GeomNum);
}

// Where a new file goes when none exists yet.
std::optional<fs::path> NewDensityFilePath(const Workspace& ws) {
    const auto dir = CalibrationDirectory(ws);
    if (!dir) return std::nullopt;
    // The file name comes from the density detector, for example detector 7 gives "DET_07.EFF".
    return *dir / DensityFileName(DensityDetector(ws));
}

// Uses the same "%7.2f" as the weights list, so a deletion can match the text of a list line;
// 250.5 becomes " 250.50".
std::string WeightText(float weight) { return Formatted("%7.2f", weight); }

}  // namespace

EvaluationContext UncorrectedContext(const Workspace& ws) {
    EvaluationContext ctx = CurrentContext(ws);
    // Clearing both corrections means the standards' own efficiencies are not corrected again
    // while the table is built from them.
    ctx.densityEfficiency = nullptr;
    ctx.geometryFactor = nullptr;
    return ctx;
}

std::string DensityFileName(int detector) { return Formatted("DET_%02d.EFF", detector); }

int DensityDetector(const Workspace& ws) {
    const SampleInfo& info = ws.spectrum.info;
    // A zero means unset at each level; for example, DetectorFile 0 with DetNum 3 gives detector
    // 3.
    if (info.DetectorFile != 0) return info.DetectorFile;
    if (info.DetNum != 0) return info.DetNum;
    return ws.params.DetectorNumber;
}

std::optional<fs::path> DensityFilePath(const Workspace& ws) {
    const auto path = NewDensityFilePath(ws);
    if (!path) return std::nullopt;
    const auto found = FindFile(*path);
    // When no file matches in any letter case, the path a new file would take is returned, so
    // callers still get a path.
    return found ? *found : *path;
}

std::vector<DetectorCalibration> ReadDensityRecords(const Workspace& ws, int geometry) {
    std::vector<DetectorCalibration> records;
    const auto path = DensityFilePath(ws);
    // An unknown directory or an unreadable file both give an empty result.
    const auto image = path ? ReadWholeFile(*path) : std::nullopt;
    if (!image) return records;
    for (int k = 0;; ++k) {
        const auto record = RecordAt(*image, k);
        if (!record || record->geometryNumber == kDensityListEnd) break;
        // A weight that is not a number cannot be placed among the others.
        if (record->geometryNumber == geometry && std::isfinite(record->standardWeight))
            records.push_back(*record);
    }
    return records;
}

std::vector<DensityEntry> DensityTable(const std::vector<DetectorCalibration>& records,
                                       const EvaluationContext& ctx, float energy) {
    std::vector<DensityEntry> table;
    for (const DetectorCalibration& r : records)
        table.push_back({r.standardWeight, PolynomialEfficiency(r, ctx, energy),
                         EfficiencyUncertainty(r, ctx, energy)});
    // A stable sort keeps file order among standards of equal weight.
    std::stable_sort(table.begin(), table.end(),
                     [](const DensityEntry& a, const DensityEntry& b) { return a.weight < b.weight; });
    return table;
}

float SampleWeightGrams(const SampleInfo& info) {
    // The "kg" test is a case-insensitive substring match, so units "Kg" with SampleWht 0.5 give
    // 500 g; any other unit is taken as grams.
    const bool kg = ToLowerAscii(info.WeightUnits.str()).find("kg") != std::string::npos;
    return kg ? info.SampleWht * 1000.0f : info.SampleWht;
}

float InterpolateDensity(const std::vector<DensityEntry>& table, float weight, float* uncertainty) {
    float u = 0.0f;
    float eff = 0.0f;
    const std::size_t n = table.size();
    if (n >= 2) {
        if (weight >= table.back().weight) {
            eff = table.back().efficiency;
            u = table.back().uncertainty;
        } else if (!(weight > table.front().weight)) {  // a weight that is no number too
            eff = table.front().efficiency;
            u = table.front().uncertainty;
        } else {
            // At least one entry is heavier than the weight, so the loop stops inside the table,
            // and k starts at 1 because the weight exceeds the first entry.
            std::size_t k = 1;
            while (table[k].weight < weight) ++k;
            const DensityEntry& a = table[k - 1];
            const DensityEntry& b = table[k];
            // a.weight < weight <= b.weight, so the divisor is positive. For example, weights 100
            // and 200 with efficiencies 0.04 and 0.03 at weight 150 give t 0.5 and efficiency
            // 0.035.
            const double t = (weight - a.weight) / (static_cast<double>(b.weight) - a.weight);
            eff = static_cast<float>(a.efficiency + t * (b.efficiency - a.efficiency));
            u = b.uncertainty;
        }
    }
    if (uncertainty) *uncertainty = u;
    return eff;
}

float DensityCorrectedEfficiency(const Workspace& ws, float energy, float* uncertainty) {
    // Reads the file on every call, unlike DensityEfficiencyInForce.
    const auto records = ReadDensityRecords(ws, ws.spectrum.info.GeomNum);
    return InterpolateDensity(DensityTable(records, UncorrectedContext(ws), energy),
                              SampleWeightGrams(ws.spectrum.info), uncertainty);
}

float DensityEfficiencyInForce(const Workspace& ws, float energy, float* uncertainty) {
    return InterpolateDensity(
        DensityTable(ws.calibrationState.densityRecords, UncorrectedContext(ws), energy),
        SampleWeightGrams(ws.spectrum.info), uncertainty);
}

bool CheckDensityCorrection(Workspace& ws, bool quiet) {
    CalibrationState& state = ws.calibrationState;
    // The state is cleared first, so every early return leaves the correction out of force with no
    // records kept.
    state.densityInForce = false;
    state.densityRecords.clear();
    state.densityMissing.clear();
    if (ws.run.automated) quiet = true;
    const SampleInfo& info = ws.spectrum.info;

    // A spectrum that is not native can still use the correction when it names a detector
    // calibration file.
    if (ws.spectrum.format != kFormatNative && info.DetectorFile <= 0) {
        state.densityMissing =
            "The Density correction needs a native spectrum or a Detector calibration file";
        return false;
    }
    if (ws.spectrum.calibration.densityCalibrate == 0) {
        state.densityMissing =
            Formatted("Density Calibration has not been performed on Detector %d for Geometry %d",
                      DensityDetector(ws), info.GeomNum);
        return false;
    }
    auto records = ReadDensityRecords(ws, info.GeomNum);
    // The energy is taken at the middle channel; for example, 4096 channels evaluates channel
    // 2048.
    const float energy = ChannelToEnergy(ws, static_cast<float>(info.NumChannels / 2));
    float u = 0.0f;
    const float eff = InterpolateDensity(DensityTable(records, UncorrectedContext(ws), energy),
                                         SampleWeightGrams(info), &u);
    // With fewer than two records InterpolateDensity gave 0 and 0, and this test runs before the
    // uncertainty test so the message names the real cause.
    if (records.size() < 2) {
        state.densityMissing = TwoWeightsMessage(ws);
        if (!quiet) ws.prompt.Tell(state.densityMissing);
        return false;
    }
    // The negated comparisons also reject a NaN efficiency or uncertainty. An uncertainty of 0.6,
    // which is 60 %, fails here.
    if (!(eff >= 0.0f) || !(u <= 0.5f)) {
        state.densityMissing =
            "The Density corrected Efficiency uncertainty was high: Check the Sample Weight entered";
        if (!quiet)
            ws.prompt.Tell("Check the Sample Weight entered",
                           "The Density corrected Efficiency uncertainty was high");
        return false;
    }
    state.densityInForce = true;
    state.densityRecords = std::move(records);
    return true;
}

DensityInputs DensityInputsOf(const Workspace& ws) {
    const SampleInfo& info = ws.spectrum.info;
    return {info.SampleWht, info.WeightUnits.str(), info.GeomNum};
}

bool RecomputeDensityCorrection(Workspace& ws) {
    // With the option off, the state is left exactly as it was.
    if (ws.params.DensityCorr == 0) return false;
    return CheckDensityCorrection(ws, false);
}

bool DensityCorrectionInForce(const Workspace& ws) {
    const CalibrationState& state = ws.calibrationState;
    // Records of another geometry than the one now loaded never apply.
    return ws.params.DensityCorr != 0 && state.densityInForce && !state.densityRecords.empty() &&
           state.densityRecords.front().geometryNumber == ws.spectrum.info.GeomNum;
}

std::string MissingDensityCorrection(const Workspace& ws) {
    if (ws.params.DensityCorr == 0 || DensityCorrectionInForce(ws)) return {};
    if (!ws.calibrationState.densityMissing.empty()) return ws.calibrationState.densityMissing;
    return "The Density correction was not computed for this spectrum";
}

int UpdateDensityFile(Workspace& ws) {
    const auto path = DensityFilePath(ws);
    // When the calibration directory is unknown, only the bare file name can be shown.
    const std::string shownPath = path ? path->string() : DensityFileName(DensityDetector(ws));
    const bool exists = path && FileExists(*path);
    std::optional<std::vector<std::uint8_t>> image;
    if (exists)
        image = ReadWholeFile(*path);
    else if (path)
        image.emplace(static_cast<std::size_t>(kNewDensityFileRecords) * kCalibrationRecordSize, 0);
    if (!image) {
        ws.prompt.Tell(kOpenFailure + shownPath);
        return 0;
    }
    DetectorCalibration record = ws.spectrum.calibration;
    const int geometry = ws.spectrum.info.GeomNum;
    // Geometries 0 and -1 have meanings in the file, so a record can only be stored under a
    // geometry of 1 or more.
    if (geometry < 1) {
        ws.prompt.Tell("Error writing Density Correction data");
        return 0;
    }
    record.geometryNumber = static_cast<std::int16_t>(geometry);

    const std::size_t records = image->size() / kCalibrationRecordSize;
    std::size_t slot = records;  // appended after the last
    // Deleted records (-1) match neither the list end nor any valid geometry, so they are passed
    // over and never reused.
    for (std::size_t k = 0; k < records; ++k) {
        // k is below the count of whole records, so RecordAt has a full record to return here.
        const DetectorCalibration existing = *RecordAt(*image, static_cast<int>(k));
        if (existing.geometryNumber == kDensityListEnd) {
            slot = k;
            break;
        }
        // Standard weights are compared for exact equality.
        if (existing.geometryNumber == geometry &&
            existing.standardWeight == record.standardWeight) {
            const std::string question =
                Formatted("Update the Calibration for the Weight of %4.2f %s ?",
                          record.standardWeight, record.standardWeightUnits.str().c_str());
            // Declining leaves the file unchanged.
            if (!ws.prompt.AskYes(question, "This Geometry is already Calibrated at this Weight",
                                  kAnswerYes))
                return 0;
            slot = k;
            break;
        }
    }
    if (slot == records && image->size() % kCalibrationRecordSize != 0) {
        // A record cut short: the file is not what this program wrote.
        ws.prompt.Tell("Error Reading Density Correction data");
        return 0;
    }
    // The image grows only when appending; a 50-record file with no free slot gets a 51st record.
    image->resize(std::max(image->size(), (slot + 1) * kCalibrationRecordSize), 0);
    const auto bytes = EncodeCalibration(record);
    std::copy(bytes.begin(), bytes.end(),
              image->begin() + static_cast<std::ptrdiff_t>(slot * kCalibrationRecordSize));
    // path is set here, because an image exists only when a path was found.
    if (!WriteFileAtomically(*path, *image)) {
        ws.prompt.Tell("Error writing Density Correction data");
        return 0;
    }
    // The correction in force reads the records as they now stand.
    if (ws.calibrationState.densityInForce) CheckDensityCorrection(ws, true);
    return 1;
}

int DeleteDensityWeight(Workspace& ws, int geometry, int selectedLine,
                        const std::string& lineText) {
    float weight = 0.0f;
    if (selectedLine < 2 || std::sscanf(lineText.c_str(), "%f", &weight) != 1) {
        ws.prompt.Tell("Select the Calibration Weight to be deleted");
        return 0;
    }
    // The default answer is No.
    if (!ws.prompt.AskYes(Formatted("Delete the Calibration for the Weight of %4.2f gram?", weight),
                          "Confirmation required", kAnswerNo))
        return 0;
    const auto path = DensityFilePath(ws);
    auto image = path ? ReadWholeFile(*path) : std::nullopt;
    if (!image) {
        ws.prompt.Tell(kOpenFailure +
                       (path ? path->string() : DensityFileName(DensityDetector(ws))));
        return 0;
    }
    // The list shows weights to two decimals: the record is the one whose
    // weight reads the same.
    const std::string shown = WeightText(weight);
    // Only the first matching record is deleted.
    for (int k = 0;; ++k) {
        auto record = RecordAt(*image, k);
        if (!record || record->geometryNumber == kDensityListEnd) break;
        if (record->geometryNumber != geometry || WeightText(record->standardWeight) != shown)
            continue;
        // The record is marked rather than removed, so the records after it stay reachable; a 0
        // would end the list there.
        record->geometryNumber = kDensityDeleted;
        const auto bytes = EncodeCalibration(*record);
        std::copy(bytes.begin(), bytes.end(),
                  image->begin() + static_cast<std::ptrdiff_t>(k * kCalibrationRecordSize));
        if (!WriteFileAtomically(*path, *image)) {
            ws.prompt.Tell("Error writing Density Correction data");
            return 0;
        }
        if (ws.calibrationState.densityInForce) CheckDensityCorrection(ws, true);
        return 1;
    }
    // Reached when no record of this geometry reads as the shown weight.
    ws.prompt.Tell(Formatted("Could not delete the Calibration Weight of %4.2f", weight));
    return 0;
}

}  // namespace corvalites
