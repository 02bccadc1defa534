#pragma once

#include "DialogSupport.h"

#include <QDialog>
#include <QPointer>

class HelpWindow;
class QComboBox;
class QGroupBox;
class QLabel;
struct DocumentSettings;

/// The status-time dialog: what the time label of the status bar shows
/// (nothing, calculated frames, displayed frames) and in which unit.
class StatusTimeDialog : public QDialog {
    Q_OBJECT

public:
    explicit StatusTimeDialog(QWidget* parent = nullptr, const QString& name = {});
    ~StatusTimeDialog() override;

    /// Chooses `view/time/display`, fills the units for it and chooses
    /// `view/time/unit` when the display offers that unit (else its first).
    void load(const DocumentSettings& settings);
    /// Writes `view/time/display` and `view/time/unit` as the chosen
    /// entries' indices; a value with no entry chosen is kept. The view
    /// rewrites its status label afterwards.
    void store(DocumentSettings& settings) const;

    QGroupBox* groupBox1;
    QLabel* textLabel1;
    QComboBox* comboTime;           // index = view/time/display
    QLabel* textLabel2;
    QComboBox* comboUnit;           // index = view/time/unit

    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

    QPointer<HelpWindow> helpWindow;

public slots:
    /// Fills comboUnit with the units of display `index`.
    void slotChangeTime(int index);

protected slots:
    virtual void languageChange();
    void slotHelp();
    void slotHelpClose();

private:
    DialogButtons buttons_;
};
