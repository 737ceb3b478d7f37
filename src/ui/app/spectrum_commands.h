#pragma once
// Opening and saving spectra from the window: the questions before the
// current spectrum is replaced, the open dialogue over every format, and the
// open itself with what must follow it.

#include <QString>
#include <optional>

class QWidget;

namespace corvalites {
struct Workspace;
namespace ui {

// Before the spectrum is replaced or the program ends: a modified calibration
// may be saved ("Save changes to a Detector file ?"), then a modified
// spectrum. False when the user stopped the action.
bool ConfirmLeavingSpectrum(Workspace& ws);

// The open dialogue's filter: "<name> Files (*.<ext>)" for every format, the
// given format's entry first.
QString SpectrumOpenFilter(int preferredFormat);

// The format a filter entry chosen in the open dialogue names, or nullopt for
// "All files" (then the extension decides).
std::optional<int> FormatOfFilterEntry(const QString& entry);

// Opens `path` as the current spectrum in `format` (nullopt: chosen from the
// extension, with its messages): the reports of the previous spectrum are
// deleted, the directory of the format follows the file. Returns 1 or 0.
int OpenSpectrumFile(Workspace& ws, const QString& path, std::optional<int> format);

// The Open command: questions, the dialogue (title "Open Spectral data
// file"), then the open. `format` is the dialogue's preselected format
// (DefaultFormat, or 0 for the native file). Returns the path opened, or ""
// when nothing was opened.
QString OpenSpectrumCommand(Workspace& ws, QWidget* parent, int format);

}  // namespace ui
}  // namespace corvalites
