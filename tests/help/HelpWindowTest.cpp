/*
 * Drives whole help windows over small HTML pages written into a fresh temporary directory, which
 * init makes the current directory for each test. The windows' ".history" and ".bookmarks" lists
 * live in that directory; the tests seed and read them through PageListFile, and closing a window
 * then running its deferred deletion is what writes them back. The tests call the window's slots
 * and actions directly and answer its file, print and message dialogs through the ModalDriver
 * helpers queued before the call. Printing is checked by counting page objects in the PDF file it
 * writes.
 */
#include "HelpTestFiles.h"
#include "HelpWindow.h"
#include "ModalDriver.h"
#include "PageListFile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>

#include <memory>

class HelpWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Saves the old current directory and switches to a new temporary one, so pages and list files
    // never touch the real working directory.
    void init();
    void cleanup();

    // The test slots below each start in an empty directory with no windows open.
    void historyFileOpensWithItsNewestTwenty();
    void historyIsSavedNewestLastAndAtMostTwenty();
    void pageAlreadyInThePathBoxAddsNoHistoryItem();
    void backwardWaitsForASecondPage();
    void caption_data();
    void caption();
    void fragmentScrollsToTheAnchor();
    void pathBoxShowsTheChosenPage();
    void unknownMenuItemsDoNothing();
    void addBookmarkRecordsTheCurrentPage();
    void foreignListFilesAreReadAsEmptyAndLeftAlone_data();
    void foreignListFilesAreReadAsEmptyAndLeftAlone();
    void listFilesThatAreDirectoriesAreLeftAlone();
    void twoWindowsKeepEachOthersBookmarks_data();
    void twoWindowsKeepEachOthersBookmarks();
    void badPagesDoNotBreakTheWindow_data();
    void badPagesDoNotBreakTheWindow();
    void closingEmitsTheSignalThenDeletes_data();
    void closingEmitsTheSignalThenDeletes();
    void newWindowOpensAtTheCurrentPage();
    void openFileShowsTheChosenFile();
    void aboutBox();
    void printsEveryPageIntoAPdf_data();
    void printsEveryPageIntoAPdf();
    void printingStopsWhenTheBodyHasNoRoom_data();
    void printingStopsWhenTheBodyHasNoRoom();
    void printAsksForThePrinterFirst();

private:
    // Writes a page into the current (temporary) directory and returns its absolute path, which is
    // also the name the window shows and stores for it.
    QString page(const QString& name, const QString& body = QStringLiteral("<p>text</p>"),
                 const QString& title = {});
    // Opens and shows a top-level window; the test owns no pointer to it, and cleanup or
    // closeAndDelete disposes of it.
    HelpWindow* open(const QUrl& home);

    // Recreated by init and dropped by cleanup after the directory switch back, which deletes
    // every file a test wrote.
    std::unique_ptr<QTemporaryDir> dir_;
    QString previousDirectory_;
};

namespace {

// Lists a menu's item texts without separators, turning doubled ampersands back into single ones
// so they compare with plain page paths.
QStringList itemTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
    }
    return texts;
}

QStringList pathBoxItems(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

QStringList storedList(const QString& name)
{
    QStringList pages;
    PageListFile(QDir::current().absoluteFilePath(name)).read(pages);
    return pages;
}

void storeList(const QString& name, const QStringList& pages)
{
    QVERIFY(PageListFile(QDir::current().absoluteFilePath(name)).write(pages));
}

// An unopenable file yields a marker rather than empty bytes, so it can never match an expected
// empty file.
QByteArray fileBytes(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Closes the window and runs its deferred deletion, as the event loop would.
void closeAndDelete(QPointer<HelpWindow> window)
{
    // The QPointer turns null once deleteLater has run, which is how the helper proves the window
    // deleted itself.
    QVERIFY(window);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
}

int pdfPageCount(const QString& path)
{
    // Counts "/Type /Page" objects in the PDF; the lookahead keeps "/Type /Pages", the page tree
    // node, from being counted. Latin-1 keeps each byte one character.
    static const QRegularExpression pageObject(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return int(QString::fromLatin1(fileBytes(path)).count(pageObject));
}

} // namespace

void HelpWindowTest::init()
{
    previousDirectory_ = QDir::currentPath();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir::setCurrent(dir_->path()));
}

void HelpWindowTest::cleanup()
{
    // Closes every help window while the temporary directory is still current, so their list files
    // are written there and not into the directory restored below.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<HelpWindow*>(widget))
            window->close();
    }
    // Runs the windows' deferred deletions before the directory is removed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QDir::setCurrent(previousDirectory_);
    dir_.reset();
}

