// The view's side of the dialog commands: the command frame blanks the
// view, and the picture follows what a command changed (grid, height,
// colours, markers); a recording stopped by a question keeps every image it
// took. The commands' own logic is tested without a view. Needs a GL
// context, so it runs under a virtual display.

#include "ColorDialog.h"
#include "DocumentSettings.h"
#include "ExcitationPosition.h"
#include "MeshgridDialog.h"
#include "ModalDriver.h"
#include "Mero3KDoc.h"
#include "Mero3KView.h"
#include "PhysicsDialog.h"
#include "SimulationModel.h"
#include "SmallRun.h"
#include "AlgorithmDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

namespace {

// The states enterState can reach, as ints for comparison with runState.
constexpr int kRunning = RunController::Running;
constexpr int kPaused = RunController::Paused;
constexpr int kRecording = RunController::Recording;
// Ticks before each command; at one frame per tick the running model has counted kTicks samples
// and a recording has taken kTicks images.
constexpr int kTicks = 5;

int countPixels(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour ? 1 : 0;
    return count;
}

} // namespace

// Each test opens the small model in its own window; modal dialogs are answered by handlers queued
// beforehand, and cleanup checks that every handler was used.
class ViewCommandsGlTest : public QObject {
    Q_OBJECT

public:
    // QTEST_MAIN calls initMain before the application object exists, so the default surface
    // format is set before any GL widget is created.
    static void initMain() { Mero3KView::setDefaultSurfaceFormat(); }

private slots:
    void init();
    void cleanup();

    void theFrameBlanksTheViewWhileTheDialogIsOpen();
    void theViewFollowsTheGridACommandBuilds();
    void aPausedFieldIsDrawnAtItsNewHeight();
    void coloursChangeAtOnceDuringARun();
    void markersFollowAtOnceDuringARun();
    void aRecordingStoppedByAQuestionKeepsEveryImage_data();
    void aRecordingStoppedByAQuestionKeepsEveryImage();

private:
    void enterState(int state);
    bool command(const char* slot);
    // The next modal must be a `Dialog`: `edit` runs on it, then OK is pressed.
    template <typename Dialog>
    void expectDialog(std::function<void(Dialog&)> edit);

    SmallRun run_;
};

void ViewCommandsGlTest::init()
{
    // Fails the test when the temporary directory cannot be made or the window is never exposed.
    QVERIFY(run_.open());
}

void ViewCommandsGlTest::cleanup()
{
    // Read before waiting, so a handler consumed only late still fails this test; the wait lets a
    // late modal close before the window is torn down.
    const bool handled = allModalsHandled();
    QTRY_VERIFY_WITH_TIMEOUT(allModalsHandled(), 15000);
    QVERIFY(handled);
    run_.close();
}

void ViewCommandsGlTest::enterState(int state)
{
    if (state == kRecording) {
        answerNextMessageBox(QStringLiteral("YES")); // the set of images
        answerNextMessageBox(QStringLiteral("YES")); // create the directory
        run_.view->slotRecord();
        // Drops the two answers from the log so later checks see only the command's own modals.
        clearModalLog();
    } else {
        run_.view->slotPlay();
    }
    run_.tick(kTicks);
    // Pausing after the ticks keeps the steps already done.
    if (state == kPaused)
        run_.view->slotPause();
    QCOMPARE(run_.view->runner->runState, state);
}

bool ViewCommandsGlTest::command(const char* slot)
{
    // False when the view has no slot of that name or a queued modal handler was left unused.
    return QMetaObject::invokeMethod(run_.view, slot) && allModalsHandled();
}

template <typename Dialog>
void ViewCommandsGlTest::expectDialog(std::function<void(Dialog&)> edit)
{
    // A modal of another type is logged and closed, so its modal loop ends and the log fails the
    // test.
    onNextModal([edit](QWidget* modal) {
        auto* dialog = qobject_cast<Dialog*>(modal);
        if (!dialog) {
            modalLog().append(QStringLiteral("<unexpected %1>").arg(modal->metaObject()->className()));
            modal->close();
            return;
        }
        if (edit)
            edit(*dialog);
        // The template keyword is needed because the dialog's type depends on Dialog.
        if (auto* ok = dialog->template findChild<QPushButton*>(QStringLiteral("buttonOk")))
            ok->click();
        // A dialog still open after OK refused its input; rejecting it ends its modal loop, and
        // the log entry fails the test.
        if (dialog->isVisible()) {
            modalLog().append(QStringLiteral("<dialog stayed open>"));
            dialog->reject();
        }
    });
}

void ViewCommandsGlTest::theFrameBlanksTheViewWhileTheDialogIsOpen()
{
    enterState(kRunning);
    QPointer<Mero3KView> view = run_.view;
    bool blankInside = false;
    QWidget* parent = nullptr;
    expectDialog<PhysicsDialog>([&](PhysicsDialog& d) {
        // Read while the dialog is open; after the command the blank must be gone and the run's
        // timer running again.
        blankInside = view->blank;
        parent = d.parentWidget();
    });
    QVERIFY(command("slotPhysics"));
    QVERIFY(blankInside);
    QCOMPARE(parent, run_.view);
    QVERIFY(!run_.view->blank);
    QVERIFY(run_.view->runner->timerId != 0);
}

