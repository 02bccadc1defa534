#pragma once

#include "PageListFile.h"

#include <QMainWindow>
#include <QMap>
#include <QStringList>
#include <QUrl>

class QAction;
class QComboBox;
class QMenu;
class QPrinter;
class QTextBrowser;

/// A top-level window that shows the HTML handbook: backward, forward and
/// home, a path box, a history and bookmarks kept in ".history" and
/// ".bookmarks" of the working directory, printing, and further windows of
/// its own. It deletes itself when closed, after emitting signalHelpClosed().
class HelpWindow : public QMainWindow {
    Q_OBJECT

public:
    /// `home` may carry a fragment (a page anchor); `searchPath` is where
    /// relative page names are looked up. An empty `home` shows no page.
    HelpWindow(const QUrl& home, const QString& searchPath, QWidget* parent = nullptr,
               const QString& objectName = {});
    ~HelpWindow() override;

    /// The most pages the history keeps, the newest last.
    static constexpr int historySize = 20;

    QTextBrowser* browser() const { return browser_; }
    QComboBox* pathBox() const { return pathBox_; }
    QMenu* historyMenu() const { return historyMenu_; }
    QMenu* bookmarkMenu() const { return bookmarkMenu_; }
    QAction* backwardAction() const { return backwardAction_; }
    QAction* forwardAction() const { return forwardAction_; }
    QAction* homeAction() const { return homeAction_; }

    /// True once the window has been closed; it is deleted soon after.
    bool isClosed() const { return closed_; }

    /// The name under which the path box, the history and the bookmarks list
    /// a page: a local file by its path (with "#fragment"), others by URL.
    static QString pageName(const QUrl& page);

    /// Prints the current page on `printer`, set up by the caller, without
    /// asking; returns the number of pages printed.
    int printTo(QPrinter& printer);

signals:
    /// Emitted when the window is closed, just before it deletes itself.
    void signalHelpClosed();

public slots:
    void setBackwardAvailable(bool available);
    void setForwardAvailable(bool available);
    void sourceChanged(const QUrl& page);
    void about();
    void openFile();
    void newWindow();
    void print();
    void pathSelected(const QString& page);
    void histChosen(QAction* item);
    void bookmChosen(QAction* item);
    void addBookmark();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    void createMenus(const QStringList& history, const QStringList& bookmarks);
    void createToolBar();
    QUrl pageUrl(const QString& page) const;
    void appendHistoryItem(const QString& page);
    void appendBookmarkItem(const QString& text, const QString& page);
    void saveLists();

    QTextBrowser* browser_ = nullptr;
    QComboBox* pathBox_ = nullptr;
    QAction* newWindowAction_ = nullptr;
    QAction* openFileAction_ = nullptr;
    QAction* printAction_ = nullptr;
    QAction* closeAction_ = nullptr;
    QAction* exitAction_ = nullptr;
    QAction* backwardAction_ = nullptr;
    QAction* forwardAction_ = nullptr;
    QAction* homeAction_ = nullptr;
    QAction* addBookmarkAction_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QMenu* historyMenu_ = nullptr;
    QMenu* bookmarkMenu_ = nullptr;
    QMap<QAction*, QString> historyMap_;  // History menu item -> page
    QMap<QAction*, QString> bookmarkMap_; // Bookmarks menu item -> page
    QStringList visited_;                 // pages this window added to the history, in order
    QStringList bookmarked_;              // pages this window bookmarked, in order
    QString searchPath_;
    PageListFile historyFile_;
    PageListFile bookmarkFile_;
    bool closed_ = false;
    bool saved_ = false;
};
