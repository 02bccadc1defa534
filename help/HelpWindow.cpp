/*
 * A handbook browser window built around a QTextBrowser. Each page the browser shows arrives
 * through sourceChanged(), which updates the title, the path box and the History menu. pageUrl()
 * turns names typed in the path box or chosen from a menu back into URLs. Pages this window adds
 * are gathered in visited_ and bookmarked_, and saveLists() merges them into the list files once,
 * at close or at destruction. The browser must exist before createActions(), and the actions must
 * exist before the menus and toolbar that hold them.
 */
#include "HelpWindow.h"

#include "HelpPrinting.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>

#include <algorithm>

namespace {

// Page names may hold "&", which a menu would take for a shortcut mark.
QString menuText(const QString& text)
{
    // The parameter is const, so the copy is what replace() changes in place: "A&B" becomes
    // "A&&B", which the menu shows as "A&B".
    QString escaped = text;
    return escaped.replace(u'&', QStringLiteral("&&"));
}

// The toolbar pictures; an empty icon while one is not in the resource, so
// that the icon engine does not complain about the missing file.
QIcon actionIcon(const QString& name)
{
    const QString path = QStringLiteral(":/icons/actions/") + name;
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

// Pages on the web are not checked; a local page is there when its file is.
bool exists(const QUrl& page)
{
    // So a URL with a scheme other than a local file always counts as there.
    return !page.isLocalFile() || QFileInfo(page.toLocalFile()).isFile();
}

bool holdsPage(const QMap<QAction*, QString>& map, const QString& page)
{
    // Looks through the map's values, not its keys, one by one.
    return std::find(map.cbegin(), map.cend(), page) != map.cend();
}

} // namespace

HelpWindow::HelpWindow(const QUrl& home, const QString& searchPath, QWidget* parent,
                       const QString& objectName)
    : QMainWindow(parent)
    , searchPath_(searchPath)
    // The lists belong to the directory the window was opened in, even if
    // the working directory changes while it is open.
    , historyFile_(QDir::currentPath() + QStringLiteral("/.history"))
    , bookmarkFile_(QDir::currentPath() + QStringLiteral("/.bookmarks"))
{
    setObjectName(objectName);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("The Mero3K Handbook"));

    QStringList history;
    historyFile_.read(history);
    // Keeps only the newest entries, which come last: 25 entries lose the first 5.
    if (history.size() > historySize)
        history.remove(0, history.size() - historySize);
    QStringList bookmarks;
    bookmarkFile_.read(bookmarks);

    // Created before the actions, because backward, forward and home connect straight to the
    // browser's slots.
    browser_ = new QTextBrowser(this);
    browser_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    browser_->setSearchPaths({searchPath});
    setCentralWidget(browser_);

    createActions();
    createMenus(history, bookmarks);
    createToolBar();

    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::sourceChanged);
    connect(browser_, &QTextBrowser::backwardAvailable, this, &HelpWindow::setBackwardAvailable);
    connect(browser_, &QTextBrowser::forwardAvailable, this, &HelpWindow::setForwardAvailable);
    connect(browser_, &QTextBrowser::highlighted, this,
            [this](const QUrl& link) { statusBar()->showMessage(link.toString()); });

    // Set after the connections, so the home page already reaches the title, the path box and the
    // history through sourceChanged().
    if (!home.isEmpty())
        browser_->setSource(home);
    resize(640, 700);
    browser_->setFocus();
}

HelpWindow::~HelpWindow()
{
    // Also covers a window destroyed without a close event; saveLists() writes only once either
    // way.
    saveLists();
}

