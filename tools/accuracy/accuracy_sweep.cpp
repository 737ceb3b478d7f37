// How accurately the whole analysis measures one line against its size and
// energy, on spectra drawn with the simulator's independent peak response
// (docs/accuracy.md, "Accuracy sweep"):
//
//   accuracy_sweep [--seeds=N] [--energies=E,E,...] [--sizes=N,N,...]
//                  [--mode=nominal|calibrated|both] [--markdown=FILE]
//                  [--work=DIR] [--program=PATH] [--examples=DIR]
//                  [--set=KEY=VALUE ...]
//
// Each spectrum is simulated into a scratch copy of the example laboratory,
// analysed there by the real program (/batch /json) and scored against its
// truth. "nominal": the spectra carry the nominal calibration (the analysis'
// default tails); "calibrated": they carry the shape calibration the
// program's own /shape procedure made from a simulated calibration source.
// --set passes a simulator setting (docs/simulator.md) to every spectrum and
// to the calibration source, e.g. --set="tail_slope=2 fwhm". Exit code 0 when every spectrum was
// scored, 1 otherwise, 2 on a bad command line.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "accuracy/program_run.h"
#include "accuracy/sweep_scoring.h"
#include "accuracy/sweep_spectra.h"
#include "platform/message_prompt.h"
#include "platform/status_line.h"
#include "scoring/analysis_scoring.h"
#include "workspace/workspace.h"

namespace fs = std::filesystem;
using namespace corvalites;
using namespace corvalites::accuracy;

namespace {

// By default there are 4 seeds for each of 5 energies × 5 sizes, giving 25 cells and 100 spectra
// per mode, with both modes run.
struct Options {
    int seeds = 4;
    std::vector<double> energies = {100.0, 300.0, 700.0, 1300.0, 2000.0};
    std::vector<double> sizes = {1e3, 1e4, 1e5, 1e6, 1e7};
    bool nominal = true;
    bool calibrated = true;
    fs::path markdown;
    fs::path work;
    fs::path program;
    // The example laboratory is found through the source directory given at build time.
    fs::path examples = fs::path(CORVALITES_SOURCE_DIR) / "examples";
    // Each --set adds to this list. All of them go to every spectrum and to the calibration
    // source.
    std::vector<simulate::Setting> settings;
};

// Returns 2 so that main can return it directly as the bad-command-line exit code.
int Usage() {
    std::fprintf(stderr,
                 "usage: accuracy_sweep [--seeds=N] [--energies=E,E,...] [--sizes=N,N,...]\n"
                 "                      [--mode=nominal|calibrated|both] [--markdown=FILE]\n"
                 "                      [--work=DIR] [--program=PATH] [--examples=DIR]\n"
                 "                      [--set=KEY=VALUE ...]\n");
    return 2;
}

// The text is split on commas. Each word must parse whole as a number above zero. E.g. "100,300"
// gives two values; "100,,300" fails on the empty word, "100x" fails on the trailing x, and "0",
// "-5" or "nan" fail !(v > 0). Empty text leaves the list empty, which also fails.
bool NumberList(const std::string& text, std::vector<double>* out) {
    out->clear();
    std::stringstream in(text);
    std::string word;
    while (std::getline(in, word, ',')) {
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        if (word.empty() || *end != '\0' || !(v > 0.0)) return false;
        out->push_back(v);
    }
    return !out->empty();
}

// rfind at position 0 tests for the prefix, '=' included. E.g. "--seeds=8" gives "8", while a bare
// "--seeds" does not match and ends as an unknown argument.
bool Value(const std::string& arg, const char* key, std::string* value) {
    const std::string prefix = std::string(key) + "=";
    if (arg.rfind(prefix, 0) != 0) return false;
    *value = arg.substr(prefix.size());
    return true;
}

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string v;
        if (Value(a, "--seeds", &v)) {
            // atoi gives 0 for a non-number, which the 1 to 1000 range rejects.
            o->seeds = std::atoi(v.c_str());
            if (o->seeds < 1 || o->seeds > 1000) return false;
        } else if (Value(a, "--energies", &v)) {
            if (!NumberList(v, &o->energies)) return false;
        } else if (Value(a, "--sizes", &v)) {
            if (!NumberList(v, &o->sizes)) return false;
        } else if (Value(a, "--mode", &v)) {
            if (v != "nominal" && v != "calibrated" && v != "both") return false;
            // "nominal" turns off calibrated, "calibrated" turns off nominal, and "both" keeps
            // both on.
            o->nominal = v != "calibrated";
            o->calibrated = v != "nominal";
        } else if (Value(a, "--markdown", &v)) {
            o->markdown = v;
        } else if (Value(a, "--work", &v)) {
            o->work = v;
        } else if (Value(a, "--program", &v)) {
            o->program = v;
        } else if (Value(a, "--examples", &v)) {
            o->examples = v;
        } else if (Value(a, "--set", &v)) {
            std::string error;
            if (!simulate::ParseSettingWord(v, o->settings, &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return false;
            }
        } else {
            // Any unrecognised argument fails the whole command line.
            return false;
        }
    }
    return true;
}

