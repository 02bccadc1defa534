/*
 * Edits the rods that mark excitation positions and outputs: three switches, height, radius and
 * two colours. The constructor builds two group boxes and the shared button row, then
 * languageChange() sets every text. load() copies `view.marker` into the widgets and into
 * excitationColour and outputColour. The two colour slots change only those members and their
 * swatches, so the settings change only through store().
 */
#include "ExcitationPosition.h"

#include "ContextHelp.h"
#include "DocumentSettings.h"
#include "HelpWindow.h"
#include "ViewDialogSupport.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ExcitationPosition::ExcitationPosition(QWidget* parent, const QString& name)
    : QDialog(parent)
{
    setObjectName(name.isEmpty() ? QStringLiteral("ExcitationPositionDialog") : name);
    setSizeGripEnabled(true);

    groupBox1 = new QGroupBox(this);
    groupBox1->setObjectName(QStringLiteral("groupBox1"));
    checkMark = new QCheckBox(groupBox1);
    checkMark->setObjectName(QStringLiteral("checkMark"));
    checkOutMark = new QCheckBox(groupBox1);
    checkOutMark->setObjectName(QStringLiteral("checkOutMark"));
    checkHollow = new QCheckBox(groupBox1);
    checkHollow->setObjectName(QStringLiteral("checkHollow"));
    auto* generalLayout = new QVBoxLayout(groupBox1);
    generalLayout->addWidget(checkMark);
    generalLayout->addWidget(checkOutMark);
    generalLayout->addWidget(checkHollow);

    groupBox3 = new QGroupBox(this);
    groupBox3->setObjectName(QStringLiteral("groupBox3"));
    textLabel3 = new QLabel(groupBox3);
    textLabel3->setObjectName(QStringLiteral("textLabel3"));
    labelColor = createSwatch(groupBox3, QStringLiteral("labelColor"));
    pushButton4 = new QPushButton(groupBox3);
    pushButton4->setObjectName(QStringLiteral("pushButton4"));
    // The buddy makes the label's & shortcut move focus to the Change button: Alt+E from "Color
    // for the &Excitations". The other three labels work the same way.
    textLabel3->setBuddy(pushButton4);
    textLabel1_2 = new QLabel(groupBox3);
    textLabel1_2->setObjectName(QStringLiteral("textLabel1_2"));
    labelColor2 = createSwatch(groupBox3, QStringLiteral("labelColor2"));
    pushButton5 = new QPushButton(groupBox3);
    pushButton5->setObjectName(QStringLiteral("pushButton5"));
    textLabel1_2->setBuddy(pushButton5);
    textLabel1 = new QLabel(groupBox3);
    textLabel1->setObjectName(QStringLiteral("textLabel1"));
    lineHeight = new QLineEdit(groupBox3);
    lineHeight->setObjectName(QStringLiteral("lineHeight"));
    textLabel1->setBuddy(lineHeight);
    textLabel2 = new QLabel(groupBox3);
    textLabel2->setObjectName(QStringLiteral("textLabel2"));
    lineRadius = new QLineEdit(groupBox3);
    lineRadius->setObjectName(QStringLiteral("lineRadius"));
    textLabel2->setBuddy(lineRadius);
    connect(pushButton4, &QPushButton::clicked, this, &ExcitationPosition::slotChangeColor);
    connect(pushButton5, &QPushButton::clicked, this, &ExcitationPosition::slotChangeOutColor);

    // Three columns hold the label, the swatch or field, and the button, and the text fields span
    // columns 1 and 2. Only column 0 stretches, so extra width goes to the labels.
    auto* appearanceLayout = new QGridLayout(groupBox3);
    appearanceLayout->addWidget(textLabel3, 0, 0);
    appearanceLayout->addWidget(labelColor, 0, 1);
    appearanceLayout->addWidget(pushButton4, 0, 2);
    appearanceLayout->addWidget(textLabel1_2, 1, 0);
    appearanceLayout->addWidget(labelColor2, 1, 1);
    appearanceLayout->addWidget(pushButton5, 1, 2);
    appearanceLayout->addWidget(textLabel1, 2, 0);
    appearanceLayout->addWidget(lineHeight, 2, 1, 1, 2);
    appearanceLayout->addWidget(textLabel2, 3, 0);
    appearanceLayout->addWidget(lineRadius, 3, 1, 1, 2);
    appearanceLayout->setColumnStretch(0, 1);

    // Help is the only button of the shared row that this constructor connects. The row's pointers
    // are copied into the public members so callers can reach OK and Cancel.
    buttons_ = createDialogButtons(this);
    buttonHelp = buttons_.buttonHelp;
    buttonOk = buttons_.buttonOk;
    buttonCancel = buttons_.buttonCancel;
    connect(buttonHelp, &QPushButton::clicked, this, &ExcitationPosition::slotHelp);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(groupBox1);
    layout->addWidget(groupBox3);
    layout->addStretch(1);
    layout->addLayout(buttons_.layout);

    // Runs after every widget and buttons_ exist, since it sets their texts, and before resize(),
    // so minimumSizeHint() measures the real texts.
    languageChange();
    // expandedTo() keeps the larger value in each dimension: with a hint of 540×300 the dialog
    // opens at 540×499.
    resize(QSize(513, 499).expandedTo(minimumSizeHint()));
}

