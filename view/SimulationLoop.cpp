// The run of the view: play, pause, record, the tick, the frame limit, the
// status-bar time and the answer to a new document.

#include "Mero3KView.h"

#include "DocumentSettings.h"
#include "MessageBoxes.h"
#include "Mero3KDoc.h"
#include "MovieWriter.h"
#include "SimulationModel.h"
#include "SimulationRun.h"
#include "ViewInteraction.h"

#include <QFile>
#include <QLabel>
#include <QTimerEvent>

namespace {

RunSettings runSettings(const Mero3KDoc& document, int threads)
{
    const DocumentSettings& s = document.settings;
    RunSettings settings;
    settings.threads = threads;
    // Wave files named relative to the document are found next to it.
    settings.documentPath = QFile::encodeName(document.fileName).toStdString();
    settings.resolution = s.net.resolution;
    settings.aspectRatio = s.net.aspectratio;
    settings.excitationBufferLength = s.general.bufflength.excitation;
    settings.outputBufferLength = s.general.bufflength.output;
    return settings;
}

} // namespace

void Mero3KView::stopTimer()
{
    if (timerId != 0) {
        killTimer(timerId);
        timerId = 0;
    }
}

int Mero3KView::startSimulationTimer()
{
    timerId = startTimer(50);
    if (timerId == 0) {
        showCritical(this, tr("Error !!!"), tr("Timer could not be started !"));
        runState = Stopped;
        return -1;
    }
    return 0;
}

void Mero3KView::suspendView()
{
    blank = true;
    stopTimer();
    update();
}

void Mero3KView::resumeView()
{
    blank = false;
    if (runState == Running || runState == Recording)
        startSimulationTimer();
    update();
}

void Mero3KView::setRunningModelFromDocument()
{
    model = document->model.get();
    if (!document->runningModel)
        document->runningModel = std::make_unique<SimulationModel>();
    if (runningModel != document->runningModel.get() || !run_) {
        runningModel = document->runningModel.get();
        run_ = std::make_unique<SimulationRun>(*runningModel);
    }
}

void Mero3KView::showRunFailure(const QString& reason)
{
    // A source or an output that refused its file has named it in a box of
    // its own; other refusals (values no run can take) are named here. The
    // mesh-grid message is left for a failure without a reason of its own.
    if (!interaction_->shown.isEmpty())
        return;
    showCritical(this, tr("Error !!!"), reason.isEmpty() ? tr("Meshgrid could not be generated !") : reason);
}

int Mero3KView::prepareRun()
{
    setRunningModelFromDocument();
    interaction_->clearShown();
    const RunFailure failure = run_->prepare(*model, runSettings(*document, stepThreads));
    vertexCount = runningModel->meshGrid ? runningModel->meshGrid->vertexCount : 0;
    applyColourSettings();
    computeRodOctagon();
    if (failure) {
        showRunFailure(QString::fromStdString(failure.message));
        return -1;
    }
    updateStatusTime();
    return 0;
}

void Mero3KView::slotPlay()
{
    stopTimer();
    if (runState == Recording)
        imageCounter = 0;
    finishMovie();
    runState = Running;
    if (prepareRun() != 0) {
        runState = Stopped;
        updateStatusTime();
        update();
        return;
    }
    if (startSimulationTimer() != 0)
        return;
    frameInTick = 0;
    framesPerTick = settingsFramesPerTick();
    imageCounter = 0;
    update();
}

int Mero3KView::settingsFramesPerTick() const
{
    return document->settings.view.allframes ? 1 : std::max(runningModel ? runningModel->downsample : 1, 1);
}

void Mero3KView::suspendSources()
{
    if (run_)
        run_->suspendSources();
}

void Mero3KView::slotPause()
{
    switch (runState) {
    case Running:
    case Recording:
        stopTimer();
        suspendSources();
        finishMovie();
        runState = Paused;
        break;
    case Paused:
        if (run_)
            run_->resumeSources();
        runState = startSimulationTimer() == 0 ? Running : Stopped;
        break;
    default:
        break;
    }
}

