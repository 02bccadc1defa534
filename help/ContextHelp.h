#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

class HelpWindow;
class QObject;

/// Where a handbook page lives: "docs/en/model.html#ss1" below the working
/// directory when it is there, else below the installed data directory
/// (<bin>/../share/mero3k). The fragment is kept as the URL's anchor. A page
/// found in neither place is looked for in the working directory; an empty
/// page gives an empty URL.
QUrl handbookUrl(const QString& page);

/// The places handbookUrl() looks for `page`, in order (without its fragment).
QStringList handbookPlaces(const QString& page);

/// Whether a help window opens maximised on a desktop of this size: at most
/// 400 pixels wide or at most 500 pixels high leaves no room for it otherwise.
bool opensMaximised(const QSize& desktop);

/// The help command of a dialog or the main window. When `window` exists and
/// has not been closed it is shown and raised (its page stays as it is);
/// otherwise a new top-level help window opens at `page`, maximised on a
/// desktop at most 400 × 500 pixels, and its signalHelpClosed() is connected
/// to `closedSlot` of `receiver` (a slot that forgets `window`), when both
/// are given. `page` is passed in translated. A page found nowhere opens no
/// window: an "Error !!!" box names the places it was looked for.
void showHelpWindow(QPointer<HelpWindow>& window, const QString& page, QObject* receiver,
                    const char* closedSlot);
