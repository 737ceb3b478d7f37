#pragma once
// What a simulation writes: the native spectrum with its sample information
// and calibration, optionally an Ortec CHN copy, and the truth file.

#include <string>
#include <vector>

#include "simulate/simulation_job.h"
#include "simulate/spectrum_model.h"
#include "workspace/spectrum_record.h"

namespace corvalites::simulate {

// The spectrum as a laboratory would save it after the count: the counts,
// the sample information of the job (saved at the end of the count), and
// the calibration and efficiency points the peaks were drawn with.
void FillSpectrumRecord(const SimulationJob& job, const SimulationResult& result,
                        const std::vector<double>& counts, SpectrumRecord& spectrum);

// The counts of the job: Poisson draws around the expected counts, or the
// expected counts themselves when noise is off.
std::vector<double> JobCounts(const SimulationJob& job, const SimulationResult& result);

// "Simulated HPGe, 40 % relative efficiency" and the like.
std::string DetectorDescription(const SimulationJob& job);

// Writes every file the job names, each whole or not at all. False with
// *error naming the file that failed.
bool WriteSimulation(const SimulationJob& job, const SimulationResult& result,
                     const SpectrumRecord& spectrum, std::string* error);

}  // namespace corvalites::simulate
