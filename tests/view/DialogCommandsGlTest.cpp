// The view's dialog commands end to end: each command opens its real
// dialog, the test edits it through its widgets and presses OK or Cancel,
// answers the questions about a running simulation, and then checks the
// document, both models, the run, the mesh grid and the files. Needs a GL
// context, so it runs under a virtual display.

#include "AbsorptionPanel.h"
#include "AlgorithmDialog.h"
#include "ColorDialog.h"
#include "DocumentSettings.h"
#include "ExcitationDialog.h"
#include "ExcitationPosition.h"
#include "ExportDialog.h"
#include "MeshgridDialog.h"
#include "ModalDriver.h"
#include "ModelValidation.h"
#include "Mero3KDoc.h"
#include "Mero3KView.h"
#include "MovieOptions.h"
#include "OutputDialog.h"
#include "PhysicsDialog.h"
#include "SimulationModel.h"
#include "SmallRun.h"
#include "SimulationRun.h"
#include "StatusTimeDialog.h"
#include "WallAbsorption.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Each expected box in the form the modal log holds it: window title and text joined by '|',
// compared whole against modalLog().
const QString kBoundaryQuestion =
    QStringLiteral("Question ?|Simulation is running !\n Should it adopt the new boundary conditions ?");
const QString kPropertiesWarning =
    QStringLiteral("Warning !|Simulation is running !\n Should a new simulation with new properties be started ?");
const QString kAlgorithmWarning = QStringLiteral(
    "Warning !|Simulation is running !\n Should this simulation be stopped and a new one with different properties "
    "be started ?");
const QString kResolutionWarning = QStringLiteral(
    "Warning !|Simulation is running !\n Should this simulation be stopped and a new one with changed resolution be "
    "started ?");
// Logged when the engine cannot build a grid for the room at the chosen resolution; every row
// answers it with OK.
const QString kMeshGridError = QStringLiteral("Error !!!|Meshgrid could not be generated !");

// Run states as the data tables name them.
constexpr int kStopped = RunController::Stopped;
constexpr int kRunning = RunController::Running;
constexpr int kPaused = RunController::Paused;
constexpr int kRecording = RunController::Recording;

// Whether the timer runs in `state` once a command is over.
bool ticking(int state)
{
    // Paused and Stopped leave the timer off, so the checks compare timerId != 0 against this.
    return state == kRunning || state == kRecording;
}

// Ticks every run of these tests does before its command.
constexpr int kTicks = 5;

// The fixture's output writes 16-bit mono WAV: a 44-byte header and two bytes a sample.
qint64 wavSize(int samples)
{
    // With one sample written per tick, a run of kTicks = 5 ticks leaves 44 + 2 * 5 = 54 bytes.
    return 44 + 2 * qint64(samples);
}

// Physics edits the running-simulation questions tell apart.
enum PhysicsChange { Boundary = 1, Shape = 2, DampingSwitch = 4, Dispersion = 8, SpeedOfSound = 16 };

void typeInto(QLineEdit* field, const QString& text)
{
    // Selecting first makes the typed text replace the field's content instead of being inserted.
    // The keystrokes reach the field as a user's would, unlike setText.
    field->selectAll();
    QTest::keyClicks(field, text);
}

// Answers the next message box with "YES", "NO" or "OK", or closes it by its window ("close").
void answer(const QString& how)
{
    // The closing path logs the box itself, so every answer style leaves the same caption|text
    // entry for the row to compare.
    if (how != QLatin1String("close")) {
        answerNextMessageBox(how);
        return;
    }
    // Closing by the window gives neither YES nor NO; the rows expect the command to treat it as a
    // refusal.
    onNextModal([](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            modalLog().append(box->windowTitle() + u'|' + box->text());
        modal->close();
    });
}

// An edit of each dialog that changes one stored value of the small model.
void editOneValue(QDialog* dialog)
{
    // Each branch changes exactly one stored value. A dialog with no branch leaves a marker in the
    // log, so a row comparing the log against an expected list fails instead of passing without an
    // edit.
    if (auto* d = qobject_cast<PhysicsDialog*>(dialog))
        d->tableParameters_2->item(0, 1)->setText(QStringLiteral("100000"));
    else if (auto* d = qobject_cast<AlgorithmDialog*>(dialog))
        d->editMaxNumber->setText(QStringLiteral("150"));
    else if (auto* d = qobject_cast<ExcitationDialog*>(dialog))
        d->editAmplitude->setText(QStringLiteral("0.5"));
    else if (auto* d = qobject_cast<OutputDialog*>(dialog))
        d->radioV1->click();
    else if (auto* d = qobject_cast<MeshgridDialog*>(dialog))
        d->editAmplification->setText(QStringLiteral("3"));
    else if (auto* d = qobject_cast<ColorDialog*>(dialog))
        d->sliderColourDepth->setValue(1000);
    else if (auto* d = qobject_cast<ExcitationPosition*>(dialog))
        d->lineHeight->setText(QStringLiteral("2.5"));
    else if (auto* d = qobject_cast<MovieOptions*>(dialog))
        d->editFilename->setText(QStringLiteral("frames"));
    else if (auto* d = qobject_cast<StatusTimeDialog*>(dialog))
        d->comboTime->setCurrentIndex(2);
    else if (auto* d = qobject_cast<ExportDialog*>(dialog))
        d->lineEdit1->setText(QStringLiteral("other.m"));
    else
        modalLog().append(QStringLiteral("<no edit for %1>").arg(dialog->metaObject()->className()));
}

QStringList fileLines(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // After a final line feed the split leaves one empty last element;
    // exportWritesTheFieldOfTheRun checks and drops it.
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

int countPixels(const QImage& image, QRgb colour)
{
    // Counts exact matches only, so shaded or blended pixels of another colour are not included;
    // qRgb gives opaque colours, matching what pixel() returns for an opaque image.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour ? 1 : 0;
    return count;
}

} // namespace

class DialogCommandsGlTest : public QObject {
    Q_OBJECT

public:
    // QTEST_MAIN calls initMain before the application object exists, so the surface format is in
    // place before any GL context is made.
    static void initMain() { Mero3KView::setDefaultSurfaceFormat(); }

private slots:
    void init();
    void cleanup();

    void everyCommandKeepsOrMarksTheDocument_data();
    void everyCommandKeepsOrMarksTheDocument();

    void physicsWhileStoppedRebuildsTheRunningModelAtOnce();
    void aRoomWithoutAGridLeavesEveryCommandUsable();
    void physicsDuringARun_data();
    void physicsDuringARun();
    void anAdoptedBoundaryIsCoupledAsAFreshPreparation_data();
    void anAdoptedBoundaryIsCoupledAsAFreshPreparation();
    void absorbingWallsAreAdoptedDuringARun();

    void algorithmAsksDuringARun_data();
    void algorithmAsksDuringARun();
    void algorithmSetsFramesPerTick_data();
    void algorithmSetsFramesPerTick();

    void excitationsAndOutputs_data();
    void excitationsAndOutputs();

    void amplificationActsAtOnce_data();
    void amplificationActsAtOnce();
    void resolutionChange_data();
    void resolutionChange();
    void anUnchangedResolutionNeverAsksNorRebuilds();
    void theLargestResolution_data();
    void theLargestResolution();
    void aResolutionTheRoomCannotTakeIsRefused_data();
    void aResolutionTheRoomCannotTakeIsRefused();

    void coloursChangeAtOnceDuringARun();
    void markersFollowAtOnceDuringARun();
    void statusTimeLabelChangesAtOnce_data();
    void statusTimeLabelChangesAtOnce();
    void movieOptionsAreStored();

    void exportWithoutAPreparedRunWritesNothing_data();
    void exportWithoutAPreparedRunWritesNothing();
    void exportWritesTheFieldOfTheRun_data();
    void exportWritesTheFieldOfTheRun();
    void anExistingFileIsOverwrittenOnlyAfterYes_data();
    void anExistingFileIsOverwrittenOnlyAfterYes();
    void aTriangleExportMarksTheOutsideAsNaN();
    void aCircleExportWritesItsRings();
    void anUnwritableExportFileIsReported();

private:
    // Brings the view into `state` with kTicks steps done (none when Stopped).
    void enterState(int state);
    QString outputFile() const { return run_.outputFile(); }
    // Runs the command `slot`; true when every queued dialog and box was handled.
    bool command(const char* slot);
    // The next modal must be a `Dialog` opened by the command's frame: `edit`
    // runs on it, then OK (or Cancel) is pressed.
    template <typename Dialog>
    void expectDialog(std::function<void(Dialog&)> edit, bool accept = true);
    // A mark on the running model's mesh grid that only a rebuild removes.
    void markGrid();
    bool gridMarked() const;
    bool gridIsFlat() const;
    // After YES to a question that promises a new run: the new run has
    // started (Running) or waits for Pause (`before` Paused), at sample 0 on
    // a flat grid, and the status bar shows its time.
    void expectANewRun(int before);

    // Opened for every row in init and closed in cleanup, so each row starts from the fixture's
    // small model and a stopped view.
    SmallRun run_;
};

void DialogCommandsGlTest::init()
{
    QVERIFY(run_.open());
}

void DialogCommandsGlTest::cleanup()
{
    // A modal a failed row waited for in vain is given up after its
    // deadline, so the next row starts with an empty queue.
    const bool handled = allModalsHandled();
    // handled is read before the wait: a modal still pending at the row's end fails this row,
    // while the wait lets the queue drain before the next row.
    QTRY_VERIFY_WITH_TIMEOUT(allModalsHandled(), 15000);
    QVERIFY(handled);
    run_.close();
}

