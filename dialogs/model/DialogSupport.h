#pragma once

#include <QPointer>
#include <QString>

class HelpWindow;
class QDialog;
class QHBoxLayout;
class QPushButton;

/// The button row every dialog ends with: "&Help" at the left, a stretch,
/// "&OK" (the default button, accepts) and "&Cancel" (rejects), with the
/// object names buttonHelp, buttonOk and buttonCancel. The dialog sets the
/// texts in its languageChange() and connects buttonHelp to its slotHelp().
struct DialogButtons {
    QPushButton* buttonHelp = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;
    QHBoxLayout* layout = nullptr;
};
DialogButtons createDialogButtons(QDialog* dialog);
/// Sets "&Help" (with F1 as its key), "&OK" and "&Cancel", translated in
/// the context of the dialog's class; called from languageChange().
void setDialogButtonTexts(QDialog* dialog, const DialogButtons& row);

/// The body of every dialog's slotHelpClose(): the user closed the handbook
/// window, which is about to delete itself, so `owner` stops listening to it
/// and forgets it; the next Help opens a new one.
void forgetHelpWindow(QPointer<HelpWindow>& window, QObject* owner);

/// The number a field's text denotes; false for anything that is no finite
/// number ("nan", "inf", letters), so the field's old value stays.
bool readFiniteNumber(const QString& text, double* value);

/// A real number as the dialogs show it: general format, six significant digits.
QString generalNumber(double value);
