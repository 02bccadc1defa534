// The main window: its commands, bars and file flows, with the messages
// each shows.

#include "ColorDialog.h"
#include "ExcitationDialog.h"
#include "HelpWindow.h"
#include "ModalDriver.h"
#include "Mero3KApp.h"
#include "Mero3KDoc.h"
#include "Mero3KView.h"
#include "OutputDialog.h"
#include "PhysicsDialog.h"
#include "SimulationModel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>

#include <memory>

// Every slot runs against a fresh, shown main window that init() builds and cleanup() tears down.
// File dialogs are replaced by hooks that take answers from queues. Message boxes and other modal
// dialogs are answered through answerNextMessageBox and onNextModal. As the expectations below
// show, modalLog() lists each such dialog as its title and text joined by '|'.
class MainWindowGlTest : public QObject {
    Q_OBJECT

public:
    // QTEST_MAIN calls initMain() before it creates the application. The default surface format
    // and the sound-server variable are therefore in place before any window, GL context or audio
    // output exists.
    static void initMain()
    {
        Mero3KView::setDefaultSurfaceFormat();
        // No sound output, whatever the machine has: a server nobody runs.
        qputenv("PULSE_SERVER", "unix:/nonexistent/mero3k-test-no-server");
    }

private slots:
    void init();
    void cleanup();

    void actions_data();
    void actions();
    void everyCommandIsInAMenu();
    void toolbars();
    void barTogglesSayWhatTheyDo_data();
    void barTogglesSayWhatTheyDo();
    void fullScreenEndsWithTheBarsThatWereShown();
    void keysWorkWhileFullScreenHidesTheBars();
    void aModelOfTheOlderFormatIsSavedUnderANewName();
    void theStatusBarHoldsTheTimeLabel();
    void withoutASoundOutputListenSaysWhy();
    void newDocument();
    void openFlows_data();
    void openFlows();
    void saveAsksForANameOnlyForANewDocument();
    void aSaveThatFailsSaysWhy();
    void quitAsks();
    void unsavedChangesAreNeverDroppedWithoutAQuestion_data();
    void unsavedChangesAreNeverDroppedWithoutAQuestion();
    void theHelpWindowIsReused();
    void fileArguments_data();
    void fileArguments();
    void theFirstRoomPageStepsGiveItsExample();
    void whatALoadPassedOverIsShownAndTheDocumentLoads_data();
    void whatALoadPassedOverIsShownAndTheDocumentLoads();
    void theLastShowOptionWins();

private:
    // Returns the non-empty status bar messages shown while command runs, in order. Empty ones,
    // sent when a message is cleared, are skipped.
    QStringList statusMessagesOf(const std::function<void()>& command);
    // Saves a reset document whose only change is shape into the temporary directory. Returns its
    // path, or an empty string if saving fails.
    QString writeDocument(const QString& name, int shape);

    // Replaced in each init(), so every test function and every data row gets an empty directory,
    // and the previous one goes away with its files.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Mero3KApp> window_;
    // Each open dialog takes one answer from the front. An empty queue answers with an empty
    // string, which the window treats as a cancelled dialog.
    QStringList openAnswers_;
    QStringList saveAnswers_;
    QStringList filters_; // of every file dialog asked
};

void MainWindowGlTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    window_ = std::make_unique<Mero3KApp>();
    openAnswers_.clear();
    saveAnswers_.clear();
    filters_.clear();
    // The hooks are installed after construction and before show(). From here on, every file
    // dialog the window asks for is answered from the queues and has its filter recorded.
    window_->openFileName = [this](QWidget*, const QString&, const QString&, const QString& filter) {
        filters_.append(filter);
        return openAnswers_.isEmpty() ? QString() : openAnswers_.takeFirst();
    };
    window_->saveFileName = [this](QWidget*, const QString&, const QString&, const QString& filter) {
        filters_.append(filter);
        return saveAnswers_.isEmpty() ? QString() : saveAnswers_.takeFirst();
    };
    window_->show();
    // Waiting for exposure puts the window, with its GL view, on screen before any command or key
    // press reaches it.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Whatever the window logged while starting is dropped, so modalLog() holds only what the test
    // itself causes.
    clearModalLog();
}

void MainWindowGlTest::cleanup()
{
    // Checked while the window still exists, so a dialog answer the test queued and no dialog used
    // makes the test in which it was queued fail.
    QVERIFY(allModalsHandled());
    // Every filter a file dialog was given must equal one of these two strings exactly; QVERIFY2
    // prints any that does not.
    for (const QString& filter : std::as_const(filters_)) {
        const bool known = filter == u"Mero3K-Files (*.m3k);;old Mero3K-Files (*.mbr);;XML-Files (*.xml);;All Files (*.*)"
                           || filter == u"Mero3K-Files (*.m3k);;XML-Files (*.xml);;All Files (*.*)";
        QVERIFY2(known, qPrintable(filter));
    }
    // Clearing the modified flag first keeps the teardown from meeting an unsaved-changes question
    // that no queued answer could take.
    window_->document()->setModified(false);
    window_.reset();
    // Deleting a window deletes its menus, which are top-level widgets too.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<HelpWindow*>(w))
            w->deleteLater();
    }
    // Runs the queued deletions now, so that the next test's scan of top-level widgets finds no
    // help window from this one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList MainWindowGlTest::statusMessagesOf(const std::function<void()>& command)
{
    QStringList messages;
    auto connection = connect(window_->statusBar(), &QStatusBar::messageChanged,
                              [&messages](const QString& m) {
                                  if (!m.isEmpty())
                                      messages.append(m);
                              });
    command();
    // Disconnecting before returning matters: the lambda refers to the local list, which no longer
    // exists by the time any later status message arrives.
    disconnect(connection);
    return messages;
}