void DialogCommandsGlTest::enterState(int state)
{
    // A stopped view has no run, so no ticks are done and the sample counter stays as it is.
    if (state == kStopped)
        return;
    // Recording asks two questions before it starts. The log is cleared afterwards, so the rows
    // compare only what their own command logs.
    if (state == kRecording) {
        answerNextMessageBox(QStringLiteral("YES")); // the set of images
        answerNextMessageBox(QStringLiteral("YES")); // create the directory
        QMetaObject::invokeMethod(run_.view, "slotRecord");
        clearModalLog();
    } else {
        run_.view->slotPlay();
    }
    // The ticks come before any pause, so a paused run also stands at sample kTicks.
    run_.tick(kTicks);
    // slotPause toggles: it pauses a running view here and resumes a paused one in expectANewRun.
    if (state == kPaused)
        QMetaObject::invokeMethod(run_.view, "slotPause");
    QCOMPARE(run_.view->runner->runState, state);
}

bool DialogCommandsGlTest::command(const char* slot)
{
    // invokeMethod returns false for an unknown slot name, and the && then skips the modal check;
    // true needs both.
    return QMetaObject::invokeMethod(run_.view, slot) && allModalsHandled();
}

template <typename Dialog>
void DialogCommandsGlTest::expectDialog(std::function<void(Dialog&)> edit, bool accept)
{
    // The handler runs later, while the command's modal is open, so it captures the view and the
    // arguments, not this.
    QPointer<Mero3KView> view = run_.view;
    onNextModal([view, edit, accept](QWidget* modal) {
        // With Dialog = QDialog any dialog the command opens passes, as
        // everyCommandKeepsOrMarksTheDocument needs. A dialog of another type is logged and closed
        // so the command still returns.
        auto* dialog = qobject_cast<Dialog*>(modal);
        if (!dialog) {
            modalLog().append(QStringLiteral("<unexpected %1>").arg(modal->metaObject()->className()));
            modal->close();
            return;
        }
        // The frame: the view's own window-modal child, the run held, the view blank.
        if (dialog->parentWidget() != view || dialog->windowModality() != Qt::WindowModal || !view->blank
            || view->runner->timerId != 0)
            modalLog().append(QStringLiteral("<frame broken>"));
        // Rows may pass an empty function ({}) to press a button without editing; calling it
        // unchecked would throw std::bad_function_call.
        if (edit)
            edit(*dialog);
        // The template keyword is needed because findChild is called on a dependent type. The
        // buttons are looked up by object name.
        auto* button = dialog->template findChild<QPushButton*>(accept ? QStringLiteral("buttonOk")
                                                                       : QStringLiteral("buttonCancel"));
        if (!button) {
            modalLog().append(QStringLiteral("<no button>"));
            dialog->reject();
            return;
        }
        button->click();
        // A dialog that refuses to close on its own button is logged and rejected, so the command
        // can finish and the row fails on its log.
        if (dialog->isVisible()) {
            modalLog().append(QStringLiteral("<dialog stayed open>"));
            dialog->reject();
        }
    });
}

void DialogCommandsGlTest::markGrid()
{
    // Vertices are stored as x, y, z triples (gridIsFlat reads heights at 3*i+2), so index 2 is
    // the height of the first vertex. 123 is a height no flat grid has.
    run_.view->runner->runningModel->meshGrid->vertices[2] = 123.0f;
}

bool DialogCommandsGlTest::gridMarked() const
{
    const MeshGrid* grid = run_.view->runner->runningModel->meshGrid.get();
    // A model without a grid counts as unmarked.
    return grid && grid->vertices[2] == 123.0f;
}

void DialogCommandsGlTest::expectANewRun(int before)
{
    const SimulationModel& running = *run_.view->runner->runningModel;
    // A paused run is replaced by a new paused one; a running or recording run gives way to a
    // plain running one, as the new run is not recording.
    const int after = before == kPaused ? kPaused : kRunning;
    QCOMPARE(run_.view->runner->runState, after);
    QCOMPARE(run_.view->runner->timerId != 0, after == kRunning);
    QCOMPARE(running.sampleCounter, 0);
    QVERIFY(gridIsFlat());
    // The view must have switched its buffers to the new grid, not kept the old count.
    QCOMPARE(run_.view->vertexCount, running.meshGrid->vertexCount);
    QCOMPARE(run_.view->labelTime->text(), QStringLiteral(" 0.000 sec. "));
    // Resuming and ticking twice shows the new run really advances: sample 0 plus 2 ticks gives 2.
    if (after == kPaused)
        QMetaObject::invokeMethod(run_.view, "slotPause");
    QCOMPARE(run_.view->runner->runState, kRunning);
    QVERIFY(run_.view->runner->timerId != 0);
    run_.tick(2);
    QCOMPARE(running.sampleCounter, 2);
}

bool DialogCommandsGlTest::gridIsFlat() const
{
    const MeshGrid* grid = run_.view->runner->runningModel->meshGrid.get();
    // No grid counts as not flat, so rows that require a rebuilt grid fail when none exists.
    if (!grid)
        return false;
    for (int i = 0; i < grid->vertexCount; ++i) {
        // Only heights are checked; a fresh run starts from a field at rest.
        if (grid->vertices[3 * size_t(i) + 2] != 0.0f)
            return false;
    }
    return true;
}

// ---- The frame: a document changes only through an accepted edit ----

void DialogCommandsGlTest::everyCommandKeepsOrMarksTheDocument_data()
{
    // running selects the start state; accept picks OK or Cancel; edit says whether editOneValue
    // changes a value first.
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("example");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("edit");
    // Ten commands, each with 4 documents × 2 rows plus 3 more rows: 11 rows per command, 110 in
    // all.
    const char* commands[] = {"slotPhysics",      "slotAlgorithm",        "slotExcitations",
                              "slotOutput",       "slotMeshGrid",         "slotChangeColors",
                              "slotMovieOptions", "slotStatusTimeDialog", "slotExcitationPositions",
                              "slotExportMatlab"};
    // The small model, and documents whose values the dialogs show rounded
    // or in other forms: shared stereo file, triangle with a generator, circle.
    const QString examples[] = {QString(), QStringLiteral("rectangle-stereo.m3k"), QStringLiteral("triangle.m3k"),
                                QStringLiteral("circular-membrane.m3k")};
    for (const char* slot : commands) {
        for (const QString& example : examples) {
            // An empty example stands for the fixture's own small model, which needs no loading.
            const QString document = example.isEmpty() ? QStringLiteral("small model") : example;
            QTest::addRow("%s, %s, OK without edits", slot, qPrintable(document))
                << slot << example << false << true << false;
            QTest::addRow("%s, %s, Cancel after an edit", slot, qPrintable(document))
                << slot << example << false << false << true;
        }
        // Runs use the small model only, so the running rows check the run's state and sample
        // count.
        QTest::addRow("%s, running, OK without edits", slot) << slot << QString() << true << true << false;
        QTest::addRow("%s, running, Cancel after an edit", slot) << slot << QString() << true << false << true;
        QTest::addRow("%s, OK after an edit", slot) << slot << QString() << false << true << true;
    }
}

void DialogCommandsGlTest::everyCommandKeepsOrMarksTheDocument()
{
    QFETCH(QString, slot);
    QFETCH(QString, example);
    QFETCH(bool, running);
    QFETCH(bool, accept);
    QFETCH(bool, edit);
    // QVERIFY2 prints the document's own load error when an example cannot be read.
    if (!example.isEmpty())
        QVERIFY2(run_.doc->load(QStringLiteral(MERO3K_SOURCE_DIR "/examples/") + example),
                 qPrintable(run_.doc->lastError().text()));
    enterState(running ? kRunning : kStopped);
    // Loading and starting a run must not mark the document, or the checks below would not say
    // anything about the dialog.
    QVERIFY(!run_.doc->isModified());
    const QByteArray before = run_.doc->contents();

    // Typed as QDialog, one handler serves all ten commands; editOneValue picks the edit by the
    // dialog's real class.
    expectDialog<QDialog>(
        [edit](QDialog& dialog) {
            if (edit)
                editOneValue(&dialog);
        },
        accept);
    // Without a prepared run the export has nothing to write; during a run
    // the algorithm asks whatever was edited.
    const bool exporting = slot == QLatin1String("slotExportMatlab");
    // An accepted export with no run has nothing to write and shows an error, answered with OK. An
    // accepted algorithm dialog during a run asks its warning even without an edit, answered with
    // NO so the run goes on.
    const bool refused = exporting && accept && !running;
    const bool asked = slot == QLatin1String("slotAlgorithm") && accept && running;
    if (refused)
        answerNextMessageBox(QStringLiteral("OK"));
    if (asked)
        answerNextMessageBox(QStringLiteral("NO"));
    QVERIFY(command(qPrintable(slot)));

    if (refused) {
        // The error's text is not fixed here, only its caption, and there must be exactly one box.
        QCOMPARE(modalLog().size(), 1);
        QVERIFY(modalLog().value(0).startsWith(QStringLiteral("Error !!!|")));
    } else {
        QCOMPARE(modalLog(), asked ? QStringList{kAlgorithmWarning} : QStringList());
    }
    // The export's file, wavefield2D.m in the working directory under the name the unedited dialog
    // holds, appears only after an accepted export during a run.
    if (exporting)
        QCOMPARE(QFileInfo::exists(QStringLiteral("wavefield2D.m")), accept && running);
    // A cancelled edit or an OK without an edit must leave the document byte for byte as it was.
    // On the documents whose values the dialogs show rounded, this checks that OK writes back
    // nothing that was only displayed differently.
    const bool changed = accept && edit;
    QCOMPARE(run_.doc->isModified(), changed);
    if (changed)
        QVERIFY(run_.doc->contents() != before);
    else
        QCOMPARE(run_.doc->contents(), before);
    // Every command clears the blank it set for its dialog, whatever the answer.
    QVERIFY(!run_.view->blank);
    QCOMPARE(run_.view->runner->runState, running ? kRunning : kStopped);
    // No tick happened while the dialog was open, so a resumed run still stands at kTicks.
    if (running) {
        QVERIFY(run_.view->runner->timerId != 0);
        QCOMPARE(run_.view->runner->runningModel->sampleCounter, kTicks);
    }
}