void HelpWindow::createActions()
{
    newWindowAction_ = new QAction(tr("&New Window"), this);
    newWindowAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(newWindowAction_, &QAction::triggered, this, &HelpWindow::newWindow);

    openFileAction_ = new QAction(tr("&Open File"), this);
    openFileAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(openFileAction_, &QAction::triggered, this, &HelpWindow::openFile);

    printAction_ = new QAction(tr("&Print"), this);
    printAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(printAction_, &QAction::triggered, this, &HelpWindow::print);

    closeAction_ = new QAction(tr("&Close"), this);
    // Closes this window alone, whereas Exit closes every window of the application.
    closeAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(closeAction_, &QAction::triggered, this, &QWidget::close);

    exitAction_ = new QAction(tr("E&xit"), this);
    exitAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(exitAction_, &QAction::triggered, qApp, &QApplication::closeAllWindows);

    backwardAction_ = new QAction(actionIcon(QStringLiteral("go-back.svg")), tr("&Backward"), this);
    backwardAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
    // Stays disabled until the browser reports that there is history to go back through.
    backwardAction_->setEnabled(false);
    connect(backwardAction_, &QAction::triggered, browser_, &QTextBrowser::backward);

    forwardAction_ = new QAction(actionIcon(QStringLiteral("go-forward.svg")), tr("&Forward"), this);
    forwardAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
    forwardAction_->setEnabled(false);
    connect(forwardAction_, &QAction::triggered, browser_, &QTextBrowser::forward);

    homeAction_ = new QAction(actionIcon(QStringLiteral("go-home.svg")), tr("&Home"), this);
    connect(homeAction_, &QAction::triggered, browser_, &QTextBrowser::home);

    addBookmarkAction_ = new QAction(tr("Add Bookmark"), this);
    connect(addBookmarkAction_, &QAction::triggered, this, &HelpWindow::addBookmark);

    aboutAction_ = new QAction(tr("&About"), this);
    connect(aboutAction_, &QAction::triggered, this, &HelpWindow::about);
}

void HelpWindow::createMenus(const QStringList& history, const QStringList& bookmarks)
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(newWindowAction_);
    file->addAction(openFileAction_);
    file->addAction(printAction_);
    file->addSeparator();
    file->addAction(closeAction_);
    file->addAction(exitAction_);

    QMenu* go = menuBar()->addMenu(tr("&Go"));
    go->addAction(backwardAction_);
    go->addAction(forwardAction_);
    go->addAction(homeAction_);

    historyMenu_ = menuBar()->addMenu(tr("Hi&story"));
    // When the history file lists a page twice, only its first place gets a menu item.
    for (const QString& page : history) {
        if (!page.isEmpty() && !holdsPage(historyMap_, page))
            appendHistoryItem(page);
    }
    connect(historyMenu_, &QMenu::triggered, this, &HelpWindow::histChosen);

    bookmarkMenu_ = menuBar()->addMenu(tr("&Bookmarks"));
    bookmarkMenu_->addAction(addBookmarkAction_);
    bookmarkMenu_->addSeparator();
    for (const QString& page : bookmarks) {
        // Bookmarks from the file are shown under their page name; duplicates are not filtered
        // here.
        if (!page.isEmpty())
            appendBookmarkItem(page, page);
    }
    connect(bookmarkMenu_, &QMenu::triggered, this, &HelpWindow::bookmChosen);

    menuBar()->addSeparator();
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(aboutAction_);
}

void HelpWindow::createToolBar()
{
    QToolBar* toolBar = addToolBar(tr("Toolbar"));
    toolBar->setObjectName(QStringLiteral("Toolbar"));
    toolBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    toolBar->addAction(backwardAction_);
    toolBar->addAction(forwardAction_);
    toolBar->addAction(homeAction_);
    toolBar->addSeparator();

    pathBox_ = new QComboBox(toolBar);
    pathBox_->setEditable(true);
    // The box lists pages the browser has shown, under their full names;
    // typed text is a request to show a page, not an entry of its own.
    pathBox_->setInsertPolicy(QComboBox::NoInsert);
    pathBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    pathBox_->setMinimumContentsLength(24);
    pathBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    toolBar->addWidget(pathBox_);
    connect(pathBox_, &QComboBox::textActivated, this, &HelpWindow::pathSelected);
    // Typed text does not become an item, because of NoInsert, so Return sends it to
    // pathSelected() directly.
    connect(pathBox_->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { pathSelected(pathBox_->currentText()); });
}

