/*
 * Turns the program's command-line words into keyword tokens and applies them to the workspace.
 * SplitCommandLine starts a token at each word that begins with "/" or "--" and appends the words
 * after it to that token. Words that come before any token are handed back as a bare path.
 * ParseCommandLine applies the tokens in order. Some bad values are only told and the parse goes
 * on, while others return 0 and stop it. At the end it records the words that a batch's processes
 * get, checks how batch and file options combine and, for a single file, opens the spectrum.
 */
#include "shell/command_line.h"

#include <algorithm>
#include <charconv>

#include "analysis/parameters/defaults_load.h"
#include "analysis/spectrum_format.h"
#include "analysis/spectrum_open.h"
#include "nuclides/library_load.h"
#include "platform/file_io.h"
#include "platform/plain_names.h"
#include "platform/text_trim.h"
#include "reports/json_results.h"
#include "reports/odbc_database.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr const char* kUnknownCaption = "All parameters should be preceded by:- /";
constexpr const char* kBarePathMessage =
    "All Command line parameters should be preceded by the character:- /";

// "/batch" and "--batch" start a token; "/home/user/a.chn" does not.
bool StartsToken(const std::string& word, std::string* body) {
    std::string rest;
    // rfind at position 0 only tests the prefix, so "--" is tried before "/".
    if (word.rfind("--", 0) == 0)
        rest = word.substr(2);
    else if (word.rfind('/', 0) == 0)
        rest = word.substr(1);
    else
        return false;
    // The key is the text before any '='. A key that contains '/' marks a path: "/home/user/a.chn"
    // gives key "home/user/a.chn" and is refused, while "/lib=/x/y.lib" keeps key "lib".
    const auto key = rest.substr(0, rest.find('='));
    if (key.empty() || key.find('/') != std::string::npos) return false;
    *body = rest;
    return true;
}

std::optional<int> ParseInt(const std::string& text) {
    int value = 0;
    const auto* end = text.data() + text.size();
    // The whole text must be an int: "12a", " 12", "+3" and "" give nullopt, and from_chars also
    // refuses values out of int's range.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

void Unknown(Workspace& ws, const CommandToken& token) {
    ws.prompt.Tell("Unknown parameter:- " + token.text, kUnknownCaption);
}

// pkslib=, lodlib=, lib=: the library must exist in the LIBRARIES directory.
bool LibraryExists(Workspace& ws, const std::string& name) {
    // A name that is not plain is refused without a lookup, with the same message as a missing
    // library.
    if (IsPlainFileName(name) && FindFile(ws.librariesDir() / name)) return true;
    ws.prompt.Tell("Error opening Library: " + name);
    return false;
}

// file=PATH: a path without '/' is looked for in the spectra directory of the
// default format; otherwise its own directory is used.
int NameSpectrumFile(Workspace& ws, const std::string& path) {
    std::filesystem::path dir;
    std::string name = path;
    const auto slash = path.rfind('/');
    if (slash != std::string::npos) {
        // Splits at the last slash: "/a.chn" gives the directory "/" (a slash at 0 keeps the root)
        // and "a.chn", while "/data/x/a.chn" gives "/data/x" and "a.chn".
        dir = path.substr(0, slash == 0 ? 1 : slash);
        name = path.substr(slash + 1);
    } else {
        dir = ws.params.DefaultFormat == kFormatNative ? ws.currentSpectraDir
                                                       : ws.currentOtherSpectraDir;
    }
    // This is checked before any assignment, so a name that fails changes neither the spectra
    // directory nor the file name.
    if (!FormatFromExtension(ws, dir / name, true)) return 0;
    // SpectraDirFor gives the directory slot of the format just found, and the path's directory
    // becomes that format's current spectra directory.
    SpectraDirFor(ws, ws.spectrum.format) = dir;
    ws.spectrum.fileName = name;
    return 1;
}

// dbase=PATH: the CSV template must exist; its name without the extension of
// the last path component becomes the database name. An ODBC database is
// opened at once, and one that cannot be opened ends the parse.
bool ApplyDatabase(Workspace& ws, const std::string& path) {
    const bool odbc = ws.params.AccessDatabase != 0;
    std::string name = path;
    // The database's own name (its template with ".tpl") will do as well.
    if (!odbc && !FindFile(path) && !FindFile(path + ".tpl")) {
        ws.prompt.Tell("Could not find Database template file: " + path);
        return true;
    }
    const auto slash = name.rfind('/');
    const auto dot = name.rfind('.');
    // Only a dot in the last component counts: "db/results.csv" becomes "db/results", while
    // "v1.2/res" keeps its dot, and the directory part stays in the name.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    // A name that is too long is told. A CSV database lets the parse go on, and an ODBC database
    // stops it.
    if (name.size() > 31) {
        ws.prompt.Tell("The database name " + name + " is longer than 31 characters");
        return !odbc;
    }
    ws.params.DatabaseName.set(name);
    ws.params.databaseNameSet = 1;
    ws.params.databaseMarker = -1;
    ws.params.UpdateDatabase = 1;
    // For ODBC, the parse goes on only if the connection returns 1.
    if (odbc) return ConnectResultsDatabase(ws) == 1;
    return true;
}

}  // namespace

