#include "RunController.h"

#include "DocumentSettings.h"
#include "ListenMix.h"
#include "LiveSound.h"
#include "MessageBoxes.h"
#include "Mero3KDoc.h"
#include "Scene.h"
#include "SimulationModel.h"

#include <QFile>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

RunController::RunController(Mero3KDoc* doc, QWidget* messageParent, QObject* parent)
    : QObject(parent), document(doc), messageParent_(messageParent)
{
    connect(document, &Mero3KDoc::modelReplaced, this, &RunController::replaceRunningModel);
}

RunController::~RunController()
{
    stopTimer();
    stopHearing();
    endMovie();
}

RunSettings RunController::runSettings() const
{
    const DocumentSettings& s = document->settings;
    RunSettings settings;
    settings.threads = stepThreads;
    // Wave files named relative to the document are found next to it.
    settings.documentPath = QFile::encodeName(document->fileName).toStdString();
    settings.resolution = s.net.resolution;
    settings.aspectRatio = s.net.aspectratio;
    settings.excitationBufferLength = s.general.bufflength.excitation;
    settings.outputBufferLength = s.general.bufflength.output;
    return settings;
}

void RunController::replaceRunningModel()
{
    stopTimer();
    stopHearing();
    // The movie listens to the old model's outputs: it ends before they go.
    endMovie();
    if (run)
        run->close();
    run.reset();
    runningModel = std::make_unique<SimulationModel>();
    run = std::make_unique<SimulationRun>(*runningModel);
}

void RunController::ensureRunningModel()
{
    if (!runningModel)
        replaceRunningModel();
}

RunFailure RunController::prepare()
{
    stopHearing();
    ensureRunningModel();
    const RunFailure failure = run->prepare(*document->model, runSettings());
    // A new grid has the default gradient until it is given the document's.
    applyColourSettings();
    return failure;
}

RunFailure RunController::rebuild()
{
    stopHearing();
    ensureRunningModel();
    const RunFailure failure = run->rebuild(*document->model, runSettings());
    applyColourSettings();
    return failure;
}

void RunController::hold()
{
    stopTimer();
}

void RunController::release()
{
    if (runState == Running || runState == Recording)
        startTimer50();
}

void RunController::applyColourSettings()
{
    if (runningModel)
        Scene::applyColours(document->settings, *runningModel);
}

bool RunController::prepareRun()
{
    emit preparing();
    const RunFailure failure = prepare();
    emit prepared(bool(failure), QString::fromStdString(failure.message));
    if (failure)
        return false;
    updateStatusTime();
    return true;
}

bool RunController::play()
{
    stopTimer();
    if (runState == Recording)
        imageCounter = 0;
    endRecording();
    runState = Running;
    if (!prepareRun())
        return startFailed();
    if (startTimer50() != 0)
        return false;
    frameInTick = 0;
    framesPerTick = settingsFramesPerTick();
    imageCounter = 0;
    emit stateChanged();
    return true;
}

bool RunController::startFailed()
{
    runState = Stopped;
    updateStatusTime();
    emit stateChanged();
    return false;
}

void RunController::restartAfterQuestion(int before)
{
    runState = Running;
    if (!prepareRun()) {
        runState = Stopped;
        updateStatusTime();
        return;
    }
    frameInTick = 0;
    framesPerTick = settingsFramesPerTick();
    imageCounter = 0;
    // A paused run was paused for a reason: the new one waits for Pause too.
    if (before == Paused) {
        suspendSources();
        runState = Paused;
        updateStatusTime();
    }
}

bool RunController::startRecording()
{
    if (!prepareRun())
        return startFailed();
    frameInTick = 0;
    framesPerTick = settingsFramesPerTick();
    if (startTimer50() != 0)
        return false;
    runState = Recording;
    imageCounter = 1;
    return true;
}

bool RunController::startMovieRecording(const MovieSettings& settings, QString& error)
{
    if (!prepareRun())
        return startFailed();
    // The movie steps to its frames and takes the outputs' samples for its
    // soundtrack: the run is not heard meanwhile.
    stopHearing();
    auto recording = std::make_unique<MovieRecording>();
    std::string why;
    if (!recording->open(*run, settings, why)) {
        error = QString::fromStdString(why);
        // The run's files stay with the run, as after a stop.
        return startFailed();
    }
    movie = std::move(recording);
    // The first frame shows the field before the first step.
    run->synthesize();
    frameInTick = 0;
    framesPerTick = settingsFramesPerTick();
    if (startTimer50() != 0) {
        endMovie();
        return false;
    }
    runState = Recording;
    imageCounter = 1;
    return true;
}

