#pragma once
// Defaults files ("DefaultFiles/<application>.%03d" with the detector number,
// "Normal.000" for detector 0) and reference defaults files ("ref_dflt.%03d").

#include <filesystem>
#include <string>

namespace corvalites {

struct Workspace;

// The defaults file of an application and detector.
std::filesystem::path DefaultsFilePath(const Workspace& ws, const std::string& appName,
                                       int detector);

// Loads the defaults of the current application for `detector`, offering to
// create a missing per-detector file. Returns 1 when loaded (or created).
int LoadDefaults(Workspace& ws, int detector);

// Stores the checksum and writes the record to "Normal.000" and to the file of
// the current application and DetectorNumber. Returns 1 when both were written.
int SaveDefaults(Workspace& ws);

int LoadReference(Workspace& ws);
int SaveReference(Workspace& ws);

// Makes sure a directory exists, offering to create it on a local disk.
// Returns 1 when it can be used.
int CheckDirectory(Workspace& ws, bool acceptRemovable, const std::string& path);

}  // namespace corvalites
