#pragma once
// What the analysis benchmarks share: the spectra they analyse (the IAEA 1995
// STRAIGHT spectrum when the shared data are beside the clone, and simulated
// germanium and sodium-iodide spectra made in-process with a fixed seed), and
// a scene that runs the stages of a full analysis on one of them in a scratch
// copy of examples/.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/message_prompt.h"
#include "platform/status_line.h"
#include "simulate/simulation_job.h"
#include "workspace/analysis_results.h"
#include "workspace/workspace.h"

namespace corvalites::bench {

// A fresh directory, removed with everything in it when this goes. Made under
// /dev/shm when that exists, so that disk writes (and their fsync) do not
// dominate the figures; otherwise under the system's temporary directory.
// The environment variable CORVALITES_BENCH_DIR names another parent.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    bool ok() const { return !path_.empty(); }

  private:
    std::filesystem::path path_;
};

// The source tree's examples/ and its analysis library.
std::filesystem::path ExamplesDir();
// STRAIGHT_cal.CHN in the shared data beside the clone; empty when absent.
std::filesystem::path StraightSpectrum();

// A 16384-channel germanium spectrum (0.183 keV per channel, to 3 MeV) of the
// first `nuclides` nuclides of the examples' analysis library, one hour, with
// the room's background; all 60 give about 300 peaks.
simulate::SimulationJob GermaniumJob(int nuclides);
// A 1024-channel sodium-iodide spectrum of a soil-like mixture.
simulate::SimulationJob SodiumIodideJob();

// Simulates the job and writes its native spectrum to `output`. False with
// *error when the job cannot be simulated or written.
bool WriteSimulatedSpectrum(simulate::SimulationJob job, const std::filesystem::path& output,
                            std::string* error);

// The spectra of one benchmark run, written once into their own scratch
// directory. A spectrum whose source is missing has an empty path and a note.
struct SpectrumSet {
    struct Entry {
        std::string name;
        std::filesystem::path path;
        std::string note;  // why the path is empty
    };
    ScratchDir dir;
    std::vector<Entry> entries;

    // STRAIGHT, the 16384-channel germanium spectrum of all nuclides, the
    // 1024-channel sodium-iodide one, then (withSweep) the germanium
    // peak-count sweep "hpge16k_N" of the first N nuclides.
    void MakeAll(bool withSweep = true);
    const Entry* Find(const std::string& name) const;
};

// One working directory with a spectrum to analyse. Each stage leaves the
// workspace as the full analysis would, so the next can follow.
class Scene {
  public:
    // Copies examples/ into a scratch directory and loads its defaults, with
    // the calibration taken from the spectrum file (the IAEA spectra carry
    // theirs in the CHN trailer; native files always use their own).
    Scene();
    // The same, with the workspace's status texts going to `shown` (the
    // desktop window's status bar, which lets the window in as they change).
    explicit Scene(StatusLine& shown);
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // "/batch /file=PATH": names the spectrum and opens it. Returns 1 or 0.
    int Open(const std::filesystem::path& spectrum);
    // Search and fit of the opened spectrum.
    int Search();
    int Fit();
    // QuantitativeAnalysis as the full analysis calls it: identification,
    // activities, limits, and every report file it writes.
    int QuantitativeAnalysis();
    // The rest of the automated run after the open: search, fit,
    // quantitative analysis, reports.
    int AnalyseOpened();

    // The computing part of the quantitative analysis alone: identification,
    // interference sets with the activities, the unidentified peaks and the
    // limits of detection (which write "LOD Diagnostic.txt"), without the
    // activity, diagnostic, QuanMat and main report files. Needs one
    // QuantitativeAnalysis before it, for the analysis state it sets up.
    // Returns the number of reported nuclides, -1 when stopped.
    int QuantifyInMemory();
    // The report files the quantitative analysis writes after solving:
    // "Diagnostic Report.txt", "Activity Report.txt", the main and header
    // reports. Returns 1 when the main report was written.
    int WriteReports();

    int PeakCount() const { return ws.peaks.count; }
    int FittedPeaks() const;
    int ReportedNuclides() const { return static_cast<int>(ws.quant.reported.size()); }

    QuietPrompt prompt;
    LoggingStatusLine status{false};  // shows nothing
    ScratchDir dir;
    Workspace ws;

  private:
    std::string error_;
    QuantitativeResults state_;  // what QuantifyInMemory starts from
};

// The process' largest resident set so far, in kilobytes (getrusage).
long MaxResidentKilobytes();

}  // namespace corvalites::bench