void ViewCommandsGlTest::theViewFollowsTheGridACommandBuilds()
{
    // At resolution 8 the default room gives 16 grid points a side.
    QCOMPARE(run_.view->vertexCount, 16 * 16);
    // A narrower room: the grid follows its proportions.
    expectDialog<PhysicsDialog>(
        [](PhysicsDialog& d) { d.tableParameters_2->item(4, 1)->setText(QStringLiteral("3")); });
    // That entry at 3 instead of 6 halves one side: 16 points become 8.
    QVERIFY(command("slotPhysics"));
    QCOMPARE(run_.view->vertexCount, 8 * 16);

    // A room a hundredth of a metre wide has no grid column: nothing to draw but the view still draws.
    expectDialog<PhysicsDialog>(
        [](PhysicsDialog& d) { d.tableParameters_2->item(4, 1)->setText(QStringLiteral("0.01")); });
    // The failed grid raises one message box, answered OK, whose title and text are logged.
    answerNextMessageBox(QStringLiteral("OK"));
    QVERIFY(command("slotPhysics"));
    QCOMPARE(modalLog(), QStringList{QStringLiteral("Error !!!|Meshgrid could not be generated !")});
    QCOMPARE(run_.view->vertexCount, 0);
    // An empty grid must still yield a picture.
    QVERIFY(!run_.view->renderScene(QSize(32, 32)).isNull());

    expectDialog<PhysicsDialog>(
        [](PhysicsDialog& d) { d.tableParameters_2->item(4, 1)->setText(QStringLiteral("6")); });
    QVERIFY(command("slotPhysics"));
    // Back at 6 the grid returns to 16 by 16.
    QCOMPARE(run_.view->vertexCount, 16 * 16);

    // A new resolution.
    expectDialog<MeshgridDialog>([](MeshgridDialog& d) { d.spinResolution->setValue(12); });
    QVERIFY(command("slotMeshGrid"));
    // Two points a side per unit of resolution: 8 gives 16, 12 gives 24.
    QCOMPARE(run_.view->vertexCount, 24 * 24);
    QVERIFY(!run_.view->renderScene(QSize(32, 32)).isNull());
}

void ViewCommandsGlTest::aPausedFieldIsDrawnAtItsNewHeight()
{
    enterState(kPaused);
    // No tick happens between the two pictures, so any difference comes from the new
    // amplification.
    const QImage before = run_.view->renderScene(QSize(64, 48));
    expectDialog<MeshgridDialog>([](MeshgridDialog& d) { d.editAmplification->setText(QStringLiteral("2.5")); });
    QVERIFY(command("slotMeshGrid"));
    QCOMPARE(run_.view->runner->runState, kPaused);
    QVERIFY(run_.view->renderScene(QSize(64, 48)) != before);
}

void ViewCommandsGlTest::coloursChangeAtOnceDuringARun()
{
    // Plain colours, so every pixel of the surface shows the mesh colour.
    run_.doc->settings.net.color.gradient = 0;
    run_.doc->settings.net.color.value = 0x0000FF;
    run_.doc->settings.view.background.color = 0x000000;
    run_.doc->settings.view.marker.excitation.active = false;
    run_.doc->settings.view.marker.output.active = false;
    // modelReplaced makes the running model take the colours set above before the run starts.
    run_.doc->modelReplaced();
    enterState(kRunning);
    const QImage before = run_.view->renderScene(QSize(64, 48));
    QVERIFY(!before.isNull());
    // These counts fix the geometry; afterwards the same pixels must show the new colours.
    const int background = countPixels(before, qRgb(0, 0, 0));
    const int surface = countPixels(before, qRgb(0, 0, 255));
    QVERIFY(background > 0);
    QVERIFY(surface > 0);

    // Both colours through the choosers the dialog opens; a click is
    // scheduled so that the chooser runs in the dialog's own loop.
    const auto clickIn = [](QPushButton* ColorDialog::*button) {
        onNextModal([button](QWidget* modal) {
            if (auto* dialog = qobject_cast<ColorDialog*>(modal)) {
                QTimer::singleShot(0, dialog->*button, &QPushButton::click);
                return;
            }
            // Any other modal is logged and closed so the test fails instead of waiting.
            modalLog().append(QStringLiteral("<no colour dialog>"));
            modal->close();
        });
    };
    const auto choose = [](QColor colour) {
        onNextModal([colour](QWidget* modal) {
            if (auto* chooser = qobject_cast<QColorDialog*>(modal)) {
                chooser->setCurrentColor(colour);
                chooser->accept();
                return;
            }
            modalLog().append(QStringLiteral("<no colour chooser>"));
            modal->close();
        });
    };
    // Handlers are queued in the order they are consumed: background and its chooser, mesh and its
    // chooser, then OK.
    clickIn(&ColorDialog::buttonBackground);
    choose(QColor(0, 64, 128));
    clickIn(&ColorDialog::buttonMesh);
    choose(QColor(255, 0, 0));
    clickIn(&ColorDialog::buttonOk);
    QVERIFY(command("slotChangeColors"));
    QCOMPARE(modalLog(), QStringList());
    QCOMPARE(run_.doc->settings.view.background.color, quint32(0x004080));
    QCOMPARE(run_.doc->settings.net.color.value, quint32(0xFF0000));
    // The gradient table is rebuilt at once: its first entry is red, 255 in the first channel and
    // 0 in the third.
    const auto& gradient = run_.view->runner->runningModel->meshGrid->gradientTable[0];
    QCOMPARE(int(gradient[0]), 255);
    QCOMPARE(int(gradient[2]), 0);
    QCOMPARE(run_.view->runner->runState, kRunning);
    QVERIFY(run_.view->runner->timerId != 0);
    // The counter still at kTicks shows the command neither restarted nor stepped the run.
    QCOMPARE(run_.view->runner->runningModel->sampleCounter, kTicks);
    QVERIFY(run_.doc->isModified());

    // The same picture in the new colours.
    const QImage after = run_.view->renderScene(QSize(64, 48));
    // The same counts in the new colours: only the colours changed, not the geometry.
    QCOMPARE(countPixels(after, qRgb(0, 64, 128)), background);
    QCOMPARE(countPixels(after, qRgb(255, 0, 0)), surface);
}

