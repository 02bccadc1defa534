// The program: the application, its translation, the main window.

#include "Mero3KApp.h"
#include "Mero3KView.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv)
{
    Mero3KView::setDefaultSurfaceFormat();
    QApplication app(argc, argv);

    // A catalogue "mero3k.<locale>" in the working directory translates the
    // texts; without one they stay English.
    QTranslator translator;
    (void)translator.load(QStringLiteral("mero3k.") + QLocale::system().name(), QStringLiteral("."));
    app.installTranslator(&translator);

    QStringList arguments = app.arguments();
    arguments.removeFirst();
    Mero3KApp window(arguments);
    window.show();
    return app.exec();
}
