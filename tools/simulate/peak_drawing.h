#pragma once
// Drawing expected counts (no noise yet) into the channels of a spectrum.
// Every count goes through the acceptance of its channel (the lower-level
// discriminator), and each drawing returns what actually landed, so the
// truth file holds the areas that are in the spectrum.

#include <vector>

#include "simulate/detector_response.h"
#include "simulate/line_response.h"

namespace corvalites::simulate {

class SpectrumCanvas {
  public:
    // Channels below the discriminator energy count nothing, with an edge of
    // about a keV; channels 0 and 1 never count (16-bit native files clear
    // them).
    SpectrumCanvas(const DetectorResponse& response, double lowerLevel);

    int channels() const { return static_cast<int>(counts_.size()); }
    const std::vector<double>& counts() const { return counts_; }
    // Adds to a channel inside the spectrum; returns what was accepted.
    double Add(int channel, double counts);

  private:
    std::vector<double> counts_;
    std::vector<double> acceptance_;
};

// A peak of the given area at a (fractional) channel with the analysis'
// shape: Gaussian core, exponential tails, evaluated at whole channels and
// normalised over the whole peak, inside the spectrum or not.
double DrawPeak(SpectrumCanvas& canvas, double position, double sigma, double lowTail,
                double highTail, double area);
// A peak of the independent response (line_response.h) integrated over each
// channel; returns the peak's counts that landed. The step is drawn too but
// belongs to the continuum: *stepCounts gets its whole expected count.
double DrawLine(SpectrumCanvas& canvas, double position, const LineShape& shape, double area,
                double* stepCounts);
// A plain Gaussian (no tails).
double DrawGaussian(SpectrumCanvas& canvas, double position, double sigma, double area);

// The Compton distribution of a line: single scattering after Klein-Nishina
// up to the edge, the multiple-scatter plateau from the edge to the peak,
// smeared with the detector resolution at the line. `counts` in total.
void DrawCompton(SpectrumCanvas& canvas, const DetectorResponse& response, double energy,
                 double counts);

// counts per second per keV: amplitude exp(-E / slope) + flat, for the live time.
void DrawContinuum(SpectrumCanvas& canvas, const DetectorResponse& response, double amplitude,
                   double slope, double flat, double liveTime);

}  // namespace corvalites::simulate