QString HelpWindowTest::page(const QString& name, const QString& body, const QString& title)
{
    return writePage(QDir::current(), name, body, title);
}

HelpWindow* HelpWindowTest::open(const QUrl& home)
{
    auto* window = new HelpWindow(home, QStringLiteral("."));
    window->show();
    return window;
}

void HelpWindowTest::historyFileOpensWithItsNewestTwenty()
{
    QStringList history;
    // page01 … page25, zero-padded to two digits, oldest first.
    for (int i = 1; i <= 25; ++i)
        history << QStringLiteral("/docs/en/page%1.html").arg(i, 2, 10, QLatin1Char('0'));
    storeList(QStringLiteral(".history"), history);

    HelpWindow* empty = open(QUrl());
    // With 25 stored, only the newest twenty, page06 to page25, are read, and an empty home URL
    // adds nothing.
    QCOMPARE(itemTexts(empty->historyMenu()), history.mid(5));
    closeAndDelete(empty);

    // The home page is the window's first visit, after the twenty it read.
    const QString home = page(QStringLiteral("home.html"));
    HelpWindow* window = open(QUrl::fromLocalFile(home));
    QCOMPARE(itemTexts(window->historyMenu()), history.mid(5) << home);
}

void HelpWindowTest::historyIsSavedNewestLastAndAtMostTwenty()
{
    QStringList history;
    for (int i = 1; i <= 25; ++i)
        history << QStringLiteral("/docs/en/page%1.html").arg(i, 2, 10, QLatin1Char('0'));
    storeList(QStringLiteral(".history"), history);

    const QString a = page(QStringLiteral("a.html"));
    const QString b = page(QStringLiteral("b.html"));
    HelpWindow* window = open(QUrl::fromLocalFile(a));
    window->browser()->setSource(QUrl::fromLocalFile(b));
    closeAndDelete(window);
    // Visiting a and b pushes out two more old entries: page08 to page25 (18 items) plus a and b
    // makes twenty, newest last.
    QCOMPARE(storedList(QStringLiteral(".history")), history.mid(7) << a << b);

    // A page visited again becomes the newest.
    window = open(QUrl::fromLocalFile(a));
    closeAndDelete(window);
    // Reopening at a moves it to the end instead of adding a duplicate, so the count stays twenty.
    QCOMPARE(storedList(QStringLiteral(".history")), history.mid(7) << b << a);

    // A page that was not there is not kept.
    window = open(QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("missing.html"))));
    // Neither the missing home page nor the missing name chosen from the path box reaches the
    // saved list.
    window->pathSelected(QStringLiteral("gone.html"));
    closeAndDelete(window);
    QCOMPARE(storedList(QStringLiteral(".history")), history.mid(7) << b << a);
}

void HelpWindowTest::pageAlreadyInThePathBoxAddsNoHistoryItem()
{
    const QString a = page(QStringLiteral("a.html"));
    const QString b = page(QStringLiteral("b.html"));
    HelpWindow* window = open(QUrl::fromLocalFile(a));
    window->browser()->setSource(QUrl::fromLocalFile(b));
    // The path box lists newest first, the history menu oldest first.
    QCOMPARE(pathBoxItems(window->pathBox()), (QStringList{b, a}));
    QCOMPARE(itemTexts(window->historyMenu()), (QStringList{a, b}));

    window->browser()->setSource(QUrl::fromLocalFile(a));
    QCOMPARE(window->pathBox()->currentText(), a);
    // Going back to a page already listed selects its existing entry, index 1, rather than
    // inserting a new one.
    QCOMPARE(window->pathBox()->currentIndex(), 1);
    QCOMPARE(pathBoxItems(window->pathBox()), (QStringList{b, a}));
    QCOMPARE(itemTexts(window->historyMenu()), (QStringList{a, b}));
}

