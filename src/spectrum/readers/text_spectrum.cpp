// Text spectra: TextHeaderLines lines skipped, then lines of counts split at
// commas and blanks, TextChannelsPerLine counts a line, optionally after the
// number of the line's first channel (as the text export writes them). A
// line of fewer than 2 characters ends the data. Channels 0 and 1 hold the
// live and true time.

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "spectrum/readers/reader_common.h"
#include "spectrum/readers/readers.h"

namespace corvalites {
namespace {

// The numbers of a line read as long integers, the way "%ld" reads them: a
// field that does not start with a number ends the line, and so does any
// field that runs on past its number. At most `limit` + 1 are kept, enough to
// tell that the line holds too many.
std::vector<long> LineNumbers(std::string_view line, std::size_t limit) {
    std::vector<long> numbers;
    std::string field;
    std::size_t i = 0;
    while (i < line.size() && numbers.size() <= limit) {
        while (i < line.size() && (line[i] == ' ' || line[i] == ',' || line[i] == '\t')) ++i;
        if (i == line.size()) break;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != ',' && line[i] != '\t') ++i;
        field.assign(line.substr(start, i - start));
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(field.c_str(), &end, 10);
        if (end == field.c_str() || errno == ERANGE) break;
        numbers.push_back(value);
        if (*end != '\0') break;
    }
    return numbers;
}

}  // namespace

SpectrumRead ReadTextSpectrum(std::span<const std::uint8_t> file,
                              const SpectrumReadOptions& options) {
    SpectrumRead read = BeginForeignRead(options);
    SampleInfo& info = read.info;
    const int perLine = options.textChannelsPerLine;
    if (perLine < 1)
        return Failed(std::move(read),
                      "The channels per line is set to " + std::to_string(perLine));
    StampNow(info.SaveDate, info.SaveTime);
    info.CollectDate = info.SaveDate;
    info.CollectTime = info.SaveTime;
    info.SampleDate = info.SaveDate;
    info.SampleTime = info.SaveTime;

    const auto lines = SplitLines(file);
    const auto limit = static_cast<std::size_t>(perLine) + 1;  // a channel number and the counts
    std::size_t lineIndex = static_cast<std::size_t>(std::max(options.textHeaderLines, 0));
    int n = 0;
    bool first = true;
    bool channelColumn = false;
    for (; lineIndex < lines.size(); ++lineIndex) {
        const std::string_view line = lines[lineIndex];
        if (line.size() < 2) break;
        const auto numbers = LineNumbers(line, limit);
        const std::string where = " on line " + std::to_string(lineIndex + 1);
        if (numbers.size() > limit)
            return Failed(std::move(read), "More than " + std::to_string(limit) + " numbers" +
                                               where + ": the channels per line is set to " +
                                               std::to_string(perLine));
        if (first) {
            if (numbers.size() < static_cast<std::size_t>(perLine))
                return Failed(std::move(read),
                              "Only read " + std::to_string(numbers.size()) + " channels per line");
            // A first line with one number more starts with a channel number,
            // and so does every line after it.
            channelColumn = numbers.size() > static_cast<std::size_t>(perLine);
            first = false;
        }
        std::size_t from = 0;
        if (channelColumn || numbers.size() > static_cast<std::size_t>(perLine)) {
            if (numbers.empty()) continue;
            if (numbers[0] < 0 || numbers[0] >= kMaxChannels)
                return Failed(std::move(read), "Channel number " + std::to_string(numbers[0]) +
                                                   where + " lies outside the spectrum");
            from = 1;
        }
        for (std::size_t k = from; k < numbers.size(); ++k) {
            if (n >= kMaxChannels)
                return Failed(std::move(read), "The file holds more than 16384 channels");
            read.counts[n++] = static_cast<double>(numbers[k]);
        }
    }
    if (n < 1) return Failed(std::move(read), "No channel counts were found in the file");
    info.LiveTime = static_cast<float>(read.counts[0]);
    info.TrueTime = static_cast<float>(read.counts[1]);
    return Finished(std::move(read), n);
}

}  // namespace corvalites