void ViewCommandsGlTest::markersFollowAtOnceDuringARun()
{
    run_.doc->settings.net.color.value = 0x0000FF;
    run_.doc->settings.net.color.gradient = 0;
    // Tilted view and tall markers; with a blue mesh without gradient, the red pixels counted
    // belong to the rods.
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
    // All eight rods lie on a circle of radius 1 around the origin, rod 0 at y = 1 and rod 2 at x
    // = 1.
    for (int i = 0; i < 8; ++i)
        QVERIFY(std::abs(std::hypot(run_.view->scene.rodX[i], run_.view->scene.rodY[i]) - 1.0) < 1e-9);
    QVERIFY(std::abs(run_.view->scene.rodX[2] - 1.0) < 1e-9);
    QVERIFY(std::abs(run_.view->scene.rodY[0] - 1.0) < 1e-9);
    QCOMPARE(run_.view->runner->runState, kRunning);
    QVERIFY(run_.view->runner->timerId != 0);
    // Rods at the new radius cover more red pixels than before.
    QVERIFY(countPixels(run_.view->renderScene(QSize(200, 200)), red) > thin);

    // Without rods no red is left.
    expectDialog<ExcitationPosition>([](ExcitationPosition& d) {
        d.checkMark->setChecked(false);
        d.checkOutMark->setChecked(false);
    });
    QVERIFY(command("slotExcitationPositions"));
    // Unchecking both marks turns the excitation marker off and leaves no red pixel.
    QVERIFY(!run_.doc->settings.view.marker.excitation.active);
    QCOMPARE(countPixels(run_.view->renderScene(QSize(200, 200)), red), 0);
    QVERIFY(run_.doc->isModified());
}

void ViewCommandsGlTest::aRecordingStoppedByAQuestionKeepsEveryImage_data()
{
    QTest::addColumn<QString>("slot");
    // Each change here needs a new run, so the command asks a question first.
    QTest::newRow("physics: a new shape") << "slotPhysics";
    QTest::newRow("algorithm") << "slotAlgorithm";
    QTest::newRow("mesh grid: a new resolution") << "slotMeshGrid";
}

void ViewCommandsGlTest::aRecordingStoppedByAQuestionKeepsEveryImage()
{
    QFETCH(QString, slot);
    enterState(kRecording);
    if (slot == QLatin1String("slotPhysics"))
        expectDialog<PhysicsDialog>([](PhysicsDialog& d) { d.radioCirc->click(); });
    else if (slot == QLatin1String("slotAlgorithm"))
        expectDialog<AlgorithmDialog>([](AlgorithmDialog& d) { d.editMaxNumber->setText(QStringLiteral("150")); });
    else
        expectDialog<MeshgridDialog>([](MeshgridDialog& d) { d.spinResolution->setValue(12); });
    // The one question, answered YES; it is the only modal logged.
    answerNextMessageBox(QStringLiteral("YES"));
    QVERIFY(command(qPrintable(slot)));
    QCOMPARE(modalLog().size(), 1);
    // The new run plays; the stopped recording's images are written by the writer thread.
    QCOMPARE(run_.view->runner->runState, kRunning);
    // "movie" resolves against the working directory, the temporary one; QTRY waits until all
    // kTicks images are there.
    QTRY_COMPARE(QDir(QStringLiteral("movie")).entryList(QDir::Files).size(), kTicks);
}

QTEST_MAIN(ViewCommandsGlTest)
#include "ViewCommandsGlTest.moc"