void HelpWindowTest::backwardWaitsForASecondPage()
{
    HelpWindow* window = open(QUrl::fromLocalFile(page(QStringLiteral("a.html"))));
    QToolBar* toolBar = window->findChild<QToolBar*>();
    QVERIFY(toolBar);
    // The tool-bar buttons are checked as well as the actions, since they must follow the actions'
    // enabled state.
    QWidget* backwardButton = toolBar->widgetForAction(window->backwardAction());
    QWidget* forwardButton = toolBar->widgetForAction(window->forwardAction());
    QVERIFY(backwardButton && forwardButton);

    QVERIFY(!window->backwardAction()->isEnabled());
    QVERIFY(!backwardButton->isEnabled());
    QVERIFY(!window->forwardAction()->isEnabled());

    window->browser()->setSource(QUrl::fromLocalFile(page(QStringLiteral("b.html"))));
    QVERIFY(window->backwardAction()->isEnabled());
    QVERIFY(backwardButton->isEnabled());
    QVERIFY(!window->forwardAction()->isEnabled());

    window->backwardAction()->trigger();
    QCOMPARE(window->browser()->source(), QUrl::fromLocalFile(QDir::current().absoluteFilePath("a.html")));
    QVERIFY(!window->backwardAction()->isEnabled());
    QVERIFY(window->forwardAction()->isEnabled());
    QVERIFY(forwardButton->isEnabled());
}

void HelpWindowTest::caption_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("fragment");
    QTest::newRow("page with a title") << QStringLiteral("Waves in a Room") << QString();
    QTest::newRow("page without a title") << QString() << QString();
    QTest::newRow("anchor of a page without a title") << QString() << QStringLiteral("ss1");
}

void HelpWindowTest::caption()
{
    QFETCH(QString, title);
    QFETCH(QString, fragment);
    const QString path = page(QStringLiteral("model.html"), QStringLiteral("<p id='ss1'>x</p>"), title);
    QUrl url = QUrl::fromLocalFile(path);
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    const QString name = fragment.isEmpty() ? path : path + u'#' + fragment;

    HelpWindow* window = open(QUrl());
    // With nothing shown the caption is the handbook name alone.
    QCOMPARE(window->windowTitle(), QStringLiteral("The Mero3K Handbook"));
    window->browser()->setSource(url);
    // A page's title wins; without one the caption is the handbook name, a colon and the page's
    // path, fragment included, which is also what the path box shows.
    QCOMPARE(window->windowTitle(), title.isEmpty() ? QStringLiteral("The Mero3K Handbook: ") + name : title);
    QCOMPARE(window->pathBox()->currentText(), name);
}

void HelpWindowTest::fragmentScrollsToTheAnchor()
{
    QString body;
    // Two hundred paragraphs put the anchor well past the middle of the scroll range.
    for (int i = 0; i < 200; ++i)
        body += QStringLiteral("<p>Line %1 of the introduction.</p>").arg(i);
    body += QStringLiteral("<h2><a name='ss1'>Boundary</a></h2><p>The walls.</p>");
    QUrl url = QUrl::fromLocalFile(page(QStringLiteral("model.html"), body));
    url.setFragment(QStringLiteral("ss1"));

    // Opened at the anchor before it is shown, as the dialogs' help does.
    auto* window = new HelpWindow(url, QStringLiteral("."));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QScrollBar* bar = window->browser()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // The fragment must take effect even though the page was loaded before the window was laid out
    // and shown.
    QVERIFY(bar->value() > bar->maximum() / 2);

    window->browser()->setSource(url.adjusted(QUrl::RemoveFragment));
    // Loading the page without its fragment goes back to the top, and loading it with the fragment
    // again scrolls down.
    QCOMPARE(bar->value(), 0);
    window->browser()->setSource(url);
    QVERIFY(bar->value() > bar->maximum() / 2);
}