QString MainWindowGlTest::writeDocument(const QString& name, int shape)
{
    Mero3KDoc doc;
    // reset() gives the default model, so the file differs from a new document only in its shape.
    doc.reset();
    doc.model->shape = shape;
    const QString path = dir_->filePath(name);
    if (!doc.saveAs(path))
        return {};
    return path;
}

// Expected texts of a sample of actions, each looked up by its key; an empty QKeySequence means
// the action has no shortcut.
void MainWindowGlTest::actions_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("menuText");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<QString>("statusTip");
    QTest::addColumn<QString>("whatsThis");
    QTest::newRow("reset") << "fileNew" << "&Reset all Changes" << "Reset" << QKeySequence("Ctrl+N")
                           << "Resets all changes and loads default values"
                           << "File:\nResets all changes\nand loads\ndefault values";
    QTest::newRow("open") << "fileOpen" << "&Open..." << "Open" << QKeySequence("Ctrl+O") << "Opens an existing model"
                          << "File:\nOpens a *.m3k-file\n with a previous stored model";
    QTest::newRow("save as") << "fileSaveAs" << "Save &as..." << "Save As" << QKeySequence()
                             << "Saves the actual model settings under a new filename"
                             << "File:\nSaves the actual model\n under a new filename";
    QTest::newRow("exit") << "fileQuit" << "E&xit" << "Exit" << QKeySequence("Ctrl+Q") << "Quits the application"
                          << "File:\nQuits the application";
    QTest::newRow("screenshot") << "screenShot" << "S&creenshot" << "Screenshot" << QKeySequence(Qt::Key_Print)
                                << "Creates an image of the current screen according to the 'Movie Options'"
                                << "Simulation:\n Take a picture of the\n current screen according\n to the 'Movie Options'";
    QTest::newRow("halt") << "pause" << "&Halt the Simulation" << "Halt the Simulation" << QKeySequence(Qt::Key_Space)
                          << "Halt resp. release the simulation" << "Simulation:\nHalt resp. release the simulation";
    QTest::newRow("full screen") << "fullScreen" << "&Fullscreen" << "Fullscreen" << QKeySequence("Ctrl+L")
                                 << "Show display in fullscreen mode" << "Display:\n Fullscreen mode";
    QTest::newRow("zoom in") << "zoomIn" << "Zoom &In" << "Increases the view" << QKeySequence()
                             << "Scales the view up" << "Display:\nincreases the visible\nview of the wave field";
    QTest::newRow("rotate z clockwise") << "rotZm" << "rotate &Z-axis" << "rotate Z-axis" << QKeySequence()
                                        << "Rotates the view clock-wise in the Z-axis"
                                        << "Display:\nrotates the view\nclock-wise in the\nz-axis";
    QTest::newRow("handbook") << "handbook" << "Mero3K &Handbook" << "Mero3K Handbook" << QKeySequence("Shift+F1")
                              << "Open the handbook of 'Mero3K'"
                              << "Help:\nOpen the handbook of 'Mero3K'\nin an additional window";
    QTest::newRow("manual") << "manual" << "User &Manual" << "User Manual" << QKeySequence("F1")
                            << "Open the user manual of 'Mero3K'"
                            << "Help:\nOpen the user manual of 'Mero3K'\nin an additional window";
}

void MainWindowGlTest::actions()
{
    QFETCH(QString, key);
    QFETCH(QString, menuText);
    QFETCH(QString, toolTip);
    QFETCH(QKeySequence, shortcut);
    QFETCH(QString, statusTip);
    QFETCH(QString, whatsThis);
    // If no action has this key, the QVERIFY stops the row before anything is dereferenced.
    QAction* action = window_->action(key);
    QVERIFY(action);
    QCOMPARE(action->text(), menuText);
    QCOMPARE(action->toolTip(), toolTip);
    QCOMPARE(action->shortcut(), shortcut);
    QCOMPARE(action->statusTip(), statusTip);
    QCOMPARE(action->whatsThis(), whatsThis);
}

void MainWindowGlTest::everyCommandIsInAMenu()
{
    QStringList menus;
    QList<QAction*> commands;
    // Walks a menu depth-first. Submenus are entered instead of counted and separators are
    // skipped, so commands holds only leaf actions, with one entry for each place an action
    // appears.
    std::function<void(QMenu*)> collect = [&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->menu())
                collect(action->menu());
            else if (!action->isSeparator())
                commands.append(action);
        }
    };
    for (QAction* top : window_->menuBar()->actions()) {
        if (top->menu()) {
            menus.append(top->text());
            collect(top->menu());
        }
    }
    // Menu bar entries without a menu are left out, so only the menus themselves are listed.
    QCOMPARE(menus, (QStringList{"&File", "&Model", "&Simulation", "&View", "&Help"}));
    // The number of leaf entries across all five menus; adding or removing a command changes it.
    QCOMPARE(commands.size(), 47);

    // Commands reach the view: a rotation turns it, Play starts a run.
    window_->action(QStringLiteral("rotYp"))->trigger();
    QCOMPARE(window_->document()->settings.view.angle.y, 5.0);
    window_->action(QStringLiteral("zoomOut"))->trigger();
    // Zoom out divides the magnification by 1.2, so 1.0 becomes about 0.833. A fuzzy compare
    // absorbs the rounding of that division.
    QVERIFY(qFuzzyCompare(window_->document()->settings.view.magnification, 1.0 / 1.2));
    // Few harmonics and a coarse net are set before Play; afterwards only the run state is
    // checked.
    window_->document()->model->maxHarmonics = 50;
    window_->document()->settings.net.resolution = 8;
    window_->action(QStringLiteral("play"))->trigger();
    QCOMPARE(window_->view()->runner->runState, int(RunController::Running));
    // With the run going, the pause action moves it to Paused.
    window_->action(QStringLiteral("pause"))->trigger();
    QCOMPARE(window_->view()->runner->runState, int(RunController::Paused));
}