// A URL of "/h/docs/a.html" with fragment "ss1" gives "/h/docs/a.html#ss1"; a web URL gives its
// full string.
QString HelpWindow::pageName(const QUrl& page)
{
    if (page.isEmpty())
        return {};
    if (!page.isLocalFile())
        return page.toString();
    QString name = page.toLocalFile();
    if (page.hasFragment())
        name += u'#' + page.fragment(QUrl::FullyDecoded);
    return name;
}

QUrl HelpWindow::pageUrl(const QString& page) const
{
    // A one-letter scheme would be a drive letter, not a URL.
    const QUrl asUrl(page, QUrl::TolerantMode);
    // "C:/docs/a.html" parses with scheme "c", so it is treated as a path.
    if (asUrl.scheme().size() > 1)
        return asUrl;

    QString path = page;
    QString fragment;
    const qsizetype hash = page.lastIndexOf(u'#');
    // A file whose name itself holds '#' is kept whole; only the last '#' otherwise starts the
    // anchor.
    if (hash >= 0 && !QFileInfo(page).isFile()) {
        path = page.left(hash);
        fragment = page.mid(hash + 1);
    }
    // "#ss2" alone means the current page at anchor ss2; a bare "#" clears the anchor.
    if (path.isEmpty()) {
        QUrl here = browser_->source();
        here.setFragment(fragment.isEmpty() ? QString() : fragment);
        return here;
    }
    // With /h/docs/en/index.html shown, "model.html" is tried in /h/docs/en and then below the
    // search path. If it is in neither, it resolves below the search path.
    if (QDir::isRelativePath(path)) {
        // As a link would be: beside the current page first, then below the search path.
        QStringList bases;
        if (browser_->source().isLocalFile())
            bases << QFileInfo(browser_->source().toLocalFile()).absolutePath();
        bases << QDir(searchPath_).absolutePath();
        QString resolved = QDir(bases.last()).absoluteFilePath(path);
        for (const QString& base : bases) {
            if (QFileInfo(QDir(base), path).isFile()) {
                resolved = QDir(base).absoluteFilePath(path);
                break;
            }
        }
        path = QDir::cleanPath(resolved);
    }
    QUrl url = QUrl::fromLocalFile(path);
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    return url;
}

void HelpWindow::appendHistoryItem(const QString& page)
{
    // The menu owns the action; the map only keeps its pointer as the key to the page name.
    historyMap_.insert(historyMenu_->addAction(menuText(page)), page);
}

void HelpWindow::appendBookmarkItem(const QString& text, const QString& page)
{
    bookmarkMap_.insert(bookmarkMenu_->addAction(menuText(text)), page);
}

void HelpWindow::setBackwardAvailable(bool available)
{
    backwardAction_->setEnabled(available);
}

void HelpWindow::setForwardAvailable(bool available)
{
    forwardAction_->setEnabled(available);
}

void HelpWindow::sourceChanged(const QUrl& page)
{
    const QString name = pageName(page);
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? tr("The Mero3K Handbook: ") + name : title);
    // A page that is not there is neither listed nor kept in the history.
    if (name.isEmpty() || !exists(page))
        return;

    // A page already in the box is only selected, so going back to it adds nothing to visited_ or
    // the history.
    const int listed = pathBox_->findText(name);
    if (listed >= 0) {
        pathBox_->setCurrentIndex(listed);
        return;
    }
    // The newest page goes at the top of the box.
    pathBox_->insertItem(0, name);
    pathBox_->setCurrentIndex(0);
    visited_.append(name);
    // A page already in the history read at start-up keeps its one item.
    if (!holdsPage(historyMap_, name))
        appendHistoryItem(name);
}

