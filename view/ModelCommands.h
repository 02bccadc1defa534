#pragma once

#include <QObject>
#include <QPointer>

class Mero3KDoc;
class QWidget;
class RunController;
class SimulationModel;

/// What an accepted dialog means for the document and a live run. Each
/// command holds the run, opens a fresh dialog loaded from the document and
/// the models, applies what was accepted, asks the questions about a running
/// simulation and marks the document modified when a stored value changed.
/// No drawing: a view follows the signals.
class ModelCommands : public QObject {
    Q_OBJECT

public:
    /// Dialogs and boxes are window-modal children of `dialogParent`.
    ModelCommands(Mero3KDoc* document, RunController* runner, QWidget* dialogParent, QObject* parent = nullptr);

    /// The run ends and the document's model is shown flat: what a new model
    /// or a question that stopped the run leaves. A grid that cannot be built
    /// is reported in a box.
    void showStoppedModel();

public slots:
    void physics();
    void algorithm();
    void excitations();
    void outputs();
    void meshGrid();
    void colours();
    void excitationPositions();
    void movieOptions();
    void statusTime();
    void exportMatlab();

signals:
    /// True while a command's dialog is open (the run is held meanwhile).
    void held(bool holding);
    /// The running model has a new grid, or none (`built` false): its size,
    /// colours and markers are to be taken again.
    void fieldRebuilt(bool built);
    /// The marker settings changed.
    void markersChanged();
    /// Something drawn changed.
    void changed();

private:
    // The frame of every command: hold, run `body`, mark the document
    // modified when a stored value changed, go on.
    template <typename Body>
    void runCommand(Body body);
    void stopByQuestion();
    // The excitation or output command: the records `records`, `count` of them in use.
    template <typename Dialog, typename Records>
    void editRecords(int SimulationModel::*count, Records SimulationModel::*records);
    // The mesh-grid command's new resolution, once the run is stopped.
    void changeResolution(int resolution);

    Mero3KDoc* document_;
    RunController* runner_;
    QPointer<QWidget> dialogParent_;
};