std::vector<CommandToken> SplitCommandLine(const std::vector<std::string>& words,
                                           std::string* barePath) {
    std::vector<CommandToken> tokens;
    std::vector<std::string> bodies;
    std::string loose;
    for (const auto& word : words) {
        std::string body;
        if (StartsToken(word, &body)) {
            bodies.push_back(body);
        } else if (!bodies.empty()) {
            // Following words join the open token with a space: "/file=My" "Spectra/a.chn" becomes
            // "file=My Spectra/a.chn".
            bodies.back() += " " + word;
        } else {
            // Words before the first token become a possible bare path. They are dropped once any
            // token exists.
            loose += (loose.empty() ? "" : " ") + word;
        }
    }
    if (bodies.empty()) {
        if (barePath) *barePath = loose;
        return tokens;
    }
    if (barePath) barePath->clear();
    for (auto& body : bodies) {
        CommandToken token;
        token.text = std::string(TrimEnd(body));
        const auto eq = token.text.find('=');
        // The keyword is made lowercase but the value keeps its case: "/Batch-Dir=X" gives the
        // keyword "batch-dir" and the value "X". With "a=b=c" the value is "b=c".
        token.keyword = ToLowerAscii(token.text.substr(0, eq));
        if (eq != std::string::npos) {
            token.hasValue = true;
            token.value = token.text.substr(eq + 1);
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

int ParseCommandLine(Workspace& ws, const std::vector<std::string>& words) {
    std::string barePath;
    auto tokens = SplitCommandLine(words, &barePath);
    if (tokens.empty()) {
        if (barePath.empty()) return 1;
        // A quoted path keeps the text up to its last double quote.
        if (barePath.front() == '"') {
            const auto last = barePath.rfind('"');
            barePath = barePath.substr(1, last > 0 ? last - 1 : std::string::npos);
        }
        if (barePath.empty() || barePath.front() != '/') {
            ws.prompt.Tell(kBarePathMessage, kBarePathMessage);
            return 0;
        }
        // A bare absolute path is handled exactly as /file=PATH would be.
        tokens.push_back({"file", barePath, true, "file=" + barePath});
    }

    RunOptions& run = ws.run;
    for (const auto& t : tokens) {
        const std::string& k = t.keyword;
        if (!t.hasValue) {
            // Tokens are applied in order, so "/display /batch" leaves the display off while
            // "/batch /display" turns it on.
            if (k == "batch") {
                run.automated = true;
                run.analyse = true;
                run.display = false;
            } else if (k == "display")
                run.display = true;
            else if (k == "wait")
                run.wait = true;
            else if (k == "print")
                run.print = true;
            else if (k == "savebkg")
                run.saveAsBackground = true;
            else if (k == "json") {
                // Without a value, /json writes to the default results name.
                run.json = true;
                run.jsonPath = kDefaultJsonResultsName;
            } else if (k == "autocal") {
                // Calibration options turn the analysis off, but a later /batch turns it on again:
                // "/autocal /batch" analyses.
                run.energyReCal = true;
                run.analyse = false;
            } else if (k == "quauto") {
                run.quantAutoCal = true;
                run.display = true;
            } else if (k == "enecal") {
                run.energyCal = true;
                run.analyse = false;
            } else if (k == "shape") {
                run.shapeCal = true;
                run.analyse = false;
            } else if (k == "effcal") {
                run.efficiencyCal = true;
                run.analyse = false;
            } else if (k == "save")
                run.save = true;
            else if (k == "update") {
                run.save = true;
                run.update = true;
            } else
                Unknown(ws, t);
            continue;
        }
        const std::string& v = t.value;
        if (k == "det") {
            const auto n = ParseInt(v);
            // A load that fails is told by LoadDefaults, and the parse goes on with whatever is
            // loaded.
            if (!n || *n < 0 || *n > 99) {
                ws.prompt.Tell("The detector number should be between 0 and 99: " + v);
                continue;
            }
            (void)LoadDefaults(ws, *n);  // told there; the run goes on with what is loaded
        } else if (k == "geo") {
            const auto n = ParseInt(v);
            // The range 0 to 32767 fits the int16 geometry field.
            if (!n || *n < 0 || *n > 32767) {
                ws.prompt.Tell("The geometry number should be a whole number: " + v);
                continue;
            }
            ws.params.DefaultGeometry = static_cast<std::int16_t>(*n);
        } else if (k == "app") {
            if (!IsValidApplicationName(v)) {
                ws.prompt.Tell("The Application name " + v +
                               " should have at most 15 letters, digits, '_' or '-'");
                continue;
            }
            ws.params.AppName.set(v);
            (void)LoadDefaults(ws, ws.params.DetectorNumber);  // told there
        } else if (k == "report") {
            if (!IsPlainFileName(v) || v.size() > 33) {
                ws.prompt.Tell("The report template name " + v + " should be a plain file name");
                continue;
            }
            ws.params.ReportTemplate.set(v);
            ws.params.reportTemplateMarker = -1;
        } else if (k == "file") {
            // A spectrum file that cannot be named ends the parse.
            if (!NameSpectrumFile(ws, v)) return 0;
            run.fileGiven = true;
        } else if (k == "src") {
            run.sourcePath = v;
        } else if (k == "json") {
            run.json = true;
            run.jsonPath = v.empty() ? std::string(kDefaultJsonResultsName) : v;
        } else if (k == "pkslib") {
            // The name is taken only if it exists and is under 32 characters. A name that is too
            // long is dropped without a message.
            if (LibraryExists(ws, v) && v.size() < 32) {
                ws.params.PeakSearchLib.set(v);
                ws.params.UseLibSearch = 1;
            }
        } else if (k == "lodlib") {
            if (LibraryExists(ws, v) && v.size() < 32) {
                ws.params.LODLib.set(v);
                ws.params.CalcLOD = 1;
            }
        } else if (k == "lib") {
            // The library is loaded at once; one that cannot be read leaves
            // the previous library and its name in place.
            if (LibraryExists(ws, v) && v.size() < 32 && LoadAnalysisLibrary(ws, v))
                ws.params.AnalysisLib.set(v);
        } else if (k == "dbase") {
            if (!ApplyDatabase(ws, v)) return 0;
        } else if (k == "batch-dir" || k == "batch-list") {
            // Both keywords may be given. RunCommandLineBatch uses batchDir whenever it is
            // non-empty.
            if (v.empty()) {
                ws.prompt.Tell("The " + k + " keyword needs a directory or file: " + t.text);
                return 0;
            }
            (k == "batch-dir" ? run.batchDir : run.batchList) = v;
        } else if (k == "jobs") {
            const auto n = ParseInt(v);
            // Only 1 to 1024 is accepted. Any other value, or one that is not a number, stops the
            // parse.
            if (!n || *n < 1 || *n > 1024) {
                ws.prompt.Tell("The number of jobs should be a whole number from 1 to 1024: " + v);
                return 0;
            }
            run.jobs = *n;
        } else {
            Unknown(ws, t);
        }
    }

    // What each spectrum of a command-line batch is analysed with: this
    // command line without what names the spectra or runs the batch.
    for (const auto& t : tokens) {
        static const char* const kBatchOnly[] = {"file", "batch-dir", "batch-list", "jobs",
                                                 "json", "save", "update", "wait"};
        if (std::find(std::begin(kBatchOnly), std::end(kBatchOnly), t.keyword) ==
            std::end(kBatchOnly))
            run.batchJobWords.push_back("--" + t.text);
    }
    if (run.batchGiven()) {
        // A batch needs /batch and excludes /file=. When both hold, the parse returns 1 without
        // opening any spectrum.
        if (!run.automated || run.fileGiven) {
            ws.prompt.Tell(run.fileGiven ? "A batch cannot be given with /file= as well"
                                         : "A batch needs /batch: it runs unattended");
            return 0;
        }
        return 1;
    }
    if (run.automated && !run.fileGiven) {
        ws.prompt.Tell("No filename was specified (use the '/file=' keyword)");
        return 0;
    }
    // An interactive start without a file has nothing more to set up.
    if (!run.fileGiven) return 1;
    // Reports left by an earlier spectrum are deleted before this one is opened.
    DeletePreviousReports(ws);
    // Results of an earlier spectrum must not be taken for this one's.
    if (run.json) {
        std::error_code ec;
        std::filesystem::remove(ws.workingDir / run.jsonPath, ec);
    }
    // OpenSpectrum's second argument is true only outside /batch, and its result is the parse's
    // result.
    return OpenSpectrum(ws, !run.automated);
}

}  // namespace corvalites
