#pragma once

#include <QString>

class QButtonGroup;
class QComboBox;
class QEvent;

// Helpers the excitation and output dialogs share: building named widgets,
// and the transfers between record fields and widgets. A stored value with
// no entry (a code from a file, say) shows no entry and stays as it is
// unless the user chooses one.

/// Gives `widget` its object name and returns it.
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

/// A press of Return or Enter.
bool isEnterKey(const QEvent* event);

/// Makes entry `index` current, or none when there is no such entry.
void showChoice(QComboBox* box, int index);
/// Checks the button with id `id`, or none when there is no such button.
void showChoice(QButtonGroup* group, int id);
/// The current entry's index into `value`; false, `value` untouched, when no entry is current.
bool readChoice(const QComboBox* box, int* value);
/// The checked button's id into `value`; false, `value` untouched, when none is checked.
bool readChoice(const QButtonGroup* group, int* value);

/// The integer a field's text denotes in base 10; false for anything else.
bool readInteger(const QString& text, int* value);
