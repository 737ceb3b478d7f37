#include "spectrum/spectrum_readers.h"

#include <array>

#include "spectrum/spectrum_file.h"
#include "spectrum/spectrum_record.h"

namespace corvalites {
namespace {

constexpr std::array<const char*, kFormatFromMca + 1> kFormatNames = {
    "Spectral data",  // native ".dat"
    "Canberra Spectran",
    "Canberra S100",
    "Ortec CHN",
    "Ortec SPC",
    "Text",
    "Canberra Genie_PC",
    "Aptec",
    "Oxford-Nucleus PCA-II",
    "PGT Quantum",
    "Laboratory Equipment",
    "Fieldspec",
    "Exploranium",
    "Oxford PCA3/Multiport",
    "Sampo 90",
    "IEC 1455",
    "Aspect",
    "MCA",  // acquired from an analyser
};

}  // namespace

SpectrumReader ReaderFor(int format) {
    // The foreign readers join in their own folder; until then ReadSpectrumFile
    // tells the user that the format cannot be read.
    return format == kFormatNative ? &ReadNativeSpectrum : nullptr;
}

const char* FormatName(int format) {
    if (format < 0 || format >= static_cast<int>(kFormatNames.size())) return "Unknown";
    return kFormatNames[format];
}

}  // namespace corvalites
