#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>

class HelpWindow;
class Mero3KDoc;
class Mero3KView;
class QAction;
class QLabel;
class QMenu;
class QSlider;
class QToolBar;

/// The main window: the document, the view in its centre, every command as
/// an action in the menus and partly in three toolbars, and the status bar
/// with the simulation time.
class Mero3KApp : public QMainWindow {
    Q_OBJECT

public:
    /// Builds the window and reads `arguments` (the command line without
    /// the program name); the caller shows it.
    explicit Mero3KApp(const QStringList& arguments = {});
    ~Mero3KApp() override;

    Mero3KDoc* document() const { return doc_; }
    Mero3KView* view() const { return view_; }
    /// Closes the window as the frame limit does, without any question (a
    /// stop signal); the sound files are finished when the program ends.
    void closeWithoutQuestion();
    /// The command named `key` ("fileOpen", "play", "rotXp", …).
    QAction* action(const QString& key) const { return actions_.value(key); }

    QToolBar* fileToolbar = nullptr;
    QToolBar* displayToolbar = nullptr;
    QToolBar* simulationToolbar = nullptr;
    QAction* viewToolBar = nullptr;
    QAction* viewDisplayBar = nullptr;
    QAction* viewSimBar = nullptr;
    QAction* viewStatusBar = nullptr;
    /// Beside the Listen button: the volume of the live sound, 0 … 100.
    QSlider* listenVolume = nullptr;
    /// In the status bar: "behind real time: 0.7×" while listening to a run
    /// that cannot keep pace; empty otherwise.
    QPointer<QLabel> labelRealTime;

    /// The file dialogs of Open, Save and Save As; tests replace them.
    std::function<QString(QWidget*, const QString& caption, const QString& start, const QString& filter)>
        openFileName;
    std::function<QString(QWidget*, const QString& caption, const QString& start, const QString& filter)>
        saveFileName;

public slots:
    void slotFileNew();
    void slotFileOpen();
    void slotFileSave();
    void slotFileSaveAs();
    void slotFileClose();
    void slotFilePrint();
    void slotFileQuit();
    void slotViewToolBar(bool on);
    void slotViewDisplayBar(bool on);
    void slotViewSimBar(bool on);
    void slotViewStatusBar(bool on);
    void slotFullScreen();
    void slotHelpAbout();
    void slotHelpManual();
    void slotHelpHandbook();
    void slotHelpExamples();
    void slotHelpClose();
    void slotSaveExit();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBars();
    void createStatusBar();
    // The Listen command, its volume and what it reports.
    void createListening();
    void applyCommandLine(const QStringList& arguments);
    void updateCaption();
    // A bar's View toggle: shows or hides `bar`, saying so in the status bar.
    void toggleBar(QWidget* bar, const QString& message, bool on);
    void openHelp(const QString& page);
    // Before the document is replaced or the program ends: asks to save
    // unsaved changes. False when the user cancels (or the save failed).
    bool maybeSave();
    // The Save As dialog, starting at `start`; never a name ending in .mbr.
    QString askSaveName(QString start);
    // Save under the current name, asking for one first for a new document.
    bool saveDocument();
    void reportFileError();
    // What the last load passed over, in one box; nothing when it passed
    // over nothing.
    void reportLoadWarnings(const QStringList& warnings);
    QStringList loadWarnings() const;
    // The New flow without the question about unsaved changes.
    void resetDocument();

    Mero3KDoc* doc_ = nullptr;
    Mero3KView* view_ = nullptr;
    QPointer<HelpWindow> helpWindow_;
    QHash<QString, QAction*> actions_;
    // Which bars were shown when full screen began, in the order of slotFullScreen.
    QList<bool> barsBeforeFullScreen_;
    // Quit has asked already; closing the window does not ask again.
    bool closeConfirmed_ = false;
    // Why live sound cannot be played here; empty when it can.
    QString soundUnavailable_;
};
