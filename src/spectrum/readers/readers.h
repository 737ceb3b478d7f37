#pragma once
// The readers of the foreign spectrum formats, one per source file, and the
// channel-count probes a directory batch uses to pick spectra without
// opening them.
//
// Every reader follows the reader contract of ReadSpectrumFile: given the
// whole file image, it fills the current spectrum with what the format
// carries and returns the number of channels, or a value below 1 after
// telling the user why (the frame then adds "Error reading " and the name).

#include <cstdint>
#include <span>

namespace corvalites {

struct Workspace;

int ReadSpectranSpectrum(Workspace& ws, std::span<const std::uint8_t> file);
int ReadS100Spectrum(Workspace& ws, std::span<const std::uint8_t> file);
int ReadChnSpectrum(Workspace& ws, std::span<const std::uint8_t> file);
int ReadOrtecSpcSpectrum(Workspace& ws, std::span<const std::uint8_t> file);
int ReadTextSpectrum(Workspace& ws, std::span<const std::uint8_t> file);
int ReadGenieCnfSpectrum(Workspace& ws, std::span<const std::uint8_t> file);
int ReadAptecSpectrum(Workspace& ws, std::span<const std::uint8_t> file);
int ReadNucleusPca2Spectrum(Workspace& ws, std::span<const std::uint8_t> file);
int ReadQuantumSpectrum(Workspace& ws, std::span<const std::uint8_t> file);
int ReadLabEquipmentSpectrum(Workspace& ws, std::span<const std::uint8_t> file);
int ReadFieldspecSpectrum(Workspace& ws, std::span<const std::uint8_t> file);
int ReadExploraniumSpectrum(Workspace& ws, std::span<const std::uint8_t> file);
int ReadPca3Spectrum(Workspace& ws, std::span<const std::uint8_t> file);
int ReadSampo90Spectrum(Workspace& ws, std::span<const std::uint8_t> file);
int ReadIec1455Spectrum(Workspace& ws, std::span<const std::uint8_t> file);
int ReadAspectSpectrum(Workspace& ws, std::span<const std::uint8_t> file);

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

// The probe of any format (0 native to 16): the native header's count when
// its DataType is 2 or 4; the formats without a probe of their own give 1024.
int ProbeChannelCount(int format, std::span<const std::uint8_t> file);

}  // namespace corvalites