void RunController::endMovie()
{
    if (!movie)
        return;
    std::unique_ptr<MovieRecording> ending = std::move(movie);
    setRealTimeNote(QString());
    std::string error;
    if (!ending->finish(error))
        showCritical(messageParent_, tr("Error !!!"),
                     tr("The movie \"%1\" could not be written:\n%2")
                         .arg(QString::fromStdString(ending->settings().fileName), QString::fromStdString(error)));
}

void RunController::endRecording()
{
    endMovie();
    emit movieEnded();
}

void RunController::stopRecording()
{
    stopTimer();
    runState = Paused;
    imageCounter = 0;
    suspendSources();
    endRecording();
}

void RunController::pause()
{
    switch (runState) {
    case Running:
    case Recording:
        stopTimer();
        suspendSources();
        endRecording();
        runState = Paused;
        break;
    case Paused:
        if (run)
            run->resumeSources();
        runState = startTimer50() == 0 ? Running : Stopped;
        break;
    default:
        break;
    }
}

RunFailure RunController::stopAndRebuild()
{
    stopTimer();
    endRecording();
    runState = Stopped;
    ensureRunningModel();
    updateStatusTime();
    return rebuild();
}

bool RunController::changeResolution(int resolution)
{
    stopHearing();
    ensureRunningModel();
    endMovie();
    if (!run->changeResolution(resolution, document->settings.net.aspectratio))
        return false;
    document->settings.net.resolution = resolution;
    applyColourSettings();
    runState = Stopped;
    updateStatusTime();
    return true;
}

void RunController::stopTimer()
{
    if (timerId != 0) {
        killTimer(timerId);
        timerId = 0;
    }
    if (live_)
        live_->hold();
}

int RunController::startTimer50()
{
    timerId = startTimer(50);
    if (timerId == 0) {
        showCritical(messageParent_, tr("Error !!!"), tr("Timer could not be started !"));
        runState = Stopped;
        return -1;
    }
    if (startHearing())
        live_->go();
    return 0;
}

int RunController::settingsFramesPerTick() const
{
    return document->settings.view.allframes ? 1 : std::max(runningModel ? runningModel->downsample : 1, 1);
}

void RunController::suspendSources()
{
    if (run)
        run->suspendSources();
}

void RunController::closeFiles()
{
    stopTimer();
    stopHearing();
    if (run)
        run->close();
}

void RunController::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timerId || timerId == 0)
        return;
    if (hearing()) {
        hearingTick();
        return;
    }
    emit aboutToStep();

    // Steps go through the run in one block; the frame limit is checked
    // against the exact sample counter the block leaves.
    frameInTick = 0;
    // An MP4 shows its frames at exact steps, however long a tick takes.
    if (movie && runState == Recording) {
        frameInTick = int(movie->stepToNextFrame());
    } else {
        run->advance(framesPerTick);
        frameInTick = framesPerTick;
    }
    if (runningModel->sampleCounter >= SimulationModel::kMaxSteps) {
        emit longestRunReached();
        return;
    }
    if (frameLimit != 0 && runningModel->sampleCounter >= frameLimit)
        emit frameLimitReached();
    run->synthesize();
    emit frameReady();
    ++imageCounter;
    if (document->settings.view.time.display != 0)
        updateStatusTime();
}

void RunController::updateStatusTime()
{
    if (!runningModel)
        return;
    const auto& time = document->settings.view.time;
    QString text = tr(" --- ");
    // Without a run there is no time to show; the last run's would mislead.
    if (runState == Stopped) {
        emit statusTimeChanged(text);
        return;
    }
    if (time.display == 1) {
        // While heard, the run steps on: the time is that of the field shown.
        const long long counter = hearing() ? live_->stepper().fieldFrame() : runningModel->sampleCounter;
        const double seconds = double(counter) * runningModel->samplePeriod;
        switch (time.unit) {
        case 0: text = tr(" sample %1 ").arg(counter); break;
        case 1: text = tr(" %1 sec. ").arg(seconds, 0, 'f', 3); break;
        case 2: text = tr(" %1 ms ").arg(seconds * 1000.0, 0, 'f', 2); break;
        default: break;
        }
    } else if (time.display == 2) {
        text = tr(" frame %1 ").arg(imageCounter);
    }
    emit statusTimeChanged(text);
}