void HelpWindowTest::pathBoxShowsTheChosenPage()
{
    const QString a = page(QStringLiteral("a.html"));
    const QString b = page(QStringLiteral("b.html"));
    const QString c = page(QStringLiteral("c.html"));
    HelpWindow* window = open(QUrl::fromLocalFile(a));
    window->browser()->setSource(QUrl::fromLocalFile(b));

    // Choosing a page that is already in the history shows it without adding a history item.
    window->pathSelected(a);
    QCOMPARE(window->browser()->source(), QUrl::fromLocalFile(a));
    QCOMPARE(window->pathBox()->currentText(), a);
    QCOMPARE(itemTexts(window->historyMenu()), (QStringList{a, b}));

    // A name typed into the box, relative to the page shown, then Return.
    QLineEdit* edit = window->pathBox()->lineEdit();
    // The typed name is resolved against the directory of the page shown, so "c.html" becomes the
    // c page; it goes to the top of the box and the end of the history.
    edit->setText(QStringLiteral("c.html"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(window->browser()->source(), QUrl::fromLocalFile(c));
    QCOMPARE(pathBoxItems(window->pathBox()), (QStringList{c, b, a}));
    QCOMPARE(window->pathBox()->currentIndex(), 0);
    QCOMPARE(itemTexts(window->historyMenu()), (QStringList{a, b, c}));

    // Choosing an entry of the box.
    emit window->pathBox()->textActivated(b);
    QCOMPARE(window->browser()->source(), QUrl::fromLocalFile(b));
    QCOMPARE(window->pathBox()->currentText(), b);
    QCOMPARE(itemTexts(window->historyMenu()), (QStringList{a, b, c}));

    // A name of only blanks is ignored and the page stays.
    window->pathSelected(QStringLiteral("   "));
    QCOMPARE(window->browser()->source(), QUrl::fromLocalFile(b));
}

void HelpWindowTest::unknownMenuItemsDoNothing()
{
    const QString a = page(QStringLiteral("a.html"));
    const QString b = page(QStringLiteral("b.html"));
    HelpWindow* window = open(QUrl::fromLocalFile(a));
    window->browser()->setSource(QUrl::fromLocalFile(b));
    window->addBookmark();
    const QStringList history = itemTexts(window->historyMenu());
    const QStringList bookmarks = itemTexts(window->bookmarkMenu());

    // Each menu handler must ignore null, an action from no menu, the "Add Bookmark" item and
    // items of the other menu, and change neither the page nor either menu.
    QAction stranger(QStringLiteral("stranger"));
    QAction* addItem = window->bookmarkMenu()->actions().first();
    QAction* historyItem = window->historyMenu()->actions().first();
    QAction* bookmarkItem = window->bookmarkMenu()->actions().last();
    for (QAction* item : QList<QAction*>{nullptr, &stranger, addItem, bookmarkItem})
        window->histChosen(item);
    for (QAction* item : QList<QAction*>{nullptr, &stranger, addItem, historyItem})
        window->bookmChosen(item);
    QCOMPARE(window->browser()->source(), QUrl::fromLocalFile(b));
    QCOMPARE(itemTexts(window->historyMenu()), history);
    QCOMPARE(itemTexts(window->bookmarkMenu()), bookmarks);

    // The items the menus do know show their pages.
    window->histChosen(historyItem);
    QCOMPARE(window->browser()->source(), QUrl::fromLocalFile(a));
    window->bookmChosen(bookmarkItem);
    QCOMPARE(window->browser()->source(), QUrl::fromLocalFile(b));
}

void HelpWindowTest::addBookmarkRecordsTheCurrentPage()
{
    const QString waves = page(QStringLiteral("waves.html"), QStringLiteral("<p id='ss2'>x</p>"), QStringLiteral("Waves"));
    const QString plain = page(QStringLiteral("plain.html"));
    storeList(QStringLiteral(".bookmarks"), {QStringLiteral("/elsewhere/kept.html")});

    HelpWindow* window = open(QUrl());
    // Without a page shown nothing is bookmarked, so the menu still holds only the add item and
    // the stored bookmark.
    window->addBookmark(); // no page yet: nothing to record
    QCOMPARE(itemTexts(window->bookmarkMenu()), (QStringList{"Add Bookmark", "/elsewhere/kept.html"}));

    QUrl anchored = QUrl::fromLocalFile(waves);
    anchored.setFragment(QStringLiteral("ss2"));
    window->browser()->setSource(anchored);
    // Triggering the menu's first action is the same as calling addBookmark.
    window->bookmarkMenu()->actions().first()->trigger();
    window->browser()->setSource(QUrl::fromLocalFile(plain));
    window->addBookmark();
    // A bookmark is labelled with the page's caption: its title if it has one, else the handbook
    // name and the path.
    QCOMPARE(itemTexts(window->bookmarkMenu()),
             (QStringList{"Add Bookmark", "/elsewhere/kept.html", "Waves", "The Mero3K Handbook: " + plain}));

    // actions() also holds the separator that itemTexts drops, so index 3 is the Waves bookmark,
    // and choosing it restores the fragment too.
    window->bookmChosen(window->bookmarkMenu()->actions()[3]);
    QCOMPARE(window->browser()->source(), anchored);

    closeAndDelete(window);
    // Only paths with fragments are stored, not titles, so bookmarks read back are listed by path.
    QCOMPARE(storedList(QStringLiteral(".bookmarks")),
             (QStringList{"/elsewhere/kept.html", waves + "#ss2", plain}));

    // Read back, the bookmarks are listed by page.
    window = open(QUrl());
    QCOMPARE(itemTexts(window->bookmarkMenu()),
             (QStringList{"Add Bookmark", "/elsewhere/kept.html", waves + "#ss2", plain}));
    window->bookmChosen(window->bookmarkMenu()->actions()[3]);
    QCOMPARE(window->browser()->source(), anchored);
}

void HelpWindowTest::foreignListFilesAreReadAsEmptyAndLeftAlone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    for (const auto& [name, bytes] : foreignListFiles())
        QTest::newRow(name) << bytes;
}

void HelpWindowTest::foreignListFilesAreReadAsEmptyAndLeftAlone()
{
    QFETCH(QByteArray, bytes);
    // Both list files get the same bytes, one case of foreignListFiles per data row.
    for (const char* name : {".history", ".bookmarks"}) {
        QFile file(QString::fromLatin1(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString a = page(QStringLiteral("a.html"));
    const QString b = page(QStringLiteral("b.html"));

    HelpWindow* window = open(QUrl::fromLocalFile(a));
    QCOMPARE(itemTexts(window->historyMenu()), QStringList{a});
    QCOMPARE(itemTexts(window->bookmarkMenu()), QStringList{"Add Bookmark"});
    window->browser()->setSource(QUrl::fromLocalFile(b));
    window->addBookmark();
    closeAndDelete(window);

    // Visits and a new bookmark must not overwrite a file that was not a readable list; its bytes
    // stay exactly as written.
    QCOMPARE(fileBytes(QStringLiteral(".history")), bytes);
    QCOMPARE(fileBytes(QStringLiteral(".bookmarks")), bytes);
}

void HelpWindowTest::listFilesThatAreDirectoriesAreLeftAlone()
{
    QVERIFY(QDir::current().mkdir(QStringLiteral(".history")));
    QVERIFY(QDir::current().mkdir(QStringLiteral(".bookmarks")));
    HelpWindow* window = open(QUrl::fromLocalFile(page(QStringLiteral("a.html"))));
    window->addBookmark();
    closeAndDelete(window);
    QVERIFY(QFileInfo(QStringLiteral(".history")).isDir());
    QVERIFY(QFileInfo(QStringLiteral(".bookmarks")).isDir());
    // No file named ".history" or ".bookmarks" with more characters after it may be left behind
    // beside the directories.
    QVERIFY(QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                .filter(QRegularExpression(QStringLiteral("^\\.(history|bookmarks)."))).isEmpty());
}

void HelpWindowTest::twoWindowsKeepEachOthersBookmarks_data()
{
    QTest::addColumn<bool>("firstClosesFirst");
    QTest::newRow("first window closes first") << true;
    QTest::newRow("second window closes first") << false;
}

// Two windows share one bookmarks file; whichever closes last must keep what the other saved.
void HelpWindowTest::twoWindowsKeepEachOthersBookmarks()
{
    QFETCH(bool, firstClosesFirst);
    storeList(QStringLiteral(".bookmarks"), {QStringLiteral("/kept.html")});
    const QString a = page(QStringLiteral("a.html"));
    const QString b = page(QStringLiteral("b.html"));
    const QString c = page(QStringLiteral("c.html"));

    HelpWindow* first = open(QUrl::fromLocalFile(a));
    HelpWindow* second = open(QUrl::fromLocalFile(b));
    first->addBookmark();
    second->addBookmark();
    second->browser()->setSource(QUrl::fromLocalFile(c));
    second->addBookmark();

    closeAndDelete(firstClosesFirst ? first : second);
    closeAndDelete(firstClosesFirst ? second : first);

    QStringList bookmarks = storedList(QStringLiteral(".bookmarks"));
    // Four bookmarks: the stored one first, then those of both windows in an order left open;
    // sorting checks the set.
    QCOMPARE(bookmarks.size(), 4);
    QCOMPARE(bookmarks.first(), QStringLiteral("/kept.html"));
    bookmarks.sort();
    QCOMPARE(bookmarks, (QStringList{"/kept.html", a, b, c}));

    QStringList history = storedList(QStringLiteral(".history"));
    QCOMPARE(history.size(), 3);
    // The history keeps each window's own order, b before c, while the windows' entries may
    // interleave.
    QVERIFY(history.indexOf(b) < history.indexOf(c));
    history.sort();
    QCOMPARE(history, (QStringList{a, b, c}));
}

void HelpWindowTest::badPagesDoNotBreakTheWindow_data()
{
    QTest::addColumn<QString>("home");
    QTest::newRow("empty home page") << QString();
    QTest::newRow("missing page") << QStringLiteral("missing.html");
    QTest::newRow("anchor of a missing page") << QStringLiteral("missing.html#ss1");
    QTest::newRow("directory") << QStringLiteral("docs");
    QTest::newRow("anchor of a directory") << QStringLiteral("docs#ss1");
}

void HelpWindowTest::badPagesDoNotBreakTheWindow()
{
    QFETCH(QString, home);
    QVERIFY(QDir::current().mkdir(QStringLiteral("docs")));
    const QString good = page(QStringLiteral("good.html"), QStringLiteral("<p>good</p>"));
    QUrl url;
    if (!home.isEmpty()) {
        const QStringList parts = home.split(u'#');
        // A relative name with an optional fragment becomes an absolute file URL; an empty name
        // stays an empty URL.
        url = QUrl::fromLocalFile(QDir::current().absoluteFilePath(parts[0]));
        if (parts.size() > 1)
            url.setFragment(parts[1]);
    }

    QPointer<HelpWindow> window = open(url);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // A missing page, a directory or no page at all shows nothing, and nothing is listed in the
    // path box or the history.
    QVERIFY(window->browser()->toPlainText().isEmpty());
    // A page that is not there is neither listed nor kept in the history.
    QCOMPARE(window->pathBox()->count(), 0);
    QCOMPARE(itemTexts(window->historyMenu()).size(), 0);

    window->homeAction()->trigger();
    window->browser()->setSource(QUrl::fromLocalFile(good));
    QCOMPARE(window->browser()->toPlainText(), QStringLiteral("good"));
    window->backwardAction()->trigger();
    window->forwardAction()->trigger();
    window->homeAction()->trigger();
    // Home returns to the bad home page, which again shows nothing; only an empty home may keep
    // the good page shown.
    QVERIFY(window->browser()->toPlainText().isEmpty() || home.isEmpty());
    if (!home.isEmpty())
        window->pathSelected(HelpWindow::pageName(url));
    window->pathSelected(QStringLiteral("docs"));
    window->pathSelected(QStringLiteral("nowhere.html#x"));
    QVERIFY(window->browser()->toPlainText().isEmpty());
    window->addBookmark();
    // value(0) yields null when the history menu is empty, which the handler must ignore.
    window->histChosen(window->historyMenu()->actions().value(0));

    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir::current().absoluteFilePath(QStringLiteral("bad.pdf")));
    // Even an empty document prints as one page.
    QCOMPARE(window->printTo(printer), 1);

    window->newWindow();
    closeAndDelete(window);
}

void HelpWindowTest::closingEmitsTheSignalThenDeletes_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close()") << QStringLiteral("close");
    QTest::newRow("&Close") << QStringLiteral("&Close");
    QTest::newRow("E&xit") << QStringLiteral("E&xit");
}

// Each way of closing must emit signalHelpClosed exactly once while the window is still visible,
// hide it, mark it closed and leave deletion to the event loop.
void HelpWindowTest::closingEmitsTheSignalThenDeletes()
{
    QFETCH(QString, how);
    QPointer<HelpWindow> window = open(QUrl::fromLocalFile(page(QStringLiteral("a.html"))));
    QSignalSpy spy(window.data(), &HelpWindow::signalHelpClosed);
    bool aliveWhenSignalled = false;
    connect(window.data(), &HelpWindow::signalHelpClosed, this,
            [&] { aliveWhenSignalled = !window.isNull() && window->isVisible(); });

    if (how == QLatin1String("close")) {
        QVERIFY(window->close());
    } else {
        const QList<QAction*> actions = window->findChildren<QAction*>();
        // The menu actions are found by their exact text, ampersands included.
        const auto found = std::find_if(actions.cbegin(), actions.cend(), [&](QAction* a) { return a->text() == how; });
        QVERIFY(found != actions.cend());
        (*found)->trigger();
    }
    QCOMPARE(spy.count(), 1);
    QVERIFY(aliveWhenSignalled);
    QVERIFY(window);
    QVERIFY(window->isClosed());
    QVERIFY(!window->isVisible());
    // The window survives until its deferred deletion runs, and deletion must not emit the signal
    // a second time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
    QCOMPARE(spy.count(), 1);
}

void HelpWindowTest::newWindowOpensAtTheCurrentPage()
{
    const QString b = page(QStringLiteral("b.html"));
    HelpWindow* window = open(QUrl::fromLocalFile(page(QStringLiteral("a.html"))));
    window->browser()->setSource(QUrl::fromLocalFile(b));
    window->newWindow();

    QList<HelpWindow*> others;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The new window is found by its object name among the top-level widgets.
        if (widget->objectName() == QLatin1String("qbrowser"))
            others << qobject_cast<HelpWindow*>(widget);
    }
    QCOMPARE(others.size(), 1);
    HelpWindow* other = others.first();
    QVERIFY(other && other != window);
    // It has no parent, so closing it leaves the first window open.
    QVERIFY(!other->parent());
    QVERIFY(other->isVisible());
    QCOMPARE(other->browser()->source(), QUrl::fromLocalFile(b));
    QCOMPARE(window->browser()->source(), QUrl::fromLocalFile(b));
    closeAndDelete(other);
    QVERIFY(window->isVisible());
}

void HelpWindowTest::openFileShowsTheChosenFile()
{
    const QString chosen = page(QStringLiteral("chosen.html"), QStringLiteral("<p>chosen</p>"));
    HelpWindow* window = open(QUrl::fromLocalFile(page(QStringLiteral("a.html"))));

    // The handler runs when the file dialog opens, picks the page and accepts it.
    onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        dialog->selectFile(chosen);
        static_cast<QDialog*>(dialog)->accept();
    });
    window->openFile();
    QVERIFY(allModalsHandled());
    QCOMPARE(window->browser()->source(), QUrl::fromLocalFile(chosen));
    QCOMPARE(window->browser()->toPlainText(), QStringLiteral("chosen"));

    // Cancelling the dialog must leave the page shown unchanged.
    onNextModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    window->openFile();
    QVERIFY(allModalsHandled());
    QCOMPARE(window->browser()->source(), QUrl::fromLocalFile(chosen));
}

