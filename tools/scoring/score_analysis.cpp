// Scores an analysis against what the spectrum is known to hold:
//
//   score_analysis [--sigma=K] [--min-energy=E] [--list] EXPECTED SPECTRUM RESULTS
//
// EXPECTED is either the truth file of a simulated spectrum (its first line
// begins "record,") or a reference peak list ("energy dE area dA flag"
// lines, the IAEA test spectra). SPECTRUM is the analysed spectrum (its
// calibration gives energies, its counts the continuum under each peak).
// RESULTS is the analysis' results document (/json), "Peak Database.csv" or
// "Peak data.bin"; peak area uncertainties in it are at K standard
// deviations (the Peak Area Uncertainty Sigma, 1 by default). Against a
// truth file a results document also scores the nuclides. Only peaks above
// E keV count (default 0 against a truth file, 100 against a reference
// list). --list adds every scored peak. Exit code 0 when scored, 1 when a
// file cannot be read, 2 on a bad command line. See docs/accuracy.md.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/message_prompt.h"
#include "platform/status_line.h"
#include "scoring/analysis_scoring.h"
#include "scoring/text_fields.h"
#include "workspace/workspace.h"

namespace {

using namespace corvalites;

int Usage() {
    std::fprintf(stderr,
                 "usage: score_analysis [--sigma=K] [--min-energy=E] [--list] EXPECTED SPECTRUM "
                 "RESULTS\n");
    return 2;
}

int Fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    return 1;
}

bool IsTruthFile(const std::string& text) {
    for (std::string_view line : scoring::Lines(text)) {
        line = scoring::Trim(line);
        if (!line.empty()) return line.rfind("record,", 0) == 0;
    }
    return false;
}

bool OptionValue(const std::string& arg, const char* name, double* value) {
    const std::string prefix = name;
    if (arg.rfind(prefix, 0) != 0) return false;
    return scoring::Number(std::string_view(arg).substr(prefix.size()), value);
}

struct Options {
    double sigma = 1.0;
    double minimumEnergy = -1.0;  // below 0: the default of the mode
    bool list = false;
};

int ScoreTruth(Workspace& ws, const std::string& text, const std::string& resultsPath,
               const Options& o) {
    std::string error;
    const scoring::Truth truth = scoring::ParseTruthFile(text, &error);
    if (!error.empty()) return Fail("truth file: " + error);
    scoring::ExpectedPeaks expected = scoring::ExpectedPeaksOf(truth);
    scoring::SetGrossCounts(ws, expected);

    const bool json =
        resultsPath.size() >= 5 && (resultsPath.compare(resultsPath.size() - 5, 5, ".json") == 0 ||
                                    resultsPath.compare(resultsPath.size() - 5, 5, ".JSON") == 0);
    scoring::AnalysisResults results;
    if (json) {
        if (!scoring::ReadAnalysisResults(resultsPath, o.sigma, &results, &error))
            return Fail(error);
    } else {
        results.peaks = scoring::ReadFoundPeaks(ws, resultsPath, o.sigma, &error);
        if (!error.empty()) return Fail(resultsPath + ": " + error);
    }
    scoring::TruthOptions options;
    if (o.minimumEnergy >= 0.0) options.minimumEnergy = o.minimumEnergy;
    const auto score = scoring::ScoreTruthPeaks(expected, results.peaks, options);
    if (o.list) std::fputs(FormatTruthPeaks(score, expected, results.peaks).c_str(), stdout);
    std::fputs(FormatTruthPeakScore(score).c_str(), stdout);
    if (json) {
        std::fputs("\n", stdout);
        std::fputs(FormatNuclideScores(ScoreNuclides(truth, results)).c_str(), stdout);
    }
    return 0;
}

int ScoreReference(Workspace& ws, const std::string& text, const std::string& referencePath,
                   const std::string& resultsPath, const Options& o) {
    std::string error;
    auto reference = scoring::ParseReferenceList(text, &error);
    if (reference.empty())
        return Fail(referencePath + ": " + (error.empty() ? "no reference peaks" : error));
    scoring::SetGrossCounts(ws, reference);
    const auto found = scoring::ReadFoundPeaks(ws, resultsPath, o.sigma, &error);
    if (!error.empty()) return Fail(resultsPath + ": " + error);
    scoring::ScoringOptions options;
    if (o.minimumEnergy >= 0.0) options.minimumEnergy = o.minimumEnergy;
    const auto score = scoring::ScorePeaks(reference, found, options);
    if (o.list) std::fputs(scoring::FormatScoredPeaks(score, reference, found).c_str(), stdout);
    std::fputs(scoring::FormatScore(score).c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--sigma=", 0) == 0) {
            if (!OptionValue(a, "--sigma=", &o.sigma) || !(o.sigma > 0.0)) return Usage();
        } else if (a.rfind("--min-energy=", 0) == 0) {
            if (!OptionValue(a, "--min-energy=", &o.minimumEnergy) || o.minimumEnergy < 0.0)
                return Usage();
        } else if (a == "--list") {
            o.list = true;
        } else if (a.rfind("--", 0) == 0) {
            return Usage();
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 3) return Usage();

    AutomatedPrompt prompt({});  // questions to standard error, answered with their default
    LoggingStatusLine status(false);
    Workspace ws(prompt, status);
    std::string error, text;
    if (!scoring::ReadText(files[0], &text, &error)) return Fail(error);
    if (!scoring::ReadScoredSpectrum(ws, files[1], &error)) return Fail(error);
    if (IsTruthFile(text)) return ScoreTruth(ws, text, files[2], o);
    return ScoreReference(ws, text, files[0], files[2], o);
}
