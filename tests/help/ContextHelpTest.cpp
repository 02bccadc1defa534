/*
 * Tests the help entry points: handbookUrl resolves a page against the working directory first and
 * the installed data directory second, opensMaximised decides window state from the desktop size,
 * and showHelpWindow creates, reuses or refuses a HelpWindow through a caller-held QPointer. Every
 * test runs in a fresh temporary working directory, and init creates docs/en both there and under
 * the installed directory. cleanup closes and deletes all help windows, removes the installed test
 * page, and then restores the previous working directory before the temporary one is destroyed. A
 * missing page is reported through a message box that ModalDriver answers.
 */
#include "ContextHelp.h"
#include "HelpTestFiles.h"
#include "HelpWindow.h"
#include "ModalDriver.h"

#include <QApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <memory>

// Stands in for a dialog: keeps its help window and forgets it when closed.
class HelpOpener : public QObject {
    Q_OBJECT

public:
    // showHelpWindow reads and writes this pointer, and because it is a QPointer it turns null by
    // itself once the window is deleted.
    QPointer<HelpWindow> help;
    int closedCount = 0;

public slots:
    // Counts each close and then disconnects the window from this opener, so the slot cannot fire
    // again for that window. Clearing help makes the next showHelpWindow build a new window, as
    // opensANewWindowAfterTheOldOneClosed checks.
    void slotHelpClose()
    {
        ++closedCount;
        if (help)
            help->disconnect(this);
        help = nullptr;
    }
};

class ContextHelpTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void handbookUrlLooksInTheWorkingDirectoryFirst_data();
    void handbookUrlLooksInTheWorkingDirectoryFirst();
    void smallDesktopsOpenMaximised_data();
    void smallDesktopsOpenMaximised();
    void opensTheHandbookWindow();
    void reusesTheOpenWindowWithoutMovingIt();
    void opensANewWindowAfterTheOldOneClosed();
    void opensWithoutAReceiver();
    void aPageFoundNowhereOpensNoWindowButSaysWhere();

private:
    // Reset only after the current directory has been restored, so the directory being removed is
    // no longer the working one.
    std::unique_ptr<QTemporaryDir> dir_;
    QString previousDirectory_;
    QDir installed_;
    // True only when init itself created the parent of the installed directory, so cleanup never
    // deletes a share directory that already existed.
    bool madeShareDirectory_ = false;
};

namespace {

const QString testPage = QStringLiteral("docs/en/context-help-test.html");

// Runs pending deleteLater calls so closed windows are really destroyed and QPointers to them read
// null.
void deleteClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

void ContextHelpTest::initTestCase()
{
    // The installed data directory as the program finds it: <bin>/../share/mero3k.
    installed_ = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/mero3k"));
}

void ContextHelpTest::init()
{
    previousDirectory_ = QDir::currentPath();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir::setCurrent(dir_->path()));
    QVERIFY(QDir::current().mkpath(QStringLiteral("docs/en")));
    // Checked before mkpath runs, so it reflects the state before the test started.
    madeShareDirectory_ = !QDir(installed_.absolutePath() + QStringLiteral("/..")).exists();
    QVERIFY(installed_.mkpath(QStringLiteral("docs/en")));
}

void ContextHelpTest::cleanup()
{
    // Closes every help window, including ones no test kept a pointer to, so later tests count
    // from zero.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<HelpWindow*>(widget))
            window->close();
    }
    deleteClosedWindows();
    // Without this, an installed page left over from one row would make the "nowhere" row find a
    // page.
    QFile::remove(installed_.absoluteFilePath(testPage));
    if (madeShareDirectory_)
        QDir(installed_.absolutePath() + QStringLiteral("/..")).removeRecursively();
    QDir::setCurrent(previousDirectory_);
    dir_.reset();
}

void ContextHelpTest::handbookUrlLooksInTheWorkingDirectoryFirst_data()
{
    QTest::addColumn<bool>("inWorkingDirectory");
    QTest::addColumn<bool>("directoryInWorkingDirectory");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QString>("expected");
    QTest::newRow("in both places") << true << false << true << QString() << QStringLiteral("working");
    QTest::newRow("in both places, anchor") << true << false << true << QStringLiteral("ss1") << QStringLiteral("working");
    QTest::newRow("installed only") << false << false << true << QString() << QStringLiteral("installed");
    QTest::newRow("installed only, anchor") << false << false << true << QStringLiteral("ss5") << QStringLiteral("installed");
    // A directory at the page's path in the working directory is skipped, so the installed file
    // wins.
    QTest::newRow("a directory of that name is no page") << false << true << true << QString() << QStringLiteral("installed");
    // When the page exists nowhere, the URL still points into the working directory.
    QTest::newRow("nowhere") << false << false << false << QStringLiteral("ss2") << QStringLiteral("working");
}

