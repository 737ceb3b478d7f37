#pragma once
// A working directory whose detector 1 "Normal" defaults file holds the
// shipped parameters, and typing into the dialogues as a user does.

#include <QLineEdit>
#include <QtTest>

#include "analysis/parameters/shipped_defaults.h"
#include "platform/file_io.h"
#include "support/shell_fixture.h"
#include "workspace/defaults_file.h"

namespace corvalites::testing {

struct SetupFixture : ShellFixture {
    explicit SetupFixture(bool privilege = true) {
        ws.params = ShippedDefaults();
        ws.params.AppName.set("Normal");
        ws.params.DetectorNumber = 1;
        ws.privileged = privilege;
        QVERIFY(SaveDefaults(ws) == 1);
        prompt.Clear();
    }
    std::vector<std::uint8_t> DetectorFile(const std::string& app = "Normal",
                                           int detector = 1) const {
        return ReadWholeFile(DefaultsFilePath(ws, app, detector))
            .value_or(std::vector<std::uint8_t>{});
    }
};

// Replaces the text of a field by typing, so the field sees an edit.
inline void Type(QLineEdit* edit, const QString& text) {
    QVERIFY(edit != nullptr);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

}  // namespace corvalites::testing
