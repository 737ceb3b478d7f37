#pragma once
// The readers of the foreign spectrum formats, one per source file, and the
// channel-count probes a directory batch uses to pick spectra without
// opening them.
//
// Every reader takes the whole file image and returns what the format
// carries, with the warnings of the read and, when it fails, the reason it
// gives (the opening step then adds "Error reading " and the name).

#include <cstdint>
#include <span>
#include <vector>

#include "spectrum/spectrum_read.h"

namespace corvalites {

SpectrumRead ReadSpectranSpectrum(std::span<const std::uint8_t> file,
                                  const SpectrumReadOptions& options);
SpectrumRead ReadS100Spectrum(std::span<const std::uint8_t> file,
                              const SpectrumReadOptions& options);
SpectrumRead ReadChnSpectrum(std::span<const std::uint8_t> file,
                             const SpectrumReadOptions& options);
SpectrumRead ReadOrtecSpcSpectrum(std::span<const std::uint8_t> file,
                                  const SpectrumReadOptions& options);
SpectrumRead ReadTextSpectrum(std::span<const std::uint8_t> file,
                              const SpectrumReadOptions& options);
SpectrumRead ReadGenieCnfSpectrum(std::span<const std::uint8_t> file,
                                  const SpectrumReadOptions& options);
SpectrumRead ReadAptecSpectrum(std::span<const std::uint8_t> file,
                               const SpectrumReadOptions& options);
SpectrumRead ReadNucleusPca2Spectrum(std::span<const std::uint8_t> file,
                                     const SpectrumReadOptions& options);
SpectrumRead ReadQuantumSpectrum(std::span<const std::uint8_t> file,
                                 const SpectrumReadOptions& options);
SpectrumRead ReadLabEquipmentSpectrum(std::span<const std::uint8_t> file,
                                      const SpectrumReadOptions& options);
SpectrumRead ReadFieldspecSpectrum(std::span<const std::uint8_t> file,
                                   const SpectrumReadOptions& options);
SpectrumRead ReadExploraniumSpectrum(std::span<const std::uint8_t> file,
                                     const SpectrumReadOptions& options);
SpectrumRead ReadPca3Spectrum(std::span<const std::uint8_t> file,
                              const SpectrumReadOptions& options);
SpectrumRead ReadSampo90Spectrum(std::span<const std::uint8_t> file,
                                 const SpectrumReadOptions& options);
SpectrumRead ReadIec1455Spectrum(std::span<const std::uint8_t> file,
                                 const SpectrumReadOptions& options);
SpectrumRead ReadAspectSpectrum(std::span<const std::uint8_t> file,
                                const SpectrumReadOptions& options);

// Channel-count probes: the count a file declares, read from its first
// bytes only, or 0 when the file is not of the format (or too short).
int ProbeSpectranChannels(std::span<const std::uint8_t> file);
int ProbeS100Channels(std::span<const std::uint8_t> file);
int ProbeChnChannels(std::span<const std::uint8_t> file);
int ProbeOrtecSpcChannels(std::span<const std::uint8_t> file);
int ProbeGenieCnfChannels(std::span<const std::uint8_t> file);
int ProbeAptecChannels(std::span<const std::uint8_t> file);
int ProbeNucleusPca2Channels(std::span<const std::uint8_t> file);
int ProbeQuantumChannels(std::span<const std::uint8_t> file);
int ProbeLabEquipmentChannels(std::span<const std::uint8_t> file);

// The text of a geometry correction file an Ortec SPC file names: two
// header lines, then energy and factor in the first and fourth columns of
// every line longer than 8 characters; at most 100 points.
std::vector<GeometryCorrectionPoint> ReadGeometryCorrectionText(std::span<const std::uint8_t> file);

// The probe of any format (0 native to 16): the native header's count when
// its DataType is 2 or 4; the formats without a probe of their own give 1024.
int ProbeChannelCount(int format, std::span<const std::uint8_t> file);

}  // namespace corvalites