void ContextHelpTest::handbookUrlLooksInTheWorkingDirectoryFirst()
{
    QFETCH(bool, inWorkingDirectory);
    QFETCH(bool, directoryInWorkingDirectory);
    QFETCH(bool, installed);
    QFETCH(QString, fragment);
    QFETCH(QString, expected);
    if (inWorkingDirectory)
        QVERIFY(!writePage(QDir::current(), testPage, QStringLiteral("<p>working</p>")).isEmpty());
    if (directoryInWorkingDirectory)
        QVERIFY(QDir::current().mkpath(testPage));
    if (installed)
        QVERIFY(!writePage(installed_, testPage, QStringLiteral("<p>installed</p>")).isEmpty());

    // For example, "ss1" yields "docs/en/context-help-test.html#ss1", and the fragment must come
    // back split off the local file.
    const QString page = fragment.isEmpty() ? testPage : testPage + u'#' + fragment;
    const QUrl url = handbookUrl(page);
    // The installed path goes through cleanPath because installed_ contains "/../"; the
    // working-directory path has no such segment.
    const QString file = expected == QLatin1String("working") ? QDir::current().absoluteFilePath(testPage)
                                                              : QDir::cleanPath(installed_.absoluteFilePath(testPage));
    QCOMPARE(url.toLocalFile(), file);
    QCOMPARE(url.fragment(), fragment);
    // Separates an empty fragment from no fragment at all; only the second is expected when none
    // was given.
    QCOMPARE(url.hasFragment(), !fragment.isEmpty());
}

void ContextHelpTest::smallDesktopsOpenMaximised_data()
{
    QTest::addColumn<QSize>("desktop");
    QTest::addColumn<bool>("maximised");
    // The rows show that a width of 400 or less, or a height of 500 or less, is enough to
    // maximise; 401 x 501 is the smallest size that is not maximised.
    QTest::newRow("400 x 500") << QSize(400, 500) << true;
    QTest::newRow("400 wide, tall") << QSize(400, 1200) << true;
    QTest::newRow("500 high, wide") << QSize(1600, 500) << true;
    QTest::newRow("800 x 480") << QSize(800, 480) << true;
    QTest::newRow("401 x 501") << QSize(401, 501) << false;
    QTest::newRow("800 x 600") << QSize(800, 600) << false;
    QTest::newRow("1920 x 1080") << QSize(1920, 1080) << false;
}

void ContextHelpTest::smallDesktopsOpenMaximised()
{
    QFETCH(QSize, desktop);
    QFETCH(bool, maximised);
    QCOMPARE(opensMaximised(desktop), maximised);
}

void ContextHelpTest::opensTheHandbookWindow()
{
    // An empty page name gives an empty URL rather than a directory path.
    QVERIFY(handbookUrl(QString()).isEmpty());
    const QString path = writePage(QDir::current(), testPage, QStringLiteral("<p>handbook</p>"), QStringLiteral("Model"));
    HelpOpener opener;
    showHelpWindow(opener.help, testPage + QStringLiteral("#ss1"), &opener, SLOT(slotHelpClose()));

    QVERIFY(opener.help);
    QCOMPARE(opener.help->objectName(), QStringLiteral("help viewer"));
    QCOMPARE(opener.help->windowTitle(), QStringLiteral("The Mero3K Handbook"));
    QVERIFY(!opener.help->parent());
    QVERIFY(opener.help->isVisible());
    // Compared with opensMaximised for the real screen, so the check holds on any test desktop.
    QCOMPARE(opener.help->isMaximized(), opensMaximised(QGuiApplication::primaryScreen()->size()));
    QUrl expected = QUrl::fromLocalFile(path);
    expected.setFragment(QStringLiteral("ss1"));
    QCOMPARE(opener.help->browser()->source(), expected);
    QCOMPARE(opener.help->browser()->searchPaths(), QStringList{QStringLiteral(".")});
}

