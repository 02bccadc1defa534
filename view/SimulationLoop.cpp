// The view's side of the run: play, pause, record, the frame limit's close,
// the longest run's message and the answer to a new document.

#include "Mero3KView.h"

#include "DocumentSettings.h"
#include "MessageBoxes.h"
#include "Mero3KDoc.h"
#include "MovieWriter.h"
#include "SimulationModel.h"
#include "SimulationRun.h"
#include "ViewInteraction.h"

#include <QLabel>

void Mero3KView::suspendView()
{
    blank = true;
    runner->hold();
    update();
}

void Mero3KView::resumeView()
{
    blank = false;
    runner->release();
    update();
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

void Mero3KView::runPrepared(bool failed, const QString& reason)
{
    vertexCount = runner->runningModel->meshGrid ? runner->runningModel->meshGrid->vertexCount : 0;
    computeRodOctagon();
    if (failed)
        showRunFailure(reason);
}

void Mero3KView::slotPlay()
{
    runner->play();
}

void Mero3KView::slotPause()
{
    runner->pause();
}

void Mero3KView::slotRecord()
{
    runner->stopTimer();
    if (runner->runState == RunController::Recording) {
        runner->stopRecording();
        return;
    }
    const bool mp4 = document->settings.movie.video.active;
    const QString question = mp4 ? tr("Create the movie\n\"") + movieFileName() + tr("\" ?")
                                 : tr("Create set of images in the directory\n\"") + document->settings.movie.filename
                                       + tr("\" ?");
    if (!askYesNo(this, QMessageBox::Question, tr("Question ?"), question) || !checkMovieDirectory()) {
        if (runner->runState == RunController::Running)
            runner->startTimer50();
        return;
    }
    if (mp4) {
        QString error;
        if (!runner->startMovieRecording(movieSettings(), error)) {
            if (!error.isEmpty())
                showCritical(this, tr("Error !!!"), tr("The movie could not be started:\n%1").arg(error));
            update();
            return;
        }
    } else if (!runner->startRecording()) {
        return;
    }
    movieWriter_->reset();
    movieFailed_ = false;
    update();
}

void Mero3KView::closeAtFrameLimit()
{
    if (!parentWidget())
        return;
    QWidget* top = window();
    if (top->isVisible()) {
        runner->closingAtFrameLimit = true;
        // Once closed, no further tick may add frames to the files.
        if (top->close())
            runner->stopTimer();
    }
}

void Mero3KView::stopAtLongestRun()
{
    runner->stopTimer();
    finishMovie();
    runner->run->synthesize();
    runner->run->close();
    runner->runState = RunController::Stopped;
    update();
    updateStatusTime();
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
                    tr("The simulation stopped after %1 steps, the longest run there can be.\n"
                       "Its sound files are complete.")
                        .arg(runner->runningModel->sampleCounter),
                    QMessageBox::NoButton, this);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

void Mero3KView::updateStatusTime()
{
    runner->updateStatusTime();
}

void Mero3KView::slotModelReplaced()
{
    showStoppedModel();
}

void Mero3KView::showStoppedModel()
{
    model = document->model.get();
    interaction_->clearShown();
    commands->showStoppedModel();
}

void Mero3KView::fieldRebuilt(bool built)
{
    vertexCount = runner->runningModel->meshGrid ? runner->runningModel->meshGrid->vertexCount : 0;
    if (built)
        computeRodOctagon();
    update();
}

// The dialog commands, as the main window's actions reach them.
void Mero3KView::slotPhysics() { commands->physics(); }
void Mero3KView::slotAlgorithm() { commands->algorithm(); }
void Mero3KView::slotExcitations() { commands->excitations(); }
void Mero3KView::slotOutput() { commands->outputs(); }
void Mero3KView::slotMeshGrid() { commands->meshGrid(); }
void Mero3KView::slotChangeColors() { commands->colours(); }
void Mero3KView::slotExcitationPositions() { commands->excitationPositions(); }
void Mero3KView::slotMovieOptions() { commands->movieOptions(); }
void Mero3KView::slotStatusTimeDialog() { commands->statusTime(); }
void Mero3KView::slotExportMatlab() { commands->exportMatlab(); }