void HelpWindow::pathSelected(const QString& page)
{
    const QString wanted = page.trimmed();
    if (wanted.isEmpty())
        return;
    browser_->setSource(pageUrl(wanted));
    const QString shown = pageName(browser_->source());
    // sourceChanged() may already have listed the page during setSource(); the history check keeps
    // a single item.
    if (!shown.isEmpty() && exists(browser_->source()) && !holdsPage(historyMap_, shown)) {
        visited_.append(shown);
        appendHistoryItem(shown);
    }
}

void HelpWindow::histChosen(QAction* item)
{
    // Other actions of the menu are not in the map and are ignored.
    const auto found = historyMap_.constFind(item);
    if (found != historyMap_.cend())
        browser_->setSource(pageUrl(*found));
}

void HelpWindow::bookmChosen(QAction* item)
{
    // The menu's "Add Bookmark" action also triggers this slot; it is not in the map, so nothing
    // happens.
    const auto found = bookmarkMap_.constFind(item);
    if (found != bookmarkMap_.cend())
        browser_->setSource(pageUrl(*found));
}

void HelpWindow::addBookmark()
{
    const QString page = pageName(browser_->source());
    if (page.isEmpty())
        return;
    // The menu shows the window title, but only the page name is saved, so after a restart the
    // item reads as the page name.
    appendBookmarkItem(windowTitle(), page);
    // A page bookmarked twice appears twice here; mergedBookmarks() keeps only its first
    // occurrence.
    bookmarked_.append(page);
}

void HelpWindow::openFile()
{
    const QString file = QFileDialog::getOpenFileName(this);
    if (!file.isEmpty())
        browser_->setSource(QUrl::fromLocalFile(file));
}

void HelpWindow::newWindow()
{
    // The new window gets the current page as its home and shares the search path; nothing is
    // connected to its signalHelpClosed().
    auto* window = new HelpWindow(browser_->source(), searchPath_, nullptr, QStringLiteral("qbrowser"));
    window->show();
}

void HelpWindow::about()
{
    QMessageBox::about(this, tr("Mero3K Manual"),
                       tr("Mero3K Manual\nVersion 0.1\n")
                           + tr("\nThe handbook of Mero3K, the simulation of two-dimensional wave fields\n"
                                "with the Functional Transformation Method.\n\n"
                                "Shown with the Qt toolkit."));
}

void HelpWindow::print()
{
    QPrinter printer(QPrinter::HighResolution);
    // With the full page, printMargin() measures the margin from the paper's edge.
    printer.setFullPage(true);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        printTo(printer);
}

int HelpWindow::printTo(QPrinter& printer)
{
    return printDocument(*browser_->document(), printer);
}

void HelpWindow::closeEvent(QCloseEvent* event)
{
    // Repeated close events emit the signal only once; isClosed() then tells showHelpWindow to
    // open a new window rather than reuse this one.
    if (!closed_) {
        closed_ = true;
        emit signalHelpClosed();
        saveLists();
    }
    event->accept();
}

void HelpWindow::saveLists()
{
    // The destructor calls this again after closeEvent(); this flag makes the second call do
    // nothing.
    if (saved_)
        return;
    saved_ = true;
    // Merged with what the files hold now, so that another help window
    // closed in the meantime loses nothing; a file that is not a page list
    // (another program's ".history") is left alone.
    QStringList stored;
    // A missing file reads as an empty list; if this window added nothing, the merge equals it and
    // no empty file is created.
    if (historyFile_.read(stored) != PageListFile::State::Foreign) {
        // Stored [a, b, c] with visited [b, d] gives [a, c, b, d], trimmed at the front to the
        // newest historySize pages.
        const QStringList merged = mergedHistory(stored, visited_, historySize);
        if (merged != stored)
            historyFile_.write(merged);
    }
    if (bookmarkFile_.read(stored) != PageListFile::State::Foreign) {
        const QStringList merged = mergedBookmarks(stored, bookmarked_);
        if (merged != stored)
            bookmarkFile_.write(merged);
    }
}
