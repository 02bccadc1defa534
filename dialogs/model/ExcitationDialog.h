#pragma once

#include "DialogSupport.h"
#include "Excitation.h"
#include "ShownTexts.h"

#include <QDialog>
#include <QPointer>

#include <vector>

class HelpWindow;
class OwnLabel;
class PointPicker;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class SimulationModel;

/// The dialog that sets how many excitations the model has and edits them
/// one at a time: their sources and the sources' parameters, the kind of
/// area they drive, and their position, typed in or picked on a picture of
/// the room. It edits copies of the model's records; only store() writes
/// them back, so a cancelled dialog leaves the model as it was.
class ExcitationDialog : public QDialog {
    Q_OBJECT

public:
    explicit ExcitationDialog(QWidget* parent = nullptr, const QString& name = {});
    ~ExcitationDialog() override;

    /// Copies the model's excitation records, the count (at least 1, at most
    /// the records there are), the room form as coordinate system and the
    /// sample rate, and shows excitation 1.
    void load(const SimulationModel& model);
    /// Takes over a count still being typed and the values on screen, then
    /// writes every record copy into the model and the count into
    /// excitationCount.
    void store(SimulationModel& model);

    int count() const { return count_; }
    int capacity() const { return static_cast<int>(excitations_.size()); }
    /// Index of the excitation on screen, -1 for none.
    int current() const { return current_; }
    /// 1 cartesian, 2 polar, 3 triangular.
    int coordinateSystem() const;
    /// The dialog's copies of the records, as far as they are transferred.
    const std::vector<Excitation>& records() const { return excitations_; }

    QGroupBox* groupBox1;
    QLabel* textLabel1;
    QLineEdit* editNumber;
    QLabel* textLabel2;
    QComboBox* comboBox1;
    QTabWidget* tabWidget2;

    QWidget* tab;
    QGroupBox* groupBox3;
    QCheckBox* checkBox3;
    QCheckBox* checkBox4;
    QCheckBox* checkBox15;
    QCheckBox* checkBox5;
    QGroupBox* groupBox2;
    QCheckBox* checkBox2;
    QCheckBox* checkBox1;
    QCheckBox* checkCircular;
    QLineEdit* lineEdit32;

    QWidget* tab_2;
    QGroupBox* groupBox4;
    QLabel* textLabel3;
    QComboBox* comboImpulse;
    QLabel* textLabel4;
    QLineEdit* editLength;
    QLabel* textLabel6;
    QLineEdit* editAmplitude;
    QLabel* textLabel5;
    QLineEdit* editDelay;
    QCheckBox* checkEnergy;
    QGroupBox* groupBox5;
    QLabel* textLabel7;
    QLineEdit* editRepeat;
    QCheckBox* checkBox7;

    QWidget* TabPage;
    QGroupBox* groupBox20;
    QLabel* textLabel4_2;
    QLineEdit* lineEdit26;
    QGroupBox* groupBox10_2;
    QLabel* textLabel1_2;
    QComboBox* comboFtype;
    QLabel* textLabel3_2;
    QLineEdit* editFamplitude;
    QLabel* textLabel1_3;
    QLineEdit* editFfrequency;
    QLabel* textLabel2_2;
    QLineEdit* editFphase;
    QLabel* textLabedelay;
    QLineEdit* editFdelay;

    QWidget* TabPage_2;
    QGroupBox* groupBox6;
    QLabel* textLabel8;
    QLineEdit* editFile;
    QPushButton* buttonFile;
    QGroupBox* groupBox7;
    QLabel* textLabel9;
    QComboBox* comboBox3;
    QGroupBox* groupBoxT;          // frames the sample-interval buttons
    QButtonGroup* buttonGroupT;
    QRadioButton* radioT1;
    QRadioButton* radioT2;
    QRadioButton* radioT3;
    QLineEdit* editT;              // ms

    QWidget* TabPage_3;
    QGroupBox* groupBox10;
    QLabel* textLabel14;
    QComboBox* comboBox4;
    OwnLabel* pixmapSystem;
    QLabel* pixmapPointer;
    QGroupBox* groupBox9;
    QLabel* textLabel10;
    QLineEdit* lineEdit8;
    QLabel* textLabel11;
    QLineEdit* lineEdit9;
    QLabel* textLabel12;
    QLineEdit* lineEdit10;
    QLabel* textLabel13;
    QLineEdit* lineEdit11;

    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

    /// The handbook window this dialog opened, until the user closes it.
    QPointer<HelpWindow> helpWindow;

public slots:
    virtual void languageChange();
    /// Shows the picture of system n + 1 and places the marker from the fields.
    void slotChangeCoordinateSystem(int n);
    /// Writes the excitation on screen into its record and shows excitation
    /// n (index); an n outside the count shows nothing new.
    void slotSetPoint(int n);
    /// Takes a typed number of excitations (held to 1 … capacity); anything
    /// but a base-10 integer is ignored.
    void slotSetNerr(const QString& s);
    void slotShowExcitationPoint();
    /// Places the marker; with `getValues` first writes the coordinate
    /// fields the user changed into the record.
    void slotShowExcitationPoint(bool getValues);
    /// OK: a count still being typed takes effect before the dialog closes.
    void accept() override;

protected slots:
    void slotButtonFile();
    void slotSetExcitationPoint(int x, int y);
    void slotHelp();
    void slotHelpClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createWidgets();
    void createGeneralPage();
    void createImpulsePage();
    void createFunctionPage();
    void createWaveFilePage();
    void createPointPage();
    void connectWidgets();
    void fillRecordCombo();
    void applyTypedCount();
    void chooseTypedRecord();
    void transferOut();
    void transferIn();
    bool editedNumber(const QLineEdit* field, double* value) const;
    bool editedInteger(const QLineEdit* field, int* value) const;

    DialogButtons buttons_;
    PointPicker* picker_ = nullptr;
    ShownTexts shown_;
    std::vector<Excitation> excitations_;
    int count_ = 0;
    int current_ = -1;
};
