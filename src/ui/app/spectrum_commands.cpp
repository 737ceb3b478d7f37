/*
 * Drives opening a spectrum from the window: the questions about unsaved work, a Qt open dialogue
 * listing every format below kFormatFromMca, and the open itself. The chosen filter entry is
 * matched back to its format by rebuilding each entry's text, so FilterEntry is the one spelling
 * both sides depend on.
 */
#include "ui/app/spectrum_commands.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "analysis/spectrum_format.h"
#include "analysis/spectrum_open.h"
#include "calibration/calibration_file.h"
#include "spectrum/spectrum_file.h"
#include "spectrum/spectrum_readers.h"
#include "workspace/workspace.h"

namespace corvalites::ui {
namespace {

QString FilterEntry(int format) {
    return QStringLiteral("%1 Files (*.%2)")
        .arg(QString::fromLatin1(FormatName(format)), QString::fromStdString(ExtensionOfFormat(format)));
}

}  // namespace

bool ConfirmLeavingSpectrum(Workspace& ws) {
    // Yes saves first and stops if the save fails; No clears the modified flag so the question is
    // not asked again; Cancel stops the whole action.
    if (ws.calibrationModified) {
        const int answer = ws.prompt.Ask("Save changes to a Detector file ?",
                                         "The Calibration has been modified", kYesNoCancel,
                                         kAnswerYes);
        if (answer == kAnswerCancel) return false;
        if (answer == kAnswerYes && !SaveDetectorCalibration(ws, true)) return false;
        if (answer == kAnswerNo) ws.calibrationModified = false;
    }
    // The spectrum's own save question then decides, and only a result of 1 lets the caller go on.
    return PromptSaveSpectrum(ws) == 1;
}

QString SpectrumOpenFilter(int preferredFormat) {
    QStringList entries;
    // A preferred format outside the range, such as -1, just gives the entries in format order.
    if (preferredFormat >= 0 && preferredFormat < kFormatFromMca) entries << FilterEntry(preferredFormat);
    for (int format = 0; format < kFormatFromMca; ++format)
        if (format != preferredFormat) entries << FilterEntry(format);
    entries << QStringLiteral("All files (*)");
    return entries.join(QStringLiteral(";;"));
}

std::optional<int> FormatOfFilterEntry(const QString& entry) {
    for (int format = 0; format < kFormatFromMca; ++format)
        if (entry == FilterEntry(format)) return format;
    return std::nullopt;
}

int OpenSpectrumFile(Workspace& ws, const QString& path, std::optional<int> format) {
    const std::filesystem::path file = path.toStdString();
    // A format chosen in the filter overrides the extension; if the extension cannot decide, the
    // previous reports are kept and 0 is returned.
    if (format) {
        ws.spectrum.format = *format;
    } else if (!FormatFromExtension(ws, file, true)) {
        return 0;
    }
    DeletePreviousReports(ws);
    // The directory is stored for each format, so the next Open in this format starts where this
    // file was.
    SpectraDirFor(ws, ws.spectrum.format) = file.parent_path();
    ws.spectrum.fileName = file.filename().string();
    return OpenSpectrum(ws, true);
}

QString OpenSpectrumCommand(Workspace& ws, QWidget* parent, int format) {
    if (!ConfirmLeavingSpectrum(ws)) return {};
    QString chosenFilter;
    const QString start = QString::fromStdString(SpectraDirFor(ws, format).string());
    const QString path = QFileDialog::getOpenFileName(parent, QStringLiteral("Open Spectral data file"),
                                                      start, SpectrumOpenFilter(format), &chosenFilter);
    if (path.isEmpty()) return {};
    // "All files" matches no entry, so the extension decides the format.
    return OpenSpectrumFile(ws, path, FormatOfFilterEntry(chosenFilter)) ? path : QString();
}

}  // namespace corvalites::ui