void ContextHelpTest::reusesTheOpenWindowWithoutMovingIt()
{
    writePage(QDir::current(), testPage, QStringLiteral("<p>handbook</p>"));
    const QString other = writePage(QDir::current(), QStringLiteral("other.html"), QStringLiteral("<p>other</p>"));
    HelpOpener opener;
    showHelpWindow(opener.help, testPage, &opener, SLOT(slotHelpClose()));
    HelpWindow* first = opener.help;
    // Navigating elsewhere and hiding lets the second call show that reuse keeps the current page
    // and makes the window visible again.
    first->browser()->setSource(QUrl::fromLocalFile(other));
    first->hide();

    // A different page is requested, yet the same window comes back with its source unchanged.
    showHelpWindow(opener.help, QStringLiteral("docs/en/elsewhere.html#ss3"), &opener, SLOT(slotHelpClose()));
    QCOMPARE(opener.help.data(), first);
    QVERIFY(first->isVisible());
    QCOMPARE(first->browser()->source(), QUrl::fromLocalFile(other));
    // Activation arrives asynchronously, so QTRY_VERIFY polls until it happens.
    QTRY_VERIFY(first->isActiveWindow());
    int helpWindows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        helpWindows += qobject_cast<HelpWindow*>(widget) ? 1 : 0;
    QCOMPARE(helpWindows, 1);
    // Reusing the window must not emit the close notification.
    QCOMPARE(opener.closedCount, 0);
}

void ContextHelpTest::opensANewWindowAfterTheOldOneClosed()
{
    writePage(QDir::current(), testPage, QStringLiteral("<p>handbook</p>"));
    HelpOpener opener;
    showHelpWindow(opener.help, testPage, &opener, SLOT(slotHelpClose()));
    QPointer<HelpWindow> first = opener.help;
    // The close slot runs synchronously: the count and the cleared pointer can be checked straight
    // away.
    first->close();
    QCOMPARE(opener.closedCount, 1);
    QVERIFY(!opener.help);

    showHelpWindow(opener.help, testPage, &opener, SLOT(slotHelpClose()));
    QVERIFY(opener.help);
    // The new window differs from the old one even though the old one is only deleted later.
    QVERIFY(opener.help != first);
    deleteClosedWindows();
    QVERIFY(first.isNull());
    QVERIFY(opener.help);
    QVERIFY(opener.help->isVisible());

    // An opener that keeps the pointer of a closed window still gets a new
    // one, even before the old window is deleted.
    QPointer<HelpWindow> kept;
    showHelpWindow(kept, testPage, nullptr, nullptr);
    QPointer<HelpWindow> closing = kept;
    // With no receiver nothing clears kept, and deletion is deferred, so kept still points at a
    // closing window; showHelpWindow must recognise this and open a fresh one.
    kept->close();
    QVERIFY(kept);
    showHelpWindow(kept, testPage, nullptr, nullptr);
    QVERIFY(kept != closing);
    deleteClosedWindows();
    QVERIFY(closing.isNull());
    QVERIFY(kept);
    QVERIFY(kept->isVisible());
}

void ContextHelpTest::opensWithoutAReceiver()
{
    writePage(QDir::current(), testPage, QStringLiteral("<p>handbook</p>"));
    // With a null receiver and slot, any connect warning fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("connect")));
    QPointer<HelpWindow> help;
    showHelpWindow(help, testPage, nullptr, nullptr);
    QVERIFY(help);
    help->close();
    deleteClosedWindows();
    QVERIFY(help.isNull());
}

void ContextHelpTest::aPageFoundNowhereOpensNoWindowButSaysWhere()
{
    clearModalLog();
    // The answer is queued before the call because the message box is modal and would otherwise
    // block.
    answerNextMessageBox(QStringLiteral("OK"));
    HelpOpener opener;
    showHelpWindow(opener.help, testPage + QStringLiteral("#ss1"), &opener, SLOT(slotHelpClose()));
    QVERIFY(allModalsHandled());
    QVERIFY(!opener.help);
    for (QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<HelpWindow*>(widget));
    const QString box = modalLog().value(0);
    // The log entry has the title and text joined by '|'; the message must name the page and then
    // list both places that were searched.
    QVERIFY2(box.startsWith(QStringLiteral("Error !!!|The handbook page \"%1\" was not found").arg(testPage)), qPrintable(box));
    QVERIFY2(box.contains(QDir::current().absoluteFilePath(testPage)), qPrintable(box));
    QVERIFY2(box.contains(QDir::cleanPath(installed_.absoluteFilePath(testPage))), qPrintable(box));
}

QTEST_MAIN(ContextHelpTest)
#include "ContextHelpTest.moc"
