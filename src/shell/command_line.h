#pragma once
// The command line that acquisition software uses to have a spectrum analysed
// without anyone at the keyboard.

#include <optional>
#include <string>
#include <vector>

namespace corvalites {

struct Workspace;

// One keyword of the command line: "/batch", "--file=/data/a.dat". The
// keyword is matched without regard to case; the value is kept as typed.
struct CommandToken {
    std::string keyword;  // lower-cased, without prefix and "="
    std::string value;    // text after the first "=", as typed
    bool hasValue = false;
    std::string text;  // the token as typed, without its prefix
};

// Splits argv words into tokens. Words beginning with "/" or "--" start a
// token, unless the text before any "=" holds another "/" (then it is a path).
// A word that starts no token joins the previous token with a blank, as an
// unquoted path with blanks would. A line in which no word starts a token is
// a bare path: the result is then empty and *barePath is set.
std::vector<CommandToken> SplitCommandLine(const std::vector<std::string>& words,
                                           std::string* barePath);

// Applies the command line to the workspace (ws.run collects the flags).
// Returns 1 to go on (an empty line, or no file named outside automated
// mode), the result of opening the named file, or 0 to stop.
[[nodiscard]] int ParseCommandLine(Workspace& ws, const std::vector<std::string>& words);

}  // namespace corvalites
