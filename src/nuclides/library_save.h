#pragma once
// Saving the library in memory, choosing a library file, and the question
// asked before unsaved changes would be lost.

#include <optional>
#include <string>

namespace corvalites {

struct Workspace;

// Writes ws.library under its name in the current version, each nuclide's
// lines sorted by energy first; asks for a name (SaveLibraryAs) when it has
// none. Clears the modified flag and returns 1 on success.
[[nodiscard]] int SaveLibrary(Workspace& ws);

// The "Save current Library" dialogue, then the save. A name with another
// extension than "lib" is refused; an existing file is overwritten only
// after "Update the Library %s ?". Returns 1 when saved.
[[nodiscard]] int SaveLibraryAs(Workspace& ws);

// The "Select Library" dialogue; the chosen file name, without directory.
std::optional<std::string> SelectLibrary(Workspace& ws, const std::string& initialName);

// Before the library is replaced: with unsaved changes asks "Save changes to
// library %s ?" (Yes saves, No drops the changes, Cancel stops). Returns 1
// when the operation may go on.
[[nodiscard]] int ConfirmDiscard(Workspace& ws);

}  // namespace corvalites
