// libFuzzer target for the spectrum readers. The first byte picks the format
// (bit 7 the native reader, else 1 + byte % 16) and a few reader settings;
// the rest is the file image. A read must end with a channel count no larger
// than the spectrum and bounded efficiency points and correction table; the
// sanitizers catch any read past the image and any undefined arithmetic.

#include <cstddef>
#include <cstdint>
#include <span>

#include "spectrum/spectrum_readers.h"
#include "workspace/spectrum_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    using namespace corvalites;
    const int format = data[0] & 0x80 ? kFormatNative : 1 + data[0] % 16;
    SpectrumReadOptions options;
    options.ignoreHeader = data[0] & 0x10;
    options.backgroundTrailer = data[0] & 0x10;  // the native reader's only setting
    options.useSpectrumEnergyCalibration = data[0] & 0x20;
    options.detectorFile = data[0] & 0x40 ? 1 : 0;
    options.textHeaderLines = data[1] % 4;
    options.textChannelsPerLine = data[1] / 4 % 18;

    const SpectrumRead read = ReaderFor(format)(std::span(data + 2, size - 2), options);
    if (read.ok && (read.info.NumChannels < 1 || read.info.NumChannels > kMaxChannels))
        __builtin_trap();
    if (read.parts == ReadParts::All && read.counts.size() != kMaxChannels) __builtin_trap();
    if (read.efficiencyPoints.count < 0 || read.efficiencyPoints.count > kMaxEfficiencyPoints)
        __builtin_trap();
    if (read.geometryCorrection && read.geometryCorrection->size() > 100) __builtin_trap();
    return 0;
}
