#include "workspace/analysis_parameters.h"

#include <algorithm>

#include "platform/byte_cursor.h"
#include "workspace/stamp_codec.h"

// Offsets of the 1936-byte record (little-endian; gaps are reserved bytes,
// carried through `image`):
//    0 i16 DetectorNumber        2 i16 SpectrumNumber       4 i16 DefaultFormat
//    6 i16 DefaultDetFile        8 i16 DefaultGeometry     10 i16 TextChannelsPerLine
//   12 i16 TextHeaderLines      16-52 i32 switches         56 i16 PeakSepFactor
//   58 i16 MaxDeadTime          60-76 i32 switches         80 i16 LODType
//   84-96 f32 search values    100 i16 RegionEndChannels  102 i16 UseSpecBkg
//  104 f32 NewPeakDiscrim      108 f32 MaxWidthChange     112 i16 MaxAreaUncert
//  114 i16 UnconditionalLibPeaks  116-144 f32 quantitative values
//  148 c4  ActUnits            152 f32 DefSampleUncert    156-168, 176-220, 228-240 i32
//  244-372 c32 names           404 c128 DefaultBkgFile    532, 756, 980, 1272 c224 dirs
// 1496 i16+c32 report font    1530-1538 i16 MCA          1544 i32 preset time
// 1548 date, 1554 time        1560 i32 StatusBar         1570 c16 AppName
// 1588 i32, 1592 i16, 1594 c32 database name             1628 i32 GeomCorr
// 1632 i16, 1634 c34 GeomCorrFile                        1668-1684 i32 switches
// 1688 3 x i32 batch          1700 i32 DetailedFitReport 1704 i16, 1706 c34 template
// 1740 i16 report window      1744 i32 InterpolatedEff   1748 i16 LODCheckThreshold
// 1752, 1756, 1760 i32        1764 8 bytes report window 1772 i32 Checksum
// 1776 4 x i32 window         1792 i32 LargePoints       1796 f32 WidthFactor
// 1800 c16 NumberedPrefix     1816 2 x i32 print margins