// The analysis program of the same build (build/tools/accuracy_sweep ->
// build/apps/corvalites/corvalites).
fs::path BuiltProgram() {
    // The running binary's path comes from the Linux /proc/self/exe link. Two parents up from
    // build/tools/accuracy_sweep is build. On error an empty path is returned.
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path()
              : self.parent_path().parent_path() / "apps" / "corvalites" / "corvalites";
}

// Any earlier lab is removed first, so each mode starts from a fresh recursive copy of the
// examples.
bool MakeLab(const fs::path& examples, const fs::path& lab) {
    std::error_code ec;
    fs::remove_all(lab, ec);
    fs::create_directories(lab, ec);
    if (ec) return false;
    fs::copy(examples, lab, fs::copy_options::recursive, ec);
    return !ec;
}

// Holds references to the options and workspace. allScored is cleared by any failed spectrum and
// decides main's exit code.
struct Sweep {
    const Options& options;
    Workspace& ws;
    bool allScored = true;

    // Simulates, analyses and scores every cell in `lab`.
    std::vector<SweepCell> Run(const fs::path& lab, const fs::path& storedCalibration,
                               const char* mode) {
        std::vector<SweepCell> cells;
        // index counts cells across both loops, so seed = 1000·index + s is distinct for up to
        // 1000 seeds. E.g. the third cell's second seed is 2002, spectrum SW2002. Both modes reuse
        // the same seeds and names, each in its own lab.
        int index = 0;
        for (double energy : options.energies) {
            for (double counts : options.sizes) {
                SweepCell cell{energy, counts, {}, 0};
                for (int s = 1; s <= options.seeds; ++s) {
                    const std::uint32_t seed = static_cast<std::uint32_t>(1000 * index + s);
                    const std::string name = "SW" + std::to_string(seed);
                    std::string error;
                    LineOutcome o;
                    // The steps short-circuit: the program runs only after a successful
                    // simulation, and scoring only after the program exits with 1. A program
                    // failure leaves error empty; its output is in <name>.log in the lab.
                    const bool ok = SimulateSweepSpectrum({energy, counts}, seed, options.settings,
                                                          lab, name, storedCalibration, &error) &&
                                    RunAnalysisProgram(options.program, lab,
                                                       {"/batch", "/file=" + name + ".dat",
                                                        "/json=" + name + ".json"},
                                                       name) == 1 &&
                                    ScoreSweepSpectrum(ws, lab, name, energy, &o, &error);
                    if (ok) {
                        cell.outcomes.push_back(o);
                    } else {
                        ++cell.failedRuns;
                        allScored = false;
                        std::fprintf(stderr, "%s %s: not scored %s\n", mode, name.c_str(),
                                     error.c_str());
                    }
                }
                // One progress line per cell, whatever the failures.
                std::fprintf(stderr, "%s %6.0f keV %8.0e counts: %zu scored\n", mode, energy,
                             counts, cell.outcomes.size());
                cells.push_back(cell);
                ++index;
            }
        }
        return cells;
    }
};

