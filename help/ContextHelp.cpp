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

    QString path = QDir::current().absoluteFilePath(file);
    if (!QFileInfo::exists(path)) {
        const QString installed =
            QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/mero3k")).absoluteFilePath(file);
        if (QFileInfo::exists(installed))
            path = QDir::cleanPath(installed);
    }
    QUrl url = QUrl::fromLocalFile(path);
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    return url;
}

void showHelpWindow(QPointer<HelpWindow>& window, const QString& page, QObject* receiver,
                    const char* closedSlot)
{
    if (window) {
        window->show();
        window->raise();
        window->activateWindow();
        return;
    }
    window = new HelpWindow(handbookUrl(page), QStringLiteral("."), nullptr, QStringLiteral("help viewer"));
    window->setWindowTitle(QCoreApplication::translate("HelpWindow", "The Mero3K Handbook"));
    QObject::connect(window, SIGNAL(signalHelpClosed()), receiver, closedSlot);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize desktop = screen ? screen->size() : QSize(1024, 768);
    if (desktop.width() <= 400 || desktop.height() <= 500)
        window->showMaximized();
    else
        window->show();
}