// ---- Physics ----

void DialogCommandsGlTest::physicsWhileStoppedRebuildsTheRunningModelAtOnce()
{
    // At resolution 8 each side of the square small model has 16 vertices: 2 × resolution, as
    // resolution 12 gives 24 × 24 below.
    QCOMPARE(run_.view->vertexCount, 16 * 16);
    // The room is 6 m × 6 m; a length of 3 m in x halves the columns, 16 × 3/6 = 8, while the rows
    // stay 16.
    expectDialog<PhysicsDialog>([](PhysicsDialog& d) {
        // Length in x: the grid follows the room's proportions.
        d.tableParameters_2->item(4, 1)->setText(QStringLiteral("3"));
    });
    QVERIFY(command("slotPhysics"));
    QCOMPARE(modalLog(), QStringList());
    QCOMPARE(run_.doc->model->sizeX, 3.0);
    QCOMPARE(run_.view->runner->runningModel->sizeX, 3.0);
    QCOMPARE(run_.view->runner->runState, kStopped);
    QVERIFY(run_.view->runner->runningModel->meshGrid);
    QCOMPARE(run_.view->runner->runningModel->meshGrid->columns, 8);
    QCOMPARE(run_.view->runner->runningModel->meshGrid->rows, 16);
    // The view's vertex count follows the rebuild at once, with no run started.
    QCOMPARE(run_.view->vertexCount, 8 * 16);
    QVERIFY(gridIsFlat());
    QVERIFY(run_.doc->isModified());
}

void DialogCommandsGlTest::aRoomWithoutAGridLeavesEveryCommandUsable()
{
    // A room a hundredth of a metre wide has no grid column at resolution 8.
    expectDialog<PhysicsDialog>(
        [](PhysicsDialog& d) { d.tableParameters_2->item(4, 1)->setText(QStringLiteral("0.01")); });
    // The OK answers the mesh grid error the 0.01 m room causes.
    answerNextMessageBox(QStringLiteral("OK"));
    QVERIFY(command("slotPhysics"));
    QCOMPARE(modalLog(), QStringList{kMeshGridError});
    // The room is stored even though no grid could be built; the view must still render without
    // one.
    QVERIFY(!run_.view->runner->runningModel->meshGrid);
    QVERIFY(!run_.view->renderScene(QSize(32, 32)).isNull());

    // The commands that touch the grid find none and go on.
    expectDialog<MeshgridDialog>([](MeshgridDialog& d) { d.editAmplification->setText(QStringLiteral("2")); });
    QVERIFY(command("slotMeshGrid"));
    // The amplification is stored on the running model although there is no grid to scale.
    QCOMPARE(run_.view->runner->runningModel->amplification, 2.0);
    expectDialog<ColorDialog>([](ColorDialog& d) { d.sliderColourDepth->setValue(900); });
    QVERIFY(command("slotChangeColors"));
    expectDialog<ExcitationDialog>([](ExcitationDialog& d) { typeInto(d.lineEdit8, QStringLiteral("2")); });
    QVERIFY(command("slotExcitations"));
    // Stopped, so the running model takes the excitation's new x at once.
    QCOMPARE(run_.view->runner->runningModel->excitations[0].x, 2.0);
    // Without a prepared run the export shows an error, the second entry in the log after the grid
    // error.
    expectDialog<ExportDialog>({});
    answerNextMessageBox(QStringLiteral("OK"));
    QVERIFY(command("slotExportMatlab"));
    QCOMPARE(modalLog().size(), 2);
    QVERIFY(modalLog().value(1).startsWith(QStringLiteral("Error !!!|")));
    QVERIFY(!QFileInfo::exists(run_.doc->settings.exportfile.filename));
    QVERIFY(!run_.view->renderScene(QSize(32, 32)).isNull());

    // A room of a buildable size gets its grid again.
    expectDialog<PhysicsDialog>(
        [](PhysicsDialog& d) { d.tableParameters_2->item(4, 1)->setText(QStringLiteral("6")); });
    // 6 m restores the 16 × 16 grid, and no new box appears: the log still holds two entries.
    QVERIFY(command("slotPhysics"));
    QCOMPARE(modalLog().size(), 2);
    QVERIFY(run_.view->runner->runningModel->meshGrid);
    QCOMPARE(run_.view->vertexCount, 16 * 16);
    // The colour depth set while the grid was missing, 0.9, times the amplification 2 also set
    // then: both edits reach the rebuilt grid.
    QCOMPARE(run_.view->runner->runningModel->meshGrid->gradientDepth, 0.9 * 2.0);
}

void DialogCommandsGlTest::physicsDuringARun_data()
{
    // changes holds PhysicsChange bits; answers are queued in order for the boxes that come;
    // questions is the log expected; adopted and restarted say which answer took effect.
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("changes");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<bool>("adopted");
    QTest::addColumn<bool>("restarted");
    // Short names for the three possible logs: the boundary question alone, the properties warning
    // alone, or both in that order.
    const QStringList q{kBoundaryQuestion};
    const QStringList w{kPropertiesWarning};
    const QStringList qw{kBoundaryQuestion, kPropertiesWarning};
    // Each row's answers go to the boxes in the order they appear.
    QTest::newRow("boundary, YES") << kRunning << int(Boundary) << QStringList{"YES"} << q << true << false;
    QTest::newRow("boundary, NO") << kRunning << int(Boundary) << QStringList{"NO"} << q << false << false;
    QTest::newRow("boundary, box closed") << kRunning << int(Boundary) << QStringList{"close"} << q << false << false;
    QTest::newRow("boundary while paused, YES") << kPaused << int(Boundary) << QStringList{"YES"} << q << true << false;
    QTest::newRow("shape, YES") << kRunning << int(Shape) << QStringList{"YES"} << w << false << true;
    QTest::newRow("shape, NO") << kRunning << int(Shape) << QStringList{"NO"} << w << false << false;
    QTest::newRow("shape, box closed") << kRunning << int(Shape) << QStringList{"close"} << w << false << false;
    QTest::newRow("damping switch, YES") << kRunning << int(DampingSwitch) << QStringList{"YES"} << w << false
                                         << true;
    QTest::newRow("damping switch while paused, YES") << kPaused << int(DampingSwitch) << QStringList{"YES"} << w
                                                      << false << true;
    QTest::newRow("damping switch while paused, NO") << kPaused << int(DampingSwitch) << QStringList{"NO"} << w
                                                     << false << false;
    QTest::newRow("dispersion switch, YES") << kRunning << int(Dispersion) << QStringList{"YES"} << w << false
                                            << true;
    // Both kinds of change ask the boundary question first and the properties warning second; the
    // two answers decide the two outcomes independently.
    QTest::newRow("boundary and shape, YES YES") << kRunning << int(Boundary | Shape) << QStringList{"YES", "YES"}
                                                 << qw << true << true;
    QTest::newRow("boundary and shape, YES NO") << kRunning << int(Boundary | Shape) << QStringList{"YES", "NO"}
                                                << qw << true << false;
    QTest::newRow("boundary and shape, NO YES") << kRunning << int(Boundary | Shape) << QStringList{"NO", "YES"}
                                                << qw << false << true;
    // Neither taken: the run keeps both its old boundary and its old properties.
    QTest::newRow("boundary and damping, NO NO") << kRunning << int(Boundary | DampingSwitch)
                                                 << QStringList{"NO", "NO"} << qw << false << false;
    QTest::newRow("shape while recording, YES") << kRecording << int(Shape) << QStringList{"YES"} << w << false
                                                << true;
    QTest::newRow("boundary while recording, YES") << kRecording << int(Boundary) << QStringList{"YES"} << q << true
                                                   << false;
    // A changed speed of sound asks nothing; it waits for the next start, as the check on wave
    // shows.
    QTest::newRow("speed of sound only") << kRunning << int(SpeedOfSound) << QStringList{} << QStringList{} << false
                                         << false;
    QTest::newRow("speed of sound only, paused") << kPaused << int(SpeedOfSound) << QStringList{} << QStringList{}
                                                 << false << false;
}