void HelpWindowTest::aboutBox()
{
    HelpWindow* window = open(QUrl());
    clearModalLog();
    // The about box is answered with its OK button, and the single logged message must start with
    // the program's name and version.
    answerNextMessageBox(QStringLiteral("OK"));
    window->about();
    QVERIFY(allModalsHandled());
    QCOMPARE(modalLog().size(), 1);
    QVERIFY2(modalLog().first().startsWith(QStringLiteral("Mero3K Manual|Mero3K Manual\nVersion 0.1\n")),
             qPrintable(modalLog().first()));
}

void HelpWindowTest::printsEveryPageIntoAPdf_data()
{
    QTest::addColumn<int>("forcedPages");
    QTest::addColumn<int>("paragraphs");
    QTest::newRow("one short page") << 1 << 3;
    QTest::newRow("three pages by page breaks") << 3 << 1;
    QTest::newRow("seven pages by page breaks") << 7 << 1;
    QTest::newRow("long page without breaks") << 0 << 600;
}

void HelpWindowTest::printsEveryPageIntoAPdf()
{
    QFETCH(int, forcedPages);
    QFETCH(int, paragraphs);
    QString body;
    // At least one section; each section but the last ends on a paragraph with a forced page
    // break, so forcedPages sections print as that many pages. Each paragraph carries a link.
    const int sections = qMax(forcedPages, 1);
    for (int section = 0; section < sections; ++section) {
        for (int p = 0; p < paragraphs; ++p) {
            const bool breakAfter = forcedPages > 0 && section + 1 < sections && p + 1 == paragraphs;
            body += QStringLiteral("<p%1>Section %2, paragraph %3: <a href='a.html'>a link</a>.</p>")
                        .arg(breakAfter ? QStringLiteral(" style='page-break-after: always'") : QString())
                        .arg(section)
                        .arg(p);
        }
    }
    HelpWindow* window = open(QUrl::fromLocalFile(page(QStringLiteral("long.html"), body)));
    const QSizeF screenPageSize = window->browser()->document()->pageSize();

    const QString pdf = QDir::current().absoluteFilePath(QStringLiteral("long.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QVERIFY(printer.setPageSize(QPageSize(QPageSize::A4)));
    const int printed = window->printTo(printer);

    if (forcedPages > 0)
        QCOMPARE(printed, forcedPages);
    else
        QVERIFY2(printed > 3, qPrintable(QString::number(printed)));
    // The PDF must hold exactly the pages printTo reports.
    QCOMPARE(pdfPageCount(pdf), printed);
    // The window's own document keeps its screen layout.
    QCOMPARE(window->browser()->document()->pageSize(), screenPageSize);
}

void HelpWindowTest::printingStopsWhenTheBodyHasNoRoom_data()
{
    QTest::addColumn<QSizeF>("paperMillimetres");
    // With 20 mm margins on each side, 30 mm leaves −10 mm each way, 35 mm high leaves −5 mm and
    // 38 mm wide leaves −2 mm.
    QTest::newRow("paper smaller than its margins") << QSizeF(30, 30);
    QTest::newRow("too low") << QSizeF(210, 35);
    QTest::newRow("too narrow") << QSizeF(38, 297);
}

void HelpWindowTest::printingStopsWhenTheBodyHasNoRoom()
{
    QFETCH(QSizeF, paperMillimetres);
    HelpWindow* window = open(QUrl::fromLocalFile(page(QStringLiteral("a.html"))));
    const QString pdf = QDir::current().absoluteFilePath(QStringLiteral("none.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QVERIFY(printer.setPageSize(QPageSize(paperMillimetres, QPageSize::Millimeter)));
    // With no room for the body nothing is printed, and no PDF file is even created.
    QCOMPARE(window->printTo(printer), 0);
    QVERIFY(!QFile::exists(pdf));
}

void HelpWindowTest::printAsksForThePrinterFirst()
{
    HelpWindow* window = open(QUrl::fromLocalFile(page(QStringLiteral("a.html"))));
    bool askedForPrinter = false;
    onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        // The dialog must be offered a full-page printer of at least high resolution before
        // anything is printed.
        askedForPrinter = dialog && dialog->printer()->fullPage()
                          && dialog->printer()->resolution() >= QPrinter(QPrinter::HighResolution).resolution();
        // Rejecting the dialog cancels printing and leaves the window open.
        qobject_cast<QDialog*>(modal)->reject();
    });
    window->print();
    QVERIFY(allModalsHandled());
    QVERIFY(askedForPrinter);
    QVERIFY(window->isVisible());
}

QTEST_MAIN(HelpWindowTest)
#include "HelpWindowTest.moc"
