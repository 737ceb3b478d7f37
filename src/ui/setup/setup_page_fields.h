/*
 * Implements the field bindings of a set-up page. Each helper makes a widget named after its
 * parameter, adds it to the form and registers a loader that copies the record member into the
 * widget. Typed fields also register a storer that writes the widget back when the page is
 * validated. Clicked switches register no storer and write the record in their click handler
 * instead.
 */
#pragma once
// The field bindings of SetupPageWidget (templates over the record's members).

#include <QString>
#include <limits>
#include <type_traits>

#include "workspace/workspace.h"

namespace corvalites::ui {

template <class T>
QCheckBox* SetupPageWidget::Switch(QFormLayout* form, const char* name, const QString& label,
                                   T P::*member) {
    auto* box = new QCheckBox(label, this);
    box->setObjectName(QString::fromLatin1(name));
    form->addRow(box);
    // Any non-zero stored value shows as checked; storing writes back exactly 1 or 0.
    AddLoader([this, box, member] { box->setChecked(ws_.params.*member != 0); });
    AddStorer([this, box, member] {
        ws_.params.*member = static_cast<T>(box->isChecked() ? 1 : 0);
        return true;
    });
    connect(box, &QCheckBox::toggled, this, [this] { MarkChanged(); });
    return box;
}

template <class T>
QCheckBox* SetupPageWidget::ClickedSwitch(QFormLayout* form, const char* name, const QString& label,
                                          T P::*member, std::function<bool(bool)> apply) {
    auto* box = new QCheckBox(label, this);
    box->setObjectName(QString::fromLatin1(name));
    form->addRow(box);
    AddLoader([this, box, member] { box->setChecked(ws_.params.*member != 0); });
    // clicked comes only from user action, not from setChecked, so the loader does not trigger
    // this handler.
    connect(box, &QCheckBox::clicked, this, [this, box, member, apply](bool on) {
        const bool shown = apply ? apply(on) : on;
        if (!apply) ws_.params.*member = static_cast<T>(on ? 1 : 0);
        // When apply returns a state other than the clicked one, the box is set to it; setChecked
        // emits no clicked signal, so this does not run the handler again.
        if (shown != on) box->setChecked(shown);
    });
    return box;
}

template <class T>
QLineEdit* SetupPageWidget::Number(QFormLayout* form, const char* name, const QString& label,
                                   T P::*member, const char* format) {
    QLineEdit* edit = NumberEdit(form, name, label);
    AddLoader([this, edit, member, format] {
        // Integers are passed as int so that a "%d" format gets the argument type it reads;
        // floating members are passed as double for the "%f" formats.
        if constexpr (std::is_floating_point_v<T>)
            edit->setText(
                QString::asprintf(format, static_cast<double>(ws_.params.*member)).trimmed());
        else
            edit->setText(
                QString::asprintf(format, static_cast<int>(ws_.params.*member)).trimmed());
    });
    AddStorer([this, edit, member, label] {
        bool ok = false;
        // Every type is parsed as a double, so "12.7" is accepted even for an integer member.
        const double value = edit->text().trimmed().toDouble(&ok);
        if (!ok) return TellNotANumber(label);
        if constexpr (std::is_floating_point_v<T>) {
            ws_.params.*member = static_cast<T>(value);
        } else {
            // Range is checked before the cast, e.g. 40000 for a std::int16_t member is refused
            // with the not-a-number message instead of being wrapped.
            if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
                return TellNotANumber(label);
            // The cast truncates toward zero: 12.7 stores 12 and -3.9 stores -3.
            ws_.params.*member = static_cast<T>(value);  // whole part, as typed
        }
        return true;
    });
    return edit;
}

template <std::size_t N>
QLineEdit* SetupPageWidget::Text(QFormLayout* form, const char* name, const QString& label,
                                 FixedText<N> P::*member) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    // Input is capped at N-1 characters, one fewer than the FixedText capacity.
    edit->setMaxLength(static_cast<int>(N - 1));
    form->addRow(label, edit);
    AddLoader([this, edit, member] {
        edit->setText(QString::fromStdString((ws_.params.*member).str()));
    });
    AddStorer([this, edit, member] {
        (ws_.params.*member).set(edit->text().trimmed().toStdString());
        return true;
    });
    connect(edit, &QLineEdit::textEdited, this, [this] { MarkChanged(); });
    return edit;
}

}  // namespace corvalites::ui