void DialogCommandsGlTest::physicsDuringARun()
{
    QFETCH(int, state);
    QFETCH(int, changes);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, questions);
    QFETCH(bool, adopted);
    QFETCH(bool, restarted);
    enterState(state);
    // The reference is held across the command, so after a restart the checks below read the new
    // run's values through this same object.
    const SimulationModel& running = *run_.view->runner->runningModel;
    // Kept to show that an edited speed of sound does not reach a running model.
    const double wave = running.wave;

    expectDialog<PhysicsDialog>([changes](PhysicsDialog& d) {
        if (changes & Boundary)
            d.sliderLeft->setValue(800); // all four sides share the factor
        if (changes & Shape)
            d.radioCirc->click();
        if (changes & DampingSwitch)
            d.checkD1->click();
        if (changes & Dispersion)
            d.checkDispersion->click();
        if (changes & SpeedOfSound)
            d.tableParameters_2->item(0, 1)->setText(QStringLiteral("100000"));
    });
    // All answers are queued before the command, since the boxes open inside it.
    for (const QString& how : answers)
        answer(how);
    QVERIFY(command("slotPhysics"));
    QCOMPARE(modalLog(), questions);
    // The document takes every edit whatever the answers say; only the run depends on them.
    QVERIFY(run_.doc->isModified());
    const SimulationModel& edited = *run_.doc->model;
    // The slider's 800 is read as a factor of 0.8.
    if (changes & Boundary)
        QCOMPARE(edited.reflectionBottom, 0.8);

    if (restarted) {
        // The new run takes the edited model.
        QCOMPARE(running.shape, edited.shape);
        // A restart copies all edited properties into the run, not only the one that caused it.
        QCOMPARE(running.damping1Active, edited.damping1Active);
        QCOMPARE(running.dispersionActive, edited.dispersionActive);
        QCOMPARE(running.reflectionLeft, edited.reflectionLeft);
        // The stopped recording got every image it took.
        if (state == kRecording)
            QCOMPARE(QDir(QStringLiteral("movie")).entryList(QDir::Files).size(), kTicks);
        // state is Running, Paused or Recording here; expectANewRun turns each into its expected
        // new state.
        expectANewRun(state);
        return;
    }
    // Without a restart the run keeps its state, timer and samples.
    QCOMPARE(run_.view->runner->runState, state);
    QCOMPARE(run_.view->runner->timerId != 0, ticking(state));
    QCOMPARE(running.sampleCounter, kTicks);
    // The small model's own values: rectangle (shape 1), no first damping, no dispersion.
    QCOMPARE(running.shape, 1);
    QVERIFY(!running.damping1Active);
    QVERIFY(!running.dispersionActive);
    // Speed and the other coefficients wait for the next start.
    QCOMPARE(running.wave, wave);
    // An adopted boundary gives all four sides 0.8, as the slider sets them together; otherwise
    // the small model's 1.0 stays.
    const double factor = adopted ? 0.8 : 1.0;
    QCOMPARE(running.reflectionLeft, factor);
    QCOMPARE(running.reflectionRight, factor);
    QCOMPARE(running.reflectionTop, factor);
    QCOMPARE(running.reflectionBottom, factor);
    // adjust follows the edited model in every row, whatever was answered.
    QCOMPARE(running.adjust, edited.adjust);
    // wallFeedback is set only on the running model that adopted the new reflections.
    QCOMPARE(running.wallFeedback, adopted);
    if (state == kRunning) {
        // One more tick shows the run was not left stuck.
        run_.tick();
        QCOMPARE(running.sampleCounter, kTicks + 1);
    }
}

void DialogCommandsGlTest::absorbingWallsAreAdoptedDuringARun()
{
    enterState(kRunning);
    const SimulationModel& running = *run_.view->runner->runningModel;
    expectDialog<PhysicsDialog>([](PhysicsDialog& d) {
        // Rows 0 to 3 of the absorption table set all four walls to 0.4.
        d.radioAbsorption->click();
        for (int row = 0; row < 4; ++row)
            d.absorptionPanel->tableAbsorption->item(row, 0)->setText(QStringLiteral("0.4"));
    });
    answerNextMessageBox(QStringLiteral("YES"));
    QVERIFY(command("slotPhysics"));
    QCOMPARE(modalLog(), QStringList{kBoundaryQuestion});
    QCOMPARE(run_.view->runner->runState, kRunning);
    QCOMPARE(running.sampleCounter, kTicks);
    // wallModel 1 is the absorbing wall; unlike adopted reflection factors, it leaves wallFeedback
    // off.
    QCOMPARE(running.wallModel, 1);
    QCOMPARE(running.absorptionTop.alpha[0], 0.4);
    QVERIFY(!running.wallFeedback);
    // The harmonics now decay as absorbing walls make them, the field goes on.
    const Harmonic& h = running.harmonics[static_cast<size_t>(running.harmonicCount - 1)];
    // The last harmonic's wave number squared: k² = (nπ/sizeX)² + (mπ/sizeY)². For n = 1, m = 0 in
    // the 6 m room this is (π/6)² ≈ 0.274. Its frequency is sqrt(wave · k²) / 2π, so wave acts as
    // the squared speed.
    const double k2 = std::pow(h.n * 3.1415926535 / running.sizeX, 2) + std::pow(h.m * 3.1415926535 / running.sizeY, 2);
    const double frequency = std::sqrt(running.wave * k2) / 6.283185307;
    // The harmonic's sigma must be minus half the damping the absorbing walls give at that
    // frequency, so it decays.
    QCOMPARE(h.sigma, -0.5 * wallabsorption::harmonicDamping(running, h, frequency));
    QVERIFY(h.sigma < 0.0);
    // The field goes on from sample kTicks, not from 0.
    run_.tick();
    QCOMPARE(running.sampleCounter, kTicks + 1);
}

void DialogCommandsGlTest::anAdoptedBoundaryIsCoupledAsAFreshPreparation_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("discretization");
    // Shape 1 is the rectangle, 3 the triangle; discretization 1 is impulse-invariant, 2 bilinear.
    QTest::newRow("rectangle, impulse-invariant") << 1 << 1;
    QTest::newRow("rectangle, bilinear") << 1 << 2;
    QTest::newRow("triangle, impulse-invariant") << 3 << 1;
    // A triangle is prepared impulse-invariantly whatever the setting says.
    QTest::newRow("triangle, bilinear setting") << 3 << 2;
}

void DialogCommandsGlTest::anAdoptedBoundaryIsCoupledAsAFreshPreparation()
{
    QFETCH(int, shape);
    QFETCH(int, discretization);
    run_.doc->model->shape = shape;
    run_.doc->model->discretization = discretization;
    // Changed on the document's model directly; modelReplaced lets the view take them up, as a
    // loaded document would.
    run_.doc->modelReplaced();
    enterState(kRunning);

    expectDialog<PhysicsDialog>([](PhysicsDialog& d) {
        d.checkBox9->click(); // each side its own factor
        d.sliderLeft->setValue(900);
        d.sliderRight->setValue(700);
        d.sliderTop->setValue(500);
        // The top side's sign is inverted, turning the slider's 0.5 into -0.5.
        d.checkNTop->click();
        d.sliderBottom->setValue(300);
    });
    answerNextMessageBox(QStringLiteral("YES"));
    QVERIFY(command("slotPhysics"));
    QCOMPARE(modalLog(), QStringList{kBoundaryQuestion});
    const SimulationModel& running = *run_.view->runner->runningModel;
    QCOMPARE(running.reflectionLeft, 0.9);
    QCOMPARE(running.reflectionRight, 0.7);
    QCOMPARE(running.reflectionTop, -0.5);
    QCOMPARE(running.reflectionBottom, 0.3);
    QCOMPARE(run_.view->runner->runState, kRunning);
    QCOMPARE(running.sampleCounter, kTicks);

    // The same model prepared from scratch, without the output file.
    SimulationModel edited(*run_.doc->model);
    // The edited model without outputs, so the fresh preparation opens no output file.
    edited.outputCount = 0;
    SimulationModel fresh;
    // fresh receives the preparation, and the check below requires prepare to return false for it.
    SimulationRun run(fresh);
    RunSettings settings;
    settings.resolution = run_.doc->settings.net.resolution;
    settings.aspectRatio = run_.doc->settings.net.aspectratio;
    // One thread, so the coefficients come from a single deterministic preparation.
    settings.threads = 1;
    QVERIFY(!run.prepare(edited, settings));
    QCOMPARE(running.harmonicCount, fresh.harmonicCount);
    QCOMPARE(running.wallOrdersX, fresh.wallOrdersX);
    QCOMPARE(running.wallOrdersY, fresh.wallOrdersY);
    // The wall coefficients must match exactly, element by element.
    QVERIFY(running.wallCoefLeft == fresh.wallCoefLeft);
    QVERIFY(running.wallCoefRight == fresh.wallCoefRight);
    QVERIFY(running.wallCoefTop == fresh.wallCoefTop);
    QVERIFY(running.wallCoefBottom == fresh.wallCoefBottom);
    QVERIFY(running.wallFeedback);
    QVERIFY(fresh.wallFeedback);
    run.close();

    // The coupled boundary still ticks on from kTicks.
    run_.tick();
    QCOMPARE(running.sampleCounter, kTicks + 1);
}

// ---- Algorithm ----

void DialogCommandsGlTest::algorithmAsksDuringARun_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("restarted");
    // restarted says whether the run is replaced; a stopped view asks nothing and has no run to
    // restart.
    QTest::newRow("running, YES") << kRunning << "YES" << true;
    QTest::newRow("running, NO") << kRunning << "NO" << false;
    QTest::newRow("running, box closed") << kRunning << "close" << false;
    QTest::newRow("paused, YES") << kPaused << "YES" << true;
    QTest::newRow("paused, NO") << kPaused << "NO" << false;
    QTest::newRow("recording, YES") << kRecording << "YES" << true;
    QTest::newRow("recording, NO") << kRecording << "NO" << false;
    QTest::newRow("stopped: no question") << kStopped << QString() << true;
}

void DialogCommandsGlTest::algorithmAsksDuringARun()
{
    QFETCH(int, state);
    QFETCH(QString, answer);
    QFETCH(bool, restarted);
    enterState(state);
    expectDialog<AlgorithmDialog>([](AlgorithmDialog& d) { d.editMaxNumber->setText(QStringLiteral("150")); });
    // ::answer is needed because the fetched QString named answer hides the free function.
    if (!answer.isEmpty())
        ::answer(answer);
    QVERIFY(command("slotAlgorithm"));
    QCOMPARE(modalLog(), state == kStopped ? QStringList() : QStringList{kAlgorithmWarning});
    // The document takes 150 whatever the answer; only the run depends on it.
    QCOMPARE(run_.doc->model->maxHarmonics, 150);
    QVERIFY(run_.doc->isModified());
    const SimulationModel& running = *run_.view->runner->runningModel;
    if (state == kStopped) {
        QCOMPARE(run_.view->runner->runState, kStopped);
        return;
    }
    if (restarted) {
        QCOMPARE(running.maxHarmonics, 150);
        // A recording ends with every image it took written.
        if (state == kRecording)
            QCOMPARE(QDir(QStringLiteral("movie")).entryList(QDir::Files).size(), kTicks);
        // Running and recording restart as Running, paused as Paused.
        expectANewRun(state);
        return;
    }
    QCOMPARE(run_.view->runner->runState, state);
    QCOMPARE(run_.view->runner->timerId != 0, ticking(state));
    // 200 is the small model's value, kept by a run that was not restarted.
    QCOMPARE(running.maxHarmonics, 200);
    QCOMPARE(running.sampleCounter, kTicks);
}

