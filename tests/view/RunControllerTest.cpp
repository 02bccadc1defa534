// The run's owner without a window: the running model it keeps across a
// document's life, play, pause and record, the restart after a question, the
// tick, the frame limit's signal and the status-bar time. Runs on the
// offscreen platform.

#include "Mero3KDoc.h"
#include "RunController.h"
#include "SimulationModel.h"
#include "SmallModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimerEvent>

#include <memory>

// Each slot runs between init() and cleanup(), so every test gets its own temporary directory,
// document and controller on the small model, and no run outlives its test.
class RunControllerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aNewModelFinishesTheOldRunsFilesAndGivesAFreshRunningModel();
    void aFailedLoadKeepsTheRunningModel();
    void playAndPauseFollowTheStateTable();
    void pauseWhileStoppedDoesNothing();
    void aRunThatCannotBePreparedStopsAndSaysWhy();
    void aRunRestartedAfterAQuestionKeepsItsState_data();
    void aRunRestartedAfterAQuestionKeepsItsState();
    void recordingNumbersItsImagesFromOneAndStopsPaused();
    void aStopForNewSettingsFinishesTheFilesAndLeavesAFlatField();
    void aTickStepsItsFramesAndSaysTheFrameIsReady();
    void theFrameLimitIsSignalledInTheTickOfTheLimit();
    void aTickOfAnotherTimerDoesNothing();
    void statusTime_data();
    void statusTime();
    void statusTimeIsNotRewrittenWhenSwitchedOff();

private:
    QString outputFile() const { return dir_->filePath(QStringLiteral("out.wav")); }
    // A prepared, running run of the small model with its timer started.
    bool startRun();
    void tick(int count = 1);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Mero3KDoc> doc_;
    std::unique_ptr<RunController> runner_;
};

void RunControllerTest::init()
{
    // The temporary directory also becomes the working directory, so any file the run names by a
    // relative path is created in it and removed with it.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QDir::setCurrent(dir_->path());
    doc_ = std::make_unique<Mero3KDoc>();
    // The controller exists before the reset and the small model are applied, so it follows them
    // just as it follows the resets and loads that the tests make later.
    runner_ = std::make_unique<RunController>(doc_.get(), nullptr);
    doc_->reset();
    makeSmallModel(*doc_, outputFile());
    // A single stepping thread keeps each run's results independent of the machine's core count.
    runner_->stepThreads = 1;
}

void RunControllerTest::cleanup()
{
    // The controller goes first because it holds the document's address; the working directory is
    // moved off the temporary one before that directory is deleted.
    runner_.reset();
    doc_.reset();
    QDir::setCurrent(QStringLiteral("/"));
    dir_.reset();
}

bool RunControllerTest::startRun()
{
    // A result that tests true means preparation failed, as with stopAndRebuild's result below, so
    // no state is set and the caller's QVERIFY fails.
    if (runner_->prepare())
        return false;
    // The state and frames per tick are set directly instead of through play(); each tick reads
    // both.
    runner_->runState = RunController::Running;
    runner_->framesPerTick = runner_->settingsFramesPerTick();
    // startTimer50 reports success as 0; the timer id it stores is the id tick() puts into its
    // events.
    return runner_->startTimer50() == 0;
}

void RunControllerTest::tick(int count)
{
    // Each event is delivered synchronously with the controller's current timer id, so ticks step
    // at once without waiting on the real timer; while no timer runs the id is 0, and the
    // controller ignores that event.
    for (int i = 0; i < count; ++i) {
        QTimerEvent event(runner_->timerId);
        QCoreApplication::sendEvent(runner_.get(), &event);
    }
}

