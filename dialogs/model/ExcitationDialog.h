#pragma once

#include "Excitation.h"
#include "RecordDialog.h"

#include <QPointer>

#include <vector>

class HelpWindow;
class QButtonGroup;
class QCheckBox;
class QRadioButton;
class SimulationModel;

/// The dialog that sets how many excitations the model has and edits them
/// one at a time: their sources and the sources' parameters, the kind of
/// area they drive, and their position, typed in or picked on a picture of
/// the room. It edits copies of the model's records; only store() writes
/// them back, so a cancelled dialog leaves the model as it was.
class ExcitationDialog : public RecordDialog {
    Q_OBJECT

public:
    explicit ExcitationDialog(QWidget* parent = nullptr, const QString& name = {});

    /// Copies the model's excitation records, the count (at least 1, at most
    /// the records there are), the room form as coordinate system and the
    /// sample rate, and shows excitation 1.
    void load(const SimulationModel& model);
    /// Takes over a count still being typed and the values on screen, then
    /// writes every record copy into the model and the count into
    /// excitationCount.
    void store(SimulationModel& model);

    /// The dialog's copies of the records, as far as they are transferred.
    const std::vector<Excitation>& records() const { return excitations_; }

    QComboBox* comboBox1;          // the record combo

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

    // The point page, whose other widgets RecordDialog names.
    QWidget* TabPage_3;
    QComboBox* comboBox4;
    QLineEdit* lineEdit9;
    QLineEdit* lineEdit10;
    QLineEdit* lineEdit11;

    /// The handbook window this dialog opened, until the user closes it.
    QPointer<HelpWindow> helpWindow;

public slots:
    void languageChange() override;

protected slots:
    void slotButtonFile();
    void slotHelp();
    void slotHelpClose();

protected:
    void createPages() override;
    int recordCapacity() const override { return static_cast<int>(excitations_.size()); }
    void transferOut() override;
    void transferIn() override;
    void countChanged() override;

private:
    void createGeneralPage();
    void createImpulsePage();
    void createFunctionPage();
    void createWaveFilePage();
    bool editedNumber(const QLineEdit* field, double* value) const;
    bool editedInteger(const QLineEdit* field, int* value) const;

    std::vector<Excitation> excitations_;
};
