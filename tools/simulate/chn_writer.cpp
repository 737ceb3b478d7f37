/*
 * Builds the byte image of a CHN file from a spectrum record: a 32-byte header, the counts as
 * 32-bit integers, and a 512-byte trailer. The trailer holds the energy calibration, a quadratic
 * FWHM fitted to the detector response, and two length-prefixed texts. The buffer is sized and
 * zero-filled first, so any field never written stays zero.
 */
#include "simulate/chn_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "numeric/calibration_points.h"
#include "numeric/invert_matrix.h"
#include "platform/byte_cursor.h"

namespace corvalites::simulate {
namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kTrailerSize = 512;
constexpr std::size_t kDetectorAt = 256;
constexpr std::size_t kSampleAt = 320;
constexpr std::size_t kTextRoom = 63;
constexpr std::size_t kTitleRoom = 47;
// 50 ticks per second gives the format's 20 ms units, so 600.5 s becomes 30025 ticks.
constexpr double kTicksPerSecond = 50.0;
constexpr int kWidthSamples = 40;

void Text(ByteWriter& w, std::size_t at, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) w.u8(at + i, static_cast<std::uint8_t>(text[i]));
}

// Text is cut to room bytes and its length goes in the leading byte, so a 70-character description
// keeps its first 63.
void CountedText(ByteWriter& w, std::size_t at, std::string text, std::size_t room) {
    text.resize(std::min(text.size(), room));
    w.u8(at, static_cast<std::uint8_t>(text.size()));
    Text(w, at + 1, text);
}

// FWHM in channels against energy (keV): f0 + F1 E + F2 E^2.
std::array<double, 3> FwhmInChannels(const DetectorResponse& r) {
    CalibrationPoints list;
    list.termCount = 3;
    // Samples even in the square root of the channel and weighted for
    // relative errors: narrow low-energy peaks matter as much as wide ones.
    const double top = r.channels() - 1;
    // Sample i lies at channel top × ((i + 0.5) / 40)², so the first sample sits at top / 6400 and
    // the samples crowd toward low channels.
    for (int i = 0; i < kWidthSamples; ++i) {
        const double root = (i + 0.5) / kWidthSamples;
        const double channel = top * root * root;
        // 2.355 is the Gaussian ratio of FWHM to standard deviation, so WidthAt's value is treated
        // as a sigma.
        const double fwhm = 2.355 * r.WidthAt(channel);
        CalibrationPoint& p = list.points[static_cast<std::size_t>(list.count++)];
        p.energy = static_cast<float>(r.EnergyOf(channel));
        p.value = static_cast<float>(fwhm);
        p.weight = static_cast<float>(1.0 / (fwhm * fwhm));
    }
    auto work = std::make_unique<SolverWork>();
    // When the fit fails, the result is a flat FWHM of 1 channel, which the f0 check in the
    // encoder nudges just above 1.0.
    if (!PolynomialLeastSquares(list, *work, nullptr)) return {1.0, 0.0, 0.0};
    std::array<double, 3> f{};
    for (int j = 0; j < list.termCount; ++j) f[static_cast<std::size_t>(j)] = work->solution[j];
    return f;
}

}  // namespace

std::vector<std::uint8_t> EncodeChnSpectrum(const SpectrumRecord& spectrum,
                                            const DetectorResponse& response,
                                            const std::string& detectorDescription) {
    const SampleInfo& info = spectrum.info;
    // The channel count is clamped, so the buffer never holds more than kMaxChannels counts.
    const int n = std::clamp<int>(info.NumChannels, 0, kMaxChannels);
    std::vector<std::uint8_t> bytes(kHeaderSize + 4 * static_cast<std::size_t>(n) + kTrailerSize,
                                    0);
    ByteWriter w(bytes);
    w.i16(0, -1);
    w.i16(2, info.DetNum);
    w.i16(4, info.AdcNum);
    Text(w, 6, "00");
    w.i32(8, static_cast<std::int32_t>(std::lround(info.TrueTime * kTicksPerSecond)));
    w.i32(12, static_cast<std::int32_t>(std::lround(info.LiveTime * kTicksPerSecond)));
    static constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    const DateStamp& d = info.CollectDate;
    if (d.isSet() && d.month >= 1 && d.month <= 12) {
        char date[16];
        // For example, 5 March 2024 gives "05MAR241", with the last character marking the century.
        std::snprintf(date, sizeof date, "%02d%s%02d%c", d.day % 100, kMonths[d.month - 1],
                      d.year % 100, d.year >= 2000 ? '1' : '0');
        Text(w, 16, std::string(date, 8));
    }
    char clock[8];
    std::snprintf(clock, sizeof clock, "%02d%02d", info.CollectTime.hour % 100,
                  info.CollectTime.minute % 100);
    Text(w, 24, std::string(clock, 4));
    w.i16(28, 0);
    w.i16(30, static_cast<std::int16_t>(n));
    for (int c = 0; c < n; ++c) {
        // Counts are clamped to the 32-bit range before rounding, so a negative count is written
        // as 0.
        const double count =
            std::clamp(spectrum.counts[static_cast<std::size_t>(c)], 0.0, 2147483647.0);
        w.i32(kHeaderSize + 4 * static_cast<std::size_t>(c),
              static_cast<std::int32_t>(std::llround(count)));
    }

    const std::size_t t = kHeaderSize + 4 * static_cast<std::size_t>(n);
    const DetectorCalibration& cal = spectrum.calibration;
    w.i16(t, -102);
    w.i16(t + 2, 0);
    for (std::size_t i = 0; i < 3; ++i) w.f32(t + 4 + 4 * i, cal.energyCoeff[i]);
    // The FWHM was fitted against energy; scaling its linear term by the gain and its square term
    // by the gain squared puts them in terms of channel.
    const double gain = cal.energyCoeff[1];
    const auto f = FwhmInChannels(response);
    float f0 = static_cast<float>(f[0]);
    // An f0 of exactly 1.0 means "no shape calibration" to a reader.
    if (f0 == 1.0f) f0 = std::nextafter(1.0f, 2.0f);
    w.f32(t + 16, f0);
    w.f32(t + 20, static_cast<float>(f[1] * gain));
    w.f32(t + 24, static_cast<float>(f[2] * gain * gain));
    CountedText(w, t + kDetectorAt, detectorDescription, kTextRoom);
    // The sample title is cut to kTitleRoom (47) characters.
    CountedText(w, t + kSampleAt, FullTitle(info), kTitleRoom);
    return bytes;
}

}  // namespace corvalites::simulate
