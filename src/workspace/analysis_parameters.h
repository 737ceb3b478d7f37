#pragma once
// AnalysisParameters: every tunable of the system in one 1936-byte record,
// stored unchanged as the first block of a defaults file. Field names follow
// the record layout; reserved bytes are kept in `image` and written back as
// they were read.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/fixed_text.h"
#include "workspace/date_time.h"

namespace corvalites {

inline constexpr std::size_t kParametersSize = 1936;
// The checksum covers the low nibbles of the bytes before this offset.
inline constexpr std::size_t kChecksummedBytes = 1760;

// Limit-of-detection types.
enum LodType : std::int16_t {
    kCriticalLimit = 1,
    kMinimumDetectableActivity = 2,
    kUpperLimit = 3,
    kLimitOfDetermination = 4,
    kLodMaximumSampleActivity = 5,
};

struct AnalysisParameters {
    std::int16_t DetectorNumber = 0;
    std::int16_t SpectrumNumber = 0;
    std::int16_t DefaultFormat = 0;
    std::int16_t DefaultDetFile = 0;
    std::int16_t DefaultGeometry = 0;
    std::int16_t TextChannelsPerLine = 0;
    std::int16_t TextHeaderLines = 0;
    std::int32_t UseLibSearch = 0;
    std::int32_t PauseAfterFit = 0;
    std::int32_t BkgSubtract = 0;
    std::int32_t DensityCorr = 0;
    std::int32_t CalcLOD = 0;
    std::int32_t DisplaySpectrum = 0;
    std::int32_t PrincipalPeakOnly = 0;
    std::int32_t IncludeCalUncert = 0;
    std::int32_t UseSumLibrary = 0;
    std::int32_t AlwaysShowFit = 0;
    std::int16_t PeakSepFactor = 0;
    std::int16_t MaxDeadTime = 0;
    std::int32_t IgnoreHeader = 0;
    std::int32_t FitDelay = 0;  // milliseconds
    std::int32_t AreaBySum = 0;
    std::int32_t UseAuxPeaks = 0;
    std::int32_t UseSpecEnergyCal = 0;
    std::int16_t LODType = 0;
    float SearchStart = 0.0f;
    float SearchStop = 0.0f;
    float SearchDiscrim = 0.0f;
    float SearchSmooth = 0.0f;
    std::int16_t RegionEndChannels = 0;
    std::int16_t UseSpecBkg = 0;
    float NewPeakDiscrim = 0.0f;
    float MaxWidthChange = 0.0f;
    std::int16_t MaxAreaUncert = 0;
    std::int16_t UnconditionalLibPeaks = 0;
    float AreaSigma = 0.0f;
    float EnergyTol = 0.0f;
    float MinConfidence = 0.0f;
    float MaxActUncert = 0.0f;
    float ActSigma = 0.0f;
    float LODSigma = 0.0f;
    float DryWetRatio = 0.0f;
    float ActFactor = 0.0f;
    FixedText<4> ActUnits;
    float DefSampleUncert = 0.0f;
    std::int32_t SetDefaultsFromDetector = 0;
    std::int32_t AutoSaveAnalysePrint = 0;
    std::int32_t RoundActivities = 0;
    std::int32_t LODForFound = 0;
    std::int32_t ConsistencyCheck = 0;
    std::int32_t IterPosSingle = 0;
    std::int32_t IterPosMulti = 0;
    std::int32_t IterWidth = 0;
    std::int32_t IterTailing = 0;
    std::int32_t ContLinear = 0;
    std::int32_t ContNonLinear = 0;
    std::int32_t ContFindBest = 0;
    std::int32_t TryStepCont = 0;
    std::int32_t Double511 = 0;
    std::int32_t NuclideDescriptions = 0;
    std::int32_t NewPeaks = 0;
    std::int32_t NumberedReports = 0;
    std::int32_t UpdateDatabase = 0;
    std::int32_t AccessDatabase = 0;
    std::int32_t NumberedDbase = 0;
    FixedText<32> DisplayName;
    FixedText<32> AuxPeaksFile;
    FixedText<32> PeakSearchLib;
    FixedText<32> AnalysisLib;
    FixedText<32> LODLib;
    FixedText<128> DefaultBkgFile;
    FixedText<224> OtherSpectraDir;
    FixedText<224> SpectraDir;
    FixedText<224> CalibrationDir;
    FixedText<224> BackgroundDir;
    std::int16_t reportFontSize = 0;
    FixedText<32> reportFontFace;
    std::int16_t mcaType = 0;
    std::int16_t mcaNumber = 0;
    std::int16_t mcaPortOrView = 0;
    std::int16_t adcNumber = 0;
    std::int16_t mcaChannels = 0;
    std::int32_t presetCountTime = 0;
    DateStamp acquisitionStartDate;
    TimeStamp acquisitionStartTime;
    std::int32_t StatusBar = 0;
    FixedText<16> AppName;
    std::int32_t databaseNameSet = 0;
    std::int16_t databaseMarker = 0;
    FixedText<32> DatabaseName;
    std::int32_t GeomCorr = 0;
    std::int16_t geomCorrMarker = 0;
    FixedText<34> GeomCorrFile;
    std::int32_t NamedReports = 0;
    std::int32_t MoveMouse = 0;
    std::int32_t PulserCorr = 0;
    std::int32_t PromptAddPeak = 0;
    std::int32_t PromptRemovePeak = 0;
    std::array<std::int32_t, 3> batchOptions{};
    std::int32_t DetailedFitReport = 0;
    std::int16_t reportTemplateMarker = 0;
    FixedText<34> ReportTemplate;
    std::int16_t reportWindowSetting = 0;
    std::int32_t InterpolatedEff = 0;
    std::int16_t LODCheckThreshold = 0;
    std::int32_t Toolbar = 0;
    std::int32_t SetLibsFromSample = 0;
    std::int32_t PlotType = 0;
    std::array<std::uint8_t, 8> reportWindowSettings{};
    std::int32_t Checksum = 0;
    std::int32_t windowWidth = 0;
    std::int32_t windowHeight = 0;
    std::int32_t windowLeft = 0;
    std::int32_t windowTop = 0;
    std::int32_t LargePoints = 0;
    float WidthFactor = 0.0f;
    FixedText<16> NumberedPrefix;
    std::array<std::int32_t, 2> printMargins{};
    // Fit a peak wider than the calibration allows as two when that fits
    // clearly better (0 in records written before the switch existed).
    std::int32_t TryWidePeakPairs = 0;
    // Fit strong peaks with a long low-energy tail of their own amplitude
    // (charge lost in the crystal), counted in the peak's area.
    std::int32_t FitLongTails = 0;

    // The record as last read or written; its reserved bytes are carried into
    // the next write.
    std::array<std::uint8_t, kParametersSize> image{};

    friend bool operator==(const AnalysisParameters&, const AnalysisParameters&) = default;
};

AnalysisParameters DecodeParameters(std::span<const std::uint8_t, kParametersSize> bytes);
// Writes every field over a copy of `image`, so reserved bytes stay as read.
std::array<std::uint8_t, kParametersSize> EncodeParameters(const AnalysisParameters& params);

// Sum of the low four bits of each of the first 1760 bytes.
std::int32_t ComputeChecksum(std::span<const std::uint8_t, kParametersSize> bytes);

}  // namespace corvalites
