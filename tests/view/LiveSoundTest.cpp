// Listening to a run through a sound server of the test's own (a null
// sink): the device's clock drives the run, its files are those of an
// ordinary run of the same length, a pause holds it and ends the sound with a
// fade, listening off brings back the slow-motion pace, an output that does
// not exist is said once, and a device that goes away ends listening with one
// message while the run goes on. Runs on the offscreen platform; skipped
// where no private server can be started.

#include "LiveSound.h"
#include "Mero3KDoc.h"
#include "RunController.h"
#include "SimulationModel.h"
#include "SimulationRun.h"
#include "SoundServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimerEvent>

#include <memory>

class LiveSoundTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listeningIsAvailable();
    void theDevicesClockDrivesTheRun();
    void theFilesAreThoseOfAnOrdinaryRunOfTheSameLength();
    void pauseHoldsTheRunAndTheSoundFadesOut();
    void listeningOffBringsBackTheSlowPace();
    void anOutputThatDoesNotExistIsSaidOnce();
    void aRunBehindRealTimeIsSaidInTenths_data();
    void aRunBehindRealTimeIsSaidInTenths();
    // Last: the server is gone afterwards.
    void aDeviceThatGoesAwayEndsListeningOnceAndTheRunGoesOn();

private:
    QString outputFile() const { return dir_->filePath(QStringLiteral("out.wav")); }
    // Play with listening on, until the first frames went to the device.
    bool playListening();
    void tick();

    std::unique_ptr<SoundServer> server_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Mero3KDoc> doc_;
    std::unique_ptr<RunController> runner_;
};

void LiveSoundTest::initTestCase()
{
    server_ = std::make_unique<SoundServer>();
    if (!server_->isRunning())
        QSKIP(qPrintable(server_->whyNot()));
}

void LiveSoundTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QDir::setCurrent(dir_->path());
    doc_ = std::make_unique<Mero3KDoc>();
    runner_ = std::make_unique<RunController>(doc_.get(), nullptr);
    doc_->reset();
    // Small enough to step far faster than real time: resolution 8, 200
    // harmonics, one output, every frame drawn.
    doc_->settings.net.resolution = 8;
    doc_->settings.view.allframes = true;
    SimulationModel& model = *doc_->model;
    model.maxHarmonics = 200;
    model.outputCount = 1;
    model.outputs[0].fileName = outputFile().toStdString();
    model.outputs[0].x = 3.0;
    model.outputs[0].y = 4.0;
    runner_->stepThreads = 1;
}

void LiveSoundTest::cleanup()
{
    runner_.reset();
    doc_.reset();
    QDir::setCurrent(QStringLiteral("/"));
    dir_.reset();
}

bool LiveSoundTest::playListening()
{
    runner_->setListening(true);
    if (!runner_->play() || !runner_->hearing())
        return false;
    QSignalSpy started(runner_->liveSound(), &LiveSound::soundStarted);
    return started.wait(5000);
}

void LiveSoundTest::tick()
{
    QTimerEvent event(runner_->timerId);
    QCoreApplication::sendEvent(runner_.get(), &event);
}

void LiveSoundTest::listeningIsAvailable()
{
    QCOMPARE(LiveSound::unavailableReason(), QString());
}

void LiveSoundTest::theDevicesClockDrivesTheRun()
{
    QSignalSpy frames(runner_.get(), &RunController::frameReady);
    QVERIFY(playListening());
    QVERIFY(runner_->hearing());
    QCOMPARE(runner_->framesPerTick, 1);
    // Ten ticks of the slow-motion pace would step ten frames; the device
    // takes some 22050 a second.
    QTRY_VERIFY(frames.count() >= 10);
    QVERIFY2(runner_->liveSound()->stepper().framesStepped() > 1000,
             qPrintable(QString::number(runner_->liveSound()->stepper().framesStepped())));
    runner_->pause();
    QCOMPARE(runner_->runningModel->sampleCounter, int(runner_->liveSound()->stepper().framesStepped()));
}

void LiveSoundTest::theFilesAreThoseOfAnOrdinaryRunOfTheSameLength()
{
    constexpr int frames = 7001;
    runner_->frameLimit = frames;
    QSignalSpy limit(runner_.get(), &RunController::frameLimitReached);
    QVERIFY(playListening());
    QTRY_VERIFY_WITH_TIMEOUT(limit.count() >= 1, 20000);
    runner_->stopTimer();
    // The steps stop at the limit exactly.
    QCOMPARE(runner_->runningModel->sampleCounter, frames);
    runner_->closeFiles();
    QVERIFY(!runner_->hearing());

    // The same model stepped at once, as the renderer does.
    SimulationModel plainModel;
    SimulationRun plain(plainModel);
    const QString plainFile = dir_->filePath(QStringLiteral("plain.wav"));
    doc_->model->outputs[0].fileName = plainFile.toStdString();
    RunSettings settings;
    settings.resolution = doc_->settings.net.resolution;
    settings.outputBufferLength = doc_->settings.general.bufflength.output;
    settings.excitationBufferLength = doc_->settings.general.bufflength.excitation;
    QVERIFY(!plain.prepare(*doc_->model, settings));
    QCOMPARE(plain.advance(frames), (long long)frames);
    QCOMPARE(plain.close(), 0);

    QFile heard(outputFile());
    QFile expected(plainFile);
    QVERIFY(heard.open(QIODevice::ReadOnly));
    QVERIFY(expected.open(QIODevice::ReadOnly));
    const QByteArray bytes = heard.readAll();
    QVERIFY(bytes.size() > 44 + 2 * frames - 1);
    QVERIFY(bytes == expected.readAll());
}

