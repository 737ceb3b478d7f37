// IEC 1455 ".iec": text lines of 4 + 64 characters, each starting "A004".
// Line 1: identification and ADC number. Line 2: live time, true time,
// number of channels. Line 3: collection date and time, sample date and time
// ("dd/mm/yy hh:mm:ss"; files whose dates only make sense month first are
// read month first). Line 4: energy a, b, c (fields of 16 characters that may
// run into each other). Line 10 (or a line "SPARE"), then 24 lines of energy
// and channel pairs and 12 lines of two energy and efficiency pairs. The
// counts follow "USERDEFINED", or else start at the first line reading
// "0" and five counts: a channel number and 5 counts per line.

#include <cstdlib>
#include <string>

#include "spectrum/readers/reader_common.h"
#include "spectrum/readers/readers.h"
#include "spectrum/spectrum_file.h"

namespace corvalites {
namespace {

constexpr std::string_view kRecordMark = "A004";
constexpr std::size_t kStandardSpareLine = 9;
constexpr std::size_t kEnergyPairLines = 24;
constexpr std::size_t kEfficiencyLines = 12;
constexpr double kEfficiencyUncertainty = 0.02;

// Numbers of a line read one after the other, as "%f %f ..." reads them (a
// sign ends a number, so fields that run into each other still split).
std::vector<double> Numbers(std::string_view text, std::size_t most) {
    std::vector<double> values;
    const std::string copy(text);
    const char* cursor = copy.c_str();
    while (values.size() < most) {
        char* end = nullptr;
        const double v = std::strtod(cursor, &end);
        if (end == cursor) break;
        values.push_back(Finite(v));
        cursor = end;
    }
    return values;
}

// Whole numbers only: a channel line holds integers and nothing else.
std::optional<std::vector<long>> Integers(std::string_view text) {
    std::vector<long> values;
    const std::string copy(text);
    const char* cursor = copy.c_str();
    for (;;) {
        while (*cursor == ' ' || *cursor == '\t') ++cursor;
        if (*cursor == '\0') break;
        char* end = nullptr;
        const long v = std::strtol(cursor, &end, 10);
        if (end == cursor || (*end != ' ' && *end != '\t' && *end != '\0')) return std::nullopt;
        values.push_back(v);
        cursor = end;
    }
    return values;
}

std::vector<std::string> Tokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) tokens.emplace_back(text.substr(start, i - start));
    }
    return tokens;
}

// "dd/mm/yy", or month first when one of the dates needs it.
std::optional<DateStamp> IecDate(const std::string& text, bool monthFirst) {
    if (!monthFirst) return ParseDate(text, nullptr);
    const auto a = text.find('/');
    const auto b = a == std::string::npos ? a : text.find('/', a + 1);
    if (b == std::string::npos) return std::nullopt;
    return ParseDate(text.substr(a + 1, b - a - 1) + "/" + text.substr(0, a) + text.substr(b),
                     nullptr);
}

bool NeedsMonthFirst(const std::string& text) {
    return !text.empty() && !ParseDate(text, nullptr) &&
           ParseDate(text.substr(3, 2) + "/" + text.substr(0, 2) + text.substr(5), nullptr);
}

void ReadDates(SampleInfo& info, std::string_view line) {
    const auto t = Tokens(line);
    const std::string collect = t.size() > 0 ? t[0] : "";
    const std::string sample = t.size() > 2 ? t[2] : "";
    const bool monthFirst = (collect.size() == 8 && NeedsMonthFirst(collect)) ||
                            (sample.size() == 8 && NeedsMonthFirst(sample));
    const auto collectDate = IecDate(collect, monthFirst);
    const auto collectTime = t.size() > 1 ? ClockFromText(t[1]) : std::nullopt;
    SetCollectionAndSampleDate(info, collectDate.value_or(DateStamp{}),
                               collectTime.value_or(TimeStamp{}));
    if (const auto sampleDate = IecDate(sample, monthFirst)) {
        info.SampleDate = *sampleDate;
        info.SampleTime = t.size() > 3 ? ClockFromText(t[3]).value_or(TimeStamp{}) : TimeStamp{};
    }
}

void ReadEfficiencyPairs(EfficiencyPoints& points, const std::vector<std::string_view>& lines,
                         std::size_t first) {
    int n = 0;
    for (std::size_t i = first; i < first + kEfficiencyLines && i < lines.size(); ++i) {
        const auto v = Numbers(lines[i], 4);
        for (std::size_t k = 0; k + 1 < v.size() && n < kMaxEfficiencyPoints; k += 2) {
            if (v[k] <= 0.0 || v[k + 1] <= 0.0) continue;
            points.energy[n] = ToFloat(v[k]);
            points.efficiency[n] = ToFloat(v[k + 1]);
            points.uncertainty[n] = static_cast<float>(kEfficiencyUncertainty);
            ++n;
        }
    }
    points.count = n;
    SortEfficiencyPoints(points);
}

}  // namespace

SpectrumRead ReadIec1455Spectrum(std::span<const std::uint8_t> file,
                                 const SpectrumReadOptions& options) {
    SpectrumRead read = BeginForeignRead(options);
    SampleInfo& info = read.info;
    std::vector<std::string_view> lines;
    for (std::string_view line : SplitLines(file))
        if (line.substr(0, kRecordMark.size()) == kRecordMark) lines.push_back(line.substr(4));
    if (lines.size() < 4) return Failed(std::move(read), kNotValidSpectrum);
    for (const auto& token : Tokens(lines[0])) {
        if (auto v = Integers(token); v && v->size() == 1) {
            info.AdcNum = static_cast<std::int16_t>(v->front());
            break;
        }
    }
    const auto times = Numbers(lines[1], 3);
    if (times.size() < 3) return Failed(std::move(read), kNotValidSpectrum);
    info.LiveTime = ToFloat(times[0]);
    info.TrueTime = ToFloat(times[1]);
    ReadDates(info, lines[2]);
    const auto energy = Numbers(lines[3], 3);
    if (EnergyCalibrationAllowed(options) && energy.size() == 3 && energy[1] != 0.0)
        SetEnergyCalibration(read.calibration, 3.0f, ToFloat(energy[0]), ToFloat(energy[1]),
                             ToFloat(energy[2]), info.CollectDate, info.CollectTime);

    std::size_t spare = kStandardSpareLine;
    std::optional<std::size_t> userDefined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find("SPARE") != std::string_view::npos) spare = i;
        if (lines[i].find("USERDEFINED") != std::string_view::npos) userDefined = i;
    }
    if (FileCalibrationAllowed(options))
        ReadEfficiencyPairs(read.efficiencyPoints, lines, spare + 1 + kEnergyPairLines);

    const int n = AcceptFloatChannelCount(read, times[2], CountCheck::Refuse);
    if (n < 1) return read;
    std::size_t i = userDefined ? *userDefined + 1 : lines.size();
    if (!userDefined) {
        for (std::size_t k = 4; k < lines.size(); ++k) {
            const auto v = Integers(lines[k]);
            if (v && v->size() == 6 && v->front() == 0) {
                i = k;
                break;
            }
        }
    }
    int channel = 0;
    for (; i < lines.size() && channel < n; ++i) {
        const auto v = Integers(lines[i]);
        if (!v || v->size() < 2 || v->front() != channel) break;
        for (std::size_t k = 1; k < v->size() && channel < n; ++k)
            read.counts[static_cast<std::size_t>(channel++)] = static_cast<double>((*v)[k]);
    }
    if (channel < n) return Failed(std::move(read), kChannelDataError);
    return Finished(std::move(read), n);
}

}  // namespace corvalites
