#pragma once

#include "DialogSupport.h"

#include <QDialog>
#include <QPointer>

class HelpWindow;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
struct DocumentSettings;

/// The Matlab export dialog: the file the current wave field is written to,
/// and whether it gets the comment header and the plotting commands.
class ExportDialog : public QDialog {
    Q_OBJECT

public:
    explicit ExportDialog(QWidget* parent = nullptr, const QString& name = {});
    ~ExportDialog() override;

    /// Fills the widgets from the `exportfile` settings.
    void load(const DocumentSettings& settings);
    /// Writes the `exportfile` settings: the file name as typed (no
    /// extension is added) and the two switches.
    void store(DocumentSettings& settings) const;

    QGroupBox* groupBox1;
    QLabel* textLabel1;
    QLineEdit* lineEdit1;           // file name
    QPushButton* buttonSearch;
    QCheckBox* checkComments;
    QCheckBox* checkPlotting;
    QPushButton* buttonHelp;
    QPushButton* buttonOk;
    QPushButton* buttonCancel;

    QPointer<HelpWindow> helpWindow;

protected slots:
    void slotChangeFile();
    virtual void languageChange();
    void slotHelp();
    void slotHelpClose();

private:
    DialogButtons buttons_;
};
