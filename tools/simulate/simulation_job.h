#pragma once
// Everything one simulated measurement is made from: the detector, its
// calibrations, the sample's nuclides with their activities, the count, the
// environment and what to write. Defaults describe a 40 % coaxial germanium
// detector; DetectorDefaults switches to a 3" x 3" sodium-iodide detector.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "workspace/date_time.h"

namespace corvalites::simulate {

enum class DetectorKind { Germanium, SodiumIodide };

// How the resolution curve is given; FWHM in keV against energy in keV.
enum class ResolutionForm {
    SquareRoot,  // FWHM = r0 + r1 sqrt(E)
    Polynomial,  // FWHM = r0 + r1 E + r2 E^2
    Points,      // measured (E, FWHM) pairs, fitted with the polynomial
};

struct ResolutionPoint {
    double energy = 0.0;  // keV
    double fwhm = 0.0;    // keV
};

struct EfficiencyPoint {
    double energy = 0.0;       // keV
    double efficiency = 0.0;   // fraction
    double uncertainty = 0.0;  // relative, fraction
};

// How the full-energy-peak efficiency is given.
enum class EfficiencyForm {
    Model,         // a smooth curve for the detector size, carried as points
    Points,        // measured points (at most 21: what the native file holds)
    Coefficients,  // two log-polynomial sections joined at the crossover
};

// How full-energy peaks are drawn. Independent: our own germanium response
// (line_response.h), unknown to the analysis. Analysis: the analysis' own
// peak shape through the calibration stored with the spectrum (the example
// spectra, and tests that need the fit's own model).
enum class ResponseMode { Independent, Analysis };

// A response parameter against energy: c0 + c1 x + c2 x^2 with x the energy
// in MeV, or, for lengths, a multiple of the FWHM at the energy.
struct EnergyCurve {
    std::array<double, 3> coeff{};
    bool perFwhm = false;  // coeff[0] x FWHM (keV)

    double At(double energyKeV, double fwhmKeV) const;
};

// The independent response of one detector (docs/simulator.md gives the
// defaults and why). Fractions are of the peak area, lengths in keV; the step
// is a fraction of the peak height.
struct LineResponseSettings {
    ResponseMode mode = ResponseMode::Independent;
    EnergyCurve tailFraction = {{0.015, 0.025, 0.0}};
    EnergyCurve tailSlope = {{1.0, 0.0, 0.0}, true};
    EnergyCurve step = {{0.001, 0.0, 0.0}};
    EnergyCurve pileupFraction{};  // 0: none (only at high count rates)
    EnergyCurve pileupSlope = {{2.0, 0.0, 0.0}, true};
};

struct NuclideRequest {
    std::string name;
    double activity = 0.0;  // Bq at the reference date
    // Its own reference date; unset: the job's reference date.
    DateStamp referenceDate;
    TimeStamp referenceTime;
};

// Texts and numbers of the sample information a laboratory fills in.
struct SampleDescription {
    std::string title = "Simulated sample";
    std::string description;
    std::string user = "Simulation";
    std::string location;
    std::string sampleId;
    std::string sampleType;
    int sampleNumber = 1;
    double size = 1.0;
    std::string sizeUnits = "unit";
    double weight = 0.0;
    std::string weightUnits;
    double uncertaintyPercent = 0.0;
    int detectorNumber = 1;
    int geometry = 1;
};

struct SimulationJob {
    DetectorKind detector = DetectorKind::Germanium;
    int channels = 8192;
    std::array<double, 3> energy = {0.2, 0.366, 0.0};  // keV = e0 + e1 c + e2 c^2

    ResolutionForm resolution = ResolutionForm::SquareRoot;
    std::array<double, 3> resolutionCoeff = {0.55, 0.037, 0.0};
    std::vector<ResolutionPoint> resolutionPoints;
    // Tailing in channels as polynomials in energy (keV); 0 terms: the
    // analysis' defaults (low tail 1.75 widths, high tail 10 widths).
    int lowTailTerms = 0;
    std::array<double, 3> lowTail{};
    int highTailTerms = 0;
    std::array<double, 3> highTail{};
    // How the peaks are drawn; in the independent mode the tails above only
    // go into the stored calibration.
    LineResponseSettings response;
    // A detector calibration file (Det_NN.cal) whose energy and shape
    // calibration is stored with the spectrum instead of the nominal one;
    // the peaks are still drawn with the job's own.
    std::filesystem::path storedCalibration;

    // Relative efficiency (%; a 3" x 3" sodium iodide crystal is 100): sets
    // the model efficiency, the escape and Compton fractions and the
    // environmental background.
    double relativeEfficiency = 40.0;
    EfficiencyForm efficiency = EfficiencyForm::Model;
    std::vector<EfficiencyPoint> efficiencyPoints;
    double crossover = 200.0;  // keV
    std::vector<double> lowCoeff;
    std::vector<double> highCoeff;

    double liveTime = 3600.0;  // s
    double realTime = 3636.0;  // s
    DateStamp collectDate = {12, 3, 2024};
    TimeStamp collectTime = {10, 30};
    DateStamp sampleDate;  // unset: the collection date
    TimeStamp sampleTime;
    DateStamp referenceDate;  // unset: the sample date
    TimeStamp referenceTime;
    // When set (days, >= 0): the sample date is the collection date less this.
    double decayDays = -1.0;

    std::filesystem::path library;  // .lib file or the source listing (.csv)
    std::vector<NuclideRequest> nuclides;

    double backgroundStrength = 1.0;  // environmental lines, 1 = a shielded detector
    bool sumPeaks = true;             // cascade sum peaks
    bool escapePeaks = true;
    bool compton = true;                // Compton continuum, edge and backscatter peak per line
    double backscatterFraction = 0.02;  // backscatter peak area per full-energy count
    // Smooth continuum of the sample and the room, counts per second per keV:
    // amplitude x exp(-E / slope) + flat.
    double continuumAmplitude = 0.15;
    double continuumSlope = 260.0;  // keV
    double continuumFlat = 0.0005;
    double lowerLevel = 20.0;    // keV: the discriminator, nothing is counted below
    // Pulses lost to dead time the live-time clock does not see (pile-up
    // rejection, a slow ADC at high rates): this fraction of every count,
    // the pulser's included, while the stored times stay as given.
    double deadTimeLoss = 0.0;
    // A pulser into the preamplifier, for the pulser correction: a Gaussian
    // peak at pulserEnergy keV (0: no pulser) of pulserRate pulses per second,
    // recorded while the system is live like every other count; pulserFwhm
    // keV wide (0: the electronic noise, the resolution curve at 0 keV).
    double pulserEnergy = 0.0;
    double pulserRate = 0.0;
    double pulserFwhm = 0.0;
    double smallestArea = 0.01;  // peaks with fewer expected counts are left out

    std::uint32_t seed = 1;
    bool noise = true;

    SampleDescription sample;

    std::filesystem::path output;     // native spectrum (.dat)
    std::filesystem::path chnOutput;  // Ortec CHN, optional
    std::filesystem::path truthOutput;
};

// Detector, resolution, efficiency model, continuum and discriminator of a
// kind of detector; the rest of the job is kept.
void SetDetectorDefaults(SimulationJob& job, DetectorKind kind);

}  // namespace corvalites::simulate
