/*
 * Edits the `exportfile` settings for the Matlab export: the target file name and two switches,
 * for the comment header and for the plotting commands. The constructor builds one group box and
 * the shared button row, then sets the texts through languageChange(). load() and store() copy
 * between the settings and the widgets. slotChangeFile() fills the name field from a file chooser.
 */
#include "ExportDialog.h"

#include "ContextHelp.h"
#include "DocumentSettings.h"
#include "HelpWindow.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ExportDialog::ExportDialog(QWidget* parent, const QString& name)
    : QDialog(parent)
{
    setObjectName(name.isEmpty() ? QStringLiteral("ExportDialog") : name);
    setSizeGripEnabled(true);

    groupBox1 = new QGroupBox(this);
    groupBox1->setObjectName(QStringLiteral("groupBox1"));
    textLabel1 = new QLabel(groupBox1);
    textLabel1->setObjectName(QStringLiteral("textLabel1"));
    lineEdit1 = new QLineEdit(groupBox1);
    lineEdit1->setObjectName(QStringLiteral("lineEdit1"));
    buttonSearch = new QPushButton(groupBox1);
    buttonSearch->setObjectName(QStringLiteral("buttonSearch"));
    // The "..." button opens the chooser, but the name field also accepts free text.
    connect(buttonSearch, &QPushButton::clicked, this, &ExportDialog::slotChangeFile);
    checkComments = new QCheckBox(groupBox1);
    checkComments->setObjectName(QStringLiteral("checkComments"));
    checkPlotting = new QCheckBox(groupBox1);
    checkPlotting->setObjectName(QStringLiteral("checkPlotting"));

    // Only the name field's column stretches, and the label and check boxes span both columns.
    auto* settingsLayout = new QGridLayout(groupBox1);
    settingsLayout->addWidget(textLabel1, 0, 0, 1, 2);
    settingsLayout->addWidget(lineEdit1, 1, 0);
    settingsLayout->addWidget(buttonSearch, 1, 1);
    settingsLayout->addWidget(checkComments, 2, 0, 1, 2);
    settingsLayout->addWidget(checkPlotting, 3, 0, 1, 2);
    settingsLayout->setColumnStretch(0, 1);

    buttons_ = createDialogButtons(this);
    buttonHelp = buttons_.buttonHelp;
    buttonOk = buttons_.buttonOk;
    buttonCancel = buttons_.buttonCancel;
    connect(buttonHelp, &QPushButton::clicked, this, &ExportDialog::slotHelp);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(groupBox1);
    layout->addStretch(1);
    layout->addLayout(buttons_.layout);

    // Called after all widgets and buttons_ exist and before resize(), so the size hint reflects
    // the real texts.
    languageChange();
    resize(QSize(483, 275).expandedTo(minimumSizeHint()));
}

ExportDialog::~ExportDialog() = default;

void ExportDialog::languageChange()
{
    setWindowTitle(tr("Export Matlab-file"));
    groupBox1->setTitle(tr("Settings"));
    textLabel1->setText(tr("Export current wave-field to the Matlab-file:"));
    buttonSearch->setText(tr(". . ."));
    checkComments->setText(tr("write further &Information (Comments) into the file"));
    checkComments->setShortcut(QKeySequence(tr("Alt+I")));
    checkPlotting->setText(tr("create &Plotting-commands"));
    checkPlotting->setShortcut(QKeySequence(tr("Alt+P")));
    setDialogButtonTexts(this, buttons_);
}

void ExportDialog::load(const DocumentSettings& settings)
{
    lineEdit1->setText(settings.exportfile.filename);
    checkComments->setChecked(settings.exportfile.comments);
    checkPlotting->setChecked(settings.exportfile.plotting);
}

void ExportDialog::store(DocumentSettings& settings) const
{
    // The text is stored exactly as typed. There is no check that the path exists or ends in .m.
    settings.exportfile.filename = lineEdit1->text();
    settings.exportfile.comments = checkComments->isChecked();
    settings.exportfile.plotting = checkPlotting->isChecked();
}

void ExportDialog::slotChangeFile()
{
    // The chooser starts from whatever the field holds and lists only *.m files.
    QFileDialog chooser(this, tr("Matlab-file"), lineEdit1->text(), tr("Matlab-files (*.m)"));
    chooser.setObjectName(QStringLiteral("Matlab-file"));
    chooser.setFont(font());
    // Existing or new: the export command asks before it overwrites.
    chooser.setFileMode(QFileDialog::AnyFile);
    // The toolkit's own dialog on every desktop, like the colour choosers.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    // Cancel or an empty selection returns before touching the field, so the earlier name stays.
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    // No default suffix is set on the chooser, so a name typed without ".m" is taken without it.
    lineEdit1->setText(chooser.selectedFiles().constFirst());
}

void ExportDialog::slotHelp()
{
    // The help path goes through tr(), so a translation can supply its own page.
    showHelpWindow(helpWindow, tr("docs/en/simulation.html#ss3"), this, SLOT(slotHelpClose()));
}

void ExportDialog::slotHelpClose()
{
    forgetHelpWindow(helpWindow, this);
}
