#pragma once

#include "DialogSupport.h"

#include <QColor>
#include <QDialog>
#include <QPointer>

class HelpWindow;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;
struct DocumentSettings;

/// The colour dialog: background and mesh-grid colours and the colour
/// gradient that colours the surface by its height. Colours chosen with the
/// choosers are held here until store().
class ColorDialog : public QDialog {
    Q_OBJECT

public:
    explicit ColorDialog(QWidget* parent = nullptr, const QString& name = {});
    ~ColorDialog() override;

    /// Fills the colours, swatches, check boxes, gradient mode and depth
    /// from `net/color/...` and `view/background/color`.
    void load(const DocumentSettings& settings);
    /// Writes `net/color/gradient`, `smooth` (1 or 0), `hsv` (when a mode is
    /// selected), `gradientdepth` (slider / 1000), `value` and
    /// `view/background/color`; a colour replaces only the low 24 bits.
    /// `shade` changes only when the check box differs from what the stored
    /// value gives for the stored mode, so an untouched "as the mode says"
    /// stays so. `range/value` only when its text is a positive number.
    void store(DocumentSettings& settings) const;

    QColor meshColour;
    QColor backgroundColour;

    QGroupBox* groupBox1;
    QLabel* textLabel2;
    QLabel* pixmapBackground;
    QPushButton* buttonBackground;
    QLabel* textLabel1;
    QLabel* pixmapMesh;
    QPushButton* buttonMesh;
    QGroupBox* groupBox2;
    QCheckBox* checkColourGradient;
    QCheckBox* checkColourSmooth;
    QLabel* textLabel1_2;
    QComboBox* comboBox1;           // gradient mode - 1
    QLabel* textLabel3;
    QSlider* sliderColourDepth;     // gradient depth in thousandths
    QCheckBox* checkShade;          // light by slope
    QCheckBox* checkFixedRange;     // the height map's range fixed ...
    QLineEdit* lineRange;           // ... to ± this
    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

    QPointer<HelpWindow> helpWindow;

public slots:
    void slotChangeMesh();
    void slotChangeBackground();
    void slotHelp();
    void slotHelpClose();

protected slots:
    virtual void languageChange();

private:
    // The mode chosen in the combo box switches the light to what that mode
    // has by default, and enables the range of the height map.
    void modeChosen(int entry);
    void enableRange();

    DialogButtons buttons_;
};
