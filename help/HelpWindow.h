#pragma once

#include <QMainWindow>
#include <QMap>
#include <QStringList>
#include <QUrl>

class QAction;
class QComboBox;
class QMenu;
class QTextBrowser;

/// A top-level window that shows the HTML handbook: backward, forward and
/// home, a path box, a history and bookmarks kept in ".history" and
/// ".bookmarks" of the working directory, printing, and further windows of
/// its own. It deletes itself when closed, after emitting signalHelpClosed().
class HelpWindow : public QMainWindow {
    Q_OBJECT

public:
    /// `home` may carry a fragment (a page anchor); `searchPath` is where
    /// relative page names are looked up.
    HelpWindow(const QUrl& home, const QString& searchPath, QWidget* parent = nullptr,
               const QString& objectName = {});
    ~HelpWindow() override;

    QTextBrowser* browser() const { return browser_; }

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
    QTextBrowser* browser_ = nullptr;
};
