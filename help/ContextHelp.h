#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>

class HelpWindow;
class QObject;

/// Where a handbook page lives: "docs/en/model.html#ss1" below the working
/// directory when it is there, else below the installed data directory
/// (<bin>/../share/mero3k). The fragment is kept as the URL's anchor.
QUrl handbookUrl(const QString& page);

/// The help command of a dialog or the main window. When `window` exists it
/// is shown and raised (its page stays as it is); otherwise a new top-level
/// help window opens at `page`, maximised on a desktop at most 400 × 500
/// pixels, and its signalHelpClosed() is connected to `closedSlot` of
/// `receiver` (a slot that forgets `window`). `page` is passed in translated.
void showHelpWindow(QPointer<HelpWindow>& window, const QString& page, QObject* receiver,
                    const char* closedSlot);
