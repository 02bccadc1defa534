/*
 * Builds the main window of a wave-field simulator. A table of command texts becomes one QAction
 * each, stored under its key. Those actions are placed in menus and toolbars by key, then wired
 * either to this window's file, bar, full-screen and help slots or to the central view's slots.
 * The window owns the document and the view, and the view's run controller receives the listening
 * toggle, the volume, the frame limit and the output to listen to. The constructor's order of
 * calls matters: actions come before menus and toolbars, listening (which creates the slider and
 * the real-time label) before toolbars and status bar, and the document reset before the command
 * line loads files. File commands suspend the view around their dialogs and ask about unsaved
 * changes through maybeSave, and closeEvent asks again only when no confirmed close or frame-limit
 * exit is under way.
 */
#include "Mero3KApp.h"

#include "CommandLine.h"
#include "Diagnostics.h"
#include "ContextHelp.h"
#include "HelpWindow.h"
#include "LiveSound.h"
#include "MessageBoxes.h"
#include "Mero3KDoc.h"
#include "Mero3KView.h"
#include "SimulationModel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWhatsThis>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Version string put into the window title by the constructor and updateCaption, and into the
// About box.
const char* const kVersion = "0.1";

// One command: the texts of its menu entry, tool tip, key, status tip and
// what's-this help, and its icon (a file of the icon resource, or none).
struct CommandTexts {
    // Name under which the action is stored in actions_; the menus, toolbars and connections below
    // find actions only by this name, so each key must be unique.
    const char* key;
    const char* menuText;
    // Tool tip text; nullptr, as for fullScreen, leaves the tool tip unset.
    const char* text;
    // A translatable key sequence, or nullptr for no shortcut; createActions sets some
    // untranslated keys afterwards, which replace anything given here.
    const char* accelerator;
    const char* statusTip;
    const char* whatsThis;
    // Base name of a file under :/icons/actions/, to which createActions appends .svg; nullptr
    // leaves the action without an icon.
    const char* icon;
};

// Marks each literal for translation extraction under the context "Mero3KApp" without translating
// it; tr() in createActions looks the marked text up at run time.
#define TR(s) QT_TRANSLATE_NOOP("Mero3KApp", s)

