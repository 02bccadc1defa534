// What an accepted dialog means for the document and a live run. Each
// command holds the run, opens a fresh dialog loaded from the document and
// the models, and applies what was accepted; a stored value that changed
// marks the document modified.

#include "ModelCommands.h"

#include "AlgorithmDialog.h"
#include "ColorDialog.h"
#include "DocumentSettings.h"
#include "ExcitationDialog.h"
#include "ExcitationPosition.h"
#include "ExportDialog.h"
#include "MatlabExport.h"
#include "MeshgridDialog.h"
#include "MessageBoxes.h"
#include "Mero3KDoc.h"
#include "MovieOptions.h"
#include "OutputDialog.h"
#include "PhysicsDialog.h"
#include "RunController.h"
#include "SimulationModel.h"
#include "SimulationRun.h"
#include "StatusTimeDialog.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

// Runs `dialog` window-modal, so the handbook window its Help button opens
// stays usable.
bool accepted(QDialog& dialog)
{
    dialog.setWindowModality(Qt::WindowModal);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

// Keeps the document, the run controller and the parent of every dialog and box; nothing is opened
// or connected here.
ModelCommands::ModelCommands(Mero3KDoc* document, RunController* runner, QWidget* dialogParent, QObject* parent)
    : QObject(parent), document_(document), runner_(runner), dialogParent_(dialogParent)
{
}

// Shared frame of every command: the run is held and the view told to blank, the document's
// serialised contents are kept as bytes, the body runs, and only a byte difference marks the
// document modified, so an accepted dialog that changed nothing leaves it unmodified. An early
// return from the body still reaches the release, and the modified check comes before the run goes
// on.
template <typename Body>
void ModelCommands::runCommand(Body body)
{
    runner_->hold();
    emit held(true);
    const QByteArray before = document_->contents();
    body();
    if (document_->contents() != before)
        document_->setModified(true);
    runner_->release();
    emit held(false);
}

// The controller stops the run and rebuilds the grid from the document's model; fieldRebuilt is
// emitted in both cases, carrying whether the rebuild succeeded, after the error box when it
// failed.
void ModelCommands::showStoppedModel()
{
    const RunFailure failure = runner_->stopAndRebuild();
    if (failure)
        showCritical(dialogParent_, tr("Error !!!"), tr("Meshgrid could not be generated !"));
    emit fieldRebuilt(!failure);
}

// Forces the state to Stopped before rebuilding, so callers must read the old state first to hand
// it to restartAfterQuestion.
void ModelCommands::stopByQuestion()
{
    runner_->runState = RunController::Stopped;
    showStoppedModel();
}

void ModelCommands::physics()
{
    runCommand([this] {
        PhysicsDialog dialog(dialogParent_);
        dialog.load(*document_->model);
        if (!accepted(dialog))
            return;
        dialog.store(*document_->model);
        // The new values are already in the document's model, so a stopped view is simply rebuilt
        // from them and no question is asked.
        if (runner_->runState == RunController::Stopped || !runner_->runningModel) {
            showStoppedModel();
            return;
        }
        SimulationModel& running = *runner_->runningModel;
        // Asked only when the walls differ; "NO" leaves the run on its old walls while the
        // document keeps the new ones.
        if (!document_->model->sameWalls(running)
            && askYesNo(dialogParent_, QMessageBox::Question, tr("Question ?"),
                        tr("Simulation is running !\n Should it adopt the new boundary conditions ?"))) {
            running.copyWalls(*document_->model);
            // Either model may have been left: the feedback and the decays both follow.
            running.updateWallCoupling();
            running.updateWallDamping();
        }
        // Checked after any wall copy, so walls alone never restart the run; only shape,
        // dispersion or either damping term can.
        const bool termsChanged = document_->model->shape != running.shape || document_->model->dispersionActive != running.dispersionActive
                                  || document_->model->damping1Active != running.damping1Active
                                  || document_->model->damping3Active != running.damping3Active;
        if (termsChanged
            && askYesNo(dialogParent_, QMessageBox::Warning, tr("Warning !"),
                        tr("Simulation is running !\n Should a new simulation with new properties be started ?"))) {
            const int before = runner_->runState;
            stopByQuestion();
            runner_->restartAfterQuestion(before);
        }
    });
}

void ModelCommands::algorithm()
{
    runCommand([this] {
        AlgorithmDialog dialog(dialogParent_);
        dialog.load(*document_->model, document_->settings);
        if (!accepted(dialog))
            return;
        // Taken before store so the changes below can be seen.
        const int oldDownsample = document_->model->downsample;
        const bool oldAllFrames = document_->settings.view.allframes;
        dialog.store(*document_->model, document_->settings);
        // Any state but Stopped asks; with "NO" the run goes on with its old properties while the
        // document holds the new ones.
        if (runner_->runState != RunController::Stopped
            && askYesNo(dialogParent_, QMessageBox::Warning, tr("Warning !"),
                        tr("Simulation is running !\n Should this simulation be stopped and a new one with "
                           "different properties be started ?"))) {
            const int before = runner_->runState;
            stopByQuestion();
            runner_->restartAfterQuestion(before);
        }
        const bool allFrames = document_->settings.view.allframes;
        // Toggling allframes takes the frames per tick from the settings; a changed downsample
        // with allframes off then overrides it, e.g. downsample 1 to 4 gives 4 frames per tick.
        if (allFrames != oldAllFrames)
            runner_->framesPerTick = runner_->settingsFramesPerTick();
        const int downsample = document_->model->downsample;
        if (downsample != oldDownsample && !allFrames)
            runner_->framesPerTick = downsample;
        // The running model's downsample follows the document's even when the run was not
        // restarted.
        if (runner_->runningModel)
            runner_->runningModel->downsample = downsample;
        emit changed();
    });
}

// One body for excitations and outputs, reached through member pointers to a record count and its
// record array.
template <typename Dialog, typename Records>
void ModelCommands::editRecords(int SimulationModel::*count, Records SimulationModel::*records)
{
    runCommand([this, count, records] {
        Dialog dialog(dialogParent_);
        dialog.load(*document_->model);
        if (!accepted(dialog))
            return;
        dialog.store(*document_->model);
        // Stopped, the markers follow at once; a run keeps its records until
        // the next start.
        if (runner_->runState == RunController::Stopped && runner_->runningModel) {
            const SimulationModel& edited = *document_->model;
            SimulationModel& running = *runner_->runningModel;
            // The count is clamped to both arrays, so no record past either end is copied; e.g. an
            // edited count of 5 with 8 edited and 4 running records gives 4, copying records 0 to
            // 3, and a negative count gives 0.
            running.*count = std::clamp(edited.*count, 0,
                                        int(std::min((edited.*records).size(), (running.*records).size())));
            for (int i = 0; i < running.*count; ++i)
                (running.*records)[size_t(i)].copyFrom((edited.*records)[size_t(i)]);
        }
        emit changed();
    });
}

void ModelCommands::excitations()
{
    editRecords<ExcitationDialog>(&SimulationModel::excitationCount, &SimulationModel::excitations);
}

void ModelCommands::outputs()
{
    editRecords<OutputDialog>(&SimulationModel::outputCount, &SimulationModel::outputs);
}

void ModelCommands::meshGrid()
{
    runCommand([this] {
        MeshgridDialog dialog(dialogParent_);
        dialog.load(document_->settings, *document_->model);
        if (!accepted(dialog))
            return;
        dialog.store(document_->settings, *document_->model);
        double amplification = 0.0;
        // A new amplification reaches a running model at once, without a restart.
        if (dialog.amplification(&amplification) && runner_->runningModel)
            runner_->runningModel->amplification = amplification;

        const int resolution = dialog.resolution();
        // Compared with the document's resolution after store; a different value is applied only
        // through changeResolution.
        if (resolution != document_->settings.net.resolution) {
            const int before = runner_->runState;
            if (runner_->runState != RunController::Stopped
                && askYesNo(dialogParent_, QMessageBox::Warning, tr("Warning !"),
                            tr("Simulation is running !\n Should this simulation be stopped and a new one with "
                               "changed resolution be started ?")))
                runner_->runState = RunController::Stopped;
            // With "NO" the run keeps going and the new resolution is not applied.
            if (runner_->runState == RunController::Stopped) {
                changeResolution(resolution);
                // Restarts only a run that was going before, and only when the document's
                // resolution now equals the requested one, i.e. the change took effect.
                if (before != RunController::Stopped && runner_->runState == RunController::Stopped
                    && document_->settings.net.resolution == resolution)
                    runner_->restartAfterQuestion(before);
            }
        }
        // Colours are applied whether or not the resolution changed.
        runner_->applyColourSettings();
        emit changed();
    });
}

void ModelCommands::changeResolution(int resolution)
{
    // On failure the box is shown and fieldRebuilt is not emitted, so the view keeps its previous
    // grid state.
    if (!runner_->changeResolution(resolution)) {
        showCritical(dialogParent_, tr("Error !!!"), tr("Meshgrid could not be generated !"));
        return;
    }
    emit fieldRebuilt(true);
}

void ModelCommands::colours()
{
    runCommand([this] {
        ColorDialog dialog(dialogParent_);
        dialog.load(document_->settings);
        if (!accepted(dialog))
            return;
        dialog.store(document_->settings);
        // Clear colour, mesh colour and shading are taken at every redraw.
        runner_->applyColourSettings();
        emit changed();
    });
}

void ModelCommands::excitationPositions()
{
    runCommand([this] {
        ExcitationPosition dialog(dialogParent_);
        dialog.load(document_->settings);
        if (!accepted(dialog))
            return;
        dialog.store(document_->settings);
        // The view answers this by recomputing the rods' octagon for the marker radius and
        // redrawing.
        emit markersChanged();
    });
}

void ModelCommands::movieOptions()
{
    runCommand([this] {
        MovieOptions dialog(dialogParent_);
        dialog.load(document_->settings);
        // Only stored: nothing in the run or the view follows at once; runCommand still marks the
        // document modified when the settings changed.
        if (accepted(dialog))
            dialog.store(document_->settings);
    });
}

void ModelCommands::statusTime()
{
    runCommand([this] {
        StatusTimeDialog dialog(dialogParent_);
        dialog.load(document_->settings);
        if (!accepted(dialog))
            return;
        dialog.store(document_->settings);
        // The status-time format is applied straight away rather than at the next tick.
        runner_->updateStatusTime();
    });
}

void ModelCommands::exportMatlab()
{
    runCommand([this] {
        ExportDialog dialog(dialogParent_);
        dialog.load(document_->settings);
        if (!accepted(dialog))
            return;
        // Stored before any check, so the chosen file name and options are kept even when nothing
        // is exported.
        dialog.store(document_->settings);
        const auto& settings = document_->settings.exportfile;
        const QString name = settings.filename;
        // Only a prepared run has a field to write.
        if (!runner_->run || !runner_->run->isPrepared() || !runner_->runningModel || !runner_->runningModel->meshGrid) {
            showCritical(dialogParent_, tr("Error !!!"),
                         tr("There is no simulated wave field to export yet.\nStart the simulation first."));
            return;
        }
        // "NO" to overwriting returns without touching the file.
        if (QFileInfo::exists(name)
            && !askYesNo(dialogParent_, QMessageBox::Warning, tr("Warning !"),
                         tr("File '") + name + tr("' already exists !\n Should this file be overwritten?")))
            return;
        const std::string script = matlabScript(*runner_->runningModel, settings.comments, settings.plotting);
        // QSaveFile writes to a temporary file and replaces the target only on commit; the chain
        // stops at the first failing step, so a failed export leaves any existing file as it was,
        // and errorString names that step's error.
        QSaveFile file(name);
        const bool written = file.open(QIODevice::WriteOnly)
                             && file.write(script.data(), qint64(script.size())) == qint64(script.size())
                             && file.flush() && file.commit();
        if (!written) {
            showCritical(dialogParent_, tr("Error !!!"),
                         tr("The Matlab file '%1' could not be written:\n%2").arg(name, file.errorString()));
        }
    });
}
