#pragma once
// The values of the CSV results database's section columns for the current
// analysis (used by csv_database_row.cpp): each returns the number or words
// of one field, without the separator.

#include <string>
#include <string_view>

namespace corvalites {

struct Workspace;

// A value with its uncertainty in percent.
struct CsvValue {
    double value = 0.0;
    double percent = 0.0;
    double absolute() const;
};

// ACTS, ISO: the reported nuclide of that name (the line's first 9
// characters); its specific activity at the measurement, or with
// decayCorrected its decay-corrected activity; 0 when it was not reported.
CsvValue NuclideColumn(const Workspace& ws, std::string_view name, bool decayCorrected);

// GPSD: the emission rate of the peak at the energy (or the limit of
// detection there), decay-corrected for a reported nuclide that uses the
// peak, else per unit of sample size. Marks the peak identified. The limit
// computation's working lines are appended to *diagnostic.
CsvValue EmissionRateColumn(Workspace& ws, float energy, std::string* diagnostic);

// COMP: (continuum below - continuum above) / fitted area of the peak at e1.
std::string ComptonToPeakField(const Workspace& ws, float e1, float e2);

// FWHM ("%6.2f") or centroid ("%6.1f") of the peak at the energy; "0.0".
std::string PeakWidthField(const Workspace& ws, float energy);
std::string PeakChannelField(const Workspace& ws, float energy);

// GROS: counts per second of live time between the channels of two energies.
double GrossCountRate(const Workspace& ws, float e1, float e2);

// CO_O: the sample title read as three numbers and a word, with a last
// field "B" when the title holds "BKG" (all fields, separators included).
std::string CoordinatesFields(const Workspace& ws);

// 186R: "Yes", "No" or "N/A": whether U-235 was told apart from Ra-226 at
// 186 keV (reported plainly, reported as undetermined, not reported).
const char* ResolvedUraniumRadium(const Workspace& ws);

// UNID: "%3.1f," for every peak still unidentified, in peak order.
std::string UnidentifiedEnergiesFields(const Workspace& ws);

}  // namespace corvalites