// The order here is only the order of creation, since menus and toolbars pick entries by key. The
// lookups below use the returned action without a check, so a key renamed here must be renamed in
// every list that names it.
const CommandTexts kActions[] = {
    // File
    {"fileNew", TR("&Reset all Changes"), TR("Reset"), TR("Ctrl+N"), TR("Resets all changes and loads default values"),
     TR("File:\nResets all changes\nand loads\ndefault values"), "file-new"},
    {"fileOpen", TR("&Open..."), TR("Open"), TR("Ctrl+O"), TR("Opens an existing model"),
     TR("File:\nOpens a *.m3k-file\n with a previous stored model"), "file-open"},
    {"fileClose", TR("&Close"), TR("Close"), TR("Ctrl+W"), TR("Closes this model"),
     TR("File:\nCloses the actual model"), nullptr},
    {"fileSave", TR("&Save"), TR("Save"), TR("Ctrl+S"), TR("Saves all actual settings"),
     TR("File:\nSaves all actual setting\n in a *.m3k-file"), "file-save"},
    {"fileSaveAs", TR("Save &as..."), TR("Save As"), nullptr, TR("Saves the actual model settings under a new filename"),
     TR("File:\nSaves the actual model\n under a new filename"), nullptr},
    {"filePrint", TR("&Print"), TR("Print File"), TR("Ctrl+P"), TR("Prints out the actual wave field"),
     TR("File:\nPrints out the actual wave field\nas visible on the screen"), nullptr},
    {"fileQuit", TR("E&xit"), TR("Exit"), TR("Ctrl+Q"), TR("Quits the application"), TR("File:\nQuits the application"),
     nullptr},
    // Model
    {"physics", TR("&Physical Properties"), TR("Physics"), nullptr, TR("Set the physical properties"),
     TR("Model:\n Set the physical properties\n and parameters of the model"), nullptr},
    {"excitations", TR("&Excitation"), TR("Excitation"), nullptr, TR("Set the excitation of the wave field"),
     TR("Model:\n Choose number and kind of excitations\n of the wave field"), nullptr},
    {"output", TR("&Output"), TR("Output"), nullptr, TR("Define additional output points for sound recording"),
     TR("Model:\n Additional output points\n to record the wave field"), nullptr},
    {"meshGrid", TR("&Meshgrid"), TR("Meshgrid"), nullptr, TR("Set properties of the meshgrid"),
     TR("Model:\n Set some basic properties\n of the meshgrid"), nullptr},
    {"algorithm", TR("&Algorithm"), TR("Algorithm"), nullptr, TR("Set algorithm specific options"),
     TR("Model:\n Define computational complexity\n and some other algorithm specific options"), nullptr},
    // Simulation
    {"movieOptions", TR("&Movie Options"), TR("Movie Options"), nullptr, TR("Set properties of the recorded movie"),
     TR("Simulation:\n Set some basic properties\nof the recorded movie"), nullptr},
    {"screenShot", TR("S&creenshot"), TR("Screenshot"), nullptr,
     TR("Creates an image of the current screen according to the 'Movie Options'"),
     TR("Simulation:\n Take a picture of the\n current screen according\n to the 'Movie Options'"), "screenshot"},
    {"exportMatlab", TR("&Export to Matlab"), TR("Export to Matlab"), nullptr,
     TR("Export current wave field to a Matlab-file"), TR("Simulation:\n Export current wave field\n to a Matlab-file"),
     nullptr},
    {"play", TR("&Starts the Simulation"), TR("Starts the Simulation"), nullptr, TR("Start the Simulation"),
     TR("Simulation:\nStart the simulation\nof the wave field"), "sim-play"},
    {"pause", TR("&Halt the Simulation"), TR("Halt the Simulation"), nullptr, TR("Halt resp. release the simulation"),
     TR("Simulation:\nHalt resp. release the simulation"), "sim-pause"},
    {"record", TR("&Record a Movie"), TR("Record a Movie"), nullptr, TR("Start the simulation and record a movie"),
     TR("Simulation:\nStart the simulation and place a screenshot\nof every frame in a specific directory"),
     "sim-record"},
    {"listen", TR("&Listen"), TR("Listen"), nullptr,
     TR("Play the sound of an output point while the simulation runs"),
     TR("Simulation:\nPlay the sound of an output point\nthrough the sound card while the\nsimulation runs, at real-time pace"),
     "sim-listen"},
    // View
    {"changeColors", TR("Change &Colors"), TR("Change Colors"), nullptr,
     TR("Modify the colors of the meshgrid and of the background"),
     TR("View:\n Modify the colors and\n set the color gradient"), nullptr},
    {"marker", TR("&Marker"), TR("Marker"), nullptr, TR("Mark the position of the excitations and outputs"),
     TR("View:\n Mark the position of\n the excitations and outputs"), nullptr},
    {"statusTime", TR("Simulation &Time"), TR("Simulation Time"), nullptr,
     TR("Options for the simulation-time view in the statusbar"),
     TR("View:\n Display the simulation time\n in the statusbar"), nullptr},
    {"viewToolBar", TR("File Tool&bar"), TR("File Toolbar"), nullptr, TR("Enables/disables the file toolbar"),
     TR("View:\nEnables/disables the file toolbar\nwith loading and saving options"), nullptr},
    {"viewDisplayBar", TR("&Display Toolbar"), TR("Display Toolbar"), nullptr,
     TR("Enables/disables the display toolbar"),
     TR("View:\nEnables/disables the display toolbar with\nfunctionality to change the actual view"), nullptr},
    {"viewSimBar", TR("&Simulation Toolbar"), TR("Simulation Toolbar"), nullptr,
     TR("Enables/disables the simulation toolbar"),
     TR("View:\nEnables/disables the simulation toolbar with\nfunctionality to start and pause"), nullptr},
    {"viewStatusBar", TR("&Statusbar"), TR("Statusbar"), nullptr, TR("Enables/disables the statusbar"),
     TR("View:\nEnables/disables the statusbar"), nullptr},
    // Zoom
    {"fullScreen", TR("&Fullscreen"), nullptr, nullptr, TR("Show display in fullscreen mode"),
     TR("Display:\n Fullscreen mode"), nullptr},
    {"zoomOut", TR("Zoom &Out"), TR("Decreases the view"), nullptr, TR("Scales the view down"),
     TR("Display:\ndecreases the visible\n view of the wave field"), "zoom-out"},
    {"zoomIn", TR("Zoom &In"), TR("Increases the view"), nullptr, TR("Scales the view up"),
     TR("Display:\nincreases the visible\nview of the wave field"), "zoom-in"},
    {"fitWidth", TR("Fit &Width"), TR("Fit Width of Screen"), nullptr, TR("Adjust view to fit into the width of the screen"),
     TR("Display:\nadjust the width of the view\nto fit into the width of the screen"), nullptr},
    {"fitHeight", TR("Fit &Height"), TR("Fit Height of Screen"), nullptr,
     TR("Adjust view to fit into the height of the screen"),
     TR("Display:\nadjust the height of the view\nto fit into the height of the screen"), nullptr},
    {"mag03", TR("0.33"), TR("Zoom to 0.33"), nullptr, TR("Zooms the view to 0.33"),
     TR("Display:\nzooms the view to\n0.33 original view"), nullptr},
    {"mag05", TR("0.50"), TR("Zoom to one half"), nullptr, TR("Zooms the view to 0.50"),
     TR("Display:\nzooms the view to\none half original view"), nullptr},
    {"mag1", TR("1.00"), TR("Zoom to Original View"), nullptr, TR("Zooms the view to the original magnification"),
     TR("Display:\nzooms the view to\nthe original magnification"), nullptr},
    {"mag2", TR("2.00"), TR("Zoom to 2.0"), nullptr, TR("Zooms the view to double the original magnification"),
     TR("Display:\nzooms the view to double\nthe original magnification"), nullptr},
    {"mag4", TR("4.00"), TR("Zoom to 4.0"), nullptr, TR("Zooms the view to 4.00"),
     TR("Display:\nzooms the view to 4 times\nthe original magnification"), nullptr},
    // Rotation
    {"rotOrig", TR("restore &Original rotation"), TR("restore rotation"), nullptr,
     TR("Restores the initial rotation of the view"), TR("Display:\nrestores the original\nrotation of the model"),
     nullptr},
    {"rotXp", TR("rotate &X-axis"), TR("rotate X-axis"), nullptr, TR("Rotates the view counter-clock-wise in the X-axis"),
     TR("Display:\nrotates the view\ncounter-clock-wise in the\nX-axis"), "rotate-x-ccw"},
    {"rotXm", TR("rotate &X-axis"), TR("rotate X-axis"), nullptr, TR("Rotates the view clock-wise in the X-axis"),
     TR("Display:\nrotates the view\nclock-wise in the\nx-axis"), "rotate-x-cw"},
    {"rotYp", TR("rotate &Y-axis"), TR("rotate Y-axis"), nullptr, TR("Rotates the view counter-clock-wise in the Y-axis"),
     TR("Display:\nrotates the view\ncounter-clock-wise in the\ny-axis"), "rotate-y-ccw"},
    {"rotYm", TR("rotate &Y-axis"), TR("rotate Y-axis"), nullptr, TR("Rotates the view clock-wise in the Y-axis"),
     TR("Display:\nrotates the view\nclock-wise in the\ny-axis"), "rotate-y-cw"},
    {"rotZp", TR("rotate &Z-axis"), TR("rotate Z-axis"), nullptr, TR("Rotates the view counter-clock-wise in the Z-axis"),
     TR("Display:\nrotates the view\ncounter-clock-wise in the\nz-axis"), "rotate-z-ccw"},
    {"rotZm", TR("rotate &Z-axis"), TR("rotate Z-axis"), nullptr, TR("Rotates the view clock-wise in the Z-axis"),
     TR("Display:\nrotates the view\nclock-wise in the\nz-axis"), "rotate-z-cw"},
    // Help
    {"handbook", TR("Mero3K &Handbook"), TR("Mero3K Handbook"), TR("Shift+F1"), TR("Open the handbook of 'Mero3K'"),
     TR("Help:\nOpen the handbook of 'Mero3K'\nin an additional window"), nullptr},
    {"manual", TR("User &Manual"), TR("User Manual"), TR("F1"), TR("Open the user manual of 'Mero3K'"),
     TR("Help:\nOpen the user manual of 'Mero3K'\nin an additional window"), nullptr},
    {"examples", TR("&Examples"), TR("Examples"), nullptr, TR("Shows some modeling examples"),
     TR("Help:\nShow some modeling\nexamples for 'Mero3K'"), nullptr},
    {"about", TR("&About..."), TR("About"), nullptr, TR("About 'Mero3K'"), TR("Help:\nAbout 'Mero3K'"), nullptr},
};

