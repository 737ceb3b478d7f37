// Makes a working directory for whole-process timings of the program: a copy
// of examples/ whose defaults take the calibration from the spectrum file (as
// the benchmarks do), so that the IAEA spectra are analysed with the
// calibration in their CHN trailer.
//
//   build-bench/bench/bench_workdir DIR     (DIR: new or empty)

#include <cstdio>
#include <filesystem>

#include "analysis/parameters/defaults_load.h"
#include "bench_scene.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using namespace corvalites;
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_workdir DIR\n");
        return 1;
    }
    const fs::path dir = argv[1];
    std::error_code ec;
    if (fs::exists(dir, ec) && !fs::is_empty(dir, ec)) {
        std::fprintf(stderr, "bench_workdir: %s is not empty\n", argv[1]);
        return 1;
    }
    fs::create_directories(dir, ec);
    fs::copy(bench::ExamplesDir(), dir, fs::copy_options::recursive, ec);
    if (ec) {
        std::fprintf(stderr, "bench_workdir: cannot copy examples/ to %s: %s\n", argv[1],
                     ec.message().c_str());
        return 1;
    }
    QuietPrompt prompt;
    LoggingStatusLine status{false};
    Workspace ws(prompt, status);
    ws.workingDir = fs::absolute(dir);
    ws.programDir = ws.workingDir;
    if (!LoadDefaults(ws, 0)) {
        std::fprintf(stderr, "bench_workdir: cannot load the defaults in %s\n", argv[1]);
        return 1;
    }
    ws.params.DefaultDetFile = 0;
    if (!SaveDefaults(ws)) {
        std::fprintf(stderr, "bench_workdir: cannot save the defaults in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
