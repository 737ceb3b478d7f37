// The channel count of a file of any format, without opening it as the
// current spectrum (a directory batch keeps only the usual sizes).

#include <algorithm>

#include "spectrum/readers/readers.h"
#include "workspace/sample_info.h"
#include "workspace/spectrum_record.h"

namespace corvalites {

// Dispatches on the format code to a probe that reads only the header bytes. The probes shown here
// return 0 when the file is too short or its header does not match.
int ProbeChannelCount(int format, std::span<const std::uint8_t> file) {
    switch (format) {
        case kFormatNative: {
            // A native file shorter than one full SampleInfo record cannot be decoded, so it
            // counts as 0 channels.
            if (file.size() < kSampleInfoSize) return 0;
            const SampleInfo info = DecodeSampleInfo(file.first<kSampleInfoSize>());
            // NumChannels is only reported for the two count layouts named here; any other
            // DataType gives 0.
            const bool known = info.DataType == kCountsUInt16 || info.DataType == kCountsFloat;
            return known ? info.NumChannels : 0;
        }
        case kFormatSpectran:
            return ProbeSpectranChannels(file);
        case kFormatS100:
            return ProbeS100Channels(file);
        case kFormatChn:
            return ProbeChnChannels(file);
        case kFormatOrtecSpc:
            return ProbeOrtecSpcChannels(file);
        case kFormatGenieCnf:
            return ProbeGenieCnfChannels(file);
        case kFormatAptec:
            return ProbeAptecChannels(file);
        case kFormatNucleusPca2:
            return ProbeNucleusPca2Channels(file);
        case kFormatQuantum:
            return ProbeQuantumChannels(file);
        case kFormatLabEquipment:
            return ProbeLabEquipmentChannels(file);
        // Any other format code gets 1024 without looking at the bytes.
        default:
            return 1024;
    }
}

}  // namespace corvalites
