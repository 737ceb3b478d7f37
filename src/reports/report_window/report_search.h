#pragma once
// Find and Replace in the report window's text: the search rules and the
// messages. Texts are the window's bytes (Latin-1).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvalites {

struct SearchOptions {
    bool matchCase = false;
    bool wholeWord = false;
    bool backwards = false;
};

// The next match at or after `from` (before `from` going backwards), or
// nullopt. An empty search matches nothing.
std::optional<std::size_t> FindInText(std::string_view text, std::string_view what,
                                      std::size_t from, const SearchOptions& options);

// Replaces every match, resuming after the inserted text, so a replacement
// that contains the searched text cannot loop. Returns the count; an empty
// search replaces nothing.
long ReplaceAllInText(std::string& text, std::string_view what, std::string_view with,
                      const SearchOptions& options);

// "'%s' was not found" and "Replaced %ld occurances".
std::string NotFoundMessage(std::string_view what);
std::string ReplacedMessage(long count);

}  // namespace corvalites
