/*
 * Remembers, for each line edit, the text the program last put there, so user edits can be told
 * apart.
 */
#include "ShownTexts.h"

#include <QLineEdit>
#include <QSignalBlocker>

void ShownTexts::show(QLineEdit* edit, const QString& text)
{
    const QSignalBlocker blocker(edit);
    edit->setText(text);
    texts_.insert(edit, text);
}

bool ShownTexts::edited(const QLineEdit* edit) const
{
    const auto shown = texts_.constFind(edit);
    // A field never filled through show() counts as edited.
    return shown == texts_.constEnd() || *shown != edit->text();
}

void ShownTexts::keep(const QLineEdit* edit)
{
    texts_.insert(edit, edit->text());
}