ExcitationPosition::~ExcitationPosition() = default;

void ExcitationPosition::languageChange()
{
    setWindowTitle(tr("Marker"));
    groupBox1->setTitle(tr("General"));
    checkMark->setText(tr("&Mark the Excitation Positions with a Rod"));
    checkMark->setShortcut(QKeySequence(tr("Alt+M")));
    checkOutMark->setText(tr("Mark the O&utputs with a Rod"));
    checkOutMark->setShortcut(QKeySequence(tr("Alt+U")));
    checkHollow->setText(tr("Use a Hollow Rod (&Pipe) instead of a Solid Rod"));
    checkHollow->setShortcut(QKeySequence(tr("Alt+P")));
    groupBox3->setTitle(tr("Appearance"));
    textLabel3->setText(tr("Color for the &Excitations"));
    pushButton4->setText(tr("Change"));
    textLabel1_2->setText(tr("Co&lor for the Outputs"));
    pushButton5->setText(tr("Change"));
    textLabel1->setText(tr("&Height of the Marker (0-10) :"));
    textLabel2->setText(tr("&Radius of the Rod (0-10) :"));
    setDialogButtonTexts(this, buttons_);
}

void ExcitationPosition::load(const DocumentSettings& settings)
{
    const DocumentSettings::View::Marker& marker = settings.view.marker;
    checkMark->setChecked(marker.excitation.active);
    checkOutMark->setChecked(marker.output.active);
    checkHollow->setChecked(marker.pipe);
    lineHeight->setText(generalNumber(marker.height));
    lineRadius->setText(generalNumber(marker.radius));
    // The colours are kept in members, so store() writes back the loaded colour even when a
    // chooser is never opened.
    excitationColour = colourFromPacked(marker.excitation.color);
    showSwatch(labelColor, excitationColour);
    outputColour = colourFromPacked(marker.output.color);
    showSwatch(labelColor2, outputColour);
}

void ExcitationPosition::store(DocumentSettings& settings) const
{
    DocumentSettings::View::Marker& marker = settings.view.marker;
    marker.excitation.active = checkMark->isChecked();
    marker.output.active = checkOutMark->isChecked();
    marker.pipe = checkHollow->isChecked();
    // Both reads share `value`, but each field is assigned only when its own read succeeds. Text
    // that isn't a finite number keeps the stored height or radius: "abc" for height and "2" for
    // radius changes only the radius.
    double value = 0.0;
    if (readFiniteNumber(lineHeight->text(), &value))
        marker.height = value;
    if (readFiniteNumber(lineRadius->text(), &value))
        marker.radius = value;
    // packedWithColour() receives the current packed value as well as the colour, so whatever it
    // keeps of the old value is carried over.
    marker.excitation.color = packedWithColour(marker.excitation.color, excitationColour);
    marker.output.color = packedWithColour(marker.output.color, outputColour);
}

void ExcitationPosition::slotChangeColor()
{
    // The swatch is repainted only when chooseColour() reports a choice.
    if (chooseColour(this, QStringLiteral("Excitation-Marker Color"), &excitationColour))
        showSwatch(labelColor, excitationColour);
}

void ExcitationPosition::slotChangeOutColor()
{
    if (chooseColour(this, QStringLiteral("Output-Marker Color"), &outputColour))
        showSwatch(labelColor2, outputColour);
}

void ExcitationPosition::slotHelp()
{
    // The page path goes through tr(), so a translation can point to its own help page.
    // slotHelpClose() is named as the slot for the window's closing.
    showHelpWindow(helpWindow, tr("docs/en/view.html#ss2"), this, SLOT(slotHelpClose()));
}

void ExcitationPosition::slotHelpClose()
{
    forgetHelpWindow(helpWindow, this);
}
