#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPointer>

#include "DialogSupport.h"

class AbsorptionPanel;
class DoubleSpinBox;
class HelpWindow;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class SimulationModel;

/// The physical description of the model: room form and size, the active
/// terms of the wave equation with their coefficients, and the reflection
/// factors of the four walls or the absorption coefficients of the room's
/// walls, with the base pitch of the room and its
/// half-life shown while the user edits. The caller loads it from the edited
/// model, runs it and stores it back only when it was accepted; what a
/// running simulation then does is the caller's business.
class PhysicsDialog : public QDialog {
    Q_OBJECT

public:
    explicit PhysicsDialog(QWidget* parent = nullptr, const QString& name = {});
    ~PhysicsDialog() override;

    /// Fills every page from `model`: form, effects, coefficients, sizes and
    /// reflection factors. A form code other than 1, 2 and 3 checks no form.
    void load(const SimulationModel& model);
    /// Writes the dialog's values into `model`. Values the user left alone
    /// are written exactly as loaded (the table shows six digits, the
    /// sliders thousandths); with no form checked the loaded form code is
    /// kept. `adjust` is never touched.
    void store(SimulationModel& model) const;

    // Page "General"
    QTabWidget* tabWidget4;
    QWidget* tab;
    QGroupBox* buttonGroupForm;
    QButtonGroup* formButtons; // ids: 0 rectangle, 1 circle, 2 triangle (form code − 1)
    QRadioButton* radioRect;
    QRadioButton* radioCirc;
    QRadioButton* radioTria;
    QLabel* pixmapForm;
    QGroupBox* groupBox2;
    QCheckBox* checkWave;
    QCheckBox* checkDispersion;
    QCheckBox* checkD1;
    QCheckBox* checkBox4;

    // Page "Parameters"
    QWidget* tab_2;
    QGroupBox* groupBox5;
    QTableWidget* tableParameters_2;

    // Page "Boundary"
    QWidget* TabPage;
    QGroupBox* groupWallModel;
    QButtonGroup* wallModelButtons; // ids: the WallModel codes
    QRadioButton* radioReflection;
    QRadioButton* radioAbsorption;
    QStackedWidget* stackWalls;     // page 0 the reflection factors, 1 the absorption
    QWidget* pageReflection;
    AbsorptionPanel* absorptionPanel;
    QGroupBox* groupBox3;
    QCheckBox* checkBox9;
    QLabel* textLabel1_2;
    QSlider* sliderLeft;
    QCheckBox* checkNLeft;
    QLabel* textLabel2_2;
    QSlider* sliderRight;
    QCheckBox* checkNRight;
    QLabel* textLabel3;
    QSlider* sliderTop;
    QCheckBox* checkNTop;
    QLabel* textLabel4_2;
    QSlider* sliderBottom;
    QCheckBox* checkNBottom;
    QGroupBox* groupBox4;
    QLabel* textLabel5_2;
    QComboBox* comboSide;
    QLabel* textLabel5_3;
    DoubleSpinBox* spinSide;

    // Derived figures
    QGroupBox* groupBox1;
    QLabel* textLabel1;
    QLabel* labelFrequency;
    QLabel* textLabel2;
    QLabel* labelHallife;

    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

    // Working values, exactly as loaded until the user edits their row.
    double wave = 0.0;       // c², m²/s²
    double dispersion = 0.0; // S⁴, m⁴/s²
    double damping1 = 0.0;   // 1/s
    double damping3 = 0.0;   // m²/s
    double lengthX = 0.0;    // m
    double lengthY = 0.0;    // m
    double radius = 0.0;     // m

public slots:
    /// Shows form `form` (0 rectangle, 1 circle, 2 triangle): its rows of
    /// the table, its picture, the Boundary page's state; then the figures.
    void slotChangeForm(int form);
    /// Recomputes the base pitch and its half-life from the working values.
    void slotChangeValues();

protected slots:
    virtual void languageChange();
    void slotChangeValue(int row, int column);
    void slotChangeWave();
    void slotChangeDispersion();
    void slotUpdateBoundary();
    void slotChangeWallModel(int wallModel);
    void slotChangeBs(const QString& s);
    void slotUpdateBoundarySlider(int v);
    void slotHelp();
    void slotHelpClose();

private:
    void createGeneralPage();
    void createParametersPage();
    void createBoundaryPage();
    void createSoundBox();
    void connectWidgets();
    // Rows 4 and 5 as the shown form has them: names, units, row headers
    // and, with `withValues`, the working values.
    void showFormRows(bool withValues);
    // Writes a Value cell without reporting it as an edit.
    void showValue(int row, const QString& text);
    // The working value a row of the table edits in the current form; null
    // when the row edits nothing.
    double* rowValue(int row);
    QSlider* slider(int side) const;
    QCheckBox* signBox(int side) const;
    // A side's factor as its controls give it, or as loaded while they
    // still show the loaded factor.
    double reflection(int side) const;

    DialogButtons buttons;
    QPointer<HelpWindow> helpWindow;
    QPixmap pictureRectangle;
    QPixmap pictureCircle;
    QPixmap pictureTriangle;
    int shownForm = -1; // the form rows 4 and 5 show; none at first
    int loadedShape = 1;
    int loadedWallModel = 0;
    double loadedFactor[4] = {1.0, 1.0, 1.0, 1.0};
    int loadedPosition[4] = {0, 0, 0, 0};
    bool loadedNegative[4] = {false, false, false, false};
};