void MainWindowGlTest::toolbars()
{
    // Turns a bar into the list of its actions' tool tips, with "|" for each separator, so order
    // and grouping are compared in one step.
    const auto contents = [this](QToolBar* bar) {
        QStringList texts;
        for (QAction* action : bar->actions())
            texts.append(action->isSeparator() ? QStringLiteral("|") : action->toolTip());
        return texts;
    };
    QCOMPARE(window_->fileToolbar->objectName(), QStringLiteral("file operations"));
    QCOMPARE(window_->displayToolbar->objectName(), QStringLiteral("display properties"));
    QCOMPARE(window_->simulationToolbar->objectName(), QStringLiteral("simulation state"));
    const QStringList file = contents(window_->fileToolbar);
    QCOMPARE(file.mid(0, 4), (QStringList{"Reset", "Open", "Save", "|"}));
    QCOMPARE(file.size(), 5); // and the what's-this button
    // Each rotation axis has two buttons that share one tool tip.
    QCOMPARE(contents(window_->displayToolbar),
             (QStringList{"Increases the view", "Decreases the view", "|", "rotate X-axis", "rotate X-axis",
                          "rotate Y-axis", "rotate Y-axis", "rotate Z-axis", "rotate Z-axis"}));
    const QStringList simulation = contents(window_->simulationToolbar);
    QCOMPARE(simulation.mid(0, 5), (QStringList{"Starts the Simulation", "Halt the Simulation", "|", "Record a Movie", "|"}));
    // Listen says why when it cannot play; its volume is beside it.
    QVERIFY2(simulation.value(5).startsWith(QStringLiteral("Listen")), qPrintable(simulation.value(5)));
    // Only the start of index 5's tip is fixed, because the reason inside it can vary. mid(6) must
    // then hold the volume control and nothing else.
    QCOMPARE(simulation.mid(6), QStringList{"Volume of the live sound"});
}

void MainWindowGlTest::barTogglesSayWhatTheyDo_data()
{
    // which picks the same position in the slot's two parallel arrays: 0 file, 1 display, 2
    // simulation, 3 status bar.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("message");
    QTest::newRow("file") << 0 << "Toggle file toolbar...";
    QTest::newRow("display") << 1 << "Toggle display toolbar...";
    QTest::newRow("simulation") << 2 << "Toggle simulation toolbar...";
    QTest::newRow("status bar") << 3 << "Toggle statusbar...";
}

void MainWindowGlTest::barTogglesSayWhatTheyDo()
{
    QFETCH(int, which);
    QFETCH(QString, message);
    // toggles[i] shows and hides bars[i]; both arrays must keep the order the data rows use.
    QAction* toggles[] = {window_->viewToolBar, window_->viewDisplayBar, window_->viewSimBar, window_->viewStatusBar};
    QWidget* bars[] = {window_->fileToolbar, window_->displayToolbar, window_->simulationToolbar,
                       window_->statusBar()};
    QVERIFY(toggles[which]->isChecked());
    QVERIFY(bars[which]->isVisible());
    // Only the messages from hiding are kept. For the status bar row the message is still caught,
    // because the signal comes even while the bar itself is being hidden.
    const QStringList messages = statusMessagesOf([&] { toggles[which]->trigger(); });
    QVERIFY(!bars[which]->isVisible());
    QCOMPARE(messages.value(0), message);
    toggles[which]->trigger();
    QVERIFY(bars[which]->isVisible());
    // Showing the bar again leaves "Ready." as the current message.
    QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("Ready."));
}

void MainWindowGlTest::fullScreenEndsWithTheBarsThatWereShown()
{
    // Hiding the file toolbar and the status bar first gives the way back a mixed set of bars to
    // restore.
    window_->viewToolBar->trigger();
    window_->viewStatusBar->trigger();
    QVERIFY(!window_->fileToolbar->isVisible());
    // The same slot enters full screen and, on the second call, leaves it.
    window_->slotFullScreen();
    QVERIFY(window_->isFullScreen());
    QVERIFY(!window_->menuBar()->isVisible());
    QVERIFY(!window_->displayToolbar->isVisible());
    window_->slotFullScreen();
    QVERIFY(!window_->isFullScreen());
    for (QWidget* bar : std::initializer_list<QWidget*>{window_->menuBar(), window_->displayToolbar,
                                                         window_->simulationToolbar})
        QVERIFY(bar->isVisible());
    // The bars the user had hidden stay hidden, their toggles unchanged.
    QVERIFY(!window_->fileToolbar->isVisible());
    QVERIFY(!window_->statusBar()->isVisible());
    QVERIFY(!window_->viewToolBar->isChecked());
    QVERIFY(!window_->viewStatusBar->isChecked());
}

