#pragma once
// The Save Spectrum in text format command of the main window.

class QWidget;

namespace corvalites {
struct Workspace;
}

namespace corvalites::ui {

// "Save Text Spectral Data File", then the text file written. Returns 1 when
// a file was written.
int ExportSpectrumAsText(Workspace& ws, QWidget* parent);

}  // namespace corvalites::ui
