/*
 * Searches and replaces in Latin-1 text, with optional case folding and whole-word matching.
 * FindInText tries MatchesAt at each start position in either direction, and ReplaceAllInText
 * repeats a forward FindInText after each replacement.
 */
#include "reports/report_window/report_search.h"

#include <cctype>

namespace corvalites {
namespace {

unsigned char Lower(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Latin-1 capitals (except the multiplication sign) lie 0x20 below their small letters.
    if (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7) return static_cast<unsigned char>(byte + 0x20);
    // Other bytes go through std::tolower, which folds the ASCII letters in the C locale.
    return static_cast<unsigned char>(std::tolower(byte));
}

bool WordChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Latin-1 bytes from 0xC0 up count as word characters, apart from the multiplication and
    // division signs 0xD7 and 0xF7.
    return std::isalnum(byte) || c == '_' || (byte >= 0xC0 && byte != 0xD7 && byte != 0xF7);
}

bool MatchesAt(std::string_view text, std::string_view what, std::size_t at,
               const SearchOptions& options) {
    if (at + what.size() > text.size()) return false;
    for (std::size_t i = 0; i < what.size(); ++i) {
        const char a = text[at + i];
        const char b = what[i];
        if (options.matchCase ? a != b : Lower(a) != Lower(b)) return false;
    }
    if (!options.wholeWord) return true;
    // For a whole word, the characters just before and after the match must be non-word characters
    // or the ends of the text.
    const bool startsWord = at == 0 || !WordChar(text[at - 1]);
    const std::size_t end = at + what.size();
    const bool endsWord = end == text.size() || !WordChar(text[end]);
    return startsWord && endsWord;
}

}  // namespace

std::optional<std::size_t> FindInText(std::string_view text, std::string_view what,
                                      std::size_t from, const SearchOptions& options) {
    if (what.empty() || what.size() > text.size()) return std::nullopt;
    const std::size_t last = text.size() - what.size();
    if (options.backwards) {
        if (from == 0) return std::nullopt;
        // Going backwards, the first start tried is from - 1, capped at the last possible start: a
        // text of 10, a search of 3 and from 5 try 4, 3 and so on down to 0. A match starting
        // before from may run past it.
        for (std::size_t at = std::min(from - 1, last) + 1; at-- > 0;)
            if (MatchesAt(text, what, at, options)) return at;
        return std::nullopt;
    }
    for (std::size_t at = from; at <= last; ++at)
        if (MatchesAt(text, what, at, options)) return at;
    return std::nullopt;
}

long ReplaceAllInText(std::string& text, std::string_view what, std::string_view with,
                      const SearchOptions& options) {
    SearchOptions forwards = options;
    forwards.backwards = false;
    long count = 0;
    std::size_t from = 0;
    while (auto at = FindInText(text, what, from, forwards)) {
        text.replace(*at, what.size(), with);
        // Resuming after the inserted text, replacing "a" by "aa" in "aa" gives "aaaa" with a
        // count of 2.
        from = *at + with.size();
        ++count;
    }
    return count;
}

std::string NotFoundMessage(std::string_view what) {
    return "'" + std::string(what) + "' was not found";
}

std::string ReplacedMessage(long count) { return "Replaced " + std::to_string(count) + " occurances"; }

}  // namespace corvalites