void MainWindowGlTest::keysWorkWhileFullScreenHidesTheBars()
{
    // Key clicks go to the active window, so the test waits until the window is active and the
    // Ctrl+L shortcut is not lost.
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_.get(), Qt::Key_L, Qt::ControlModifier);
    // QTRY_VERIFY keeps processing events until the window system has applied the change.
    QTRY_VERIFY(window_->isFullScreen());
    QVERIFY(!window_->menuBar()->isVisible());
    // This second Ctrl+L comes while the menu bar is hidden, so the shortcut must work without it.
    QTest::keyClick(window_.get(), Qt::Key_L, Qt::ControlModifier);
    QTRY_VERIFY(!window_->isFullScreen());
    QVERIFY(window_->menuBar()->isVisible());
}

void MainWindowGlTest::aModelOfTheOlderFormatIsSavedUnderANewName()
{
    // The upper-case extension checks that the older format is recognised whatever the case of its
    // extension.
    QFile legacy(dir_->filePath(QStringLiteral("old.MBR")));
    QVERIFY(legacy.open(QIODevice::WriteOnly));
    // Raw text in the older format; after loading, the model's shape must come out as 3.
    legacy.write("<mero3K>\n<physics> 3 1 0 0 0 126573.98 0.0087 2.5 0.01 5 3 0.5 </physics>\n</mero3K>\n");
    legacy.close();
    // The bytes as they are on disk, kept to prove later that no save touched the file.
    const QByteArray before = [&legacy] {
        QFile f(legacy.fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    openAnswers_ = {legacy.fileName()};
    window_->slotFileOpen();
    // After loading, the document keeps the older file's own name.
    QCOMPARE(window_->document()->fileName, legacy.fileName());
    QCOMPARE(window_->document()->model->shape, 3);
    // Save does not write over the text file: it asks, starting at the .m3k name.
    QString offered;
    window_->saveFileName = [&offered](QWidget*, const QString&, const QString& start, const QString&) {
        offered = start;
        return QString();
    };
    window_->slotFileSave();
    // Trace: "old.MBR" has its extension replaced by ".m3k", so the dialog starts at "old.m3k".
    // The hook answers with an empty string, so nothing is saved.
    QCOMPARE(offered, dir_->filePath(QStringLiteral("old.m3k")));
    QFile after(legacy.fileName());
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);

    // Save As neither: it offers the .m3k name, and a .mbr name typed in
    // is offered back as .m3k, which is what gets written.
    QStringList starts;
    // Trace: the first dialog starts at old.m3k and gets rect.mbr back. The window then asks
    // again, starting at rect.m3k, gets rect.m3k, and writes that file.
    QStringList answers = {dir_->filePath(QStringLiteral("rect.mbr")), dir_->filePath(QStringLiteral("rect.m3k"))};
    window_->saveFileName = [&](QWidget*, const QString&, const QString& start, const QString&) {
        starts.append(start);
        return answers.isEmpty() ? QString() : answers.takeFirst();
    };
    window_->slotFileSaveAs();
    QCOMPARE(starts, (QStringList{dir_->filePath(QStringLiteral("old.m3k")), dir_->filePath(QStringLiteral("rect.m3k"))}));
    QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("rect.mbr"))));
    QVERIFY(QFile::exists(dir_->filePath(QStringLiteral("rect.m3k"))));
    QCOMPARE(window_->document()->fileName, dir_->filePath(QStringLiteral("rect.m3k")));
}

void MainWindowGlTest::theStatusBarHoldsTheTimeLabel()
{
    // Found by object name anywhere under the window; the next check pins its parent to the status
    // bar itself.
    QLabel* label = window_->findChild<QLabel*>(QStringLiteral("labelTime"));
    QVERIFY(label);
    QCOMPARE(label->parentWidget(), static_cast<QWidget*>(window_->statusBar()));
    // No run yet, no time.
    QCOMPARE(label->text(), QStringLiteral(" --- "));
}

void MainWindowGlTest::withoutASoundOutputListenSaysWhy()
{
    // The reason expected while the sound-server variable set in initMain is in effect.
    const QString why = QStringLiteral("no sound output was found (no audio server is running)");
    QAction* listen = window_->action(QStringLiteral("listen"));
    QVERIFY(listen->isCheckable());
    // Checkable but disabled: the action is present but cannot be switched on.
    QVERIFY(!listen->isEnabled());
    // The reason appears in both tips, worded differently in each.
    QCOMPARE(listen->toolTip(), QStringLiteral("Listen (not available: %1)").arg(why));
    QCOMPARE(listen->statusTip(), QStringLiteral("Listening is not available: %1.").arg(why));
    QVERIFY(!window_->listenVolume->isEnabled());
    // A fresh window says so in its status bar.
    Mero3KApp fresh;
    // A window built now shows the reason as its status message straight after construction,
    // without being shown or touched.
    QCOMPARE(fresh.statusBar()->currentMessage(), QStringLiteral("Listening is not available: %1.").arg(why));
    // A run goes on without it.
    window_->document()->model->maxHarmonics = 50;
    window_->document()->settings.net.resolution = 8;
    window_->action(QStringLiteral("play"))->trigger();
    QCOMPARE(window_->view()->runner->runState, int(RunController::Running));
    // The run keeps going while reporting that nothing is being heard.
    QVERIFY(!window_->view()->runner->hearing());
}

