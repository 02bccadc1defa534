#pragma once

#include <QDialog>
#include <QPointer>

#include "DialogSupport.h"

class HelpWindow;
class OwnSpinBox;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class SimulationModel;
struct DocumentSettings;

/// The numerical side of the model: how many harmonics and how they are
/// chosen, the discretisation, the frames computed per second and how many
/// of them are displayed. The caller loads it from the edited model and the
/// document's settings, runs it and stores it back only when it was
/// accepted; what a running simulation then does is the caller's business.
class AlgorithmDialog : public QDialog {
    Q_OBJECT

public:
    explicit AlgorithmDialog(QWidget* parent = nullptr, const QString& name = {});
    ~AlgorithmDialog() override;

    /// Fills the fields from `model` and `view/allframes` of `settings`.
    void load(const SimulationModel& model, const DocumentSettings& settings);
    /// Writes the fields back with their limits: `maxHarmonics` 1 … the
    /// product of the order limits, orders 1 … their limits, cut-off ≥ 0,
    /// frames per second rounded up to a tenth and ≥ 0.001, `downsample`
    /// 1 … RunLimits::kMaxDownsample, `view/allframes`. A field whose text or
    /// value is still the loaded one writes the loaded value exactly. In the
    /// real fields and the subsampling factor, text that is no usable number
    /// counts as the field's last accepted text; in the maximum number it
    /// counts as 0 and so stores 1. The caller that must compare `downsample`
    /// and `view/allframes` with their former values reads them first.
    void store(SimulationModel& model, DocumentSettings& settings) const;

    QGroupBox* buttonGroupHarmonics;
    QButtonGroup* harmonicsButtons; // ids: 0 by frequency, 1 by amplitude, 2 by order
    QLabel* textLabel1;
    QLineEdit* editMaxNumber;
    QRadioButton* radioButton1;
    QLabel* textLabel3_2;
    OwnSpinBox* spinX1;
    QLabel* textLabel4_2;
    OwnSpinBox* spinX2;
    QCheckBox* checkEqual;
    QCheckBox* checkSetMax;
    QRadioButton* radioButton2;
    QLabel* textLabel2;
    QLineEdit* editFMax;
    QRadioButton* radioButton3;

    QGroupBox* groupBox2;
    QLabel* textLabel3;
    QComboBox* comboDisType;
    QLabel* textLabel4;
    QLineEdit* editCalcPerT;
    QLabel* textLabel5;
    QLineEdit* editFramesPerT;
    QCheckBox* checkAllFrames;

    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

protected slots:
    virtual void languageChange();
    void slotChangeX1(int value);
    void slotChangeX2(int value);
    void slotSetEqual(bool set);
    void slotSetMax(bool set);
    void slotChangeX1s(const QString& s);
    void slotChangeX2s(const QString& s);
    void slotHelp();
    void slotHelpClose();

private:
    void connectWidgets();
    // When `field` is left with text `acceptable` refuses, it shows its
    // last accepted text `*accepted` again; otherwise that text becomes it.
    void keepAcceptedText(QLineEdit* field, QString* accepted, bool (*acceptable)(const QString&));
    // The field's text, or its last accepted text when the text is refused.
    static QString usableText(const QLineEdit* field, const QString& accepted, bool (*acceptable)(const QString&));

    DialogButtons buttons;
    QPointer<HelpWindow> helpWindow;

    // What load() put into the fields, and the values it took them from.
    struct Loaded {
        QString maxNumber;
        int orderX = 0;
        int orderY = 0;
        QString cutoff;
        QString framesPerSecond;
        QString framesPerDisplay;
        int maxHarmonics = 0;
        int maxOrderX = 0;
        int maxOrderY = 0;
        double cutoffFrequency = 0.0;
        double sampleRate = 0.0;
        int downsample = 1;
        int harmonicsChoice = 0;
        int discretization = 1;
    } loaded;
    QString acceptedCutoff;
    QString acceptedFramesPerSecond;
    QString acceptedFramesPerDisplay;
};