// The calibration source analysed with what the spectrum carries, and its
// peak score (the quick check of the analysis on a multi-line spectrum).
std::string CalibrationSourceScore(const Options& o, Workspace& ws, const fs::path& lab,
                                   const std::vector<std::string>& before, const char* title) {
    // Arguments in `before` come first, e.g. /shape, ahead of the batch analysis of CALS0001.
    std::vector<std::string> args = before;
    args.insert(args.end(),
                {"/batch", "/src=CALS0001", "/file=CALS0001.dat", "/json=CALS0001.json"});
    const int exit = RunAnalysisProgram(o.program, lab, args, "CALS0001");
    std::string table, error;
    if (exit != 1 || !ScoreWholeSpectrum(ws, lab, "CALS0001", &table, &error))
        return std::string(title) + ": not scored (exit " + std::to_string(exit) + ") " + error +
               "\n";
    // The score table is wrapped in a Markdown code block for the report.
    return std::string(title) + "\n\n```\n" + table + "```\n";
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) return Usage();
    if (o.program.empty()) o.program = BuiltProgram();
    if (o.work.empty()) {
        // mkdtemp fills in the X's in place. If it fails, the program ends as a bad command line.
        char pattern[] = "/tmp/accuracy_sweep.XXXXXX";
        if (!mkdtemp(pattern)) return Usage();
        o.work = pattern;
    }
    // Made absolute because the child runs after changing into the lab, where relative paths would
    // resolve differently.
    o.program = fs::absolute(o.program);
    o.work = fs::absolute(o.work);
    // The LIBRARIES directory is taken as the sign that examples holds the laboratory.
    if (!fs::exists(o.program) || !fs::exists(o.examples / "LIBRARIES")) {
        std::fprintf(stderr, "accuracy_sweep: need the program (%s) and the examples (%s)\n",
                     o.program.c_str(), o.examples.c_str());
        return 2;
    }

    // The workspace is used here only for scoring analysis output.
    AutomatedPrompt prompt({});
    LoggingStatusLine status(false);
    Workspace ws(prompt, status);
    Sweep sweep{o, ws};
    const auto start = std::chrono::steady_clock::now();
    // The whole report builds up in out and is printed only at the end.
    std::string out = "Seeds per cell: " + std::to_string(o.seeds) + "\n";
    for (const simulate::Setting& s : o.settings)
        out += "Setting: " + s.key + " = " + s.value + "\n";

    if (o.nominal) {
        const fs::path lab = o.work / "nominal";
        std::string error;
        // Each mode gets its own lab copy and its own simulated calibration source.
        if (!MakeLab(o.examples, lab) || !SimulateCalibrationSource(o.settings, lab, &error)) {
            std::fprintf(stderr, "accuracy_sweep: cannot set up %s %s\n", lab.c_str(),
                         error.c_str());
            return 1;
        }
        out += "\n" + CalibrationSourceScore(o, ws, lab, {}, "Calibration source, nominal shape:");
        out +=
            "\n### Nominal shape calibration\n\n" + FormatSweepTable(sweep.Run(lab, {}, "nominal"));
    }
    if (o.calibrated) {
        const fs::path lab = o.work / "calibrated";
        std::string error;
        if (!MakeLab(o.examples, lab) || !SimulateCalibrationSource(o.settings, lab, &error)) {
            std::fprintf(stderr, "accuracy_sweep: cannot set up %s %s\n", lab.c_str(),
                         error.c_str());
            return 1;
        }
        // /shape first: the standard is then analysed with the new shape.
        out += "\n" + CalibrationSourceScore(o, ws, lab, {"/shape"},
                                             "Calibration source, shape calibrated from it:");
        std::string report;
        // The shape report must be readable and must not contain "Failed"; the message points to
        // the calibration source's log.
        if (!scoring::ReadText(lab / "Det_01_shp.txt", &report, &error) ||
            report.find("Failed") != std::string::npos) {
            std::fprintf(stderr, "accuracy_sweep: the shape calibration failed (%s)\n",
                         (lab / "CALS0001.log").c_str());
            return 1;
        }
        // The detector file written by /shape is given to every simulated spectrum as its stored
        // calibration.
        const fs::path detectorFile = lab / "Det_01.cal";
        out += "\n### Shape calibrated with /shape from the calibration source\n\n" +
               FormatSweepTable(sweep.Run(lab, detectorFile, "calibrated"));
    }

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char took[80];
    std::snprintf(took, sizeof took, "\nSweep time: %.0f s\n", seconds);
    out += took;
    std::fputs(out.c_str(), stdout);
    if (!o.markdown.empty()) {
        std::FILE* f = std::fopen(o.markdown.c_str(), "wb");
        // fclose is checked too, since buffered write errors can surface only when the file is
        // closed.
        if (!f || std::fputs(out.c_str(), f) < 0 || std::fclose(f) != 0) {
            std::fprintf(stderr, "accuracy_sweep: cannot write %s\n", o.markdown.c_str());
            return 1;
        }
    }
    // Any unscored spectrum makes the exit code 1, even though the report was written.
    return sweep.allScored ? 0 : 1;
}