#undef TR

} // namespace

Mero3KApp::Mero3KApp(const QStringList& arguments)
{
    // The [*] placeholder lets setWindowModified, connected below to the document's
    // modificationChanged, show or hide the unsaved mark in the title.
    setWindowTitle(tr("Mero3K %1").arg(QLatin1String(kVersion)) + QStringLiteral("[*]"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/mero3k.svg")));

    // The file dialogs are called through these members, not directly: askSaveName and
    // slotFileOpen use whatever callable is stored here. By default these are the static
    // QFileDialog functions, which return an empty string on cancel.
    openFileName = [](QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, start, filter);
    };
    saveFileName = [](QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, caption, start, filter);
    };

    // Parented to the window so that it is deleted with it; the view gets the document at
    // construction and works on the same object.
    doc_ = new Mero3KDoc;
    doc_->setParent(this);
    connect(doc_, &Mero3KDoc::modificationChanged, this, &QWidget::setWindowModified);
    view_ = new Mero3KView(this, doc_);
    setCentralWidget(view_);

    // createActions runs first because the menus and toolbars look actions up by key, and it also
    // creates the volume slider and real-time label that the toolbars and status bar place.
    createActions();
    createMenus();
    createToolBars();
    createStatusBar();
    // Checking emits toggled, so the slots connected in createActions run here once and set each
    // bar visible, keeping check marks and bars in step.
    for (QAction* toggle : {viewToolBar, viewDisplayBar, viewSimBar, viewStatusBar})
        toggle->setChecked(true);

    // A field needs room: most of the screen, within reason.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize space = screen->availableSize();
        // Four fifths of the available space, capped at 1024 by 800: on a 1920 by 1040 area, 1536
        // and 832 become 1024 by 800; on 1280 by 680 the result is 1024 by 544.
        resize(std::min(1024, space.width() * 4 / 5), std::min(800, space.height() * 4 / 5));
    }

    // The document gets its default values before the command line may load files into it.
    doc_->reset();
    // Runs after createListening, so soundUnavailable_ is already known when a listen option is
    // handled.
    applyCommandLine(arguments);
    // After the bars' own messages, so that it stays.
    if (!soundUnavailable_.isEmpty())
        statusBar()->showMessage(tr("Listening is not available: %1.").arg(soundUnavailable_));
    // slotSaveExit then closes the run controller's files when the application leaves its event
    // loop.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Mero3KApp::slotSaveExit);
}

Mero3KApp::~Mero3KApp()
{
    // The help window can outlive this window; dropping its connections keeps it from calling
    // slotHelpClose on a destroyed object.
    if (helpWindow_)
        helpWindow_->disconnect(this);
}