void MainWindowGlTest::newDocument()
{
    window_->document()->model->sizeX = 3.0;
    window_->document()->settings.net.resolution = 64;
    // Reset brings back the defaults: the changed sizeX and resolution return to 6.0 and 128.
    const QStringList messages = statusMessagesOf([this] { window_->slotFileNew(); });
    QCOMPARE(messages, (QStringList{"Creating new file...", "Ready."}));
    QCOMPARE(window_->document()->model->sizeX, 6.0);
    QCOMPARE(window_->document()->settings.net.resolution, 128);
    // windowTitle() returns the "[*]" placeholder as written; Qt shows it on screen only while the
    // window is marked modified.
    QCOMPARE(window_->windowTitle(), QStringLiteral("Mero3K 0.1: NoName.m3k[*]"));
}

// Each row gives the dialog's answer, whether the file loads, and the message expected. In "Error
// !!!" rows the message comes as a message box instead of a status message.
void MainWindowGlTest::openFlows_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("message");
    QTest::newRow("cancelled") << "" << false << "Opening aborted";
    QTest::newRow("only blanks") << "   " << false << "Opening aborted";
    QTest::newRow("a document") << "triangle.m3k" << true << "Loaded document: ";
    QTest::newRow("a missing file") << "missing.m3k" << false << "Error !!!";
    QTest::newRow("a broken file") << "broken.m3k" << false << "Error !!!";
    // The same bytes that load as triangle.m3k are copied under an .mbr name, and under that name
    // the open fails.
    QTest::newRow("a document under an older model's name") << "saved.mbr" << false << "Error !!!";
    // A zero-byte .mbr file fails as well.
    QTest::newRow("an empty older model") << "empty.mbr" << false << "Error !!!";
}

