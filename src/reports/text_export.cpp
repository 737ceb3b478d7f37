/*
 * Writes the current spectrum as a text file: an optional header from the "spctxt.tpl" template
 * with its report keywords expanded, then the channel counts a fixed number to a line, every line
 * ended "\r\n". EncodeTextSpectrum joins TextHeaderLines and TextChannelLines, and
 * SaveTextSpectrum asks for a path through ws.dialogs, confirms an overwrite, and writes the text
 * in one call. A failed write records the path in ws.unwrittenFiles, tells the error and shows the
 * save dialog again.
 */
#include "reports/text_export.h"

#include <algorithm>
#include <cstdio>

#include "platform/file_io.h"
#include "reports/template_engine.h"
#include "spectrum/readers/reader_common.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr const char* kTemplateName = "spctxt.tpl";
// Upper limit of counts on one channel line.
constexpr int kMostChannelsPerLine = 16;

// The template's lines with the report keywords expanded; lines whose key
// drops them are left out and section keys are passed over.
std::vector<std::string> TemplateLines(const Workspace& ws) {
    std::vector<std::string> lines;
    auto templ = ReadTemplate(ws.workingDir / kTemplateName);
    if (!templ) return lines;
    std::string line;
    while (templ->NextLine(line)) {
        const LineOutcome result = SubstituteKeywords(ws, line);
        // A SkipRest outcome drops the rest of the template: later lines are never read.
        if (result.kind == LineOutcome::Kind::SkipRest) break;
        if (result.kind == LineOutcome::Kind::Write) lines.push_back(result.text);
    }
    return lines;
}

// For example "sample.spe" gives "sample.txt", "a.b.c" gives "a.b.txt", and ".spe", whose name is
// empty once the extension is cut, gives "spectrum.txt".
std::string ProposedName(const std::string& fileName) {
    std::string name = fileName;
    const auto dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return (name.empty() ? std::string("spectrum") : name) + ".txt";
}

}  // namespace

std::string TextChannelLines(const SpectrumRecord& spectrum, int channelsPerLine) {
    // A request of 0 becomes 1 and one of 40 becomes 16; the channel count is held to
    // 0..kMaxChannels.
    const int perLine = std::clamp(channelsPerLine, 1, kMostChannelsPerLine);
    const int n = std::clamp<int>(spectrum.info.NumChannels, 0, kMaxChannels);
    std::string text;
    char field[64];
    // With 10 channels and 4 per line, the lines start at channels 0, 4 and 8, and the last holds
    // two counts.
    for (int first = 0; first < n; first += perLine) {
        std::snprintf(field, sizeof field, "%5d", first);
        text += field;
        for (int c = first; c < std::min(first + perLine, n); ++c) {
            std::snprintf(field, sizeof field, "%9.0f", spectrum.counts[c]);
            text += field;
        }
        text += "\r\n";
    }
    return text;
}

std::string TextHeaderLines(const Workspace& ws) {
    // A negative header count is taken as zero lines.
    const int wanted = std::max<int>(ws.params.TextHeaderLines, 0);
    std::vector<std::string> lines;
    // With exactly one line wanted the template is not read; resize then cuts a longer template or
    // pads with empty lines to the wanted count.
    if (wanted > 1) lines = TemplateLines(ws);
    lines.resize(static_cast<std::size_t>(wanted));
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

std::string EncodeTextSpectrum(const Workspace& ws) {
    return TextHeaderLines(ws) + TextChannelLines(ws.spectrum, ws.params.TextChannelsPerLine);
}

int SaveTextSpectrum(Workspace& ws) {
    if (!ws.spectrum.present || !ws.dialogs) return 0;
    std::string name = ProposedName(ws.spectrum.fileName);
    // Each refused overwrite or failed write shows the dialog again, filled with the last name
    // chosen; only a cancel or a written file leaves the loop.
    for (;;) {
        const auto chosen = ws.dialogs->ChooseSaveFile("Save Text Spectral Data File",
                                                       "Text Files(*.txt)", ws.workingDir, name);
        if (!chosen) return 0;
        std::filesystem::path path = *chosen;
        // Only a name with no dot gets ".txt"; one with any dot keeps its own extension.
        if (path.filename().string().find('.') == std::string::npos)
            path.replace_filename(path.filename().string() + ".txt");
        name = path.filename().string();
        if (FileExists(path) && !ws.prompt.AskYes("Overwrite file " + path.string() + " ?",
                                                  "The file already exists", kAnswerYes))
            continue;
        ws.status.Show("Saving Spectral data...");
        const std::string text = EncodeTextSpectrum(ws);
        const bool written = WriteFileAtomically(
            path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        ws.status.Show("");
        if (written) return 1;
        ws.unwrittenFiles.push_back(path);
        ws.prompt.Tell("Error Creating " + path.string(), "", kOk | kIconError);
    }
}

}  // namespace corvalites
