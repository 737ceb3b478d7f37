/*
 * Turns the text of a job setting into typed values. Trim and Words split the text, and Number
 * converts one word strictly. Numbers, Tuples, Switch and DateAndTime are built on those, and each
 * returns nothing or false as soon as any part fails, so a caller never gets a partial result.
 * Words splits only on blanks and tabs, so a carriage return left in an untrimmed value stays
 * inside the last word.
 */
#include "simulate/setting_values.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/file_io.h"

namespace corvalites::simulate {

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    // last is never npos here because first already found a non-blank character; for "  ab \n"
    // first is 2 and last is 3, giving "ab".
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto start = text.find_first_not_of(" \t", at);
        if (start == std::string::npos) break;
        // end is npos for the last word; substr then takes the rest of the text, and the next
        // assignment ends the loop.
        const auto end = text.find_first_of(" \t", start);
        words.push_back(text.substr(start, end - start));
        at = end == std::string::npos ? text.size() : end;
    }
    return words;
}

std::optional<double> Number(const std::string& word) {
    if (word.empty()) return std::nullopt;
    char* end = nullptr;
    // errno is cleared so that an ERANGE left by some earlier call is not read as this
    // conversion's.
    errno = 0;
    const double value = std::strtod(word.c_str(), &end);
    // Rejects trailing characters such as "3x", results strtod flags with ERANGE, and an inf or
    // nan spelt out in the word, which strtod itself accepts.
    if (end != word.c_str() + word.size() || errno == ERANGE || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::vector<double>> Numbers(const std::string& value, std::size_t least,
                                           std::size_t most) {
    std::vector<double> numbers;
    for (const std::string& word : Words(value)) {
        const auto n = Number(word);
        if (!n) return std::nullopt;
        numbers.push_back(*n);
    }
    // An empty value gives zero numbers, which passes only when least is 0.
    if (numbers.size() < least || numbers.size() > most) return std::nullopt;
    return numbers;
}

std::optional<std::vector<std::vector<double>>> Tuples(const std::string& value, std::size_t least,
                                                       std::size_t most) {
    std::vector<std::vector<double>> tuples;
    for (const std::string& word : Words(value)) {
        std::vector<double> parts;
        std::size_t at = 0;
        for (;;) {
            const auto colon = word.find(':', at);
            // When no colon is left, colon - at wraps around, but substr clamps the length to the
            // rest of the word; an empty part ("1::2" or a trailing colon) fails in Number.
            const auto n = Number(word.substr(at, colon - at));
            if (!n) return std::nullopt;
            parts.push_back(*n);
            if (colon == std::string::npos) break;
            at = colon + 1;
        }
        // The part count is checked word by word: "1:2 3" with least 2 fails on "3".
        if (parts.size() < least || parts.size() > most) return std::nullopt;
        tuples.push_back(std::move(parts));
    }
    // Unlike Numbers, a value with no words always fails here.
    if (tuples.empty()) return std::nullopt;
    return tuples;
}

std::optional<bool> Switch(const std::string& value) {
    // Case and surrounding blanks are ignored; any other word, even "y", gives nothing.
    const std::string v = ToLowerAscii(Trim(value));
    if (v == "yes" || v == "on" || v == "true" || v == "1") return true;
    if (v == "no" || v == "off" || v == "false" || v == "0") return false;
    return std::nullopt;
}

bool DateAndTime(const std::vector<std::string>& words, std::size_t first, DateStamp& date,
                 TimeStamp& time, std::string* why) {
    // Takes exactly one or two words starting at first; extra words after the time are an error,
    // not ignored. why is dereferenced without a check, so it must not be null.
    if (words.size() <= first || words.size() > first + 2) {
        *why = "expected a date and an optional time (12-Mar-24 10:30)";
        return false;
    }
    const auto d = ParseDate(words[first], why);
    if (!d) return false;
    TimeStamp t;
    if (words.size() == first + 2) {
        const auto parsed = ParseTime(words[first + 1], why);
        if (!parsed) return false;
        t = *parsed;
    }
    // date and time are assigned only after both have parsed, so a failure leaves the caller's
    // values as they were; without a time word, t keeps its default value.
    date = *d;
    time = t;
    return true;
}

}  // namespace corvalites::simulate
