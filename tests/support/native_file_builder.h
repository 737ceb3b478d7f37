/*
 * Builds a native spectral file image from a SampleInfo, a DetectorCalibration and a list of
 * counts. The constructor fills these with a 1024-channel spectrum of 16-bit counts, and tests may
 * change any of them before calling Build. Build places the encoded info block, the calibration
 * block, 256 zero bytes for efficiency points and then the counts end to end.
 */
#pragma once
// Builds native spectral data file images for tests, block by block, with the
// record encoders (independent of the writer under test).

#include <cstdint>
#include <vector>

#include "platform/byte_cursor.h"
#include "workspace/detector_calibration.h"
#include "workspace/sample_info.h"

namespace corvalites::testing {

struct NativeFileBuilder {
    SampleInfo info;
    DetectorCalibration calibration;
    std::vector<double> counts;

    NativeFileBuilder() {
        info.Title.set("Test spectrum");
        info.CollectDate = {12, 3, 2024};
        info.CollectTime = {10, 30};
        info.SampleDate = {1, 3, 2024};
        info.SampleTime = {9, 0};
        info.DetNum = 1;
        info.GeomNum = 1;
        info.NumChannels = 1024;
        info.LiveTime = 3600.0f;
        info.TrueTime = 3650.0f;
        info.CorrFactor = 1.0f;
        info.DataType = kCountsUInt16;
        counts.assign(1024, 0.0);
        // Counts cycle through 100-106 by channel modulo 7; for example channel 10 holds 103.
        for (std::size_t c = 0; c < counts.size(); ++c)
            counts[c] = 100.0 + static_cast<double>(c % 7);
    }

    std::vector<std::uint8_t> Build() const {
        std::vector<std::uint8_t> bytes;
        const auto head = EncodeSampleInfo(info);
        bytes.insert(bytes.end(), head.begin(), head.end());
        const auto cal = EncodeCalibration(calibration);
        bytes.insert(bytes.end(), cal.begin(), cal.end());
        bytes.resize(bytes.size() + 256, 0);  // no efficiency points
        // Any data type other than kCountsUInt16 is written as 4-byte floats. Otherwise each count
        // is cast to 16 bits, which drops any fraction.
        const bool floats = info.DataType != kCountsUInt16;
        const std::size_t start = bytes.size();
        // The counts region is zero-filled before ByteWriter writes at offsets from `start`; 1024
        // channels of 16 bits add 2048 bytes.
        bytes.resize(start + counts.size() * (floats ? 4 : 2), 0);
        ByteWriter w(bytes);
        for (std::size_t c = 0; c < counts.size(); ++c) {
            if (floats)
                w.f32(start + 4 * c, static_cast<float>(counts[c]));
            else
                w.u16(start + 2 * c, static_cast<std::uint16_t>(counts[c]));
        }
        return bytes;
    }
};

}  // namespace corvalites::testing
