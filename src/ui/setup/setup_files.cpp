/*
 * Creates the editable file choosers used by the set-up pages and fills one with the matching
 * files of a directory. The names are sorted, and the caller's current text is shown even when no
 * listed file has that name.
 */
#include "ui/setup/setup_files.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "platform/file_io.h"

namespace corvalites::ui {
namespace fs = std::filesystem;

QComboBox* NewFileChooser(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // Editable so that a name not in the directory can still be typed; NoInsert keeps typed text
    // out of the item list.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(20);
    return box;
}

void FillFileChooser(QComboBox* box, const fs::path& dir, const std::string& extension,
                     const std::string& current) {
    std::vector<std::string> names;
    std::error_code ec;
    // Errors go into ec instead of being thrown, so a missing or unreadable directory, or a
    // failure partway through, simply ends the listing with whatever names were gathered, possibly
    // none.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string ext = it->path().extension().string();
        // The dot is dropped and both sides are lowered, so "RTP" matches "rtp"; a name with no
        // extension, or ending in a bare ".", is skipped.
        if (ext.size() > 1 && ToLowerAscii(ext.substr(1)) == ToLowerAscii(extension))
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // Blocking keeps clear, addItem and setCurrentText from reaching connected slots such as a
    // page's change marker.
    const QSignalBlocker block(box);
    box->clear();
    for (const auto& name : names) box->addItem(QString::fromStdString(name));
    // Set even when `current` is not among the items, so the stored name is still what the edit
    // shows.
    box->setCurrentText(QString::fromStdString(current));
}

}  // namespace corvalites::ui
