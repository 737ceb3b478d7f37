#pragma once
// An Ortec CHN image of a spectrum, the layout our CHN reader takes:
//    0 i16 -1                          2 i16 MCA number (DetNum)
//    4 i16 segment (AdcNum)            6 char[2] start seconds "00"
//    8 i32 real time, 20 ms ticks     12 i32 live time, 20 ms ticks
//   16 char[8] start date DDMMMYY and the century mark ('1': 2000-2099)
//   24 char[4] start time HHMM        28 i16 channel offset 0
//   30 i16 number of channels N       32 i32[N] counts
// Trailer at T = 32 + 4 N, 512 bytes:
//   T+0   i16 -102                     T+2   i16 0
//   T+4   f32 energy a, b, c (keV)     T+16  f32 FWHM f0, f1, f2 (channels, in channel)
//   T+256 u8 length, char[63] detector description
//   T+320 u8 length, char[63] sample description

#include <cstdint>
#include <string>
#include <vector>

#include "simulate/detector_response.h"
#include "workspace/spectrum_record.h"

namespace corvalites::simulate {

// Counts are rounded to whole numbers. The FWHM is the response's width
// fitted with a quadratic over the spectrum (the format has no tails and no
// square-root form). Dates beyond 2049 do not fit the two-digit year.
std::vector<std::uint8_t> EncodeChnSpectrum(const SpectrumRecord& spectrum,
                                            const DetectorResponse& response,
                                            const std::string& detectorDescription);

}  // namespace corvalites::simulate
