/*
 * Turns a finished simulation into files. JobCounts chooses the noisy or the expected counts.
 * FillSpectrumRecord packs those counts, the job's sample information and the response's stored
 * calibration and efficiency points into one record. WriteSimulation encodes that record as the
 * native file and optionally as CHN, then writes the truth CSV built from the job and result. The
 * record must be filled before it is written; the truth file is built from the result, not from
 * the counts placed in the record.
 */
#include "simulate/simulation_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/file_io.h"
#include "simulate/chn_writer.h"
#include "simulate/counting_noise.h"
#include "simulate/truth_file.h"
#include "spectrum/readers/reader_common.h"
#include "spectrum/spectrum_file.h"

namespace corvalites::simulate {
namespace {

bool Write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
           std::string* error) {
    // The error message names only the path, not why the write failed.
    if (WriteFileAtomically(path, bytes)) return true;
    *error = "could not write " + path.string();
    return false;
}

}  // namespace

std::vector<double> JobCounts(const SimulationJob& job, const SimulationResult& result) {
    // With noise off, the expected counts are returned unchanged, fractional values included.
    return job.noise ? CountedSpectrum(result.expected, job.seed) : result.expected;
}

std::string DetectorDescription(const SimulationJob& job) {
    char text[64];
    std::snprintf(text, sizeof text, "Simulated %s, %.0f %% relative efficiency",
                  job.detector == DetectorKind::SodiumIodide ? "NaI(Tl)" : "HPGe",
                  job.relativeEfficiency);
    return text;
}

void FillSpectrumRecord(const SimulationJob& job, const SimulationResult& result,
                        const std::vector<double>& counts, SpectrumRecord& s) {
    // The record is reset first, so nothing from an earlier spectrum survives in fields that are
    // not set below.
    s = SpectrumRecord{};
    // At most the record's channel capacity is copied; extra counts are dropped, and channels past
    // counts.size() stay zero from the reset.
    std::copy_n(counts.begin(), std::min<std::size_t>(counts.size(), s.counts.size()),
                s.counts.begin());
    const SampleDescription& d = job.sample;
    SampleInfo& info = s.info;
    SetTitleAndDescription(info, d.title, d.description);
    info.User.set(d.user);
    info.SampleNum = d.sampleNumber;
    info.CollectDate = job.collectDate;
    info.CollectTime = job.collectTime;
    info.SampleDate = job.sampleDate;
    info.SampleTime = job.sampleTime;
    // The job's reference date goes into the irradiation date and time fields.
    info.IrradDate = job.referenceDate;
    info.IrradTime = job.referenceTime;
    // Saved when the count ended.
    StampFromEpochSeconds(EpochSecondsOf(job.collectDate, job.collectTime) + job.realTime,
                          info.SaveDate, info.SaveTime);
    info.DetNum = static_cast<std::int16_t>(d.detectorNumber);
    info.McaNum = 1;
    info.AdcNum = 1;
    info.GeomNum = static_cast<std::int16_t>(d.geometry);
    // The channel count is narrowed to the 16-bit field the record holds.
    info.NumChannels = static_cast<std::int16_t>(job.channels);
    info.SampleSize = static_cast<float>(d.size);
    info.SizeUnits.setUnterminated(d.sizeUnits);
    info.CorrFactor = 1.0f;
    info.ActivityUnits.setUnterminated("Bq");
    info.DetectorFile = 0;
    info.LiveTime = static_cast<float>(job.liveTime);
    info.TrueTime = static_cast<float>(job.realTime);
    info.SampleWht = static_cast<float>(d.weight);
    info.WeightUnits.setUnterminated(d.weightUnits);
    info.SampleUncert = static_cast<float>(d.uncertaintyPercent);
    info.SamLocat.set(d.location);
    info.SamID.set(d.sampleId);
    info.SamType.set(d.sampleType);
    // Set only after the counts and sample information are in place, since it is derived from the
    // record itself.
    info.DataType = CountFormatFor(s);

    // The record carries the built response's stored calibration and its efficiency points,
    // including which points are in use.
    s.calibration = result.response.storedCalibration();
    s.efficiencyPoints = result.response.points();
    s.efficiencyPointsInUse = result.response.pointsInUse();
    s.fileName = job.output.filename().string();
    s.displayName = s.fileName;
    s.format = kFormatNative;
    s.present = true;
}

bool WriteSimulation(const SimulationJob& job, const SimulationResult& result,
                     const SpectrumRecord& spectrum, std::string* error) {
    std::string ignored;
    // A null error pointer is redirected to a local string, so Write can always assign its
    // message.
    if (!error) error = &ignored;
    // Files are written in the order native, CHN, truth, and the first failure stops the rest, so
    // earlier files may already be on disk.
    if (!Write(job.output, EncodeNativeSpectrum(spectrum, false), error)) return false;
    if (!job.chnOutput.empty() &&
        !Write(job.chnOutput,
               EncodeChnSpectrum(spectrum, result.response, DetectorDescription(job)), error))
        return false;
    const std::string truth = TruthCsv(job, result);
    return Write(job.truthOutput,
                 std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(truth.data()),
                                               truth.size()),
                 error);
}

}  // namespace corvalites::simulate