void DialogCommandsGlTest::algorithmSetsFramesPerTick_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("allFrames");
    QTest::addColumn<int>("downsample");
    QTest::addColumn<bool>("newAllFrames");
    QTest::addColumn<QString>("newDownsample");
    QTest::addColumn<int>("expected");
    // expected is the frames per tick: 1 whenever all frames end up on, otherwise the downsample
    // factor typed in. For example, all frames off and "4" typed gives 4.
    QTest::newRow("run: all frames switched off") << true << true << 3 << false << "3" << 3;
    QTest::newRow("run: all frames switched on") << true << false << 3 << true << "3" << 1;
    QTest::newRow("run: new factor") << true << false << 3 << false << "5" << 5;
    QTest::newRow("run: new factor, all frames stay on") << true << true << 3 << true << "5" << 1;
    QTest::newRow("run: all frames off and a new factor") << true << true << 3 << false << "4" << 4;
    QTest::newRow("run: all frames on and a new factor") << true << false << 3 << true << "5" << 1;
    QTest::newRow("run: nothing changed") << true << false << 3 << false << "3" << 3;
    QTest::newRow("stopped: all frames switched off") << false << true << 2 << false << "2" << 2;
    QTest::newRow("stopped: all frames switched on") << false << false << 2 << true << "2" << 1;
    QTest::newRow("stopped: new factor") << false << false << 2 << false << "6" << 6;
}

void DialogCommandsGlTest::algorithmSetsFramesPerTick()
{
    QFETCH(bool, running);
    QFETCH(bool, allFrames);
    QFETCH(int, downsample);
    QFETCH(bool, newAllFrames);
    QFETCH(QString, newDownsample);
    QFETCH(int, expected);
    // Both set on the document before modelReplaced, so the run started below uses them.
    run_.doc->settings.view.allframes = allFrames;
    run_.doc->model->downsample = downsample;
    run_.doc->modelReplaced();
    int counter = 0;
    // An unrelated 7 shows the command sets framesPerTick even when nothing changed and the
    // question is answered NO.
    run_.view->runner->framesPerTick = 7; // whatever a former run left
    if (running) {
        run_.view->slotPlay();
        // One tick advances the run by framesPerTick samples: 1 with all frames on, else the
        // downsample factor.
        run_.tick();
        counter = run_.view->runner->runningModel->sampleCounter;
        QCOMPARE(counter, allFrames ? 1 : downsample);
    }
    expectDialog<AlgorithmDialog>([newAllFrames, newDownsample](AlgorithmDialog& d) {
        // click toggles, so it is used only when the box differs from what the row wants.
        if (d.checkAllFrames->isChecked() != newAllFrames)
            d.checkAllFrames->click();
        d.editFramesPerT->setText(newDownsample);
    });
    // The NO keeps the run going, yet the frames per tick and the running model's downsample
    // change all the same.
    if (running)
        answerNextMessageBox(QStringLiteral("NO"));
    QVERIFY(command("slotAlgorithm"));
    QCOMPARE(run_.view->runner->framesPerTick, expected);
    QCOMPARE(run_.doc->settings.view.allframes, newAllFrames);
    QCOMPARE(run_.doc->model->downsample, newDownsample.toInt());
    QCOMPARE(run_.view->runner->runningModel->downsample, newDownsample.toInt());
    if (running) {
        // The run changes its pace from the next tick on.
        QCOMPARE(run_.view->runner->runState, kRunning);
        run_.tick();
        // For example, with 3 samples done and a new factor 5, the next tick brings the counter to
        // 8.
        QCOMPARE(run_.view->runner->runningModel->sampleCounter, counter + expected);
    }
}

// ---- Excitations and outputs ----

void DialogCommandsGlTest::excitationsAndOutputs_data()
{
    QTest::addColumn<bool>("outputs");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("follows");
    // Five rows each for excitations and outputs: ten in all.
    for (bool outputs : {false, true}) {
        const char* what = outputs ? "outputs" : "excitations";
        // follows is true only when stopped and accepted: only then does the running model take
        // the new records at once.
        QTest::addRow("%s, stopped", what) << outputs << kStopped << true << true;
        QTest::addRow("%s, running", what) << outputs << kRunning << true << false;
        QTest::addRow("%s, paused", what) << outputs << kPaused << true << false;
        QTest::addRow("%s, stopped, Cancel", what) << outputs << kStopped << false << false;
        QTest::addRow("%s, running, Cancel", what) << outputs << kRunning << false << false;
    }
}

void DialogCommandsGlTest::excitationsAndOutputs()
{
    QFETCH(bool, outputs);
    QFETCH(int, state);
    QFETCH(bool, accept);
    QFETCH(bool, follows);
    enterState(state);
    // Snapshot for the cancelled rows, which must leave the document unchanged.
    const QByteArray before = run_.doc->contents();
    // Count 2, and the first record moved to (2, 3).
    if (outputs) {
        // editNumber sets the record count to 2; the first record's fields are then typed as x =
        // 2, y = 3.
        expectDialog<OutputDialog>(
            [](OutputDialog& d) {
                typeInto(d.editNumber, QStringLiteral("2"));
                QTest::keyClick(d.editNumber, Qt::Key_Return);
                typeInto(d.lineEdit8, QStringLiteral("2"));
                typeInto(d.editX2, QStringLiteral("3"));
            },
            accept);
        QVERIFY(command("slotOutput"));
    } else {
        expectDialog<ExcitationDialog>(
            [](ExcitationDialog& d) {
                typeInto(d.editNumber, QStringLiteral("2"));
                QTest::keyClick(d.editNumber, Qt::Key_Return);
                typeInto(d.lineEdit8, QStringLiteral("2"));
                typeInto(d.lineEdit9, QStringLiteral("3"));
            },
            accept);
        QVERIFY(command("slotExcitations"));
    }
    QCOMPARE(modalLog(), QStringList());
    QCOMPARE(run_.view->runner->runState, state);
    QCOMPARE(run_.view->runner->timerId != 0, ticking(state));

    const SimulationModel& edited = *run_.doc->model;
    const SimulationModel& running = *run_.view->runner->runningModel;
    const auto count = [outputs](const SimulationModel& m) { return outputs ? m.outputCount : m.excitationCount; };
    const auto x = [outputs](const SimulationModel& m) { return outputs ? m.outputs[0].x : m.excitations[0].x; };
    const auto y = [outputs](const SimulationModel& m) { return outputs ? m.outputs[0].y : m.excitations[0].y; };
    // The small model's first records before the edit: the output at (3, 4), the excitation at (5,
    // 5).
    const double oldX = outputs ? 3.0 : 5.0;
    const double oldY = outputs ? 4.0 : 5.0;
    if (!accept) {
        QCOMPARE(run_.doc->contents(), before);
        QVERIFY(!run_.doc->isModified());
        QCOMPARE(count(edited), 1);
    } else {
        QVERIFY(run_.doc->isModified());
        QCOMPARE(count(edited), 2);
        QCOMPARE(x(edited), 2.0);
        QCOMPARE(y(edited), 3.0);
    }
    // Stopped, the markers move at once; a run keeps its records until the next start.
    QCOMPARE(count(running), follows ? 2 : 1);
    QCOMPARE(x(running), follows ? 2.0 : oldX);
    QCOMPARE(y(running), follows ? 3.0 : oldY);
    // A run keeps its sample count across the dialog, whichever record kind was edited.
    if (state != kStopped)
        QCOMPARE(running.sampleCounter, kTicks);
    if (state == kRunning && accept) {
        // slotPlay during a run starts again from the document, and only then do the new records
        // appear in the running model.
        run_.view->slotPlay();
        QCOMPARE(count(*run_.view->runner->runningModel), 2);
        QCOMPARE(x(*run_.view->runner->runningModel), 2.0);
    }
}

// ---- Mesh grid ----

void DialogCommandsGlTest::amplificationActsAtOnce_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("stopped") << kStopped;
    QTest::newRow("running") << kRunning;
    QTest::newRow("paused") << kPaused;
}

void DialogCommandsGlTest::amplificationActsAtOnce()
{
    QFETCH(int, state);
    enterState(state);
    // The mark shows the amplification changes the grid's scale without rebuilding it.
    markGrid();
    // Rendered before the command for the paused and running rows, whose picture must change.
    const QImage before = run_.view->renderScene(QSize(64, 48));
    expectDialog<MeshgridDialog>([](MeshgridDialog& d) { d.editAmplification->setText(QStringLiteral("2.5")); });
    QVERIFY(command("slotMeshGrid"));
    QCOMPARE(modalLog(), QStringList());
    QCOMPARE(run_.doc->model->amplification, 2.5);
    QCOMPARE(run_.view->runner->runningModel->amplification, 2.5);
    // The colour cycle follows the height scale.
    QCOMPARE(run_.view->runner->runningModel->meshGrid->gradientDepth,
             run_.doc->settings.net.color.gradientdepth * 2.5);
    // Still marked: the amplification did not rebuild the grid.
    QVERIFY(gridMarked());
    QCOMPARE(run_.view->runner->runState, state);
    QCOMPARE(run_.view->runner->timerId != 0, ticking(state));
    if (state != kStopped)
        QCOMPARE(run_.view->runner->runningModel->sampleCounter, kTicks);
    // The amplification change marks the document even though no question was asked.
    QVERIFY(run_.doc->isModified());
    // Even a paused field is drawn at its new height and in its new colours.
    if (state != kStopped)
        QVERIFY(run_.view->renderScene(QSize(64, 48)) != before);
}