namespace corvalites {
namespace {

template <std::size_t N>
void ReadText(ByteReader& r, std::size_t at, FixedText<N>& text) {
    text.bytes = r.chars<N>(at);
}

template <std::size_t N>
void WriteText(ByteWriter& w, std::size_t at, const FixedText<N>& text) {
    w.chars(at, text.bytes);
}

}  // namespace

AnalysisParameters DecodeParameters(std::span<const std::uint8_t, kParametersSize> bytes) {
    AnalysisParameters p;
    ByteReader r(bytes);
    p.DetectorNumber = r.i16(0);
    p.SpectrumNumber = r.i16(2);
    p.DefaultFormat = r.i16(4);
    p.DefaultDetFile = r.i16(6);
    p.DefaultGeometry = r.i16(8);
    p.TextChannelsPerLine = r.i16(10);
    p.TextHeaderLines = r.i16(12);
    p.UseLibSearch = r.i32(16);
    p.PauseAfterFit = r.i32(20);
    p.BkgSubtract = r.i32(24);
    p.DensityCorr = r.i32(28);
    p.CalcLOD = r.i32(32);
    p.DisplaySpectrum = r.i32(36);
    p.PrincipalPeakOnly = r.i32(40);
    p.IncludeCalUncert = r.i32(44);
    p.UseSumLibrary = r.i32(48);
    p.AlwaysShowFit = r.i32(52);
    p.PeakSepFactor = r.i16(56);
    p.MaxDeadTime = r.i16(58);
    p.IgnoreHeader = r.i32(60);
    p.FitDelay = r.i32(64);
    p.AreaBySum = r.i32(68);
    p.UseAuxPeaks = r.i32(72);
    p.UseSpecEnergyCal = r.i32(76);
    p.LODType = r.i16(80);
    p.SearchStart = r.f32(84);
    p.SearchStop = r.f32(88);
    p.SearchDiscrim = r.f32(92);
    p.SearchSmooth = r.f32(96);
    p.RegionEndChannels = r.i16(100);
    p.UseSpecBkg = r.i16(102);
    p.NewPeakDiscrim = r.f32(104);
    p.MaxWidthChange = r.f32(108);
    p.MaxAreaUncert = r.i16(112);
    p.UnconditionalLibPeaks = r.i16(114);
    p.AreaSigma = r.f32(116);
    p.EnergyTol = r.f32(120);
    p.MinConfidence = r.f32(124);
    p.MaxActUncert = r.f32(128);
    p.ActSigma = r.f32(132);
    p.LODSigma = r.f32(136);
    p.DryWetRatio = r.f32(140);
    p.ActFactor = r.f32(144);
    ReadText(r, 148, p.ActUnits);
    p.DefSampleUncert = r.f32(152);
    p.SetDefaultsFromDetector = r.i32(156);
    p.AutoSaveAnalysePrint = r.i32(160);
    p.RoundActivities = r.i32(164);
    p.LODForFound = r.i32(168);
    p.ConsistencyCheck = r.i32(176);
    p.IterPosSingle = r.i32(180);
    p.IterPosMulti = r.i32(184);
    p.IterWidth = r.i32(188);
    p.IterTailing = r.i32(192);
    p.ContLinear = r.i32(196);
    p.ContNonLinear = r.i32(200);
    p.ContFindBest = r.i32(204);
    p.TryStepCont = r.i32(208);
    p.Double511 = r.i32(212);
    p.NuclideDescriptions = r.i32(216);
    p.NewPeaks = r.i32(220);
    p.NumberedReports = r.i32(228);
    p.UpdateDatabase = r.i32(232);
    p.AccessDatabase = r.i32(236);
    p.NumberedDbase = r.i32(240);
    ReadText(r, 244, p.DisplayName);
    ReadText(r, 276, p.AuxPeaksFile);
    ReadText(r, 308, p.PeakSearchLib);
    ReadText(r, 340, p.AnalysisLib);
    ReadText(r, 372, p.LODLib);
    ReadText(r, 404, p.DefaultBkgFile);
    ReadText(r, 532, p.OtherSpectraDir);
    ReadText(r, 756, p.SpectraDir);
    ReadText(r, 980, p.CalibrationDir);
    ReadText(r, 1272, p.BackgroundDir);
    p.reportFontSize = r.i16(1496);
    ReadText(r, 1498, p.reportFontFace);
    p.mcaType = r.i16(1530);
    p.mcaNumber = r.i16(1532);
    p.mcaPortOrView = r.i16(1534);
    p.adcNumber = r.i16(1536);
    p.mcaChannels = r.i16(1538);
    p.presetCountTime = r.i32(1544);
    p.acquisitionStartDate = ReadDate(r, 1548);
    p.acquisitionStartTime = ReadTime(r, 1554);
    p.StatusBar = r.i32(1560);
    ReadText(r, 1570, p.AppName);
    p.databaseNameSet = r.i32(1588);
    p.databaseMarker = r.i16(1592);
    ReadText(r, 1594, p.DatabaseName);
    p.GeomCorr = r.i32(1628);
    p.geomCorrMarker = r.i16(1632);
    ReadText(r, 1634, p.GeomCorrFile);
    p.NamedReports = r.i32(1668);
    p.MoveMouse = r.i32(1672);
    p.PulserCorr = r.i32(1676);
    p.PromptAddPeak = r.i32(1680);
    p.PromptRemovePeak = r.i32(1684);
    for (std::size_t i = 0; i < p.batchOptions.size(); ++i) p.batchOptions[i] = r.i32(1688 + 4 * i);
    p.DetailedFitReport = r.i32(1700);
    p.reportTemplateMarker = r.i16(1704);
    ReadText(r, 1706, p.ReportTemplate);
    p.reportWindowSetting = r.i16(1740);
    p.InterpolatedEff = r.i32(1744);
    p.LODCheckThreshold = r.i16(1748);
    p.Toolbar = r.i32(1752);
    p.SetLibsFromSample = r.i32(1756);
    p.PlotType = r.i32(1760);
    for (std::size_t i = 0; i < p.reportWindowSettings.size(); ++i)
        p.reportWindowSettings[i] = r.u8(1764 + i);
    p.Checksum = r.i32(1772);
    p.windowWidth = r.i32(1776);
    p.windowHeight = r.i32(1780);
    p.windowLeft = r.i32(1784);
    p.windowTop = r.i32(1788);
    p.LargePoints = r.i32(1792);
    p.WidthFactor = r.f32(1796);
    ReadText(r, 1800, p.NumberedPrefix);
    for (std::size_t i = 0; i < p.printMargins.size(); ++i) p.printMargins[i] = r.i32(1816 + 4 * i);
    std::copy(bytes.begin(), bytes.end(), p.image.begin());
    return p;
}

std::array<std::uint8_t, kParametersSize> EncodeParameters(const AnalysisParameters& p) {
    std::array<std::uint8_t, kParametersSize> out = p.image;
    ByteWriter w(out);
    w.i16(0, p.DetectorNumber);
    w.i16(2, p.SpectrumNumber);
    w.i16(4, p.DefaultFormat);
    w.i16(6, p.DefaultDetFile);
    w.i16(8, p.DefaultGeometry);
    w.i16(10, p.TextChannelsPerLine);
    w.i16(12, p.TextHeaderLines);
    w.i32(16, p.UseLibSearch);
    w.i32(20, p.PauseAfterFit);
    w.i32(24, p.BkgSubtract);
    w.i32(28, p.DensityCorr);
    w.i32(32, p.CalcLOD);
    w.i32(36, p.DisplaySpectrum);
    w.i32(40, p.PrincipalPeakOnly);
    w.i32(44, p.IncludeCalUncert);
    w.i32(48, p.UseSumLibrary);
    w.i32(52, p.AlwaysShowFit);
    w.i16(56, p.PeakSepFactor);
    w.i16(58, p.MaxDeadTime);
    w.i32(60, p.IgnoreHeader);
    w.i32(64, p.FitDelay);
    w.i32(68, p.AreaBySum);
    w.i32(72, p.UseAuxPeaks);
    w.i32(76, p.UseSpecEnergyCal);
    w.i16(80, p.LODType);
    w.f32(84, p.SearchStart);
    w.f32(88, p.SearchStop);
    w.f32(92, p.SearchDiscrim);
    w.f32(96, p.SearchSmooth);
    w.i16(100, p.RegionEndChannels);
    w.i16(102, p.UseSpecBkg);
    w.f32(104, p.NewPeakDiscrim);
    w.f32(108, p.MaxWidthChange);
    w.i16(112, p.MaxAreaUncert);
    w.i16(114, p.UnconditionalLibPeaks);
    w.f32(116, p.AreaSigma);
    w.f32(120, p.EnergyTol);
    w.f32(124, p.MinConfidence);
    w.f32(128, p.MaxActUncert);
    w.f32(132, p.ActSigma);
    w.f32(136, p.LODSigma);
    w.f32(140, p.DryWetRatio);
    w.f32(144, p.ActFactor);
    WriteText(w, 148, p.ActUnits);
    w.f32(152, p.DefSampleUncert);
    w.i32(156, p.SetDefaultsFromDetector);
    w.i32(160, p.AutoSaveAnalysePrint);
    w.i32(164, p.RoundActivities);
    w.i32(168, p.LODForFound);
    w.i32(176, p.ConsistencyCheck);
    w.i32(180, p.IterPosSingle);
    w.i32(184, p.IterPosMulti);
    w.i32(188, p.IterWidth);
    w.i32(192, p.IterTailing);
    w.i32(196, p.ContLinear);
    w.i32(200, p.ContNonLinear);
    w.i32(204, p.ContFindBest);
    w.i32(208, p.TryStepCont);
    w.i32(212, p.Double511);
    w.i32(216, p.NuclideDescriptions);
    w.i32(220, p.NewPeaks);
    w.i32(228, p.NumberedReports);
    w.i32(232, p.UpdateDatabase);
    w.i32(236, p.AccessDatabase);
    w.i32(240, p.NumberedDbase);
    WriteText(w, 244, p.DisplayName);
    WriteText(w, 276, p.AuxPeaksFile);
    WriteText(w, 308, p.PeakSearchLib);
    WriteText(w, 340, p.AnalysisLib);
    WriteText(w, 372, p.LODLib);
    WriteText(w, 404, p.DefaultBkgFile);
    WriteText(w, 532, p.OtherSpectraDir);
    WriteText(w, 756, p.SpectraDir);
    WriteText(w, 980, p.CalibrationDir);
    WriteText(w, 1272, p.BackgroundDir);
    w.i16(1496, p.reportFontSize);
    WriteText(w, 1498, p.reportFontFace);
    w.i16(1530, p.mcaType);
    w.i16(1532, p.mcaNumber);
    w.i16(1534, p.mcaPortOrView);
    w.i16(1536, p.adcNumber);
    w.i16(1538, p.mcaChannels);
    w.i32(1544, p.presetCountTime);
    WriteDate(w, 1548, p.acquisitionStartDate);
    WriteTime(w, 1554, p.acquisitionStartTime);
    w.i32(1560, p.StatusBar);
    WriteText(w, 1570, p.AppName);
    w.i32(1588, p.databaseNameSet);
    w.i16(1592, p.databaseMarker);
    WriteText(w, 1594, p.DatabaseName);
    w.i32(1628, p.GeomCorr);
    w.i16(1632, p.geomCorrMarker);
    WriteText(w, 1634, p.GeomCorrFile);
    w.i32(1668, p.NamedReports);
    w.i32(1672, p.MoveMouse);
    w.i32(1676, p.PulserCorr);
    w.i32(1680, p.PromptAddPeak);
    w.i32(1684, p.PromptRemovePeak);
    for (std::size_t i = 0; i < p.batchOptions.size(); ++i) w.i32(1688 + 4 * i, p.batchOptions[i]);
    w.i32(1700, p.DetailedFitReport);
    w.i16(1704, p.reportTemplateMarker);
    WriteText(w, 1706, p.ReportTemplate);
    w.i16(1740, p.reportWindowSetting);
    w.i32(1744, p.InterpolatedEff);
    w.i16(1748, p.LODCheckThreshold);
    w.i32(1752, p.Toolbar);
    w.i32(1756, p.SetLibsFromSample);
    w.i32(1760, p.PlotType);
    for (std::size_t i = 0; i < p.reportWindowSettings.size(); ++i)
        w.u8(1764 + i, p.reportWindowSettings[i]);
    w.i32(1772, p.Checksum);
    w.i32(1776, p.windowWidth);
    w.i32(1780, p.windowHeight);
    w.i32(1784, p.windowLeft);
    w.i32(1788, p.windowTop);
    w.i32(1792, p.LargePoints);
    w.f32(1796, p.WidthFactor);
    WriteText(w, 1800, p.NumberedPrefix);
    for (std::size_t i = 0; i < p.printMargins.size(); ++i) w.i32(1816 + 4 * i, p.printMargins[i]);
    return out;
}

std::int32_t ComputeChecksum(std::span<const std::uint8_t, kParametersSize> bytes) {
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < kChecksummedBytes; ++i) sum += bytes[i] & 0x0F;
    return sum;
}

}  // namespace corvalites
