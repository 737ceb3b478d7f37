// Fieldspec ".spc" text files: a header of "Key=value" (or "Key: value")
// lines, of which SpectrumName, Realtime, Livetime and Starttime ("dd.mm.yyyy
// hh:mm:ss") are used; the counts follow from the first line that starts
// with a digit, every line longer than 8 characters holding comma-separated
// counts.

#include <cstdlib>
#include <string>

#include "spectrum/readers/reader_common.h"
#include "spectrum/readers/readers.h"

namespace corvalites {
namespace {

// The value of a "Key=value" or "Key: value" line, when the line has that key.
std::optional<std::string_view> ValueOf(std::string_view line, std::string_view key) {
    line = TrimText(line);
    if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0) return std::nullopt;
    std::string_view rest = TrimText(line.substr(key.size()));
    if (rest.empty() || (rest.front() != '=' && rest.front() != ':')) return std::nullopt;
    return TrimText(rest.substr(1));
}

float Number(std::string_view text) {
    const std::string copy(text);
    return Finite(std::strtof(copy.c_str(), nullptr));
}

bool StartsCounts(std::string_view line) {
    line = TrimText(line);
    return !line.empty() && (line.front() == '-' || (line.front() >= '0' && line.front() <= '9'));
}

}  // namespace

SpectrumRead ReadFieldspecSpectrum(std::span<const std::uint8_t> file,
                                   const SpectrumReadOptions& options) {
    SpectrumRead read = BeginForeignRead(options);
    SampleInfo& info = read.info;
    info.SampleSize = 1.0f;
    const auto lines = SplitLines(file);
    std::size_t i = 0;
    for (; i < lines.size() && !StartsCounts(lines[i]); ++i) {
        if (auto name = ValueOf(lines[i], "SpectrumName")) {
            if (HeaderAllowed(options)) info.Title.set(name->substr(0, name->find('.')));
        } else if (auto real = ValueOf(lines[i], "Realtime")) {
            info.TrueTime = Number(*real);
        } else if (auto live = ValueOf(lines[i], "Livetime")) {
            info.LiveTime = Number(*live);
        } else if (auto start = ValueOf(lines[i], "Starttime")) {
            std::string date(start->substr(0, start->find(' ')));
            for (char& c : date)
                if (c == '.') c = '-';
            const auto blank = start->find(' ');
            const auto time = blank == std::string_view::npos ? std::nullopt
                                                              : ClockFromText(start->substr(blank));
            SetCollectionAndSampleDate(info, ParseDate(date, nullptr).value_or(DateStamp{}),
                                       time.value_or(TimeStamp{}));
        }
    }

    int n = 0;
    for (; i < lines.size(); ++i) {
        if (lines[i].size() <= 8) continue;
        const std::string line(lines[i]);
        const char* cursor = line.c_str();
        for (;;) {
            char* end = nullptr;
            const double value = std::strtod(cursor, &end);
            if (end == cursor) break;
            if (n >= kMaxChannels)
                return Failed(std::move(read), "The file holds more than 16384 channels");
            read.counts[n++] = CountValue(value);
            cursor = end;
            while (*cursor == ' ' || *cursor == '\t') ++cursor;
            if (*cursor != ',') break;
            ++cursor;
        }
    }
    if (n < 1) return Failed(std::move(read), "No channel counts were found in the file");
    return Finished(std::move(read), n);
}

}  // namespace corvalites
