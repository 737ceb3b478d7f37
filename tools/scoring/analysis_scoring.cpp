/*
 * Loads spectra and peak results for scoring an analysis. ReadScoredSpectrum fills the workspace's
 * spectrum. The SetGrossCounts overloads then sum counts around reference or expected peak
 * positions, using that spectrum together with the workspace's channel, energy and width
 * conversions. ReadFoundPeaks picks a reader by file extension: JSON analysis results, a binary
 * peak list, or peak database text. Each reader reports failure through an optional error string.
 */
#include "scoring/analysis_scoring.h"

#include <algorithm>
#include <span>

#include "analysis/spectrum_format.h"
#include "calibration/current_calibration.h"
#include "platform/file_io.h"
#include "spectrum/spectrum_file.h"
#include "workspace/workspace.h"

namespace corvalites::scoring {
namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

bool ReadScoredSpectrum(Workspace& ws, const std::filesystem::path& path, std::string* error) {
    // Both calls signal success with 1. The spectrum is marked present only after both succeed.
    if (FormatFromExtension(ws, path, false) != 1 || ReadSpectrumFile(ws, path) != 1) {
        if (error) *error = "cannot read the spectrum " + path.string();
        return false;
    }
    ws.spectrum.present = true;
    return true;
}

void SetGrossCounts(const Workspace& ws, std::vector<ReferencePeak>& reference) {
    // Clamping NumChannels to the size of the counts keeps the span inside the data, and a
    // negative count gives an empty span.
    const int channels = std::clamp<int>(ws.spectrum.info.NumChannels, 0,
                                         static_cast<int>(ws.spectrum.counts.size()));
    const std::span<const double> counts(ws.spectrum.counts.data(),
                                         static_cast<std::size_t>(channels));
    for (ReferencePeak& r : reference) {
        const float channel = EnergyToChannel(ws, static_cast<float>(r.energy));
        // PeakWidthAt's width is multiplied by 2.355, the FWHM of a Gaussian in units of its
        // sigma, to get the window passed to GrossCounts.
        const double fwhm = 2.355 * PeakWidthAt(ws, channel);
        r.gross = GrossCounts(counts, channel, fwhm);
    }
}

void SetGrossCounts(const Workspace& ws, ExpectedPeaks& expected) {
    const int channels = std::clamp<int>(ws.spectrum.info.NumChannels, 0,
                                         static_cast<int>(ws.spectrum.counts.size()));
    const std::span<const double> counts(ws.spectrum.counts.data(),
                                         static_cast<std::size_t>(channels));
    // Only the narrow expected peaks get gross counts.
    for (ExpectedPeak& e : expected.narrow) {
        const double fwhm = 2.355 * PeakWidthAt(ws, static_cast<float>(e.channel));
        e.gross = GrossCounts(counts, e.channel, fwhm);
    }
}

bool ReadAnalysisResults(const std::filesystem::path& path, double areaSigma,
                         AnalysisResults* results, std::string* error) {
    std::string text;
    if (!ReadText(path, &text, error)) return false;
    if (ParseResultsJson(text, areaSigma, results, error)) return true;
    // The parser's message is prefixed with the path of the file.
    if (error) *error = path.string() + ": " + *error;
    return false;
}

std::vector<FoundPeak> ReadFoundPeaks(const Workspace& ws, const std::filesystem::path& path,
                                      double sigmaFactor, std::string* error) {
    // The extension is lowercased, so ".JSON" and ".Bin" are matched too.
    const std::string extension = Lower(path.extension().string());
    if (extension == ".json") {
        AnalysisResults results;
        if (!ReadAnalysisResults(path, sigmaFactor, &results, error)) return {};
        return results.peaks;
    }
    if (extension == ".bin") {
        const auto image = ReadWholeFile(path);
        if (!image) {
            if (error) *error = "cannot open " + path.string();
            return {};
        }
        // Peak list channels are converted to energies with the workspace's current conversion, so
        // the right spectrum must be loaded first.
        auto energy = [&](double channel) {
            return static_cast<double>(ChannelToEnergy(ws, static_cast<float>(channel)));
        };
        return ParsePeakListFile(*image, energy, sigmaFactor, error);
    }
    // Any other extension is read as peak database text.
    std::string text;
    if (!ReadText(path, &text, error)) return {};
    return ParsePeakDatabase(text, sigmaFactor, error);
}

// The bytes are copied unchanged, and *text is written only when the file can be read.
bool ReadText(const std::filesystem::path& path, std::string* text, std::string* error) {
    const auto bytes = ReadWholeFile(path);
    if (!bytes) {
        if (error) *error = "cannot open " + path.string();
        return false;
    }
    text->assign(bytes->begin(), bytes->end());
    return true;
}

}  // namespace corvalites::scoring