void RunControllerTest::aNewModelFinishesTheOldRunsFilesAndGivesAFreshRunningModel()
{
    QVERIFY(startRun());
    tick(3);
    const SimulationModel* old = runner_->runningModel.get();
    QVERIFY(old->sampleCounter > 0);
    // Resetting the document ends the running run by itself; no call is made on the controller.
    doc_->reset();
    // The old run's file is complete: more than a header on disk.
    QVERIFY(QFileInfo(outputFile()).size() > 44);
    // The controller at once holds a new running model with its counter at 0 and a run bound to
    // it, unprepared and with its timer stopped.
    QVERIFY(runner_->runningModel);
    QVERIFY(runner_->run);
    QCOMPARE(runner_->runningModel->sampleCounter, 0);
    QVERIFY(!runner_->run->isPrepared());
    QCOMPARE(runner_->timerId, 0);
    QCOMPARE(&runner_->run->model(), runner_->runningModel.get());
}

void RunControllerTest::aFailedLoadKeepsTheRunningModel()
{
    QVERIFY(startRun());
    tick();
    const SimulationModel* running = runner_->runningModel.get();
    const int counter = running->sampleCounter;
    // Loading a file that does not exist fails, and the controller must keep the same model
    // object, its counter, its prepared run and its running timer.
    QVERIFY(!doc_->load(dir_->filePath(QStringLiteral("missing.m3k"))));
    QCOMPARE(runner_->runningModel.get(), running);
    QCOMPARE(running->sampleCounter, counter);
    QVERIFY(runner_->run->isPrepared());
    QVERIFY(runner_->timerId != 0);
}

void RunControllerTest::playAndPauseFollowTheStateTable()
{
    // play() emits movieEnded even though nothing was recording, once here and once more at the
    // pause below.
    QSignalSpy movieEnded(runner_.get(), &RunController::movieEnded);
    QVERIFY(runner_->play());
    QCOMPARE(runner_->runState, int(RunController::Running));
    QVERIFY(runner_->timerId != 0);
    QCOMPARE(runner_->imageCounter, 0);
    QCOMPARE(movieEnded.count(), 1);
    tick();
    const int counter = runner_->runningModel->sampleCounter;
    QVERIFY(counter > 0);

    runner_->pause();
    QCOMPARE(runner_->runState, int(RunController::Paused));
    QCOMPARE(runner_->timerId, 0);
    QCOMPARE(movieEnded.count(), 2);
    // While paused the timer id is 0, so this tick's event is ignored and the counter stays.
    tick();
    QCOMPARE(runner_->runningModel->sampleCounter, counter);

    runner_->pause();
    // A second pause resumes the run: Running again, with a new timer.
    QCOMPARE(runner_->runState, int(RunController::Running));
    QVERIFY(runner_->timerId != 0);
    tick();
    // Each tick steps the same number of frames, so a second tick doubles the counter: with one
    // frame per tick, 1 becomes 2.
    QCOMPARE(runner_->runningModel->sampleCounter, 2 * counter);

    // Play again starts a new run from the first frame.
    QVERIFY(runner_->play());
    QCOMPARE(runner_->runningModel->sampleCounter, 0);
}

void RunControllerTest::pauseWhileStoppedDoesNothing()
{
    runner_->pause();
    QCOMPARE(runner_->runState, int(RunController::Stopped));
    QCOMPARE(runner_->timerId, 0);
}

void RunControllerTest::aRunThatCannotBePreparedStopsAndSaysWhy()
{
    doc_->settings.net.resolution = 0;
    QSignalSpy prepared(runner_.get(), &RunController::prepared);
    QSignalSpy time(runner_.get(), &RunController::statusTimeChanged);
    QVERIFY(!runner_->play());
    QCOMPARE(runner_->runState, int(RunController::Stopped));
    QCOMPARE(runner_->timerId, 0);
    // prepared is emitted once, its first argument true and its second a text that is not empty;
    // the status bar falls back to " --- ".
    QCOMPARE(prepared.count(), 1);
    QVERIFY(prepared.at(0).at(0).toBool());
    QVERIFY(!prepared.at(0).at(1).toString().isEmpty());
    QVERIFY(!time.isEmpty());
    QCOMPARE(time.last().at(0).toString(), QStringLiteral(" --- "));
}

void RunControllerTest::aRunRestartedAfterAQuestionKeepsItsState_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("running") << int(RunController::Running) << int(RunController::Running);
    // A recording is not resumed: the restarted run plays without recording.
    QTest::newRow("recording") << int(RunController::Recording) << int(RunController::Running);
    QTest::newRow("paused") << int(RunController::Paused) << int(RunController::Paused);
}

