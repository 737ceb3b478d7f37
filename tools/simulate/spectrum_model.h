#pragma once
// The expected (noise-free) spectrum of a job and the truth about it: every
// peak drawn with its energy, channel and net area, and every nuclide's
// activity at the sample date.

#include <string>
#include <vector>

#include "simulate/detector_response.h"
#include "simulate/line_catalogue.h"
#include "simulate/simulation_job.h"

namespace corvalites::simulate {

enum class PeakKind {
    FullEnergy,
    SingleEscape,
    DoubleEscape,
    CascadeSum,
    Backscatter,
    Annihilation,
    Pulser
};
const char* PeakKindName(PeakKind kind);

struct TruePeak {
    std::string source;  // nuclide, or "background K-40" and the like
    PeakKind kind = PeakKind::FullEnergy;
    double energy = 0.0;   // keV
    double channel = 0.0;  // centre
    double fwhm = 0.0;     // keV
    double area = 0.0;     // expected net counts in the spectrum
};

struct TrueNuclide {
    std::string name;
    double referenceActivity = 0.0;  // Bq at the reference date
    DateStamp referenceDate;
    TimeStamp referenceTime;
    double sampleActivity = 0.0;  // Bq at the sample date
    double halfLifeSeconds = 0.0;
    // From the sample date to counts in the live time per Bq and emission:
    // decay to the start of the count, decay during it, times the live time.
    double countsPerBecquerel = 0.0;
};

struct SimulationResult {
    DetectorResponse response;
    std::vector<double> expected;  // counts per channel
    std::vector<TruePeak> peaks;   // in the order drawn
    std::vector<TrueNuclide> nuclides;
};

// Decay factor from the sample date to the count: exp(-l t) over the decay
// interval times the mean over the real time, (1 - exp(-l T)) / (l T).
double DecayFactor(double halfLifeSeconds, double intervalSeconds, double realTime);

// False with *error for a job the catalogue cannot serve (an unknown
// nuclide) or whose calibrations cannot be built.
bool SimulateSpectrum(const SimulationJob& job, const LineCatalogue& catalogue,
                      SimulationResult& out, std::string* error);

}  // namespace corvalites::simulate
