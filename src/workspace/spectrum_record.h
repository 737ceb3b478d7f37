#pragma once
// The current spectrum: counts, sample information, the calibration and
// efficiency points that came with it, and its background record.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "workspace/background_record.h"
#include "workspace/detector_calibration.h"
#include "workspace/sample_info.h"

namespace corvalites {

inline constexpr int kMaxChannels = 16384;
inline constexpr int kChannelsPerBlock = 256;
inline constexpr int kMaxEfficiencyPoints = 40;
inline constexpr int kStoredEfficiencyPoints = 21;  // what the native file holds

// Index of the format a spectrum came from.
enum SpectrumFormat : int {
    kFormatNative = 0,
    kFormatSpectran = 1,
    kFormatS100 = 2,
    kFormatChn = 3,
    kFormatOrtecSpc = 4,
    kFormatText = 5,
    kFormatGenieCnf = 6,
    kFormatAptec = 7,
    kFormatNucleusPca2 = 8,
    kFormatQuantum = 9,
    kFormatLabEquipment = 10,
    kFormatFieldspec = 11,
    kFormatExploranium = 12,
    kFormatPca3 = 13,
    kFormatSampo90 = 14,
    kFormatIec1455 = 15,
    kFormatAspect = 16,
    kFormatFromMca = 17,
};

struct EfficiencyPoints {
    std::int32_t count = 0;                                 // 0-40
    std::array<float, kMaxEfficiencyPoints> energy{};       // keV
    std::array<float, kMaxEfficiencyPoints> efficiency{};   // fraction
    std::array<float, kMaxEfficiencyPoints> uncertainty{};  // relative, fraction
};

enum class LoadMode { Replace, Add, Overlay };

struct SpectrumRecord {
    std::vector<double> counts = std::vector<double>(kMaxChannels, 0.0);
    SampleInfo info;
    DetectorCalibration calibration;  // the calibration in use
    EfficiencyPoints efficiencyPoints;
    bool efficiencyPointsInUse = false;
    BackgroundRecord background;
    bool backgroundFromSpectrum = false;

    int format = kFormatNative;
    std::string fileName;  // without directory
    // The file the current spectrum was read from (set by a Replace-mode read,
    // empty otherwise), so that a save never overwrites a foreign source file.
    std::filesystem::path sourcePath;
    std::filesystem::path savedPath;  // where the last save wrote it
    std::string displayName;
    bool modified = false;
    bool present = false;
    LoadMode loadMode = LoadMode::Replace;

    // Add and Overlay work on a copy of the current counts.
    std::vector<double> workCopy = std::vector<double>(kMaxChannels, 0.0);
    std::vector<double> overlay = std::vector<double>(kMaxChannels, 0.0);
    std::string overlayTitle;
    int overlayChannels = 0;  // of the overlaid spectrum
    bool overlayShown = false;
};

}  // namespace corvalites
