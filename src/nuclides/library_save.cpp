/*
 * Saves the library in memory. SaveLibrary falls back to SaveLibraryAs for an unnamed library, and
 * both end in WriteLibrary, which sorts, encodes and writes it. SelectLibrary returns a bare file
 * name from the open dialogue. ConfirmDiscard offers to save unsaved changes before another
 * library replaces this one.
 */
#include "nuclides/library_save.h"

#include <filesystem>

#include "platform/file_io.h"
#include "platform/plain_names.h"
#include "workspace/library_codec.h"
#include "workspace/library_files.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

// The name field of the parameters holds 31 characters.
constexpr std::size_t kMaxLibraryName = 31;

void TellError(Workspace& ws, const std::string& text) {
    ws.prompt.Tell(text, {}, kOk | kIconError);
}

int WriteLibrary(Workspace& ws) {
    NuclideLibrary& lib = ws.library;
    // Sorting changes the library in memory before encoding, so its lines stay sorted even when
    // the save then fails.
    SortLinesByEnergy(lib);
    int bad = -1;
    const auto bytes = EncodeLibraryFile(lib, &bad);
    if (!bytes) {
        // bad holds the record index that the encoder reports when it refuses the library.
        TellError(ws, "Nuclide " + DisplayName(lib.records[static_cast<std::size_t>(bad)]) +
                          " has more than 200 lines: the Library was not saved");
        return 0;
    }
    if (!WriteLibraryBytes(ws, lib.name, *bytes)) return 0;
    lib.modified = false;
    return 1;
}

}  // namespace

int SaveLibrary(Workspace& ws) {
    if (ws.library.name.empty()) return SaveLibraryAs(ws);
    return WriteLibrary(ws);
}

int SaveLibraryAs(Workspace& ws) {
    if (!ws.dialogs) return 0;
    const auto chosen = ws.dialogs->ChooseSaveFile("Save current Library", "Libraries (*.lib)",
                                                   ws.librariesDir(), ws.library.name);
    if (!chosen) return 0;
    const fs::path file = chosen->filename();
    const std::string extension = file.extension().string();
    // An empty extension passes and gets .lib below; the comparison ignores case, so .LIB passes
    // as well.
    if (!extension.empty() && ToLowerAscii(extension) != ".lib") {
        TellError(ws, "The extension 'lib' should be used");
        return 0;
    }
    const std::string name = file.stem().string() + ".lib";
    // The 31-character limit counts the added .lib, so the stem may have at most 27 characters.
    if (!IsPlainFileName(file.stem().string()) || name.size() > kMaxLibraryName) {
        TellError(ws, "The Library name " + name +
                          " should be a plain file name of at most 31 characters");
        return 0;
    }
    if (FindFile(ws.librariesDir() / name) &&
        !ws.prompt.AskYes("Update the Library " + name + " ?",
                          "A Library with this name already exists", kAnswerNo))
        return 0;  // the previous name stays
    const std::string previous = ws.library.name;
    // The name is set first because WriteLibrary saves under ws.library.name; a failed write puts
    // the old name back.
    ws.library.name = name;
    if (WriteLibrary(ws)) return 1;
    ws.library.name = previous;
    return 0;
}

std::optional<std::string> SelectLibrary(Workspace& ws, const std::string& initialName) {
    if (!ws.dialogs) return std::nullopt;
    const auto chosen = ws.dialogs->ChooseOpenFile("Select Library", "Libraries (*.*)",
                                                   ws.librariesDir(), initialName);
    if (!chosen) return std::nullopt;
    return chosen->filename().string();
}

int ConfirmDiscard(Workspace& ws) {
    NuclideLibrary& lib = ws.library;
    if (!lib.modified) return 1;
    const int answer = ws.prompt.Ask("Save changes to library " + lib.name + " ?",
                                     "The Library has been modified", kYesNoCancel, kAnswerYes);
    if (answer == kAnswerCancel) return 0;
    // For an unnamed library, Yes opens the Save As dialogue; cancelling it or a failed save also
    // stops the operation.
    if (answer == kAnswerYes && !SaveLibrary(ws)) return 0;
    lib.modified = false;
    return 1;
}

}  // namespace corvalites
