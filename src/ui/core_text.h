#pragma once
// The core's texts are the bytes of its records and files, read as Latin-1;
// these move them to and from Qt's strings without a locale in between.

#include <QString>
#include <string>

namespace corvalites::ui {

inline QString FromCore(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToCore(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace corvalites::ui
