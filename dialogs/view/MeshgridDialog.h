#pragma once

#include "DialogSupport.h"

#include <QDialog>
#include <QPointer>

class HelpWindow;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;
class QSpinBox;
struct DocumentSettings;
class SimulationModel;

/// The mesh-grid dialog: resolution, amplification of the field, point of
/// view, flat view and wire frame or solid surface. The view's command loads
/// it, runs it and, when accepted, stores it and takes over the resolution
/// on its own terms.
class MeshgridDialog : public QDialog {
    Q_OBJECT

public:
    explicit MeshgridDialog(QWidget* parent = nullptr, const QString& name = {});
    ~MeshgridDialog() override;

    /// Fills the widgets from `net/resolution`, `net/display`,
    /// `view/perspective`, `view/flat` and the edited model's amplification.
    void load(const DocumentSettings& settings, const SimulationModel& model);
    /// Writes `net/display` (when a button is selected), `view/perspective`
    /// (slider / 10), `view/flat`, and the amplification of `model` when
    /// amplification() accepts the text. The resolution is not written.
    void store(DocumentSettings& settings, SimulationModel& model) const;

    /// The chosen resolution, 1 ... RunLimits::kMaxResolution.
    int resolution() const;
    /// The amplification typed: true and `*value` set when the text is a
    /// finite number other than 0; false (and `*value` untouched) otherwise.
    bool amplification(double* value) const;

    QGroupBox* groupBox1;
    QLabel* textLabel1;
    QSpinBox* spinResolution;
    QGroupBox* buttonGroupView;
    QButtonGroup* viewButtons;      // ids: 0 wire frame, 1 solid surface
    QLabel* textLabel1_2;
    QLineEdit* editAmplification;
    QLabel* textLabel2;
    QSlider* slider1;               // point of view in tenths
    QCheckBox* checkBox1;
    QRadioButton* radioLines;
    QRadioButton* radioVertex;
    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

    QPointer<HelpWindow> helpWindow;

public slots:
    void slotHelp();
    void slotHelpClose();

protected slots:
    virtual void languageChange();

private:
    DialogButtons buttons_;
};