// ---- Listening ----

void RunController::setListening(bool on)
{
    if (on == listening_)
        return;
    listening_ = on;
    if (!on) {
        stopHearing();
        return;
    }
    // A run that ticks is heard from now on.
    if (timerId != 0 && startHearing())
        live_->go();
}

bool RunController::hearing() const
{
    return live_ && live_->isPlaying();
}

void RunController::setListenVolume(double volume)
{
    listenVolume_ = std::clamp(volume, 0.0, 1.0);
    if (live_)
        live_->setVolume(listenVolume_);
}

bool RunController::startHearing()
{
    if (!listening_ || !run || !run->isPrepared())
        return false;
    if (movie) {
        setRealTimeNote(tr("not heard while a movie with sound records"));
        return false;
    }
    if (hearing())
        return true;
    const SimulationModel& model = *runningModel;
    ListenStepper::Setup setup = ListenStepper::Setup::forRate(std::floor(1.0 / model.samplePeriod + 0.49));
    setup.mix = listenMix(model.outputs, run->outputsInUse(), listenOutput);
    const auto stopListening = [this](const QString& message) {
        listening_ = false;
        emit listeningStopped(message);
    };
    if (setup.mix.empty()) {
        stopListening(tr("Cannot listen: the model has no output %1.").arg(listenOutput + 1));
        return false;
    }
    setup.stepLimit = frameLimit;
    // The level starts where the heard outputs' files are: their peak so far.
    for (const int source : setup.mix.sources) {
        const OutputPoint& output = model.outputs[size_t(source)];
        setup.expectedPeak = std::max({setup.expectedPeak, output.maxValue, -output.minValue});
    }
    if (!live_) {
        live_ = std::make_unique<LiveSound>();
        connect(live_.get(), &LiveSound::deviceLost, this, [this, stopListening](const QString& reason) {
            stopHearing();
            stopListening(tr("Listening stopped: %1. The simulation goes on.").arg(reason));
        });
        connect(live_.get(), &LiveSound::paceMeasured, this, [this](double factor, bool behind) {
            // Rounded down: a run at 0.97 of real time is behind, not at 1.0;
            // below 0.1, hundredths, so that a crawling run does not read 0.0.
            const int decimals = factor >= 0.1 ? 1 : 2;
            const double scale = std::pow(10.0, decimals);
            setRealTimeNote(behind ? tr("behind real time: %1\u00d7").arg(std::floor(factor * scale) / scale, 0, 'f', decimals)
                                   : QString());
        });
    }
    live_->setVolume(listenVolume_);
    fieldsShown_ = 0;
    if (!live_->start(*run, setup, model.sampleCounter > 0)) {
        stopListening(tr("Cannot listen: %1.").arg(live_->errorText()));
        return false;
    }
    return true;
}

void RunController::stopHearing()
{
    if (live_)
        live_->stop();
    setRealTimeNote(QString());
}

void RunController::setRealTimeNote(const QString& text)
{
    if (text == realTimeNote_)
        return;
    realTimeNote_ = text;
    emit realTimeNote(text);
}

std::unique_lock<std::timed_mutex> RunController::lockField()
{
    if (!live_)
        return {};
    return std::unique_lock<std::timed_mutex>(live_->stepper().fieldMutex());
}

void RunController::hearingTick()
{
    ListenStepper& stepper = live_->stepper();
    emit aboutToStep();
    // The steps go on meanwhile; a stepper that finished leaves the run alone.
    if (stepper.finished()) {
        const long long counter = runningModel->sampleCounter;
        if (counter >= SimulationModel::kMaxSteps) {
            emit longestRunReached();
            return;
        }
        if (frameLimit != 0 && counter >= frameLimit)
            emit frameLimitReached();
    }
    // The frame limit may have ended the run (the window closed).
    if (!hearing() || timerId == 0)
        return;
    // A run behind real time gets the cores drawing would take: every
    // fourth field is left out, 15 a second are drawn instead of 20.
    ++hearingTicks_;
    if (!realTimeNote_.isEmpty() && hearingTicks_ % 4 == 0)
        return;
    stepper.requestField();
    if (stepper.fieldCount() == fieldsShown_)
        return;
    fieldsShown_ = stepper.fieldCount();
    ++imageCounter;
    if (document->settings.view.time.display != 0)
        updateStatusTime();
    emit frameReady();
}
