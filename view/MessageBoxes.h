#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// The program's message boxes: fixed captions, "YES"/"NO" questions that go
// on only after an explicit "YES" (closing the box or Escape means "NO"),
// critical boxes with one "OK".

/// A question with the buttons "YES" (first, the default) and "NO"; true only for "YES".
bool askYesNo(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text);

/// A critical box with one "OK" button.
void showCritical(QWidget* parent, const QString& caption, const QString& text);

/// A warning box with one "OK" button.
void showWarning(QWidget* parent, const QString& caption, const QString& text);