void MainWindowGlTest::openFlows()
{
    QFETCH(QString, answer);
    QFETCH(bool, loads);
    QFETCH(QString, message);
    // Every row writes all its files, since each row starts with an empty directory.
    const QString document = writeDocument(QStringLiteral("triangle.m3k"), 3);
    QFile broken(dir_->filePath(QStringLiteral("broken.m3k")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("<mero3k><model><shape>2</sha");
    broken.close();
    QVERIFY(QFile::copy(document, dir_->filePath(QStringLiteral("saved.mbr"))));
    QFile empty(dir_->filePath(QStringLiteral("empty.mbr")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    // Blank answers are passed on unchanged, so the window itself must see "" or "   " and abort;
    // any other answer becomes a full path in the directory.
    const QString path = answer.trimmed().isEmpty() ? answer : dir_->filePath(answer);
    openAnswers_ = {path};
    // A changed value that a failed open must leave in place.
    window_->document()->model->sizeY = 4.5;
    // Only error rows queue an answer, so in any other row a message box would find no answer
    // waiting.
    if (message == u"Error !!!")
        answerNextMessageBox(QStringLiteral("OK"));
    const QStringList messages = statusMessagesOf([this] { window_->slotFileOpen(); });
    // Every row starts with this message, whatever follows.
    QCOMPARE(messages.value(0), QStringLiteral("Opening file..."));
    if (loads) {
        QCOMPARE(messages.value(1), QStringLiteral("Loaded document: ") + path);
        QCOMPARE(window_->document()->model->shape, 3);
        QCOMPARE(window_->windowTitle(), QStringLiteral("Mero3K 0.1: ") + path + QStringLiteral("[*]"));
    } else {
        // Nothing about the document changed.
        QCOMPARE(window_->document()->model->sizeY, 4.5);
        QCOMPARE(window_->document()->fileName, QStringLiteral("NoName.m3k"));
        if (message == u"Error !!!") {
            QCOMPARE(modalLog().size(), 1);
            // The error box's title is "Error !!!", and its text starts with the path.
            QVERIFY(modalLog().value(0).startsWith(QStringLiteral("Error !!!|") + path));
        } else {
            QCOMPARE(messages.value(1), message);
        }
    }
    if (answer == u"broken.m3k")
        QVERIFY(modalLog().value(0).contains(QStringLiteral("line 1")));
}

void MainWindowGlTest::saveAsksForANameOnlyForANewDocument()
{
    // A new document: Save asks; cancelling says so and writes nothing.
    QStringList messages = statusMessagesOf([this] { window_->slotFileSave(); });
    // With no file name yet, Save asks for one, and the empty queue cancels it.
    QCOMPARE(messages, (QStringList{"Saving file...", "Saving aborted"}));

    const QString first = dir_->filePath(QStringLiteral("first.m3k"));
    saveAnswers_ = {first};
    messages = statusMessagesOf([this] { window_->slotFileSave(); });
    // "Ready." follows a save that succeeded.
    QCOMPARE(messages, (QStringList{"Saving file...", "Ready."}));
    QVERIFY(QFile::exists(first));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Mero3K 0.1: ") + first + QStringLiteral("[*]"));

    // Now it has a name: Save writes without asking.
    window_->document()->model->sizeX = 2.5;
    // The file is deleted so that its reappearance proves Save wrote it again without a dialog.
    QFile::remove(first);
    window_->slotFileSave();
    QVERIFY(QFile::exists(first));
    QVERIFY(saveAnswers_.isEmpty());

    // Save As always asks.
    const QString second = dir_->filePath(QStringLiteral("second.m3k"));
    saveAnswers_ = {second};
    messages = statusMessagesOf([this] { window_->slotFileSaveAs(); });
    QCOMPARE(messages, (QStringList{"Saving file under new filename...", "Ready."}));
    QCOMPARE(window_->document()->fileName, second);
    // The queue is now empty, so this dialog gets an empty answer and the save is aborted.
    messages = statusMessagesOf([this] { window_->slotFileSaveAs(); });
    QCOMPARE(messages, (QStringList{"Saving file under new filename...", "Saving aborted"}));
}

void MainWindowGlTest::aSaveThatFailsSaysWhy()
{
    // The path runs through folders that do not exist, so writing must fail.
    const QString impossible = dir_->filePath(QStringLiteral("no/such/folder/model.m3k"));
    saveAnswers_ = {impossible};
    // The error box is answered with OK; its log entry names the path.
    answerNextMessageBox(QStringLiteral("OK"));
    window_->slotFileSaveAs();
    QCOMPARE(modalLog().size(), 1);
    QVERIFY(modalLog().value(0).startsWith(QStringLiteral("Error !!!|") + impossible));
    QVERIFY(!QFile::exists(impossible));
}

void MainWindowGlTest::quitAsks()
{
    // Cancel on the question leaves the window up and returns the status bar to "Ready.".
    answerNextMessageBox(QStringLiteral("Cancel"));
    const QStringList messages = statusMessagesOf([this] { window_->slotFileQuit(); });
    QCOMPARE(modalLog().value(0), QStringLiteral("Quit...|Do you really want to quit?"));
    QCOMPARE(messages, (QStringList{"Exiting application...", "Ready."}));
    QVERIFY(window_->isVisible());

    // This time OK is queued, so the window closes.
    answerNextMessageBox(QStringLiteral("OK"));
    window_->slotFileQuit();
    QVERIFY(!window_->isVisible());
}

void MainWindowGlTest::unsavedChangesAreNeverDroppedWithoutAQuestion_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("goesOn");
    // Five commands by three answers make fifteen rows. "window" closes the main window directly
    // instead of through a slot.
    for (const char* command : {"new", "open", "close", "quit", "window"}) {
        QTest::addRow("%s, cancel", command) << command << "Cancel" << false;
        QTest::addRow("%s, discard", command) << command << "Discard" << true;
        QTest::addRow("%s, save", command) << command << "Save" << true;
    }
}

void MainWindowGlTest::unsavedChangesAreNeverDroppedWithoutAQuestion()
{
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QFETCH(bool, goesOn);
    // Gives "open" a file to load once it is allowed to go on.
    const QString other = writeDocument(QStringLiteral("other.m3k"), 2);
    // The document has no name yet, so answering Save makes the window ask for one, and it gets
    // this path.
    const QString saved = dir_->filePath(QStringLiteral("saved.m3k"));
    Mero3KDoc* doc = window_->document();
    doc->model->sizeX = 4.25;
    // Set explicitly so the question comes up even if changing sizeX alone does not mark the
    // document.
    doc->setModified(true);
    // The window's modified state follows the document's flag.
    QVERIFY(window_->isWindowModified());
    openAnswers_ = {other};
    saveAnswers_ = {saved};
    answerNextMessageBox(answer == u"Save" ? QStringLiteral("Save") : answer);
    if (command == u"new")
        window_->slotFileNew();
    else if (command == u"open")
        window_->slotFileOpen();
    else if (command == u"close")
        window_->slotFileClose();
    else if (command == u"quit")
        window_->slotFileQuit();
    else
        window_->close();
    // Every command asks first, whatever the answer, and the question's text mentions unsaved
    // changes.
    QVERIFY(modalLog().value(0).contains(QStringLiteral("unsaved changes")));
    // On Cancel the command stops, and the edit, the modified flag and the window all stay as they
    // were.
    if (!goesOn) {
        QCOMPARE(doc->model->sizeX, 4.25);
        QVERIFY(doc->isModified());
        QVERIFY(window_->isVisible());
        return;
    }
    if (answer == u"Save") {
        // A separate document reads the written file back to prove that the edit reached the disk.
        Mero3KDoc check;
        QVERIFY(check.load(saved));
        QCOMPARE(check.model->sizeX, 4.25);
    }
    // Quitting and closing hide the window; new, open and close go on to a document that is no
    // longer modified.
    if (command == u"quit" || command == u"window")
        QVERIFY(!window_->isVisible());
    else
        QVERIFY(!doc->isModified());
}

void MainWindowGlTest::theHelpWindowIsReused()
{
    // The pages in the test's own working directory.
    QVERIFY(QDir().mkpath(QStringLiteral("docs/en")));
    // Both pages go into docs/en under the working directory; the commands below open them.
    for (const char* name : {"index", "manual"}) {
        QFile page(QStringLiteral("docs/en/%1.html").arg(QLatin1String(name)));
        QVERIFY(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
        page.write("<html><body><p>page</p></body></html>\n");
    }
    window_->action(QStringLiteral("manual"))->trigger();
    // The lambda returns the first help window among the top-level widgets, or null if there is
    // none.
    auto* help = qobject_cast<HelpWindow*>(
        [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<HelpWindow*>(w))
                    return w;
            return static_cast<QWidget*>(nullptr);
        }());
    QVERIFY(help);
    QCOMPARE(help->objectName(), QStringLiteral("help viewer"));
    // The manual command opens the help window on manual.html.
    QVERIFY(help->browser()->source().path().endsWith(QStringLiteral("docs/en/manual.html")));
    window_->action(QStringLiteral("handbook"))->trigger();
    // The same window, still on the manual.
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        windows += qobject_cast<HelpWindow*>(w) ? 1 : 0;
    QCOMPARE(windows, 1);
    QVERIFY(help->browser()->source().path().endsWith(QStringLiteral("docs/en/manual.html")));

    // Closed, the next command opens a new one; closing the main window
    // closes it too.
    help->close();
    // Delivers deferred deletions now, so any deletion the close queued is done before the scan
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window_->action(QStringLiteral("handbook"))->trigger();
    HelpWindow* second = nullptr;
    // Keeps the last help window found.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* h = qobject_cast<HelpWindow*>(w))
            second = h;
    QVERIFY(second);
    // A help window opened by the handbook command starts at index.html.
    QVERIFY(second->browser()->source().path().endsWith(QStringLiteral("docs/en/index.html")));
    window_->close();
    QVERIFY(!second->isVisible());
}

void MainWindowGlTest::fileArguments_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("a document") << QStringList{"circle.m3k"} << 2 << "circle.m3k";
    QTest::newRow("the last one stays") << QStringList{"circle.m3k", "triangle.m3k"} << 3 << "triangle.m3k";
    // A file that cannot be loaded leaves a fresh document.
    QTest::newRow("missing") << QStringList{"missing.m3k"} << 1 << "NoName.m3k";
    QTest::newRow("missing legacy file") << QStringList{"missing.MBR"} << 1 << "NoName.m3k";
    // A later file that fails leaves a fresh document in place of circle, which had already
    // loaded.
    QTest::newRow("broken") << QStringList{"circle.m3k", "broken.m3k"} << 1 << "NoName.m3k";
    // circle.mbr is a byte copy of circle.m3k, and under the .mbr name it fails to load.
    QTest::newRow("a document under an older model's name") << QStringList{"circle.m3k", "circle.mbr"} << 1
                                                            << "NoName.m3k";
}

void MainWindowGlTest::fileArguments()
{
    QFETCH(QStringList, files);
    QFETCH(int, shape);
    QFETCH(QString, fileName);
    writeDocument(QStringLiteral("circle.m3k"), 2);
    writeDocument(QStringLiteral("triangle.m3k"), 3);
    QFile broken(dir_->filePath(QStringLiteral("broken.m3k")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("<mero3k><model>");
    broken.close();
    // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
    QFile::remove(dir_->filePath(QStringLiteral("circle.mbr")));
    QVERIFY(QFile::copy(dir_->filePath(QStringLiteral("circle.m3k")), dir_->filePath(QStringLiteral("circle.mbr"))));
    QStringList arguments;
    for (const QString& file : files)
        arguments.append(dir_->filePath(file));
    // The listed files are loaded while the window is being constructed; the window is never
    // shown.
    Mero3KApp window(arguments);
    QCOMPARE(window.document()->model->shape, shape);
    const QString expected = fileName == u"NoName.m3k" ? fileName : dir_->filePath(fileName);
    QCOMPARE(window.document()->fileName, expected);
    // A document that has just been loaded, or a fresh one, starts unmodified.
    QVERIFY(!window.document()->isModified());
}

namespace {

// Runs `edit` on the next dialog, which must be a `Dialog`, and presses OK.
template <typename Dialog>
void inNextDialog(std::function<void(Dialog&)> edit)
{
    // Registers a handler for the next modal dialog. edit is captured by copy because the handler
    // runs later, while the action that opens the dialog is still executing.
    onNextModal([edit](QWidget* modal) {
        auto* dialog = qobject_cast<Dialog*>(modal);
        if (!dialog) {
            // A dialog of any other class is logged as "<unexpected ClassName>" and closed, so the
            // mismatch shows up in modalLog().
            modalLog().append(QStringLiteral("<unexpected %1>").arg(modal->metaObject()->className()));
            modal->close();
            return;
        }
        edit(*dialog);
        // The template keyword is required because dialog has a dependent type and findChild is a
        // member template; the OK button is found by its object name.
        dialog->template findChild<QPushButton*>(QStringLiteral("buttonOk"))->click();
    });
}

void typeAndEnter(QLineEdit* field, const QString& text)
{
    // Selecting first makes the typed text replace the field's content instead of being inserted
    // into it. Return then triggers the field's enter handling as a user's key press would.
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace

// The steps of the handbook's page "A first room", through the menus and
// dialogs, give the document the page offers as examples/first-room.m3k.
void MainWindowGlTest::theFirstRoomPageStepsGiveItsExample()
{
    // Each handler is queued before the action that opens its dialog, because the dialog is modal
    // and trigger() returns only after it closes.
    inNextDialog<PhysicsDialog>([](PhysicsDialog& d) {
        d.tabWidget4->setCurrentWidget(d.tab_2);
        d.tableParameters_2->item(4, 1)->setText(QStringLiteral("4")); // Length in x
        d.tableParameters_2->item(5, 1)->setText(QStringLiteral("3")); // Length in y
    });
    window_->action(QStringLiteral("physics"))->trigger();
    inNextDialog<ExcitationDialog>([](ExcitationDialog& d) {
        d.tabWidget2->setCurrentIndex(d.tabWidget2->count() - 1); // Point
        typeAndEnter(d.lineEdit8, QStringLiteral("2.5"));
        typeAndEnter(d.lineEdit9, QStringLiteral("5"));
    });
    window_->action(QStringLiteral("excitations"))->trigger();
    QStringList newOutputAt;
    inNextDialog<OutputDialog>([&newOutputAt](OutputDialog& d) {
        typeAndEnter(d.editNumber, QStringLiteral("1"));
        d.tabWidget2->setCurrentIndex(d.tabWidget2->count() - 1); // Point
        // The new output's starting coordinates are read before they are overwritten, and checked
        // once all the dialogs are done.
        newOutputAt = {d.lineEdit8->text(), d.editX2->text()};
        typeAndEnter(d.lineEdit8, QStringLiteral("7.5"));
        typeAndEnter(d.editX2, QStringLiteral("5"));
        d.tabWidget2->setCurrentIndex(1); // Destination
        d.editFile->selectAll();
        // The file name is typed without Return; inNextDialog presses OK next.
        QTest::keyClicks(d.editFile, QStringLiteral("first-room.wav"));
    });
    window_->action(QStringLiteral("output"))->trigger();
    inNextDialog<ColorDialog>([](ColorDialog& d) {
        // setCurrentIndex() does not emit activated(), which QComboBox sends only on user
        // interaction, so the next line emits it by hand.
        d.comboBox1->setCurrentIndex(3); // Height map, as the user picks it
        emit d.comboBox1->activated(3);
    });
    window_->action(QStringLiteral("changeColors"))->trigger();
    QVERIFY(allModalsHandled());
    // An empty log shows that each dialog was of the expected class.
    QCOMPARE(modalLog(), QStringList());
    // As the page says: a new output starts on top of the default source.
    QCOMPARE(newOutputAt, (QStringList{"5", "5"}));

    const QString saved = dir_->filePath(QStringLiteral("first-room.m3k"));
    saveAnswers_ = {saved};
    window_->action(QStringLiteral("fileSaveAs"))->trigger();
    QFile mine(saved);
    QVERIFY(mine.open(QIODevice::ReadOnly));
    // The comparison is byte for byte, so any change in what these steps write, or in the example
    // file, fails here.
    QFile example(QStringLiteral(MERO3K_SOURCE_DIR "/examples/first-room.m3k"));
    QVERIFY(example.open(QIODevice::ReadOnly));
    QCOMPARE(mine.readAll(), example.readAll());
}

// Both ways of loading must show the same warning box and load the document the same way.
void MainWindowGlTest::whatALoadPassedOverIsShownAndTheDocumentLoads_data()
{
    QTest::addColumn<bool>("byArgument");
    QTest::newRow("File > Open") << false;
    QTest::newRow("a file argument") << true;
}

void MainWindowGlTest::whatALoadPassedOverIsShownAndTheDocumentLoads()
{
    QFETCH(bool, byArgument);
    // A misspelt element and a value that is not a number, in a document
    // that otherwise holds a triangle.
    const QString path = writeDocument(QStringLiteral("typos.m3k"), 3);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    // Confirms the saved defaults first, so the replacements below really change the file.
    QVERIFY(text.contains("<resolution>128</resolution>"));
    QVERIFY(text.contains("<samplerate>22050</samplerate>"));
    // A misspelt element name and a non-numeric value: two parts the loader must pass over.
    text.replace("<resolution>128</resolution>", "<resolutoin>16</resolutoin>");
    text.replace("<samplerate>22050</samplerate>", "<samplerate>44.1k</samplerate>");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();

    // Loaded once on its own to get the exact warning lines that the window's box must show.
    Mero3KDoc reference;
    reference.reset();
    QVERIFY(reference.load(path));
    // The load still succeeds, with one warning for each part passed over.
    QCOMPARE(reference.warnings().size(), 2);
    QStringList lines;
    for (const DocumentWarning& warning : reference.warnings())
        lines.append(reference.warningText(warning));
    // The first warning names the misspelt element by its path under net; the second quotes the
    // bad value.
    QVERIFY(lines.value(0).contains(QStringLiteral("<net/resolutoin>")));
    QVERIFY(lines.value(1).contains(QStringLiteral("44.1k")));

    answerNextMessageBox(QStringLiteral("OK"));
    std::unique_ptr<Mero3KApp> started;
    Mero3KApp* window = window_.get();
    if (byArgument) {
        // The window built with the path loads the file in its constructor and is then shown like
        // the main window.
        started = std::make_unique<Mero3KApp>(QStringList{path});
        window = started.get();
        window->show();
    } else {
        openAnswers_ = {path};
        window_->slotFileOpen();
    }
    // QTRY_VERIFY keeps processing events until the queued OK has been used, which on the argument
    // path may happen only once events run.
    QTRY_VERIFY(allModalsHandled());
    // The box text is a fixed header, a blank line, then the warnings one per line.
    QCOMPARE(modalLog(), QStringList{QStringLiteral("Warning !|The document was loaded, but parts of it were passed "
                                                    "over; the settings they name keep their values:\n\n")
                                     + lines.join(u'\n')});
    // Loaded all the same, the passed-over settings at their previous values.
    QCOMPARE(window->document()->fileName, path);
    QCOMPARE(window->document()->model->shape, 3);
    // Both passed-over settings keep the values the document had before the load: 128 and 22050.
    QCOMPARE(window->document()->settings.net.resolution, 128);
    QCOMPARE(window->document()->model->sampleRate, 22050.0);
    // Cleared as cleanup() does for window_, so destroying the extra window raises no question.
    if (started)
        started->document()->setModified(false);
}

void MainWindowGlTest::theLastShowOptionWins()
{
    // The options reach the window through its constructor. -max followed by -min leaves it
    // minimized only, as the parser's last-wins rule gives.
    Mero3KApp window({"-max", "-min"});
    QVERIFY(window.windowState() & Qt::WindowMinimized);
    QVERIFY(!(window.windowState() & Qt::WindowMaximized));
}

// The moc include below is needed because the Q_OBJECT test class is declared in this .cpp file.
QTEST_MAIN(MainWindowGlTest)
#include "MainWindowGlTest.moc"
