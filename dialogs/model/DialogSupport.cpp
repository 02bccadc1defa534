/*
 * Shared helpers for the model dialogs. createDialogButtons builds the Help/OK/Cancel row and
 * setDialogButtonTexts labels it. forgetHelpWindow detaches a dialog from its handbook window.
 * readFiniteNumber and generalNumber turn field text into real numbers and back.
 */
#include "DialogSupport.h"

#include "HelpWindow.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>

#include <cmath>

DialogButtons createDialogButtons(QDialog* dialog)
{
    DialogButtons row;
    row.buttonHelp = new QPushButton(dialog);
    row.buttonHelp->setObjectName(QStringLiteral("buttonHelp"));
    row.buttonOk = new QPushButton(dialog);
    row.buttonOk->setObjectName(QStringLiteral("buttonOk"));
    row.buttonCancel = new QPushButton(dialog);
    row.buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    // With autoDefault on every button and OK as the default, Enter in a field of the dialog
    // presses OK.
    for (QPushButton* button : {row.buttonHelp, row.buttonOk, row.buttonCancel})
        button->setAutoDefault(true);
    row.buttonOk->setDefault(true);

    // The layout has no parent; the dialog must add it to its own layout, which then owns it.
    row.layout = new QHBoxLayout;
    row.layout->addWidget(row.buttonHelp);
    row.layout->addStretch(1);
    row.layout->addWidget(row.buttonOk);
    row.layout->addWidget(row.buttonCancel);

    QObject::connect(row.buttonOk, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(row.buttonCancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

void setDialogButtonTexts(QDialog* dialog, const DialogButtons& row)
{
    // This is the runtime class name, so a subclass such as ExcitationDialog finds its
    // translations in its own context.
    const char* context = dialog->metaObject()->className();
    row.buttonHelp->setText(QCoreApplication::translate(context, "&Help"));
    // Set after the text, whose mnemonic would replace it.
    row.buttonHelp->setShortcut(QKeySequence(QCoreApplication::translate(context, "F1")));
    row.buttonOk->setText(QCoreApplication::translate(context, "&OK"));
    row.buttonCancel->setText(QCoreApplication::translate(context, "&Cancel"));
}

void forgetHelpWindow(QPointer<HelpWindow>& window, QObject* owner)
{
    // Everything between the two goes, in both directions.
    if (window) {
        QObject::disconnect(window, nullptr, owner, nullptr);
        QObject::disconnect(owner, nullptr, window, nullptr);
    }
    // Also reached when the window is already gone, which QPointer reports as null.
    window = nullptr;
}

bool readFiniteNumber(const QString& text, double* value)
{
    bool ok = false;
    // Surrounding blanks are ignored; on failure *value is left untouched.
    const double d = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    *value = d;
    return true;
}

QString generalNumber(double value)
{
    // Six significant digits: 0.1234567 shows as 0.123457 and 12345678 as 1.23457e+07.
    return QString::number(value, 'g', 6);
}