void DialogCommandsGlTest::resolutionChange_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("taken");
    // taken says whether the new resolution is stored; the stopped view asks nothing and takes it.
    QTest::newRow("stopped: no question") << kStopped << QString() << true;
    QTest::newRow("paused, NO") << kPaused << "NO" << false;
    QTest::newRow("paused, box closed") << kPaused << "close" << false;
    QTest::newRow("paused, YES") << kPaused << "YES" << true;
    QTest::newRow("running, NO") << kRunning << "NO" << false;
    QTest::newRow("running, YES") << kRunning << "YES" << true;
    QTest::newRow("recording, NO") << kRecording << "NO" << false;
    QTest::newRow("recording, YES") << kRecording << "YES" << true;
}

void DialogCommandsGlTest::resolutionChange()
{
    QFETCH(int, state);
    QFETCH(QString, answer);
    QFETCH(bool, taken);
    enterState(state);
    markGrid();
    // From 8 to 12: 12 × 2 = 24 vertices a side.
    expectDialog<MeshgridDialog>([](MeshgridDialog& d) { d.spinResolution->setValue(12); });
    if (!answer.isEmpty())
        ::answer(answer);
    QVERIFY(command("slotMeshGrid"));
    QCOMPARE(modalLog(), state == kStopped ? QStringList() : QStringList{kResolutionWarning});
    const SimulationModel& running = *run_.view->runner->runningModel;
    // A taken resolution rebuilds the grid, which clears the mark and starts flat.
    if (taken) {
        QCOMPARE(run_.doc->settings.net.resolution, 12);
        QVERIFY(!gridMarked());
        QVERIFY(gridIsFlat());
        QCOMPARE(running.meshGrid->vertexCount, 24 * 24);
        QCOMPARE(run_.view->vertexCount, 24 * 24);
        QCOMPARE(running.meshVertexCount, 24 * 24);
        QVERIFY(run_.doc->isModified());
        // Stopped, the grid is rebuilt without starting a run; the next start keeps the new size.
        if (state == kStopped) {
            QCOMPARE(run_.view->runner->runState, kStopped);
            QCOMPARE(run_.view->runner->timerId, 0);
            // The next run starts at the new resolution.
            run_.view->slotPlay();
            QCOMPARE(run_.view->runner->runState, kRunning);
            QCOMPARE(run_.view->vertexCount, 24 * 24);
            return;
        }
        // Running and recording restart as Running, paused as Paused, at 24 × 24.
        expectANewRun(state);
        QCOMPARE(run_.view->vertexCount, 24 * 24);
        // The stopped recording's images are written by the writer thread;
        // the new run is not recording.
        if (state == kRecording)
            QTRY_COMPARE(QDir(QStringLiteral("movie")).entryList(QDir::Files).size(), kTicks);
        return;
    }
    // A refused change keeps resolution 8, the marked grid, the run and an unmarked document.
    QCOMPARE(run_.doc->settings.net.resolution, 8);
    QCOMPARE(run_.view->runner->runState, state);
    QCOMPARE(run_.view->runner->timerId != 0, ticking(state));
    QVERIFY(gridMarked());
    QCOMPARE(run_.view->vertexCount, 16 * 16);
    QCOMPARE(running.sampleCounter, kTicks);
    QVERIFY(!run_.doc->isModified());
}

void DialogCommandsGlTest::anUnchangedResolutionNeverAsksNorRebuilds()
{
    enterState(kRunning);
    markGrid();
    // The resolution is changed and set back, so only the line display and the perspective count
    // as edits.
    expectDialog<MeshgridDialog>([](MeshgridDialog& d) {
        d.radioLines->click();
        d.slider1->setValue(120);
        d.spinResolution->setValue(12);
        d.spinResolution->setValue(8);
    });
    QVERIFY(command("slotMeshGrid"));
    QCOMPARE(modalLog(), QStringList());
    // The line display is stored as 0, and the slider's 120 is read as a perspective of 12.0.
    QCOMPARE(run_.doc->settings.net.display, 0);
    QCOMPARE(run_.doc->settings.view.perspective, 12.0);
    QCOMPARE(run_.doc->settings.net.resolution, 8);
    // The resolution ended where it started, so no question came and the grid was not rebuilt.
    QVERIFY(gridMarked());
    QCOMPARE(run_.view->runner->runState, kRunning);
    QVERIFY(run_.view->runner->timerId != 0);
    QCOMPARE(run_.view->runner->runningModel->sampleCounter, kTicks);
}

void DialogCommandsGlTest::theLargestResolution_data()
{
    QTest::addColumn<int>("shape");
    QTest::newRow("rectangle") << 1;
    QTest::newRow("circle") << 2;
    QTest::newRow("triangle") << 3;
}

void DialogCommandsGlTest::theLargestResolution()
{
    QFETCH(int, shape);
    // Shapes 1, 2 and 3: rectangle, circle and triangle.
    run_.doc->model->shape = shape;
    run_.doc->modelReplaced();
    markGrid();
    const int vertexCount = run_.view->vertexCount;
    int maximum = 0;
    // Captured by reference, so the spin box's maximum is available once the command has returned.
    expectDialog<MeshgridDialog>([&maximum](MeshgridDialog& d) {
        maximum = d.spinResolution->maximum();
        d.spinResolution->setValue(maximum);
    });
    // Whether the engine can build the grid decides between taking it and refusing it.
    std::unique_ptr<MeshGrid> expected =
        buildMeshGrid(*run_.doc->model, RunLimits::kMaxResolution, run_.doc->settings.net.aspectratio);
    // The expected grid is built directly and freed at once; only whether it exists and its vertex
    // count are kept.
    const bool buildable = expected != nullptr;
    const int expectedVertices = buildable ? expected->vertexCount : 0;
    expected.reset();
    // An unbuildable largest grid shows the mesh grid error, answered with OK.
    if (!buildable)
        answerNextMessageBox(QStringLiteral("OK"));
    QVERIFY(command("slotMeshGrid"));
    QCOMPARE(maximum, RunLimits::kMaxResolution);
    // No run was started, so the view stays stopped either way.
    QCOMPARE(run_.view->runner->runState, kStopped);
    if (buildable) {
        QCOMPARE(modalLog(), QStringList());
        QCOMPARE(run_.doc->settings.net.resolution, maximum);
        QCOMPARE(run_.view->vertexCount, expectedVertices);
        QCOMPARE(run_.view->runner->runningModel->meshGrid->vertexCount, expectedVertices);
    } else {
        QCOMPARE(modalLog(), QStringList{kMeshGridError});
        QCOMPARE(run_.doc->settings.net.resolution, 8);
        // A refused resolution leaves the old grid, still marked, and the old vertex count.
        QVERIFY(gridMarked());
        QCOMPARE(run_.view->vertexCount, vertexCount);
    }
    // The view still draws whatever it holds.
    QVERIFY(!run_.view->renderScene(QSize(32, 32)).isNull());
}

void DialogCommandsGlTest::aResolutionTheRoomCannotTakeIsRefused_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("stopped") << kStopped;
    QTest::newRow("paused, YES") << kPaused;
}

void DialogCommandsGlTest::aResolutionTheRoomCannotTakeIsRefused()
{
    QFETCH(int, state);
    // A room six times as deep as wide: at resolution 2 its grid would have no column.
    run_.doc->model->sizeX = 1.0;
    // 1 m wide by 6 m deep: at resolution 8 there are 16 rows and 16/6 ≈ 2.7 columns, so 2. At
    // resolution 2 there would be 4 rows and 4/6 of a column, so none.
    run_.doc->model->sizeY = 6.0;
    run_.doc->modelReplaced();
    QCOMPARE(run_.view->vertexCount, 2 * 16);
    enterState(state);
    markGrid();
    const QByteArray before = run_.doc->contents();
    expectDialog<MeshgridDialog>([](MeshgridDialog& d) { d.spinResolution->setValue(2); });
    // During a run the resolution question comes first and is answered YES; the grid error
    // follows.
    if (state != kStopped)
        answerNextMessageBox(QStringLiteral("YES"));
    answerNextMessageBox(QStringLiteral("OK"));
    QVERIFY(command("slotMeshGrid"));
    // The YES stops the run before the grid turns out unbuildable.
    QCOMPARE(modalLog(), (state == kStopped ? QStringList{kMeshGridError}
                                            : QStringList{kResolutionWarning, kMeshGridError}));
    QCOMPARE(run_.doc->settings.net.resolution, 8);
    QVERIFY(gridMarked());
    QCOMPARE(run_.view->vertexCount, 2 * 16);
    // Even after YES the run stays stopped: the refused grid leaves nothing to restart.
    QCOMPARE(run_.view->runner->runState, kStopped);
    QCOMPARE(run_.view->runner->timerId, 0);
    // The refused resolution leaves the document unchanged and unmarked.
    QCOMPARE(run_.doc->contents(), before);
    QVERIFY(!run_.doc->isModified());
    // A run stopped by the question finishes its file even though the grid was refused.
    if (state != kStopped)
        QCOMPARE(QFileInfo(outputFile()).size(), wavSize(kTicks));
}

// ---- Colours, markers, status time, movie options ----

