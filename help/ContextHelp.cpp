#include "ContextHelp.h"

#include "HelpWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

QUrl handbookUrl(const QString& page)
{
    const qsizetype hash = page.indexOf(u'#');
    const QString file = hash < 0 ? page : page.left(hash);
    const QString fragment = hash < 0 ? QString() : page.mid(hash + 1);
    // Without a file name the working directory itself would be "the page".
    if (file.isEmpty())
        return {};

    // Only a regular file is a page: a directory of that name is not.
    QString path = QDir::current().absoluteFilePath(file);
    if (!QFileInfo(path).isFile()) {
        const QString installed =
            QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/mero3k")).absoluteFilePath(file);
        if (QFileInfo(installed).isFile())
            path = QDir::cleanPath(installed);
    }
    QUrl url = QUrl::fromLocalFile(path);
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    return url;
}

bool opensMaximised(const QSize& desktop)
{
    return desktop.width() <= 400 || desktop.height() <= 500;
}

void showHelpWindow(QPointer<HelpWindow>& window, const QString& page, QObject* receiver,
                    const char* closedSlot)
{
    // A closed window lingers until its deferred deletion; showing it again
    // would bring back a window that is about to vanish.
    if (window && !window->isClosed()) {
        window->show();
        window->raise();
        window->activateWindow();
        return;
    }
    window = new HelpWindow(handbookUrl(page), QStringLiteral("."), nullptr, QStringLiteral("help viewer"));
    window->setWindowTitle(QCoreApplication::translate("HelpWindow", "The Mero3K Handbook"));
    if (receiver && closedSlot)
        QObject::connect(window, SIGNAL(signalHelpClosed()), receiver, closedSlot);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize desktop = screen ? screen->size() : QSize(1024, 768);
    if (opensMaximised(desktop))
        window->showMaximized();
    else
        window->show();
}
