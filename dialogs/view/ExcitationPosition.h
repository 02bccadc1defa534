#pragma once

#include "DialogSupport.h"

#include <QColor>
#include <QDialog>
#include <QPointer>

class HelpWindow;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
struct DocumentSettings;

/// The marker dialog: whether rods mark the excitation positions and the
/// output points, solid rods or pipes, their height, radius and colours.
/// Colours chosen with the choosers are held here until store().
class ExcitationPosition : public QDialog {
    Q_OBJECT

public:
    explicit ExcitationPosition(QWidget* parent = nullptr, const QString& name = {});
    ~ExcitationPosition() override;

    /// Fills the widgets and the two colours from `view/marker/...`.
    void load(const DocumentSettings& settings);
    /// Writes the three switches, the height and the radius (each only when
    /// its text is a finite number; no range test) and the two colours (low
    /// 24 bits only). The view recomputes its rod octagon afterwards.
    void store(DocumentSettings& settings) const;

    QColor excitationColour;
    QColor outputColour;

    QGroupBox* groupBox1;
    QCheckBox* checkMark;
    QCheckBox* checkOutMark;
    QCheckBox* checkHollow;
    QGroupBox* groupBox3;
    QLabel* textLabel3;
    QLabel* labelColor;             // swatch of excitationColour
    QPushButton* pushButton4;
    QLabel* textLabel1_2;
    QLabel* labelColor2;            // swatch of outputColour
    QPushButton* pushButton5;
    QLabel* textLabel1;
    QLineEdit* lineHeight;
    QLabel* textLabel2;
    QLineEdit* lineRadius;
    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

    QPointer<HelpWindow> helpWindow;

protected slots:
    virtual void languageChange();
    void slotChangeColor();
    void slotChangeOutColor();
    void slotHelp();
    void slotHelpClose();

private:
    DialogButtons buttons_;
};
