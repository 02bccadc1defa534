// The view's dialog commands. Each holds the run, opens a fresh dialog
// loaded from the document and the models, and applies what was accepted;
// a stored value that changed marks the document modified.

#include "Mero3KView.h"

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

// A snapshot of the document's serialized contents is compared before and after the body. Only a
// real change sets the modified flag; a cancelled dialog, or one accepted without changes, leaves
// it as it was, and the flag is never cleared here. The view is resumed even when the body returns
// early, because the body is a lambda.
template <typename Body>
void Mero3KView::runDialogCommand(Body body)
{
    suspendView();
    const QByteArray before = document->contents();
    body();
    if (document->contents() != before)
        document->setModified(true);
    resumeView();
}

// Callers save runState before calling this, because it is overwritten with Stopped and
// restartAfterQuestion needs the earlier state.
void Mero3KView::stopByQuestion()
{
    runner->runState = RunController::Stopped;
    showStoppedModel();
}

// The dialog edits the document's model. A running model is changed only through two separate
// questions: one adopts new walls on the fly, and the other restarts the run when its shape or its
// active terms differ.
void Mero3KView::slotPhysics()
{
    runDialogCommand([this] {
        PhysicsDialog dialog(this);
        dialog.load(*model);
        if (!accepted(dialog))
            return;
        dialog.store(*model);
        if (runner->runState == RunController::Stopped || !runner->runningModel) {
            showStoppedModel();
            return;
        }
        SimulationModel& running = *runner->runningModel;
        // This question is asked only when the walls actually differ from those of the running
        // model.
        if (!model->sameWalls(running)
            && askYesNo(this, QMessageBox::Question, tr("Question ?"),
                        tr("Simulation is running !\n Should it adopt the new boundary conditions ?"))) {
            running.copyWalls(*model);
            // Either model may have been left: the feedback and the decays both follow.
            running.updateWallCoupling();
            running.updateWallDamping();
        }
        // The comparison is made against the running model, not the old dialog values, so a run
        // that is already different is offered a restart even if this dialog changed nothing in
        // these fields.
        const bool termsChanged = model->shape != running.shape || model->dispersionActive != running.dispersionActive
                                  || model->damping1Active != running.damping1Active
                                  || model->damping3Active != running.damping3Active;
        if (termsChanged
            && askYesNo(this, QMessageBox::Warning, tr("Warning !"),
                        tr("Simulation is running !\n Should a new simulation with new properties be started ?"))) {
            const int before = runner->runState;
            stopByQuestion();
            runner->restartAfterQuestion(before);
        }
    });
}

// The old downsample and all-frames values are kept before store so that changes can be detected.
// A run in any state other than Stopped is offered a restart.
void Mero3KView::slotAlgorithm()
{
    runDialogCommand([this] {
        AlgorithmDialog dialog(this);
        dialog.load(*model, document->settings);
        if (!accepted(dialog))
            return;
        const int oldDownsample = model->downsample;
        const bool oldAllFrames = document->settings.view.allframes;
        dialog.store(*model, document->settings);
        if (runner->runState != RunController::Stopped
            && askYesNo(this, QMessageBox::Warning, tr("Warning !"),
                        tr("Simulation is running !\n Should this simulation be stopped and a new one with "
                           "different properties be started ?"))) {
            const int before = runner->runState;
            stopByQuestion();
            runner->restartAfterQuestion(before);
        }
        const bool allFrames = document->settings.view.allframes;
        // The all-frames switch is handled first, then downsampling. For example, with all-frames
        // off and downsample going from 2 to 4, frames per tick becomes 4. Whatever the outcome,
        // the running model's downsample always follows the dialog.
        if (allFrames != oldAllFrames)
            runner->framesPerTick = runner->settingsFramesPerTick();
        const int downsample = model->downsample;
        if (downsample != oldDownsample && !allFrames)
            runner->framesPerTick = downsample;
        if (runner->runningModel)
            runner->runningModel->downsample = downsample;
        update();
    });
}

void Mero3KView::slotExcitations()
{
    runDialogCommand([this] {
        ExcitationDialog dialog(this);
        dialog.load(*model);
        if (!accepted(dialog))
            return;
        dialog.store(*model);
        // Stopped, the markers follow at once; a run keeps its excitations
        // until the next start.
        if (runner->runState == RunController::Stopped && runner->runningModel) {
            // The count is clamped to both arrays, so the copy never indexes past either one: a
            // count of 12 with arrays of 8 copies 8.
            const int count = std::clamp(
                model->excitationCount, 0,
                int(std::min(model->excitations.size(), runner->runningModel->excitations.size())));
            runner->runningModel->excitationCount = count;
            for (int i = 0; i < count; ++i)
                runner->runningModel->excitations[size_t(i)].copyFrom(model->excitations[size_t(i)]);
        }
        update();
    });
}