void RunControllerTest::aRunRestartedAfterAQuestionKeepsItsState()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QVERIFY(runner_->play());
    tick(2);
    // The timer is stopped, the state set to Stopped and imageCounter set to 7 by hand, so the
    // checks show what restartAfterQuestion itself restores and clears.
    runner_->stopTimer();
    runner_->runState = RunController::Stopped;
    runner_->imageCounter = 7;
    runner_->restartAfterQuestion(before);
    QCOMPARE(runner_->runState, after);
    QVERIFY(runner_->run->isPrepared());
    QCOMPARE(runner_->runningModel->sampleCounter, 0);
    QCOMPARE(runner_->imageCounter, 0);
    // The caller's end of the dialog starts the timer.
    QCOMPARE(runner_->timerId, 0);
}

void RunControllerTest::recordingNumbersItsImagesFromOneAndStopsPaused()
{
    // Recording counts its images from 1, and each tick adds one: after two ticks the counter is
    // 3.
    QVERIFY(runner_->startRecording());
    QCOMPARE(runner_->runState, int(RunController::Recording));
    QCOMPARE(runner_->imageCounter, 1);
    QVERIFY(runner_->timerId != 0);
    tick(2);
    QCOMPARE(runner_->imageCounter, 3);
    QSignalSpy movieEnded(runner_.get(), &RunController::movieEnded);
    // Stopping the recording leaves the run paused, not stopped, with the counter cleared, the
    // timer off and movieEnded sent once.
    runner_->stopRecording();
    QCOMPARE(runner_->runState, int(RunController::Paused));
    QCOMPARE(runner_->imageCounter, 0);
    QCOMPARE(runner_->timerId, 0);
    QCOMPARE(movieEnded.count(), 1);
}

void RunControllerTest::aStopForNewSettingsFinishesTheFilesAndLeavesAFlatField()
{
    QVERIFY(runner_->play());
    tick(3);
    const SimulationModel* running = runner_->runningModel.get();
    QSignalSpy movieEnded(runner_.get(), &RunController::movieEnded);
    QSignalSpy time(runner_.get(), &RunController::statusTimeChanged);
    // stopAndRebuild's result tests false on success; on failure its stage names where it failed.
    QVERIFY(!runner_->stopAndRebuild());
    QCOMPARE(runner_->runState, int(RunController::Stopped));
    QCOMPARE(runner_->timerId, 0);
    QCOMPARE(movieEnded.count(), 1);
    QVERIFY(!time.isEmpty());
    QCOMPARE(time.last().at(0).toString(), QStringLiteral(" --- "));
    // The same running model, its run over and its file complete.
    QCOMPARE(runner_->runningModel.get(), running);
    QVERIFY(!runner_->run->isPrepared());
    QVERIFY(QFileInfo(outputFile()).size() > 44);
    // The rebuilt model keeps a mesh grid but no harmonics.
    QVERIFY(runner_->runningModel->meshGrid);
    QCOMPARE(runner_->runningModel->harmonicCount, 0);

    // Already stopped, a rebuild at resolution 0 fails at the mesh grid stage and the state stays
    // Stopped.
    doc_->settings.net.resolution = 0;
    QCOMPARE(runner_->stopAndRebuild().stage, RunStage::MeshGrid);
    QCOMPARE(runner_->runState, int(RunController::Stopped));
}

void RunControllerTest::aTickStepsItsFramesAndSaysTheFrameIsReady()
{
    QVERIFY(startRun());
    // Three frames per tick over two ticks give 6 samples; frameInTick is 3 after the last tick,
    // while imageCounter and both signals count ticks, not frames.
    runner_->framesPerTick = 3;
    QSignalSpy before(runner_.get(), &RunController::aboutToStep);
    QSignalSpy ready(runner_.get(), &RunController::frameReady);
    tick(2);
    QCOMPARE(runner_->runningModel->sampleCounter, 6);
    QCOMPARE(runner_->frameInTick, 3);
    QCOMPARE(runner_->imageCounter, 2);
    QCOMPARE(before.count(), 2);
    QCOMPARE(ready.count(), 2);
}