void Mero3KView::slotRecord()
{
    stopTimer();
    if (runState == Recording) {
        runState = Paused;
        imageCounter = 0;
        suspendSources();
        finishMovie();
        return;
    }
    const QString question = tr("Create set of images in the directory\n\"") + document->settings.movie.filename
                             + tr("\" ?");
    if (!askYesNo(this, QMessageBox::Question, tr("Question ?"), question) || !checkMovieDirectory()) {
        if (runState == Running)
            startSimulationTimer();
        return;
    }
    if (prepareRun() != 0) {
        runState = Stopped;
        updateStatusTime();
        update();
        return;
    }
    frameInTick = 0;
    framesPerTick = settingsFramesPerTick();
    if (startSimulationTimer() != 0)
        return;
    runState = Recording;
    imageCounter = 1;
    movieWriter_->reset();
    movieFailed_ = false;
    update();
}

void Mero3KView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timerId || timerId == 0)
        return;
    if (runState == Recording && imageCounter > 0)
        saveMovieImage();

    // Steps go through the run in one block; the frame limit is checked
    // against the exact sample counter the block leaves.
    frameInTick = 0;
    run_->advance(framesPerTick);
    frameInTick = framesPerTick;
    if (runningModel->sampleCounter >= SimulationModel::kMaxSteps) {
        stopAtLongestRun();
        return;
    }
    if (frameLimit != 0 && runningModel->sampleCounter >= frameLimit && parentWidget()) {
        QWidget* top = window();
        if (top->isVisible()) {
            closingAtFrameLimit = true;
            // Once closed, no further tick may add frames to the files.
            if (top->close())
                stopTimer();
        }
    }
    run_->synthesize();
    update();
    ++imageCounter;
    if (document->settings.view.time.display != 0)
        updateStatusTime();
}

void Mero3KView::stopAtLongestRun()
{
    stopTimer();
    finishMovie();
    run_->synthesize();
    run_->close();
    runState = Stopped;
    update();
    updateStatusTime();
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
                    tr("The simulation stopped after %1 steps, the longest run there can be.\n"
                       "Its sound files are complete.")
                        .arg(runningModel->sampleCounter),
                    QMessageBox::NoButton, this);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

void Mero3KView::updateStatusTime()
{
    if (!runningModel || !labelTime)
        return;
    const auto& time = document->settings.view.time;
    QString text = tr(" --- ");
    // Without a run there is no time to show; the last run's would mislead.
    if (runState == Stopped) {
        labelTime->setText(text);
        return;
    }
    if (time.display == 1) {
        const double seconds = runningModel->sampleCounter * runningModel->samplePeriod;
        switch (time.unit) {
        case 0: text = tr(" sample %1 ").arg(runningModel->sampleCounter); break;
        case 1: text = tr(" %1 sec. ").arg(seconds, 0, 'f', 3); break;
        case 2: text = tr(" %1 ms ").arg(seconds * 1000.0, 0, 'f', 2); break;
        default: break;
        }
    } else if (time.display == 2) {
        text = tr(" frame %1 ").arg(imageCounter);
    }
    labelTime->setText(text);
}

bool Mero3KView::rebuildMeshGrid()
{
    interaction_->clearShown();
    const RunFailure failure = run_->rebuild(*model, runSettings(*document, stepThreads));
    vertexCount = runningModel->meshGrid ? runningModel->meshGrid->vertexCount : 0;
    if (failure) {
        showCritical(this, tr("Error !!!"), tr("Meshgrid could not be generated !"));
        return false;
    }
    return true;
}

void Mero3KView::installMeshGrid(std::unique_ptr<MeshGrid> grid)
{
    vertexCount = grid->vertexCount;
    runningModel->meshVertexCount = grid->vertexCount;
    runningModel->setMeshGrid(std::move(grid));
    applyColourSettings();
}

void Mero3KView::slotDocumentChanged(int what)
{
    if (what == 3) {
        stopTimer();
        finishMovie();
        runState = Stopped;
        setRunningModelFromDocument();
        updateStatusTime();
        if (!rebuildMeshGrid()) {
            update();
            return;
        }
        applyColourSettings();
        computeRodOctagon();
        update();
    } else if (what == 0) {
        model = document->model.get();
        if (!model)
            return;
        if (!document->runningModel)
            document->runningModel = std::make_unique<SimulationModel>(*model);
        setRunningModelFromDocument();
        if (!runningModel->meshGrid) {
            std::unique_ptr<MeshGrid> grid = buildMeshGrid(*runningModel, document->settings.net.resolution,
                                                           document->settings.net.aspectratio);
            if (!grid) {
                showCritical(this, tr("Error !!!"), tr("Meshgrid could not be generated !"));
                update();
                return;
            }
            installMeshGrid(std::move(grid));
            runState = Stopped;
        }
        update();
    }
}
