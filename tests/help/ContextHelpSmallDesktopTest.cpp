#include "ContextHelp.h"
#include "HelpWindow.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

// The offscreen desktop's size is fixed when the application starts, so the
// small one is chosen before QTEST_MAIN's main runs.
[[maybe_unused]] const bool smallDesktop = qputenv(
    "QT_QPA_PLATFORM", QByteArrayLiteral("offscreen:configfile=" MERO3K_SOURCE_DIR "/tests/help/data/small-desktop.json"));

} // namespace

class ContextHelpSmallDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void opensMaximisedOnASmallDesktop();
};

void ContextHelpSmallDesktopTest::opensMaximisedOnASmallDesktop()
{
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(800, 480));
    // The page in the test's own working directory.
    QVERIFY(QDir().mkpath(QStringLiteral("docs/en")));
    QFile page(QStringLiteral("docs/en/index.html"));
    QVERIFY(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
    page.write("<html><body><p>index</p></body></html>\n");
    page.close();
    QPointer<HelpWindow> help;
    showHelpWindow(help, QStringLiteral("docs/en/index.html"), nullptr, nullptr);
    QVERIFY(help);
    QVERIFY(help->isVisible());
    QVERIFY(help->isMaximized());
    help->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(help.isNull());
}

QTEST_MAIN(ContextHelpSmallDesktopTest)
#include "ContextHelpSmallDesktopTest.moc"
