#pragma once
// Screenshots of the window under test, kept in <build>/screenshots for
// people to look at (the offscreen platform draws exactly what a screen
// would show, with the system's fonts).

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

namespace corvalites::testing {

// Saves `widget` as <name>.png; false when the image is empty or not written.
inline bool SaveScreenshot(QWidget* widget, const QString& name) {
    QDir().mkpath(QStringLiteral(CORVALITES_SCREENSHOTS));
    const QImage image = widget->grab().toImage();
    if (image.isNull() || image.width() == 0) return false;
    return image.save(QStringLiteral(CORVALITES_SCREENSHOTS) + "/" + name + ".png");
}

}  // namespace corvalites::testing
