#pragma once
// The values of job settings: words, numbers, "a:b[:c]" tuples, yes/no
// switches and dates with an optional time.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/date_time.h"

namespace corvalites::simulate {

std::string Trim(std::string_view text);
// Blank- or tab-separated words.
std::vector<std::string> Words(const std::string& text);
// A finite number taking the whole word.
std::optional<double> Number(const std::string& word);
// The words of a value as numbers; between `least` and `most` of them.
std::optional<std::vector<double>> Numbers(const std::string& value, std::size_t least,
                                           std::size_t most);
// "a:b" or "a:b:c" words, each of `least` to `most` parts; at least one.
std::optional<std::vector<std::vector<double>>> Tuples(const std::string& value, std::size_t least,
                                                       std::size_t most);
// yes/no, on/off, true/false, 1/0.
std::optional<bool> Switch(const std::string& value);
// words[first] a date ("12-Mar-24") and words[first + 1], if any, a time
// ("10:30"; 00:00 without it), through the shared parsers. False with *why.
bool DateAndTime(const std::vector<std::string>& words, std::size_t first, DateStamp& date,
                 TimeStamp& time, std::string* why);

}  // namespace corvalites::simulate
