#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

/// Drives the modal windows a command opens with exec(): once the next
/// modal widget (a dialog or a message box) is shown, `action` runs on it
/// from the event loop. Several calls queue up in order. A test fails when a
/// queued modal never appears within a few seconds.
void onNextModal(std::function<void(QWidget* modal)> action);

/// Answers the next message box with the button whose text is `buttonText`
/// and records its caption and text in modalLog().
void answerNextMessageBox(const QString& buttonText);

/// "caption|text" of every message box answered so far; clearModalLog() empties it.
QStringList& modalLog();
void clearModalLog();

/// True when every queued action has run.
bool allModalsHandled();
