/*
 * Maps a format number to its reader function and its display name through two tables indexed by
 * the same number. The name table has one more entry than the reader table: the last entry is the
 * spectrum acquired from an analyser. That format therefore has a name but no reader. Both lookups
 * reject negative and out-of-range numbers instead of indexing past the tables.
 */
#include "spectrum/spectrum_readers.h"

#include <array>

#include "spectrum/readers/readers.h"
#include "spectrum/spectrum_file.h"
#include "workspace/spectrum_record.h"

namespace corvalites {
namespace {

// Entries must stay in the same order as kReaders, with the analyser entry last, so that one
// number selects both the reader and the name.
constexpr std::array<const char*, kFormatFromMca + 1> kFormatNames = {
    "Corvalites",  // the native spectral data file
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

// In format order; spectra acquired from an MCA are not read from a file.
constexpr std::array<SpectrumReader, kFormatFromMca> kReaders = {
    &ReadNativeSpectrum,      &ReadSpectranSpectrum,     &ReadS100Spectrum,
    &ReadChnSpectrum,         &ReadOrtecSpcSpectrum,     &ReadTextSpectrum,
    &ReadGenieCnfSpectrum,    &ReadAptecSpectrum,        &ReadNucleusPca2Spectrum,
    &ReadQuantumSpectrum,     &ReadLabEquipmentSpectrum, &ReadFieldspecSpectrum,
    &ReadExploraniumSpectrum, &ReadPca3Spectrum,         &ReadSampo90Spectrum,
    &ReadIec1455Spectrum,     &ReadAspectSpectrum,
};

}  // namespace

SpectrumReader ReaderFor(int format) {
    // For example, kFormatFromMca equals kReaders.size(), so it gets nullptr even though
    // FormatName knows it.
    if (format < 0 || format >= static_cast<int>(kReaders.size())) return nullptr;
    return kReaders[format];
}

const char* FormatName(int format) {
    // Out-of-range numbers get a fixed text, so messages never read past the table.
    if (format < 0 || format >= static_cast<int>(kFormatNames.size())) return "Unknown";
    return kFormatNames[format];
}

}  // namespace corvalites
