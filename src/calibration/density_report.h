#pragma once
// The density correction report "DenCorr.txt" and what the "View Density
// Calibrations" dialogue shows: for one energy and geometry, the efficiency at
// every calibrated weight and at the sample's weight.

#include <optional>
#include <string>
#include <vector>

#include "calibration/density_correction.h"

namespace corvalites {

struct Workspace;

inline constexpr const char* kDensityReportName = "DenCorr.txt";

struct DensityReport {
    std::vector<DensityEntry> entries;   // by weight ascending: the plot's points
    std::vector<std::string> listLines;  // two headings, then one line per weight
    std::string plotTitle;               // with at least two weights, else empty
    std::optional<DensityEntry> sample;  // the sample, with at least two weights
    std::string text;                    // the report file's text
};

// The report at an energy for a geometry. While an efficiency calibration is
// in progress (calibrating set) and its standard weight is not yet in the
// file, the record in memory is one more weight.
DensityReport BuildDensityReport(const Workspace& ws, float energy, int geometry, bool calibrating);

// Builds the report and writes it into the working directory. Returns the
// report; a file that cannot be written is told and noted as unwritten.
DensityReport WriteDensityReport(Workspace& ws, float energy, int geometry, bool calibrating);

// The geometries that have density calibrations in the file ("ListGeo"), in
// ascending order.
std::vector<int> DensityGeometries(const Workspace& ws);

// The state of the "View Density Calibrations" dialogue: the energy chosen
// on the plot (or typed), the geometry, and the report they give.
class DensityCalibrationsView {
  public:
    // Starts at the current geometry and the energy of the middle channel.
    DensityCalibrationsView(Workspace& ws, bool calibrating);

    float energy() const { return energy_; }
    int geometry() const { return geometry_; }
    const DensityReport& report() const { return report_; }

    // Each rewrites the report.
    void SetEnergy(float energy);
    // A typed energy: accepted when it reads as a number above 0.
    bool TypeEnergy(const std::string& text);
    void SetGeometry(int geometry);
    // "&Delete Weight" on a line of the list; the report follows.
    int DeleteWeight(int selectedLine);

  private:
    void Refresh();

    Workspace& ws_;
    bool calibrating_;
    float energy_ = 0.0f;
    int geometry_ = 0;
    DensityReport report_;
};

}  // namespace corvalites