void Mero3KApp::createActions()
{
    for (const CommandTexts& texts : kActions) {
        // Owned by the window through its parent.
        auto* action = new QAction(this);
        // statusTip and whatsThis are translated without a null check, so every table entry must
        // give both.
        action->setText(tr(texts.menuText));
        if (texts.text)
            action->setToolTip(tr(texts.text));
        if (texts.accelerator)
            action->setShortcut(QKeySequence(tr(texts.accelerator)));
        action->setStatusTip(tr(texts.statusTip));
        action->setWhatsThis(tr(texts.whatsThis));
        if (texts.icon)
            action->setIcon(QIcon(QStringLiteral(":/icons/actions/%1.svg").arg(QLatin1String(texts.icon))));
        // The key is stored exactly as it appears in the table.
        actions_.insert(QLatin1String(texts.key), action);
        // Keys work also while full screen hides the menus and toolbars.
        addAction(action);
    }
    // Keys that are no text to translate.
    action(QStringLiteral("fullScreen"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    action(QStringLiteral("screenShot"))->setShortcut(QKeySequence(Qt::Key_Print));
    action(QStringLiteral("pause"))->setShortcut(QKeySequence(Qt::Key_Space));
    // Ctrl+L already belongs to full screen, so listening takes Ctrl+Shift+L.
    action(QStringLiteral("listen"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+L")));

    // Kept as members because the constructor checks them once the bars exist.
    viewToolBar = action(QStringLiteral("viewToolBar"));
    viewDisplayBar = action(QStringLiteral("viewDisplayBar"));
    viewSimBar = action(QStringLiteral("viewSimBar"));
    viewStatusBar = action(QStringLiteral("viewStatusBar"));
    // Must be checkable before the constructor checks them: setChecked does nothing on an action
    // that is not checkable, and toggled would never fire.
    for (QAction* toggle : {viewToolBar, viewDisplayBar, viewSimBar, viewStatusBar})
        toggle->setCheckable(true);

    // triggered carries a checked flag; slots without parameters still connect because Qt drops
    // the extra signal argument.
    const auto on = [this](const char* key, auto slot) {
        connect(action(QLatin1String(key)), &QAction::triggered, this, slot);
    };
    on("fileNew", &Mero3KApp::slotFileNew);
    on("fileOpen", &Mero3KApp::slotFileOpen);
    on("fileClose", &Mero3KApp::slotFileClose);
    on("fileSave", &Mero3KApp::slotFileSave);
    on("fileSaveAs", &Mero3KApp::slotFileSaveAs);
    on("filePrint", &Mero3KApp::slotFilePrint);
    on("fileQuit", &Mero3KApp::slotFileQuit);
    on("fullScreen", &Mero3KApp::slotFullScreen);
    on("handbook", &Mero3KApp::slotHelpHandbook);
    on("manual", &Mero3KApp::slotHelpManual);
    on("examples", &Mero3KApp::slotHelpExamples);
    on("about", &Mero3KApp::slotHelpAbout);
    // toggled rather than triggered, because toggled also fires on a programmatic setChecked,
    // which the constructor relies on to show the bars.
    connect(viewToolBar, &QAction::toggled, this, &Mero3KApp::slotViewToolBar);
    connect(viewDisplayBar, &QAction::toggled, this, &Mero3KApp::slotViewDisplayBar);
    connect(viewSimBar, &QAction::toggled, this, &Mero3KApp::slotViewSimBar);
    connect(viewStatusBar, &QAction::toggled, this, &Mero3KApp::slotViewStatusBar);
    // The listen action is checkable and connected through toggled, so it is handled in
    // createListening rather than by the on helper above.
    createListening();

    // The view's commands.
    using ViewSlot = void (Mero3KView::*)();
    // Each entry connects an action to a view slot with view_ as receiver, so these connections
    // end when the view is destroyed.
    static const std::pair<const char*, ViewSlot> viewSlots[] = {
        {"physics", &Mero3KView::slotPhysics},       {"excitations", &Mero3KView::slotExcitations},
        {"output", &Mero3KView::slotOutput},         {"meshGrid", &Mero3KView::slotMeshGrid},
        {"algorithm", &Mero3KView::slotAlgorithm},   {"movieOptions", &Mero3KView::slotMovieOptions},
        {"screenShot", &Mero3KView::slotScreenShot}, {"exportMatlab", &Mero3KView::slotExportMatlab},
        {"play", &Mero3KView::slotPlay},             {"pause", &Mero3KView::slotPause},
        {"record", &Mero3KView::slotRecord},         {"changeColors", &Mero3KView::slotChangeColors},
        {"marker", &Mero3KView::slotExcitationPositions}, {"statusTime", &Mero3KView::slotStatusTimeDialog},
        {"zoomOut", &Mero3KView::slotSmaller},       {"zoomIn", &Mero3KView::slotBigger},
        {"fitWidth", &Mero3KView::slotFitWidth},     {"fitHeight", &Mero3KView::slotFitHeight},
        {"mag03", &Mero3KView::slotMag03},           {"mag05", &Mero3KView::slotMag05},
        {"mag1", &Mero3KView::slotMag1},             {"mag2", &Mero3KView::slotMag2},
        {"mag4", &Mero3KView::slotMag4},             {"rotOrig", &Mero3KView::slotRotOrig},
        {"rotXp", &Mero3KView::slotRotXp},           {"rotXm", &Mero3KView::slotRotXm},
        {"rotYp", &Mero3KView::slotRotYp},           {"rotYm", &Mero3KView::slotRotYm},
        {"rotZp", &Mero3KView::slotRotZp},           {"rotZm", &Mero3KView::slotRotZm},
    };
    for (const auto& [key, slot] : viewSlots)
        connect(action(QLatin1String(key)), &QAction::triggered, view_, slot);
}

void Mero3KApp::createMenus()
{
    // An empty key stands for a separator; any other key must name an action in actions_.
    const auto add = [this](QMenu* menu, std::initializer_list<const char*> keys) {
        for (const char* key : keys) {
            if (*key)
                menu->addAction(action(QLatin1String(key)));
            else
                menu->addSeparator();
        }
    };
    QMenu* file = menuBar()->addMenu(tr("&File"));
    add(file, {"fileNew", "fileOpen", "fileClose", "", "fileSave", "fileSaveAs", "", "filePrint", "", "fileQuit"});
    QMenu* model = menuBar()->addMenu(tr("&Model"));
    add(model, {"physics", "excitations", "output", "", "meshGrid", "algorithm"});
    QMenu* simulation = menuBar()->addMenu(tr("&Simulation"));
    add(simulation, {"movieOptions", "screenShot", "exportMatlab", "", "play", "pause", "record", "", "listen"});
    QMenu* viewMenu = menuBar()->addMenu(tr("&View"));
    add(viewMenu, {"changeColors", "marker", "statusTime", ""});
    // The Zoom and Rotation submenus sit after the separator that ends the first list and before
    // the bar toggles added below.
    QMenu* zoom = viewMenu->addMenu(tr("&Zoom"));
    add(zoom, {"fullScreen", "", "zoomOut", "zoomIn", "", "fitWidth", "fitHeight", "", "mag03", "mag05", "mag1",
               "mag2", "mag4"});
    QMenu* rotation = viewMenu->addMenu(tr("&Rotation"));
    add(rotation, {"rotOrig", "", "rotXp", "rotXm", "rotYp", "rotYm", "rotZp", "rotZm"});
    add(viewMenu, {"", "viewToolBar", "viewDisplayBar", "viewSimBar", "viewStatusBar"});
    menuBar()->addSeparator();
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    add(help, {"handbook", "", "manual", "examples", "", "about"});
}

void Mero3KApp::createToolBars()
{
    const auto bar = [this](const QString& name, std::initializer_list<const char*> keys) {
        auto* toolbar = new QToolBar(this);
        // QMainWindow's saveState and restoreState identify toolbars by object name.
        toolbar->setObjectName(name);
        addToolBar(toolbar);
        for (const char* key : keys) {
            if (*key)
                toolbar->addAction(action(QLatin1String(key)));
            else
                toolbar->addSeparator();
        }
        return toolbar;
    };
    fileToolbar = bar(QStringLiteral("file operations"), {"fileNew", "fileOpen", "fileSave", ""});
    // Shift+F1 belongs to the handbook: a key claimed twice fires neither.
    QAction* whatsThis = QWhatsThis::createAction(this);
    whatsThis->setShortcut(QKeySequence());
    // The what's-this button sits after the separator that ends the file bar.
    fileToolbar->addAction(whatsThis);
    displayToolbar = bar(QStringLiteral("display properties"),
                         {"zoomIn", "zoomOut", "", "rotXp", "rotXm", "rotYp", "rotYm", "rotZp", "rotZm"});
    simulationToolbar = bar(QStringLiteral("simulation state"), {"play", "pause", "", "record", "", "listen"});
    // listenVolume exists already, created in createListening, which createActions calls.
    QAction* volume = simulationToolbar->addWidget(listenVolume);
    // The toolbar's action does not take the tool tip from the slider, so it is copied over.
    volume->setToolTip(listenVolume->toolTip());
    // The toolbar's action decides whether its widget is enabled.
    volume->setEnabled(soundUnavailable_.isEmpty());
}

void Mero3KApp::createStatusBar()
{
    // Ready. shows for 2000 ms; the constructor's later message about missing sound replaces it
    // and has no timeout.
    statusBar()->showMessage(tr("Ready."), 2000);
    // The text of this label comes from the run controller's realTimeNote signal, connected in
    // createListening.
    statusBar()->addPermanentWidget(labelRealTime, 0);
    // The status bar takes the label over, so it is deleted once.
    statusBar()->addPermanentWidget(view_->labelTime, 0);
}

void Mero3KApp::createListening()
{
    // Used as receiver and context of the connections below, so they end with the runner.
    RunController* runner = view_->runner.get();
    QAction* listen = action(QStringLiteral("listen"));
    listen->setCheckable(true);
    // Both a click and the command line's setChecked(true) reach the runner through this
    // connection.
    connect(listen, &QAction::toggled, runner, &RunController::setListening);

    listenVolume = new QSlider(Qt::Horizontal, this);
    listenVolume->setObjectName(QStringLiteral("listenVolume"));
    listenVolume->setRange(0, 100);
    // The slider runs from 0 to 100 and maps linearly to a volume factor: 80 gives 0.8, 0 silence,
    // 100 gives 1.0.
    listenVolume->setValue(80);
    listenVolume->setFixedWidth(90);
    listenVolume->setToolTip(tr("Volume of the live sound"));
    listenVolume->setStatusTip(tr("Volume of the sound played while listening"));
    listenVolume->setFocusPolicy(Qt::NoFocus);
    connect(listenVolume, &QSlider::valueChanged, runner, [runner](int value) { runner->setListenVolume(value / 100.0); });
    // setValue above ran before the connection existed and reached nobody, so the starting volume
    // is pushed once by hand.
    runner->setListenVolume(listenVolume->value() / 100.0);

    labelRealTime = new QLabel(this);
    labelRealTime->setObjectName(QStringLiteral("labelRealTime"));
    connect(runner, &RunController::realTimeNote, labelRealTime.data(), &QLabel::setText);
    connect(runner, &RunController::listeningStopped, this, [this, listen](const QString& message) {
        // The blocker keeps unchecking from emitting toggled, so setListening(false) is not sent
        // back to the runner that has just stopped.
        const QSignalBlocker quiet(listen);
        listen->setChecked(false);
        // Shown without a timeout so that the reason stays; it also goes to standard error for
        // runs started from a terminal.
        statusBar()->showMessage(message);
        std::fprintf(stderr, "mero3k: %s\n", qPrintable(message));
    });

    // Without a sound output there is nothing to listen with; the reason is
    // on the button and in the status bar.
    soundUnavailable_ = LiveSound::unavailableReason();
    if (!soundUnavailable_.isEmpty()) {
        listen->setEnabled(false);
        listen->setToolTip(tr("Listen (not available: %1)").arg(soundUnavailable_));
        listen->setStatusTip(tr("Listening is not available: %1.").arg(soundUnavailable_));
    }
}

void Mero3KApp::applyCommandLine(const QStringList& arguments)
{
    const CommandLineOptions options = parseCommandLine(arguments);
    // Help is printed, and the window still starts with the other options.
    if (options.help) {
        std::fputs(commandLineHelp().toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
    }
    // The engine's diagnostics (harmonics, energy every 100 steps, the GL
    // renderer) flood a terminal; they are there for who asks.
    if (!options.verbose)
        Diagnostics::setSink([](std::string_view) {});
    // 0, the default, means no limit.
    view_->runner->frameLimit = options.frameLimit;
    if (options.listen) {
        // The options count outputs from 1, the runner from 0: -l=3 selects index 2, and a bare -l
        // gives 1 and so index 0.
        view_->runner->listenOutput = options.listenOutput - 1;
        // Checking emits toggled, which starts listening in the runner through the connection made
        // in createListening.
        if (soundUnavailable_.isEmpty())
            action(QStringLiteral("listen"))->setChecked(true);
        else
            std::fprintf(stderr, "mero3k: cannot listen: %s; the simulation runs without sound.\n",
                         qPrintable(soundUnavailable_));
    }
    // Files load in the order given, each over the last. A failed load resets to defaults and
    // prints the error, so a failing last file leaves the defaults even if an earlier file loaded.
    for (const QString& file : options.files) {
        if (!doc_->load(file)) {
            doc_->reset();
            std::fprintf(stderr, "%s\n", qPrintable(doc_->lastError().text()));
        }
    }
    // The title names the file only when a file was given.
    if (!options.files.isEmpty())
        updateCaption();
    switch (options.show) {
    case CommandLineOptions::ShowMaximized: setWindowState(Qt::WindowMaximized); break;
    case CommandLineOptions::ShowNormal: setWindowState(Qt::WindowNoState); break;
    case CommandLineOptions::ShowMinimized: setWindowState(Qt::WindowMinimized); break;
    // Through slotFullScreen, so the bars are hidden and their state recorded as when the user
    // asks for it.
    case CommandLineOptions::ShowFullScreen: slotFullScreen(); break;
    case CommandLineOptions::ShowDefault: break;
    }
    // The warnings of the load, then the start, once the window is shown:
    // their boxes (a wave file missing, say) sit on it, and the run starts
    // after the user has read what was passed over.
    const QStringList warnings = options.files.isEmpty() ? QStringList() : loadWarnings();
    if (!warnings.isEmpty() || options.start) {
        // A zero timeout runs the lambda once the event loop processes events, after this
        // constructor has returned; warnings and the start flag are captured by value.
        QTimer::singleShot(0, this, [this, warnings, start = options.start] {
            if (!warnings.isEmpty()) {
                // The view is suspended while the modal box is open and resumed before any start.
                view_->suspendView();
                reportLoadWarnings(warnings);
                view_->resumeView();
            }
            if (start)
                view_->slotPlay();
        });
    }
}

void Mero3KApp::updateCaption()
{
    // The [*] placeholder is kept so setWindowModified still works after the title changes.
    setWindowTitle(tr("Mero3K %1").arg(QLatin1String(kVersion)) + QStringLiteral(": ") + doc_->fileName
                   + QStringLiteral("[*]"));
    // Load, reset and save can all change the modified state, so the mark is set from the document
    // each time.
    setWindowModified(doc_->isModified());
}

// ---- File commands ----

bool Mero3KApp::maybeSave()
{
    // Returns true when the current model may be dropped: nothing to save, changes discarded, or a
    // save that succeeded. Cancel, Escape or a failed save give false, and callers then keep the
    // model.
    if (!doc_->isModified())
        return true;
    QMessageBox box(QMessageBox::Warning, tr("Mero3K"),
                    tr("The model \"%1\" has unsaved changes.\nDo you want to save them?").arg(doc_->fileName),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    // saveDocument may ask for a name; cancelling that dialog also gives false.
    case QMessageBox::Save: return saveDocument();
    case QMessageBox::Discard: return true;
    default: return false;
    }
}

void Mero3KApp::reportFileError()
{
    // Shows the document's last error, so it must follow the failing load or save with no other
    // document call in between.
    showCritical(this, tr("Error !!!"), doc_->lastError().text());
}

QStringList Mero3KApp::loadWarnings() const
{
    // One line of text per warning the document holds; empty when it has none, in which case
    // reportLoadWarnings shows nothing.
    QStringList lines;
    for (const DocumentWarning& warning : doc_->warnings())
        lines.append(doc_->warningText(warning));
    return lines;
}

void Mero3KApp::reportLoadWarnings(const QStringList& warnings)
{
    if (warnings.isEmpty())
        return;
    showWarning(this, tr("Warning !"),
                tr("The document was loaded, but parts of it were passed over; the settings they name keep "
                   "their values:\n\n")
                    + warnings.join(u'\n'));
}

namespace {

bool isLegacyName(const QString& name)
{
    // Case-insensitive, so both model.mbr and MODEL.MBR count.
    return name.endsWith(QStringLiteral(".mbr"), Qt::CaseInsensitive);
}

} // namespace

QString Mero3KApp::askSaveName(QString start)
{
    // A document written under a .mbr name would be read back as a text
    // model of the older format and lost, so such a name is never taken:
    // the dialog asks again, offering the same name ending in .m3k.
    for (;;) {
        // Strips the four characters of .mbr and appends .m3k: old.mbr is offered as old.m3k.
        if (isLegacyName(start))
            start = start.left(start.size() - 4) + QStringLiteral(".m3k");
        // An empty result means the dialog was cancelled and is returned as is; callers treat it
        // as an aborted save.
        const QString name = saveFileName(this, QString(), start,
                                          tr("Mero3K-Files (*.m3k);;XML-Files (*.xml);;All Files (*.*)"));
        if (!isLegacyName(name))
            return name;
        // A .mbr name typed by the user is rewritten at the top of the loop and offered again, so
        // the loop ends only on a cancel or a name without .mbr.
        start = name;
    }
}

bool Mero3KApp::saveDocument()
{
    // A document with a name of its own is saved in place; the default name, an empty name or a
    // .mbr name go through askSaveName first.
    QString name = doc_->fileName;
    // A model read from the older text format is saved as a document under
    // a name of its own.
    if (name == tr("NoName.m3k") || name.isEmpty() || isLegacyName(name))
        name = askSaveName(name);
    // Empty here means the save dialog was cancelled.
    if (name.isEmpty()) {
        statusBar()->showMessage(tr("Saving aborted"), 2000);
        return false;
    }
    const bool saved = doc_->saveAs(name);
    // Runs whether or not the save succeeded, so the title shows the document's name and modified
    // state after the attempt.
    updateCaption();
    if (!saved) {
        reportFileError();
        return false;
    }
    return true;
}

void Mero3KApp::resetDocument()
{
    // The view is suspended during the reset and resumed only after the caption is updated.
    view_->suspendView();
    statusBar()->showMessage(tr("Creating new file..."));
    doc_->reset();
    updateCaption();
    statusBar()->showMessage(tr("Ready."));
    view_->resumeView();
}

void Mero3KApp::slotFileNew()
{
    // Cancel or a failed save keeps the current model.
    if (!maybeSave())
        return;
    resetDocument();
}

void Mero3KApp::slotFileOpen()
{
    // Asked before the file dialog, so a cancelled question never shows it.
    if (!maybeSave())
        return;
    view_->suspendView();
    statusBar()->showMessage(tr("Opening file..."));
    // Surrounding spaces are trimmed off; a name that is empty after trimming counts as cancelled.
    const QString name = openFileName(this, QString(), QString(),
                                      tr("Mero3K-Files (*.m3k);;old Mero3K-Files (*.mbr);;XML-Files (*.xml);;All Files (*.*)"))
                             .trimmed();
    if (name.isEmpty()) {
        statusBar()->showMessage(tr("Opening aborted"), 2000);
    } else if (doc_->load(name)) {
        updateCaption();
        statusBar()->showMessage(tr("Loaded document: ") + name, 2000);
        // After the status message, so the box appears over a window that already shows the loaded
        // document.
        reportLoadWarnings(loadWarnings());
    } else {
        statusBar()->showMessage(tr("Ready."));
        reportFileError();
    }
    view_->resumeView();
}

void Mero3KApp::slotFileSave()
{
    // The view stays suspended while saveDocument may show dialogs.
    view_->suspendView();
    statusBar()->showMessage(tr("Saving file..."));
    saveDocument();
    // Replaced only when saveDocument left the "Saving file..." text; "Saving aborted" stays for
    // its 2000 ms.
    if (statusBar()->currentMessage() == tr("Saving file..."))
        statusBar()->showMessage(tr("Ready."));
    view_->resumeView();
}

void Mero3KApp::slotFileSaveAs()
{
    view_->suspendView();
    statusBar()->showMessage(tr("Saving file under new filename..."));
    // Always asks for a name, even when the document has one, starting from the current name.
    const QString name = askSaveName(doc_->fileName);
    if (name.isEmpty()) {
        statusBar()->showMessage(tr("Saving aborted"), 2000);
    } else {
        const bool saved = doc_->saveAs(name);
        updateCaption();
        statusBar()->showMessage(tr("Ready."));
        if (!saved)
            reportFileError();
    }
    view_->resumeView();
}

void Mero3KApp::slotFileClose()
{
    statusBar()->showMessage(tr("Closing file..."));
    // Closing resets the document to defaults; the window stays open.
    if (maybeSave())
        resetDocument();
    statusBar()->showMessage(tr("Ready."));
}

void Mero3KApp::slotFilePrint()
{
    statusBar()->showMessage(tr("Printing..."));
    view_->printField(this);
    statusBar()->showMessage(tr("Ready."));
}

void Mero3KApp::slotFileQuit()
{
    statusBar()->showMessage(tr("Exiting application..."));
    bool quit = false;
    // A modified document gets only the save question, not a second confirmation.
    if (doc_->isModified()) {
        // The question about the changes is the confirmation.
        quit = maybeSave();
    } else if (!doc_->confirmQuit) {
        quit = true;
    } else {
        QMessageBox box(QMessageBox::Information, tr("Quit..."), tr("Do you really want to quit?"),
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setEscapeButton(QMessageBox::Cancel);
        quit = box.exec() == QMessageBox::Ok;
    }
    if (quit) {
        // Set only for the duration of close(), so closeEvent skips its own question for this
        // close and any later close asks again.
        closeConfirmed_ = true;
        close();
        closeConfirmed_ = false;
    }
    statusBar()->showMessage(tr("Ready."));
}

void Mero3KApp::closeWithoutQuestion()
{
    // closeConfirmed_ is left set and the view is not resumed.
    view_->suspendView();
    closeConfirmed_ = true;
    close();
}

void Mero3KApp::closeEvent(QCloseEvent* event)
{
    // The frame limit of the command line ends the program without a question.
    if (!view_->runner->closingAtFrameLimit && !closeConfirmed_ && doc_->isModified()) {
        // Asks only when the document is modified and neither a confirmed close nor the
        // frame-limit exit is under way; the view is paused during the question.
        view_->suspendView();
        const bool go = maybeSave();
        view_->resumeView();
        if (!go) {
            // An ignored event keeps the window open and the help windows too.
            event->ignore();
            return;
        }
    }
    event->accept();
    // Help windows go with the main window, so nothing keeps the program
    // (and a hidden run) alive.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Closes every top-level help window, not only the one in helpWindow_.
        if (qobject_cast<HelpWindow*>(window))
            window->close();
    }
}

// ---- Bars, full screen, help ----

void Mero3KApp::toggleBar(QWidget* bar, const QString& message, bool on)
{
    // The toggle message is replaced by Ready. within the same call.
    statusBar()->showMessage(message);
    bar->setVisible(on);
    statusBar()->showMessage(tr("Ready."));
}

void Mero3KApp::slotViewToolBar(bool on) { toggleBar(fileToolbar, tr("Toggle file toolbar..."), on); }
void Mero3KApp::slotViewDisplayBar(bool on) { toggleBar(displayToolbar, tr("Toggle display toolbar..."), on); }
void Mero3KApp::slotViewSimBar(bool on) { toggleBar(simulationToolbar, tr("Toggle simulation toolbar..."), on); }
// The status bar goes through the same helper; when it is hidden, the messages land on a bar that
// is not shown.
void Mero3KApp::slotViewStatusBar(bool on) { toggleBar(statusBar(), tr("Toggle statusbar..."), on); }

void Mero3KApp::slotFullScreen()
{
    // The order of this array is the order of barsBeforeFullScreen_: entry i records bar i.
    QWidget* const bars[] = {statusBar(), menuBar(), fileToolbar, displayToolbar, simulationToolbar};
    // Leaving full screen: value(i, true) shows any bar with no recorded entry.
    if (isFullScreen()) {
        // Back to the bars the user had, not to all of them.
        for (size_t i = 0; i < std::size(bars); ++i)
            bars[i]->setVisible(barsBeforeFullScreen_.value(qsizetype(i), true));
        // Returns to the normal state, whatever the window state was before full screen.
        showNormal();
    } else {
        // isHidden, not isVisible: a window not shown yet (-full on the
        // command line) has every bar invisible but none hidden.
        barsBeforeFullScreen_.clear();
        for (QWidget* bar : bars) {
            barsBeforeFullScreen_.append(!bar->isHidden());
            bar->hide();
        }
        // Bars are hidden before the switch, so the full-screen window shows only the view.
        showFullScreen();
    }
}

void Mero3KApp::openHelp(const QString& page)
{
    // The string-based SLOT needs slotHelpClose to be declared as a slot; showHelpWindow receives
    // the current help window in helpWindow_.
    showHelpWindow(helpWindow_, page, this, SLOT(slotHelpClose()));
}

// Page paths go through tr, so a translation can name a page in its own language.
void Mero3KApp::slotHelpHandbook() { openHelp(tr("docs/en/index.html")); }
void Mero3KApp::slotHelpManual() { openHelp(tr("docs/en/manual.html")); }
void Mero3KApp::slotHelpExamples() { openHelp(tr("docs/en/examples.html")); }

void Mero3KApp::slotHelpClose()
{
    // Dropping the connections and the pointer keeps the destructor from touching a help window
    // that has closed.
    if (helpWindow_)
        helpWindow_->disconnect(this);
    helpWindow_ = nullptr;
}

void Mero3KApp::slotHelpAbout()
{
    // The version text comes from kVersion, as in the title.
    QMessageBox::about(this, tr("About..."),
                       tr("Mero3K\nVersion ") + QLatin1String(kVersion)
                           + tr("\n\nSimulation of two-dimensional wave fields with the Functional "
                                "Transformation Method.\nThe field is expanded into the harmonics of the "
                                "room, each simulated by a recursive filter of second order."));
}

void Mero3KApp::slotSaveExit()
{
    // Connected to aboutToQuit in the constructor.
    view_->runner->closeFiles();
}
