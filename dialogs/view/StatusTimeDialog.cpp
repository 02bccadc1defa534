/*
 * Builds the dialog that chooses what the status bar's time label shows and in which unit. The
 * choice in comboTime decides the contents of comboUnit. slotChangeTime() refills the unit list
 * both through comboTime's index signal and through direct calls from load() and languageChange().
 * The combo indices are the document codes themselves, and store() writes them back only when an
 * entry is chosen.
 */
#include "StatusTimeDialog.h"

#include "ContextHelp.h"
#include "DocumentSettings.h"
#include "HelpWindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

StatusTimeDialog::StatusTimeDialog(QWidget* parent, const QString& name)
    : QDialog(parent)
{
    setObjectName(name.isEmpty() ? QStringLiteral("StatusTimeDialog") : name);
    setSizeGripEnabled(true);

    groupBox1 = new QGroupBox(this);
    groupBox1->setObjectName(QStringLiteral("groupBox1"));
    textLabel1 = new QLabel(groupBox1);
    textLabel1->setObjectName(QStringLiteral("textLabel1"));
    comboTime = new QComboBox(groupBox1);
    comboTime->setObjectName(QStringLiteral("comboTime"));
    // Three placeholder items. Index 0 means nothing, 1 calculated frames and 2 displayed frames;
    // the texts come from languageChange().
    comboTime->addItems({QString(), QString(), QString()});
    textLabel1->setBuddy(comboTime);
    textLabel2 = new QLabel(groupBox1);
    textLabel2->setObjectName(QStringLiteral("textLabel2"));
    comboUnit = new QComboBox(groupBox1);
    comboUnit->setObjectName(QStringLiteral("comboUnit"));
    textLabel2->setBuddy(comboUnit);
    // Every change of the display, by the user or by load(), brings its units.
    connect(comboTime, &QComboBox::currentIndexChanged, this, &StatusTimeDialog::slotChangeTime);

    auto* boxLayout = new QGridLayout(groupBox1);
    boxLayout->addWidget(textLabel1, 0, 0);
    boxLayout->addWidget(comboTime, 0, 1);
    boxLayout->addWidget(textLabel2, 1, 0);
    boxLayout->addWidget(comboUnit, 1, 1);
    boxLayout->setColumnStretch(1, 1);

    buttons_ = createDialogButtons(this);
    buttonHelp = buttons_.buttonHelp;
    buttonOk = buttons_.buttonOk;
    buttonCancel = buttons_.buttonCancel;
    connect(buttonHelp, &QPushButton::clicked, this, &StatusTimeDialog::slotHelp);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(groupBox1);
    layout->addStretch(1);
    layout->addLayout(buttons_.layout);

    languageChange();
    resize(QSize(503, 240).expandedTo(minimumSizeHint()));
}

StatusTimeDialog::~StatusTimeDialog() = default;

void StatusTimeDialog::languageChange()
{
    setWindowTitle(tr("Simulation Time"));
    groupBox1->setTitle(tr("Statusbar View"));
    textLabel1->setText(tr("&Show in the Statusbar:"));
    comboTime->setItemText(0, tr("nothing"));
    comboTime->setItemText(1, tr("Calculated Frames"));
    comboTime->setItemText(2, tr("Displayed Frames"));
    textLabel2->setText(tr("Show it in &Units:"));
    // The unit entries are translated as they are put in.
    const int unit = comboUnit->currentIndex();
    slotChangeTime(comboTime->currentIndex());
    if (unit >= 0 && unit < comboUnit->count())
        comboUnit->setCurrentIndex(unit);
    setDialogButtonTexts(this, buttons_);
}

void StatusTimeDialog::load(const DocumentSettings& settings)
{
    comboTime->setCurrentIndex(settings.view.time.display);
    // This explicit call is needed because setCurrentIndex() emits nothing when the index is
    // unchanged. For example, loading display 0 into a combo already at 0 would otherwise leave
    // the units unfilled. When the signal does fire, the second refill gives the same list.
    slotChangeTime(settings.view.time.display);
    // A unit the display does not offer (seconds while counting displayed
    // frames) leaves its first unit chosen.
    if (settings.view.time.unit >= 0 && settings.view.time.unit < comboUnit->count())
        comboUnit->setCurrentIndex(settings.view.time.unit);
}

void StatusTimeDialog::store(DocumentSettings& settings) const
{
    // Index -1 (no entry) keeps the stored code.
    if (comboTime->currentIndex() >= 0)
        settings.view.time.display = comboTime->currentIndex();
    if (comboUnit->currentIndex() >= 0)
        settings.view.time.unit = comboUnit->currentIndex();
}

void StatusTimeDialog::slotChangeTime(int index)
{
    // Clearing first keeps repeated calls from piling up entries.
    comboUnit->clear();
    switch (index) {
    case 0:
        comboUnit->addItem(tr("None"));
        comboUnit->setCurrentIndex(0);
        comboUnit->setEnabled(false);
        break;
    case 1:
        // Unit codes are 0 samples, 1 seconds and 2 milliseconds. The first item added to the
        // emptied combo becomes current.
        comboUnit->addItems({tr("Samples"), tr("Seconds [sec]"), tr("Milliseconds [ms]")});
        comboUnit->setEnabled(true);
        break;
    case 2:
        // Only one unit exists here, so a stored unit of 1 or 2 falls back to "Frames" at index 0
        // in load().
        comboUnit->addItem(tr("Frames"));
        comboUnit->setEnabled(false);
        break;
    default:
        // Any other index leaves the unit list empty and its enabled state as it was.
        break;
    }
}

void StatusTimeDialog::slotHelp()
{
    showHelpWindow(helpWindow, tr("docs/en/view.html#ss3"), this, SLOT(slotHelpClose()));
}

void StatusTimeDialog::slotHelpClose()
{
    forgetHelpWindow(helpWindow, this);
}
