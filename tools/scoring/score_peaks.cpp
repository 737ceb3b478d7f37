// Scores a peak analysis against a reference peak list:
//
//   score_peaks [--sigma=K] [--list] REFERENCE SPECTRUM RESULTS
//
// REFERENCE holds "energy dE area dA flag" lines, SPECTRUM is the analysed
// spectrum (its calibration gives energies, its counts the continuum under
// each reference peak), RESULTS a "Peak Database.csv" or "Peak data.bin" of
// the analysis, whose uncertainties are at K standard deviations (the Peak
// Area Uncertainty Sigma value, 1 by default). Prints the reduced
// chi-square per group of peaks; --list adds every scored peak.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/message_prompt.h"
#include "platform/status_line.h"
#include "scoring/analysis_scoring.h"
#include "workspace/workspace.h"

namespace {

using namespace corvalites;

int Usage() {
    std::fprintf(stderr, "usage: score_peaks [--sigma=K] [--list] REFERENCE SPECTRUM RESULTS\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    double sigma = 1.0;
    bool list = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--sigma=", 0) == 0) {
            char* end = nullptr;
            sigma = std::strtod(a.c_str() + 8, &end);
            if (*end != '\0' || !(sigma > 0.0)) return Usage();
        } else if (a == "--list") {
            list = true;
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
    std::string error;
    std::string text;
    if (!scoring::ReadText(files[0], &text, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    auto reference = scoring::ParseReferenceList(text, &error);
    if (reference.empty()) {
        std::fprintf(stderr, "%s: %s\n", files[0].c_str(),
                     error.empty() ? "no reference peaks" : error.c_str());
        return 1;
    }
    if (!scoring::ReadScoredSpectrum(ws, files[1], &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    scoring::SetGrossCounts(ws, reference);
    error.clear();
    const auto found = scoring::ReadFoundPeaks(ws, files[2], sigma, &error);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", files[2].c_str(), error.c_str());
        return 1;
    }
    const auto score = scoring::ScorePeaks(reference, found);
    if (list) std::fputs(scoring::FormatScoredPeaks(score, reference, found).c_str(), stdout);
    std::fputs(scoring::FormatScore(score).c_str(), stdout);
    return 0;
}
