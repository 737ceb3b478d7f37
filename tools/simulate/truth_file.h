#pragma once
// The truth file (CSV, LF line ends): what was put into a simulated
// spectrum. Two tables, each headed by its column names; the first column
// tells which table a row belongs to:
//
//   record,source,kind,energy_keV,channel,fwhm_keV,net_area
//   peak,Co-60,full-energy,1332.492,3640.122,1.900,12345.6
//   record,nuclide,reference_Bq,reference_date,sample_Bq,sample_date,half_life_s
//   nuclide,Co-60,1000,1-Jan-2024 12:00,987.6,4-Mar-2024 09:15,166340000
//
// Spectra drawn with the independent response add a third table, one row
// per parameter of the response (the analysis mode's shape is the stored
// calibration itself):
//
//   record,response,parameter,form,c0,c1,c2
//   response,independent,tail_fraction,MeV polynomial,0.015,0.025,0
//   response,independent,tail_slope,FWHM multiple,1,0,0

#include <string>

#include "simulate/simulation_job.h"
#include "simulate/spectrum_model.h"

namespace corvalites::simulate {

std::string TruthCsv(const SimulationJob& job, const SimulationResult& result);

}  // namespace corvalites::simulate