void DialogCommandsGlTest::coloursChangeAtOnceDuringARun()
{
    // Plain colours, so every pixel of the surface shows the mesh colour.
    run_.doc->settings.net.color.gradient = 0;
    // Colours are stored as 0xRRGGBB, so 0x0000FF is the blue qRgb(0, 0, 255) counted below. The
    // markers are switched off so their rods add no pixels.
    run_.doc->settings.net.color.value = 0x0000FF;
    run_.doc->settings.view.background.color = 0x000000;
    run_.doc->settings.view.marker.excitation.active = false;
    run_.doc->settings.view.marker.output.active = false;
    run_.doc->modelReplaced();
    enterState(kRunning);
    const QImage before = run_.view->renderScene(QSize(64, 48));
    QVERIFY(!before.isNull());
    // Both counts must be non-zero, so the comparison after the change has pixels to check.
    const int background = countPixels(before, qRgb(0, 0, 0));
    const int surface = countPixels(before, qRgb(0, 0, 255));
    QVERIFY(background > 0);
    QVERIFY(surface > 0);

    // Both colours through the choosers the dialog opens; a click is
    // scheduled so that the chooser runs in the dialog's own loop.
    const auto clickIn = [](QPushButton* ColorDialog::*button) {
        // Five handlers are queued in order: the background button, its chooser, the mesh button,
        // its chooser, and finally OK.
        onNextModal([button](QWidget* modal) {
            if (auto* dialog = qobject_cast<ColorDialog*>(modal)) {
                // The handler returns before the click, so the chooser opens from the dialog's
                // loop and is taken by the next handler in the queue.
                QTimer::singleShot(0, dialog->*button, &QPushButton::click);
                return;
            }
            modalLog().append(QStringLiteral("<no colour dialog>"));
            modal->close();
        });
    };
    const auto choose = [](QColor colour) {
        onNextModal([colour](QWidget* modal) {
            // The chooser is accepted with the row's colour; any other modal is logged and closed.
            if (auto* chooser = qobject_cast<QColorDialog*>(modal)) {
                chooser->setCurrentColor(colour);
                chooser->accept();
                return;
            }
            modalLog().append(QStringLiteral("<no colour chooser>"));
            modal->close();
        });
    };
    clickIn(&ColorDialog::buttonBackground);
    choose(QColor(0, 64, 128));
    clickIn(&ColorDialog::buttonMesh);
    choose(QColor(255, 0, 0));
    clickIn(&ColorDialog::buttonOk);
    QVERIFY(command("slotChangeColors"));
    QCOMPARE(modalLog(), QStringList());
    // 0x004080 is the chosen (0, 64, 128).
    QCOMPARE(run_.doc->settings.view.background.color, quint32(0x004080));
    QCOMPARE(run_.doc->settings.net.color.value, quint32(0xFF0000));
    // The first entry of the mesh's colour table now starts red: its first component is 255 and
    // its third is 0.
    const auto& gradient = run_.view->runner->runningModel->meshGrid->gradientTable[0];
    QCOMPARE(int(gradient[0]), 255);
    QCOMPARE(int(gradient[2]), 0);
    QCOMPARE(run_.view->runner->runState, kRunning);
    QVERIFY(run_.view->runner->timerId != 0);
    QCOMPARE(run_.view->runner->runningModel->sampleCounter, kTicks);
    QVERIFY(run_.doc->isModified());

    // The same picture in the new colours.
    const QImage after = run_.view->renderScene(QSize(64, 48));
    // The same counts in the new colours: the picture's geometry is unchanged, only its colours
    // are.
    QCOMPARE(countPixels(after, qRgb(0, 64, 128)), background);
    QCOMPARE(countPixels(after, qRgb(255, 0, 0)), surface);
}

void DialogCommandsGlTest::markersFollowAtOnceDuringARun()
{
    run_.doc->settings.net.color.value = 0x0000FF;
    run_.doc->settings.net.color.gradient = 0;
    // Tilted with tall markers so the rods show in the picture; their red pixels are counted at
    // the thin default radius.
    run_.doc->settings.view.angle.x = -60;
    run_.doc->settings.view.marker.height = 3.0;
    run_.doc->modelReplaced();
    enterState(kRunning);
    const QRgb red = qRgb(255, 0, 0);
    const int thin = countPixels(run_.view->renderScene(QSize(200, 200)), red);

    expectDialog<ExcitationPosition>([](ExcitationPosition& d) { d.lineRadius->setText(QStringLiteral("1")); });
    QVERIFY(command("slotExcitationPositions"));
    QCOMPARE(modalLog(), QStringList());
    QCOMPARE(run_.doc->settings.view.marker.radius, 1.0);
    // The eight rod points lie on a circle of the new radius 1. Index 0 is at (0, 1) and index 2
    // at (1, 0), so they step by 45°.
    for (int i = 0; i < 8; ++i)
        QVERIFY(std::abs(std::hypot(run_.view->scene.rodX[i], run_.view->scene.rodY[i]) - 1.0) < 1e-9);
    QVERIFY(std::abs(run_.view->scene.rodX[2] - 1.0) < 1e-9);
    QVERIFY(std::abs(run_.view->scene.rodY[0] - 1.0) < 1e-9);
    QCOMPARE(run_.view->runner->runState, kRunning);
    QVERIFY(run_.view->runner->timerId != 0);
    // The wider rods cover more red pixels than the thin ones did.
    QVERIFY(countPixels(run_.view->renderScene(QSize(200, 200)), red) > thin);

    // Without rods no red is left.
    expectDialog<ExcitationPosition>([](ExcitationPosition& d) {
        // setChecked sets the boxes directly, whatever they showed before.
        d.checkMark->setChecked(false);
        d.checkOutMark->setChecked(false);
    });
    QVERIFY(command("slotExcitationPositions"));
    QVERIFY(!run_.doc->settings.view.marker.excitation.active);
    // With both marker kinds off the picture has no red at all.
    QCOMPARE(countPixels(run_.view->renderScene(QSize(200, 200)), red), 0);
    QVERIFY(run_.doc->isModified());
}

void DialogCommandsGlTest::statusTimeLabelChangesAtOnce_data()
{
    QTest::addColumn<int>("display");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("text");
    // After 5 ticks, 5 samples. At 22050 Hz that is 5 / 22050 s ≈ 0.227 ms, shown as 0.23 ms.
    QTest::newRow("samples") << 1 << 0 << " sample 5 ";
    QTest::newRow("milliseconds") << 1 << 2 << " 0.23 ms ";
    // Displayed frames have one unit only.
    QTest::newRow("displayed frames") << 2 << 0 << " frame 5 ";
    QTest::newRow("nothing") << 0 << 0 << " --- ";
}

void DialogCommandsGlTest::statusTimeLabelChangesAtOnce()
{
    QFETCH(int, display);
    QFETCH(int, unit);
    QFETCH(QString, text);
    // Paused, so no tick changes the label between the dialog and the check.
    enterState(kPaused);
    QCOMPARE(run_.view->labelTime->text(), QStringLiteral(" 0.000 sec. "));
    expectDialog<StatusTimeDialog>([display, unit](StatusTimeDialog& d) {
        d.comboTime->setCurrentIndex(display);
        d.comboUnit->setCurrentIndex(unit);
    });
    QVERIFY(command("slotStatusTimeDialog"));
    QCOMPARE(run_.view->labelTime->text(), text);
    QCOMPARE(run_.doc->settings.view.time.display, display);
    QCOMPARE(run_.doc->settings.view.time.unit, unit);
    // The status time dialog leaves the paused run paused.
    QCOMPARE(run_.view->runner->runState, kPaused);
    QVERIFY(run_.doc->isModified());
}

void DialogCommandsGlTest::movieOptionsAreStored()
{
    enterState(kRunning);
    expectDialog<MovieOptions>([](MovieOptions& d) {
        d.editFilename->setText(QStringLiteral("frames"));
        // The format is picked by its text, not by a fixed index.
        d.comboFormat->setCurrentIndex(d.comboFormat->findText(QStringLiteral("BMP")));
        d.comboQuality->setCurrentIndex(1);
        d.sliderQuality->setValue(70);
        d.lineSizeX->setText(QStringLiteral("320"));
        d.lineSizeY->setText(QStringLiteral("200"));
        d.checkResize->setChecked(false);
        d.checkDepth->setChecked(true);
        // Depth index 2 is stored as 16 bits per pixel.
        d.comboDepth->setCurrentIndex(2);
    });
    QVERIFY(command("slotMovieOptions"));
    QCOMPARE(modalLog(), QStringList());
    const auto& movie = run_.doc->settings.movie;
    QCOMPARE(movie.filename, QStringLiteral("frames"));
    QCOMPARE(movie.format, QStringLiteral("BMP"));
    QCOMPARE(movie.quality, 70);
    QCOMPARE(movie.size.x, 320);
    QCOMPARE(movie.size.y, 200);
    QVERIFY(!movie.resize);
    QVERIFY(movie.color.active);
    QCOMPARE(movie.color.bpp, 16);
    // The movie options leave the run going, not recording.
    QCOMPARE(run_.view->runner->runState, kRunning);
    QVERIFY(run_.view->runner->timerId != 0);
    QVERIFY(run_.doc->isModified());
}

// ---- Matlab export ----

void DialogCommandsGlTest::exportWithoutAPreparedRunWritesNothing_data()
{
    QTest::addColumn<bool>("afterAStoppedRun");
    QTest::newRow("before any run") << false;
    QTest::newRow("after a run ended by a new document") << true;
}

void DialogCommandsGlTest::exportWithoutAPreparedRunWritesNothing()
{
    QFETCH(bool, afterAStoppedRun);
    if (afterAStoppedRun) {
        // Replacing the model stops the run, so no prepared run is left to export.
        enterState(kRunning);
        run_.doc->modelReplaced();
        QCOMPARE(run_.view->runner->runState, kStopped);
    }
    expectDialog<ExportDialog>([](ExportDialog& d) { d.lineEdit1->setText(QStringLiteral("field.m")); });
    answerNextMessageBox(QStringLiteral("OK"));
    QVERIFY(command("slotExportMatlab"));
    QCOMPARE(modalLog().size(), 1);
    QVERIFY(modalLog().value(0).startsWith(QStringLiteral("Error !!!|")));
    // Nothing is written, yet the chosen name is stored in the settings.
    QVERIFY(!QFileInfo::exists(QStringLiteral("field.m")));
    // The choices are kept all the same.
    QCOMPARE(run_.doc->settings.exportfile.filename, QStringLiteral("field.m"));
}