void RunControllerTest::theFrameLimitIsSignalledInTheTickOfTheLimit()
{
    // With one frame per tick under the small model's settings, the limit of 5 falls in the fifth
    // tick, which both steps the fifth frame and signals the limit.
    runner_->frameLimit = 5;
    QVERIFY(startRun());
    QSignalSpy limit(runner_.get(), &RunController::frameLimitReached);
    tick(4);
    QCOMPARE(limit.count(), 0);
    tick();
    QCOMPARE(limit.count(), 1);
    QCOMPARE(runner_->runningModel->sampleCounter, 5);
}

void RunControllerTest::aTickOfAnotherTimerDoesNothing()
{
    QVERIFY(startRun());
    // An id that no timer of the controller carries, so the event must be ignored.
    QTimerEvent event(runner_->timerId + 1000);
    QCoreApplication::sendEvent(runner_.get(), &event);
    QCOMPARE(runner_->runningModel->sampleCounter, 0);
    // After stopTimer the id is 0, and a tick sent with it steps nothing either.
    runner_->stopTimer();
    tick();
    QCOMPARE(runner_->runningModel->sampleCounter, 0);
}

void RunControllerTest::statusTime_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("display");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("text");
    const int running = RunController::Running;
    const int paused = RunController::Paused;
    // 22050 samples at a period of 1/22050 s make 1 s: display 1 shows the sample time in samples,
    // seconds or milliseconds by unit, display 2 shows imageCounter as the frame, and any other
    // code gives " --- ".
    QTest::newRow("samples") << running << 1 << 0 << " sample 22050 ";
    QTest::newRow("seconds") << running << 1 << 1 << " 1.000 sec. ";
    QTest::newRow("milliseconds") << running << 1 << 2 << " 1000.00 ms ";
    QTest::newRow("unknown unit") << running << 1 << 3 << " --- ";
    QTest::newRow("frames") << running << 2 << 1 << " frame 4 ";
    QTest::newRow("off") << running << 0 << 1 << " --- ";
    QTest::newRow("unknown display") << running << 7 << 0 << " --- ";
    QTest::newRow("paused") << paused << 1 << 0 << " sample 22050 ";
    // Stopped, no run exists whose time could be shown.
    QTest::newRow("stopped, samples") << int(RunController::Stopped) << 1 << 0 << " --- ";
    QTest::newRow("stopped, frames") << int(RunController::Stopped) << 2 << 1 << " --- ";
}

void RunControllerTest::statusTime()
{
    QFETCH(int, state);
    QFETCH(int, display);
    QFETCH(int, unit);
    QFETCH(QString, text);
    // No run is prepared here; ensureRunningModel only makes sure a model exists whose counter and
    // period can be set.
    runner_->ensureRunningModel();
    runner_->runState = state;
    doc_->settings.view.time.display = display;
    doc_->settings.view.time.unit = unit;
    runner_->runningModel->sampleCounter = 22050;
    runner_->runningModel->samplePeriod = 1.0 / 22050;
    runner_->imageCounter = 4;
    QSignalSpy spy(runner_.get(), &RunController::statusTimeChanged);
    runner_->updateStatusTime();
    // Each call emits exactly once, even when the text is " --- ".
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), text);
}

void RunControllerTest::statusTimeIsNotRewrittenWhenSwitchedOff()
{
    QVERIFY(startRun());
    QSignalSpy spy(runner_.get(), &RunController::statusTimeChanged);
    tick();
    // Under the small model's settings one tick emits the time once, reading 0.000 sec.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral(" 0.000 sec. "));
    doc_->settings.view.time.display = 0;
    // With the display off, ticks send nothing, whereas a direct updateStatusTime call still emits
    // " --- ".
    tick(3);
    QCOMPARE(spy.count(), 1);
}

QTEST_MAIN(RunControllerTest)
#include "RunControllerTest.moc"
