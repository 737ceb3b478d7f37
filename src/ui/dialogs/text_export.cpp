#include "ui/dialogs/text_export.h"

#include "reports/text_export.h"
#include "workspace/workspace.h"

namespace corvalites::ui {

int ExportSpectrumAsText(Workspace& ws, QWidget* /*parent*/) {
    // The chooser and the overwrite question are the workspace's, owned by the
    // main window. Writing even 16384 channels takes milliseconds, so no busy
    // cursor: it would also cover the chooser.
    return SaveTextSpectrum(ws);
}

}  // namespace corvalites::ui
