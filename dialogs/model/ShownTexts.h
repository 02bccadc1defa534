#pragma once

#include <QHash>
#include <QString>

class QLineEdit;

/// The texts a dialog put into its line edits. A field that still shows the
/// program's text was left alone by the user and is not read back, so a
/// value is never rounded to the six digits it is shown with.
class ShownTexts {
public:
    /// Puts `text` into `edit` without reporting it as a change of the text.
    void show(QLineEdit* edit, const QString& text);
    /// Whether the text differs from the one the program put there last.
    bool edited(const QLineEdit* edit) const;
    /// Takes the present text as shown: its value has been read.
    void keep(const QLineEdit* edit);

private:
    QHash<const QLineEdit*, QString> texts_;
};