void Mero3KView::slotOutput()
{
    runDialogCommand([this] {
        OutputDialog dialog(this);
        dialog.load(*model);
        if (!accepted(dialog))
            return;
        dialog.store(*model);
        if (runner->runState == RunController::Stopped && runner->runningModel) {
            // The same clamp as for excitations, applied to the outputs.
            const int count = std::clamp(model->outputCount, 0,
                                         int(std::min(model->outputs.size(), runner->runningModel->outputs.size())));
            runner->runningModel->outputCount = count;
            for (int i = 0; i < count; ++i)
                runner->runningModel->outputs[size_t(i)].copyFrom(model->outputs[size_t(i)]);
        }
        update();
    });
}

void Mero3KView::slotMeshGrid()
{
    runDialogCommand([this] {
        MeshgridDialog dialog(this);
        dialog.load(document->settings, *model);
        if (!accepted(dialog))
            return;
        dialog.store(document->settings, *model);
        // An amplification from the dialog goes straight into the running model, with no restart.
        double amplification = 0.0;
        if (dialog.amplification(&amplification) && runner->runningModel)
            runner->runningModel->amplification = amplification;

        const int resolution = dialog.resolution();
        // The chosen resolution is compared with the stored one after store. A running or paused
        // run keeps the old mesh unless the user agrees to stop it.
        if (resolution != document->settings.net.resolution) {
            const int before = runner->runState;
            if (runner->runState != RunController::Stopped
                && askYesNo(this, QMessageBox::Warning, tr("Warning !"),
                            tr("Simulation is running !\n Should this simulation be stopped and a new one with "
                               "changed resolution be started ?")))
                runner->runState = RunController::Stopped;
            if (runner->runState == RunController::Stopped) {
                changeResolution(resolution);
                // A restart follows only when the run was going before, is still stopped, and the
                // stored resolution now equals the chosen one, that is, when the change took
                // effect.
                if (before != RunController::Stopped && runner->runState == RunController::Stopped
                    && document->settings.net.resolution == resolution)
                    runner->restartAfterQuestion(before);
            }
        }
        applyColourSettings();
        update();
    });
}

// On failure an error is shown and vertexCount keeps its old value. On success it is taken from
// the running model's new mesh.
void Mero3KView::changeResolution(int resolution)
{
    if (!runner->changeResolution(resolution)) {
        showCritical(this, tr("Error !!!"), tr("Meshgrid could not be generated !"));
        return;
    }
    vertexCount = runner->runningModel->meshVertexCount;
    applyColourSettings();
    update();
}

void Mero3KView::slotChangeColors()
{
    runDialogCommand([this] {
        ColorDialog dialog(this);
        dialog.load(document->settings);
        if (!accepted(dialog))
            return;
        dialog.store(document->settings);
        // Clear colour, mesh colour and shading are taken at every redraw.
        applyColourSettings();
        update();
    });
}

// The rod octagon is recomputed from the newly stored positions before the redraw.
void Mero3KView::slotExcitationPositions()
{
    runDialogCommand([this] {
        ExcitationPosition dialog(this);
        dialog.load(document->settings);
        if (!accepted(dialog))
            return;
        dialog.store(document->settings);
        computeRodOctagon();
        update();
    });
}

// Movie options need no refresh; they are read when a capture or recording uses them.
void Mero3KView::slotMovieOptions()
{
    runDialogCommand([this] {
        MovieOptions dialog(this);
        dialog.load(document->settings);
        if (accepted(dialog))
            dialog.store(document->settings);
    });
}

void Mero3KView::slotStatusTimeDialog()
{
    runDialogCommand([this] {
        StatusTimeDialog dialog(this);
        dialog.load(document->settings);
        if (!accepted(dialog))
            return;
        dialog.store(document->settings);
        updateStatusTime();
    });
}

void Mero3KView::slotExportMatlab()
{
    runDialogCommand([this] {
        ExportDialog dialog(this);
        dialog.load(document->settings);
        if (!accepted(dialog))
            return;
        // The settings are stored before the checks below, so a refused export still keeps the new
        // file name and options in the document.
        dialog.store(document->settings);
        const auto& settings = document->settings.exportfile;
        const QString name = settings.filename;
        // Only a prepared run has a field to write.
        if (!runner->run || !runner->run->isPrepared() || !runner->runningModel || !runner->runningModel->meshGrid) {
            showCritical(this, tr("Error !!!"),
                         tr("There is no simulated wave field to export yet.\nStart the simulation first."));
            return;
        }
        if (QFileInfo::exists(name)
            && !askYesNo(this, QMessageBox::Warning, tr("Warning !"),
                         tr("File '") + name + tr("' already exists !\n Should this file be overwritten?")))
            return;
        const std::string script = matlabScript(*runner->runningModel, settings.comments, settings.plotting);
        // QSaveFile writes to a temporary file and replaces the target only on commit. Because the
        // steps short-circuit, an existing file is left intact whenever opening, writing all bytes
        // or flushing fails.
        QSaveFile file(name);
        const bool written = file.open(QIODevice::WriteOnly)
                             && file.write(script.data(), qint64(script.size())) == qint64(script.size())
                             && file.flush() && file.commit();
        if (!written) {
            showCritical(this, tr("Error !!!"),
                         tr("The Matlab file '%1' could not be written:\n%2").arg(name, file.errorString()));
        }
    });
}
