// Peak memory of a full automated analysis: for each benchmark spectrum a
// fresh process opens it in a scratch copy of examples/, runs the analysis
// and reports its largest resident set (getrusage ru_maxrss), before and
// after the analysis.
//
//   build-bench/bench/analysis_memory            all spectra, one process each
//   build-bench/bench/analysis_memory PATH       one spectrum, in this process

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench_scene.h"

namespace corvalites::bench {
namespace {

int AnalyseOne(const std::string& path) {
    Scene scene;
    if (!scene.ok()) {
        std::fprintf(stderr, "analysis_memory: %s\n", scene.error().c_str());
        return 1;
    }
    const long before = MaxResidentKilobytes();
    if (!scene.Open(path) || !scene.AnalyseOpened()) {
        std::fprintf(stderr, "analysis_memory: the analysis of %s failed\n", path.c_str());
        return 1;
    }
    const long after = MaxResidentKilobytes();
    std::printf(
        "  %d peaks, %d nuclides reported; max resident set %.1f MB (%.1f MB before the "
        "analysis)\n",
        scene.PeakCount(), scene.ReportedNuclides(), after / 1024.0, before / 1024.0);
    return 0;
}

// Runs this program again on one spectrum, so each figure starts from a
// fresh process rather than from the memory the simulations used.
bool AnalyseInChild(const std::string& self, const std::string& path) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::execl(self.c_str(), self.c_str(), path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int AnalyseAll() {
    SpectrumSet spectra;
    spectra.MakeAll(false);
    int failures = 0;
    for (const auto& e : spectra.entries) {
        std::printf("%s:\n", e.name.c_str());
        if (e.path.empty()) {
            std::printf("  skipped: %s\n", e.note.c_str());
            continue;
        }
        if (!AnalyseInChild("/proc/self/exe", e.path.string())) ++failures;
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace corvalites::bench

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: analysis_memory [SPECTRUM]\n");
        return 1;
    }
    return argc == 2 ? corvalites::bench::AnalyseOne(argv[1]) : corvalites::bench::AnalyseAll();
}
