// Exploranium ".spe" text files: "key value" lines (the value after blanks,
// '=' or ':'), of which _Offset, _Steigung, _Quadrat (energy a, b, c) and
// FWHM_FWHM1, FWHM_FWHM2 at FWHM_Energie1, FWHM_Energie2 (keV) are used;
// "$DATA" is followed by a line "first last" (channel numbers) and one count
// per line. The collection and sample date are the file's date.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "spectrum/readers/reader_common.h"
#include "spectrum/readers/readers.h"

namespace corvalites {
namespace {

// Gaussian sigma from FWHM: FWHM / (2 sqrt(2 ln 2)), about FWHM × 0.4246.
constexpr float kFwhmToSigma = 0.4246f;

// Matches the key only when a blank, '=' or ':' follows it, so "_Offset" does not match
// "_Offset2". It then skips any further separators and parses a number, giving nullopt when none
// is there. For example, "_Steigung = 0.75" gives 0.75.
std::optional<double> ValueOf(std::string_view line, std::string_view key) {
    line = TrimText(line);
    if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0) return std::nullopt;
    const char next = line[key.size()];
    if (next != ' ' && next != '\t' && next != '=' && next != ':') return std::nullopt;
    std::string rest(line.substr(key.size() + 1));
    const auto start = rest.find_first_not_of(" \t=:");
    if (start == std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(rest.c_str() + start, &end);
    if (end == rest.c_str() + start) return std::nullopt;
    return Finite(value);
}

// A key missing from the file leaves its field at 0. Those zeros are what switch off the energy
// and shape steps below.
struct Keys {
    double offset = 0, slope = 0, quadratic = 0;
    double fwhm1 = 0, fwhm2 = 0, energy1 = 0, energy2 = 0;
};

// A matching line overwrites the field, so the last occurrence of a key wins.
void TakeKey(std::string_view line, Keys& k) {
    const std::pair<const char*, double*> table[] = {
        {"_Offset", &k.offset},        {"_Steigung", &k.slope},  {"_Quadrat", &k.quadratic},
        {"FWHM_FWHM1", &k.fwhm1},      {"FWHM_FWHM2", &k.fwhm2}, {"FWHM_Energie1", &k.energy1},
        {"FWHM_Energie2", &k.energy2},
    };
    for (const auto& [key, value] : table)
        if (auto v = ValueOf(line, key)) *value = *v;
}

// Two widths at two energies: a straight line of sigma (channels) in energy.
void SetTwoPointShape(DetectorCalibration& cal, const Keys& k) {
    // Equal energies would divide by zero. Widths or a slope at or below zero give no shape.
    if (k.energy2 == k.energy1 || k.fwhm1 <= 0.0 || k.fwhm2 <= 0.0 || k.slope <= 0.0) return;
    // Converts keV widths to sigma in channels. For example, an FWHM of 1.5 keV at 0.5 keV per
    // channel gives 1.5 × 0.4246 / 0.5 ≈ 1.27 channels.
    const double s1 = k.fwhm1 * kFwhmToSigma / k.slope;
    const double s2 = k.fwhm2 * kFwhmToSigma / k.slope;
    // The change in sigma per keV. The intercept on the next line is sigma extrapolated to 0 keV.
    const double perKev = (s2 - s1) / (k.energy2 - k.energy1);
    cal.widthType = 2.0f;
    cal.widthCoeff = {ToFloat(s1 - perKev * k.energy1), ToFloat(perKev), 0.0f};
    StampNow(cal.shapeDate, cal.shapeTime);
}

}  // namespace

SpectrumRead ReadExploraniumSpectrum(std::span<const std::uint8_t> file,
                                     const SpectrumReadOptions& options) {
    SpectrumRead read = BeginForeignRead(options);
    SampleInfo& info = read.info;
    // The file carries no acquisition date, so the save date stands in for both dates.
    SetCollectionAndSampleDate(info, info.SaveDate, info.SaveTime);
    const auto lines = SplitLines(file);
    Keys keys;
    std::size_t i = 0;
    for (; i < lines.size(); ++i) {
        // Header keys are taken only up to the $DATA line.
        if (TrimText(lines[i]).rfind("$DATA", 0) == 0) break;
        TakeKey(lines[i], keys);
    }
    // The line after $DATA must exist to give the range.
    if (i + 1 >= lines.size())
        return Failed(std::move(read), "No $DATA section was found in the file");
    const std::string range(TrimText(lines[i + 1]));
    long first = 0, last = -1;
    // Bounding last below kMaxChannels keeps every write into counts in range.
    if (std::sscanf(range.c_str(), "%ld %ld", &first, &last) != 2 || first < 0 || last < first ||
        last >= kMaxChannels)
        return Failed(std::move(read),
                      "The channel range \"" + range + "\" after $DATA lies outside 0 to 16383");
    long channel = first;
    // Blank lines are skipped. A '$' line, a non-numeric line or a filled range stops the loop.
    // For example, "0 1023" takes 1024 count lines into channels 0 to 1023.
    for (i += 2; i < lines.size() && channel <= last; ++i) {
        const std::string text(TrimText(lines[i]));
        if (text.empty()) continue;
        if (text.front() == '$') break;
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (end == text.c_str()) break;
        read.counts[static_cast<std::size_t>(channel++)] = CountValue(value);
    }
    // A range that the data lines do not fill fails the read.
    if (channel <= last) return Failed(std::move(read), kChannelDataError);
    // Keys after the data are read as well and override earlier ones.
    for (std::size_t j = i; j < lines.size(); ++j) TakeKey(lines[j], keys);

    // A zero slope means no energy calibration. A nonzero quadratic term makes it three terms.
    if (EnergyCalibrationAllowed(options) && keys.slope != 0.0)
        SetEnergyCalibration(read.calibration, keys.quadratic != 0.0 ? 3.0f : 2.0f,
                             ToFloat(keys.offset), ToFloat(keys.slope), ToFloat(keys.quadratic),
                             info.CollectDate, info.CollectTime);
    if (FileCalibrationAllowed(options)) SetTwoPointShape(read.calibration, keys);
    // The count is last + 1, so channel numbers stay array indices. Channels below first are not
    // written by the loop.
    return Finished(std::move(read), static_cast<int>(last + 1));
}

}  // namespace corvalites
