#include "ContextHelp.h"

#include "HelpWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace {

QString pageFile(const QString& page)
{
    const qsizetype hash = page.indexOf(u'#');
    return hash < 0 ? page : page.left(hash);
}

} // namespace

QStringList handbookPlaces(const QString& page)
{
    const QString file = pageFile(page);
    if (file.isEmpty())
        return {};
    return {QDir::cleanPath(QDir::current().absoluteFilePath(file)),
            QDir::cleanPath(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/mero3k"))
                                .absoluteFilePath(file))};
}

QUrl handbookUrl(const QString& page)
{
    const qsizetype hash = page.indexOf(u'#');
    const QString fragment = hash < 0 ? QString() : page.mid(hash + 1);
    const QStringList places = handbookPlaces(page);
    // Without a file name the working directory itself would be "the page".
    if (places.isEmpty())
        return {};

    // Only a regular file is a page: a directory of that name is not.
    QString path = places.first();
    for (const QString& place : places) {
        if (QFileInfo(place).isFile()) {
            path = place;
            break;
        }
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
    // A window without its page would be blank; the box says where the
    // page was looked for instead.
    const QUrl url = handbookUrl(page);
    if (url.isEmpty() || !QFileInfo(url.toLocalFile()).isFile()) {
        const QString file = pageFile(page);
        QMessageBox box(QMessageBox::Critical, QCoreApplication::translate("HelpWindow", "Error !!!"),
                        QCoreApplication::translate("HelpWindow", "The handbook page \"%1\" was not found.\nIt was looked for in:\n%2")
                            .arg(file, handbookPlaces(page).join(u'\n')),
                        QMessageBox::NoButton, qobject_cast<QWidget*>(receiver));
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
        return;
    }
    window = new HelpWindow(url, QStringLiteral("."), nullptr, QStringLiteral("help viewer"));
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