void DialogCommandsGlTest::exportWritesTheFieldOfTheRun_data()
{
    QTest::addColumn<bool>("comments");
    QTest::addColumn<bool>("plotting");
    QTest::newRow("comments and plotting") << true << true;
    QTest::newRow("bare matrix") << false << false;
    QTest::newRow("comments only") << true << false;
}

void DialogCommandsGlTest::exportWritesTheFieldOfTheRun()
{
    QFETCH(bool, comments);
    QFETCH(bool, plotting);
    enterState(kRunning);
    expectDialog<ExportDialog>([comments, plotting](ExportDialog& d) {
        d.lineEdit1->setText(QStringLiteral("field.m"));
        d.checkComments->setChecked(comments);
        d.checkPlotting->setChecked(plotting);
    });
    QVERIFY(command("slotExportMatlab"));
    QCOMPARE(modalLog(), QStringList());
    // The run goes on where it stood.
    QCOMPARE(run_.view->runner->runState, kRunning);
    QVERIFY(run_.view->runner->timerId != 0);
    QCOMPARE(run_.view->runner->runningModel->sampleCounter, kTicks);

    // The last element is the empty one after the final line feed; it is checked and dropped.
    QStringList lines = fileLines(QStringLiteral("field.m"));
    QCOMPARE(lines.value(lines.size() - 1), QString()); // the last line ends with a line feed
    lines.removeLast();
    int at = 0;
    if (comments) {
        // A banner of 72 percent signs opens the comments.
        QCOMPARE(lines.value(0), QString(72, u'%'));
        QCOMPARE(lines.value(1), QStringLiteral("%"));
        QCOMPARE(lines.value(2), QStringLiteral("%\t2-dimensional wave-field simulation of a rectangular room."));
        QCOMPARE(lines.value(4), QStringLiteral("%\tsize: 6m x 6m"));
        QCOMPARE(lines.value(5), QStringLiteral("%\tsamplerate: 22050 Hz"));
        at = lines.indexOf(QString(72, u'%'), 1) + 2;
        QCOMPARE(lines.value(at - 1), QString());
    }
    // The 16 × 16 grid of the 6 m room: indices 0 to 15, scaled by 6/15 m per step.
    QCOMPARE(lines.value(at), QStringLiteral("[x1_wf,x2_wf] = meshgrid( (0:15), (0:15));"));
    QCOMPARE(lines.value(at + 1), QStringLiteral("x1_wf = x1_wf*6/15;"));
    QCOMPARE(lines.value(at + 2), QStringLiteral("x2_wf = x2_wf*6/15;"));
    const SimulationModel& running = *run_.view->runner->runningModel;
    bool anyValue = false;
    for (int r = 0; r < 16; ++r) {
        QString line = lines.value(at + 3 + r);
        // Row 0 opens the matrix, row 15 closes it with "];", and the rows between start with a
        // tab.
        QVERIFY(line.startsWith(r == 0 ? QStringLiteral("y_wf = [") : QStringLiteral("\t")));
        QVERIFY(line.endsWith(r == 15 ? QStringLiteral("];") : QStringLiteral(";")));
        // With the prefix and separators removed and spaces collapsed, each row splits into 16
        // values.
        line.remove(QStringLiteral("y_wf = [")).remove(u';').remove(u']');
        const QStringList values = line.simplified().split(u' ');
        QCOMPARE(values.size(), 16);
        for (int c = 0; c < 16; ++c) {
            // The file holds the negated field; the tolerance is relative, so an expected 0.5
            // allows 5e-6 and an expected 0 requires exactly 0.
            const double expected = -running.fieldOut.data()[r * 16 + c];
            const double written = values[c].toDouble();
            QVERIFY2(std::abs(written - expected) <= 1e-5 * std::abs(expected), qPrintable(values[c]));
            anyValue = anyValue || expected != 0.0;
        }
    }
    // Guards against a field still all zero, which would pass the comparisons above trivially.
    QVERIFY(anyValue);
    // The matrix ends 3 header lines plus 16 rows after at.
    const int end = at + 3 + 16;
    if (plotting) {
        QCOMPARE(lines.mid(end), (QStringList{"", "mesh( x1_wf, x2_wf, y_wf);", "xlabel( 'x_1 in m');",
                                              "ylabel( 'x_2 in m');", "zlabel( 'normalized pressure');",
                                              "set( gca, 'FontSize', 16);", "set( gca, 'LineWidth', 2);"}));
    } else {
        QCOMPARE(lines.size(), end);
    }
}

void DialogCommandsGlTest::anExistingFileIsOverwrittenOnlyAfterYes_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("overwritten");
    QTest::newRow("YES") << "YES" << true;
    QTest::newRow("NO") << "NO" << false;
    QTest::newRow("box closed") << "close" << false;
}

void DialogCommandsGlTest::anExistingFileIsOverwrittenOnlyAfterYes()
{
    QFETCH(QString, answer);
    QFETCH(bool, overwritten);
    {
        // An existing file with known content, so the check can tell whether it was overwritten.
        QFile file(QStringLiteral("field.m"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old\n");
    }
    enterState(kPaused);
    expectDialog<ExportDialog>([](ExportDialog& d) { d.lineEdit1->setText(QStringLiteral("field.m")); });
    ::answer(answer);
    QVERIFY(command("slotExportMatlab"));
    // The overwrite question is asked once, whatever the answer.
    QCOMPARE(modalLog(), QStringList{"Warning !|File 'field.m' already exists !\n Should this file be overwritten?"});
    QFile file(QStringLiteral("field.m"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The export's comments start with the banner, so an overwritten file begins with it.
    if (overwritten)
        QVERIFY(bytes.startsWith(QByteArray(72, '%') + "\n"));
    else
        QCOMPARE(bytes, QByteArray("old\n"));
    // The export leaves a paused run paused.
    QCOMPARE(run_.view->runner->runState, kPaused);
}

void DialogCommandsGlTest::aTriangleExportMarksTheOutsideAsNaN()
{
    // Shape 3 is the triangle.
    run_.doc->model->shape = 3;
    run_.doc->modelReplaced();
    enterState(kRunning);
    expectDialog<ExportDialog>([](ExportDialog& d) {
        d.lineEdit1->setText(QStringLiteral("triangle.m"));
        d.checkComments->setChecked(false);
        d.checkPlotting->setChecked(false);
    });
    QVERIFY(command("slotExportMatlab"));
    QCOMPARE(modalLog(), QStringList());
    const QStringList lines = fileLines(QStringLiteral("triangle.m"));
    QCOMPARE(lines.value(0), QStringLiteral("[x1_wf,x2_wf] = meshgrid( (0:15), (0:15));"));
    // Row 0 holds one point of the room, the rest lies outside.
    const QStringList first =
        lines.value(3).remove(QStringLiteral("y_wf = [")).remove(u';').simplified().split(u' ');
    // Only the first value of row 0 lies in the room; the other 15 are NaN.
    QCOMPARE(first.size(), 16);
    QVERIFY(first[0] != QStringLiteral("NaN"));
    QCOMPARE(first.count(QStringLiteral("NaN")), 15);
    QVERIFY(lines.value(18).endsWith(QStringLiteral("];")));
    QVERIFY(!lines.value(18).contains(QStringLiteral("NaN")));
}

void DialogCommandsGlTest::aCircleExportWritesItsRings()
{
    // Shape 2 is the circle.
    run_.doc->model->shape = 2;
    run_.doc->modelReplaced();
    enterState(kPaused);
    expectDialog<ExportDialog>([](ExportDialog& d) { d.lineEdit1->setText(QStringLiteral("circle.m")); });
    QVERIFY(command("slotExportMatlab"));
    QCOMPARE(modalLog(), QStringList());
    // The field lives on the rings: one value a vertex, none missing.
    QString text = QString::fromUtf8([] {
        // The whole file is read at once, as the ring values span lines joined by "...".
        QFile file(QStringLiteral("circle.m"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }());
    const qsizetype from = text.indexOf(QStringLiteral("y_wf = ["));
    QVERIFY(from >= 0);
    const qsizetype to = text.indexOf(QStringLiteral("]'"), from);
    QVERIFY(to > from);
    // 8 is the length of "y_wf = ["; the text up to "]'" holds the values, with the continuation
    // marks removed.
    const QString values = text.mid(from + 8, to - from - 8).remove(QStringLiteral("...")).simplified();
    // One value for each vertex of the ring grid, and none of them NaN.
    QCOMPARE(values.split(u' ').size(), qsizetype(run_.view->runner->runningModel->meshGrid->vertexCount));
    QVERIFY(!values.contains(QStringLiteral("nan"), Qt::CaseInsensitive));
}

void DialogCommandsGlTest::anUnwritableExportFileIsReported()
{
    enterState(kRunning);
    // The directory "missing" does not exist, so the file cannot be created.
    const QString name = run_.dir->filePath(QStringLiteral("missing/field.m"));
    expectDialog<ExportDialog>([name](ExportDialog& d) { d.lineEdit1->setText(name); });
    answerNextMessageBox(QStringLiteral("OK"));
    QVERIFY(command("slotExportMatlab"));
    QCOMPARE(modalLog().size(), 1);
    QVERIFY(modalLog().value(0).startsWith(QStringLiteral("Error !!!|")));
    // The error names the file it could not write.
    QVERIFY(modalLog().value(0).contains(name));
    QVERIFY(!QFileInfo::exists(name));
    // A failed export leaves the run going.
    QCOMPARE(run_.view->runner->runState, kRunning);
    QVERIFY(run_.view->runner->timerId != 0);
}

QTEST_MAIN(DialogCommandsGlTest)
#include "DialogCommandsGlTest.moc"
