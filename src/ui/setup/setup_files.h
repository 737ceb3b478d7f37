#pragma once
// Choosers of the set-up pages that list files of a directory.

#include <QComboBox>
#include <filesystem>
#include <string>

namespace corvalites::ui {

// An editable list of the files in `dir` whose extension is `extension`
// (any letter case, without the dot), sorted by name.
QComboBox* NewFileChooser(QWidget* parent, const char* name);
void FillFileChooser(QComboBox* box, const std::filesystem::path& dir, const std::string& extension,
                     const std::string& current);

}  // namespace corvalites::ui