void LiveSoundTest::pauseHoldsTheRunAndTheSoundFadesOut()
{
    QVERIFY(playListening());
    QTRY_VERIFY(runner_->liveSound()->stepper().framesStepped() > 3000);
    runner_->pause();
    QCOMPARE(runner_->runState, int(RunController::Paused));
    const int counter = runner_->runningModel->sampleCounter;
    // The device plays what was stepped, then the sound fades out.
    QTRY_VERIFY(runner_->liveSound()->gaps() >= 1);
    QTest::qWait(100);
    QCOMPARE(runner_->runningModel->sampleCounter, counter);
    QVERIFY(runner_->hearing());
    // Going on, the same device hears the rest.
    runner_->pause();
    QCOMPARE(runner_->runState, int(RunController::Running));
    QTRY_VERIFY(runner_->liveSound()->stepper().framesStepped() > counter + 2000);
}

void LiveSoundTest::listeningOffBringsBackTheSlowPace()
{
    QVERIFY(playListening());
    QSignalSpy notes(runner_.get(), &RunController::listeningStopped);
    runner_->setListening(false);
    QVERIFY(!runner_->hearing());
    QVERIFY(!runner_->listening());
    QCOMPARE(runner_->runState, int(RunController::Running));
    const int counter = runner_->runningModel->sampleCounter;
    tick();
    QCOMPARE(runner_->runningModel->sampleCounter, counter + runner_->framesPerTick);
    // Turned off on purpose: nothing to report.
    QCOMPARE(notes.count(), 0);
}

void LiveSoundTest::anOutputThatDoesNotExistIsSaidOnce()
{
    runner_->listenOutput = 3;
    QSignalSpy notes(runner_.get(), &RunController::listeningStopped);
    runner_->setListening(true);
    QVERIFY(runner_->play());
    QCOMPARE(notes.count(), 1);
    QCOMPARE(notes.at(0).at(0).toString(), QStringLiteral("Cannot listen: the model has no output 4."));
    QVERIFY(!runner_->listening());
    QCOMPARE(runner_->runState, int(RunController::Running));
    // A pause and its end do not try again.
    runner_->pause();
    runner_->pause();
    QCOMPARE(notes.count(), 1);
    const int counter = runner_->runningModel->sampleCounter;
    tick();
    QCOMPARE(runner_->runningModel->sampleCounter, counter + runner_->framesPerTick);
}

void LiveSoundTest::aRunBehindRealTimeIsSaidInTenths_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<bool>("behind");
    QTest::addColumn<QString>("note");
    QTest::newRow("0.73 behind") << 0.73 << true << QString::fromUtf8("behind real time: 0.7\u00d7");
    QTest::newRow("0.97 is behind, not 1.0") << 0.97 << true << QString::fromUtf8("behind real time: 0.9\u00d7");
    QTest::newRow("0.057 in hundredths") << 0.057 << true << QString::fromUtf8("behind real time: 0.05\u00d7");
    QTest::newRow("keeping pace") << 1.01 << false << QString();
    QTest::newRow("slow, but never waited for") << 0.6 << false << QString();
}

void LiveSoundTest::aRunBehindRealTimeIsSaidInTenths()
{
    QFETCH(double, factor);
    QFETCH(bool, behind);
    QFETCH(QString, note);
    QVERIFY(playListening());
    QSignalSpy notes(runner_.get(), &RunController::realTimeNote);
    // A window of the device's pace measured as the table says.
    emit runner_->liveSound()->paceMeasured(factor, behind);
    if (note.isEmpty()) {
        QCOMPARE(notes.count(), 0);
        return;
    }
    QCOMPARE(notes.count(), 1);
    QCOMPARE(notes.at(0).at(0).toString(), note);
    // The same again says nothing new; keeping pace clears it, and so does
    // listening off.
    emit runner_->liveSound()->paceMeasured(factor, behind);
    QCOMPARE(notes.count(), 1);
    emit runner_->liveSound()->paceMeasured(1.0, false);
    QCOMPARE(notes.count(), 2);
    QCOMPARE(notes.at(1).at(0).toString(), QString());
    emit runner_->liveSound()->paceMeasured(factor, behind);
    runner_->setListening(false);
    QCOMPARE(notes.count(), 4);
    QCOMPARE(notes.at(3).at(0).toString(), QString());
}

void LiveSoundTest::aDeviceThatGoesAwayEndsListeningOnceAndTheRunGoesOn()
{
    QVERIFY(playListening());
    QSignalSpy notes(runner_.get(), &RunController::listeningStopped);
    server_->kill();
    QTRY_VERIFY_WITH_TIMEOUT(notes.count() >= 1, 10000);
    QVERIFY2(notes.at(0).at(0).toString().startsWith(QStringLiteral("Listening stopped: ")),
             qPrintable(notes.at(0).at(0).toString()));
    QVERIFY(notes.at(0).at(0).toString().endsWith(QStringLiteral("The simulation goes on.")));
    QVERIFY(!runner_->listening());
    QVERIFY(!runner_->hearing());
    QCOMPARE(runner_->runState, int(RunController::Running));
    QVERIFY(runner_->timerId != 0);
    // The run goes on at the slow-motion pace, and nothing more is said.
    QSignalSpy frames(runner_.get(), &RunController::frameReady);
    QTRY_VERIFY(frames.count() >= 3);
    const int counter = runner_->runningModel->sampleCounter;
    tick();
    QCOMPARE(runner_->runningModel->sampleCounter, counter + runner_->framesPerTick);
    QCOMPARE(notes.count(), 1);
}

QTEST_MAIN(LiveSoundTest)
#include "LiveSoundTest.moc"
