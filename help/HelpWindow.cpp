#include "HelpWindow.h"

#include <QCloseEvent>
#include <QTextBrowser>

HelpWindow::HelpWindow(const QUrl& home, const QString& searchPath, QWidget* parent,
                       const QString& objectName)
    : QMainWindow(parent)
{
    setObjectName(objectName);
    setAttribute(Qt::WA_DeleteOnClose);
    browser_ = new QTextBrowser(this);
    browser_->setSearchPaths({searchPath});
    setCentralWidget(browser_);
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpWindow::sourceChanged);
    if (!home.isEmpty())
        browser_->setSource(home);
    resize(640, 700);
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::setBackwardAvailable(bool) {}
void HelpWindow::setForwardAvailable(bool) {}
void HelpWindow::sourceChanged(const QUrl&) {}
void HelpWindow::about() {}
void HelpWindow::openFile() {}
void HelpWindow::newWindow() {}
void HelpWindow::print() {}
void HelpWindow::pathSelected(const QString&) {}
void HelpWindow::histChosen(QAction*) {}
void HelpWindow::bookmChosen(QAction*) {}
void HelpWindow::addBookmark() {}

void HelpWindow::closeEvent(QCloseEvent* event)
{
    emit signalHelpClosed();
    event->accept();
}
