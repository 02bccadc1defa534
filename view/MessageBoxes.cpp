/*
 * Builds the program's modal message boxes with its own button labels rather than standard
 * buttons. askYesNo adds "YES" and "NO", makes "YES" the default and "NO" the Escape button, and
 * returns true only when the clicked button is "YES", so any other way out gives false. The
 * warning and critical boxes share one helper with a single "OK".
 */
#include "MessageBoxes.h"

#include <QPushButton>

bool askYesNo(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(QStringLiteral("YES"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("NO"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

namespace {

void showWithOk(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, parent);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

} // namespace

void showCritical(QWidget* parent, const QString& caption, const QString& text)
{
    showWithOk(parent, QMessageBox::Critical, caption, text);
}

void showWarning(QWidget* parent, const QString& caption, const QString& text)
{
    showWithOk(parent, QMessageBox::Warning, caption, text);
}
