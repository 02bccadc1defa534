/*
 * Edits a document view's colours: the background and mesh colours, shown as swatches and chosen
 * in a colour dialog, and the gradient options (on/off, smoothing, mode, depth, slope shading and
 * a fixed height range). load copies DocumentSettings into the widgets, and store writes them
 * back. Between the two calls, the colours live in two members rather than in widgets. The range
 * controls are enabled only in height-map mode, and choosing that mode ticks slope shading. Help
 * opens a window through showHelpWindow, which is handed slotHelpClose as its close slot.
 */
#include "ColorDialog.h"

#include "ContextHelp.h"
#include "DialogSupport.h"
#include "DocumentSettings.h"
#include "HelpWindow.h"
#include "ViewDialogSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {
// The gradient depth in thousandths: 0.000 to 3.000.
constexpr int kDepthMax = 3000;
} // namespace

ColorDialog::ColorDialog(QWidget* parent, const QString& name)
    : QDialog(parent)
{
    // An empty name gives the object name "ColorDialog".
    setObjectName(name.isEmpty() ? QStringLiteral("ColorDialog") : name);
    setSizeGripEnabled(true);

    groupBox1 = new QGroupBox(this);
    groupBox1->setObjectName(QStringLiteral("groupBox1"));
    textLabel2 = new QLabel(groupBox1);
    textLabel2->setObjectName(QStringLiteral("textLabel2"));
    pixmapBackground = createSwatch(groupBox1, QStringLiteral("pixmapBackground"));
    buttonBackground = new QPushButton(groupBox1);
    buttonBackground->setObjectName(QStringLiteral("buttonBackground"));
    // Each label's buddy is its button, so the label's & shortcut focuses that button.
    textLabel2->setBuddy(buttonBackground);
    textLabel1 = new QLabel(groupBox1);
    textLabel1->setObjectName(QStringLiteral("textLabel1"));
    pixmapMesh = createSwatch(groupBox1, QStringLiteral("pixmapMesh"));
    buttonMesh = new QPushButton(groupBox1);
    buttonMesh->setObjectName(QStringLiteral("buttonMesh"));
    textLabel1->setBuddy(buttonMesh);
    connect(buttonBackground, &QPushButton::clicked, this, &ColorDialog::slotChangeBackground);
    connect(buttonMesh, &QPushButton::clicked, this, &ColorDialog::slotChangeMesh);

    auto* basicLayout = new QGridLayout(groupBox1);
    basicLayout->addWidget(textLabel2, 0, 0);
    basicLayout->addWidget(pixmapBackground, 0, 1);
    basicLayout->addWidget(buttonBackground, 0, 2);
    basicLayout->addWidget(textLabel1, 1, 0);
    basicLayout->addWidget(pixmapMesh, 1, 1);
    basicLayout->addWidget(buttonMesh, 1, 2);
    basicLayout->setColumnStretch(0, 1);

    groupBox2 = new QGroupBox(this);
    groupBox2->setObjectName(QStringLiteral("groupBox2"));
    checkColourGradient = new QCheckBox(groupBox2);
    checkColourGradient->setObjectName(QStringLiteral("checkColourGradient"));
    checkColourSmooth = new QCheckBox(groupBox2);
    checkColourSmooth->setObjectName(QStringLiteral("checkColourSmooth"));
    textLabel1_2 = new QLabel(groupBox2);
    textLabel1_2->setObjectName(QStringLiteral("textLabel1_2"));
    comboBox1 = new QComboBox(groupBox2);
    comboBox1->setObjectName(QStringLiteral("comboBox1"));
    // There are four empty entries, named in languageChange as Color, Saturation, Brightness and
    // Height map. An entry's index plus one is the mode stored as hsv.
    comboBox1->addItems({QString(), QString(), QString(), QString()});
    textLabel1_2->setBuddy(comboBox1);
    textLabel3 = new QLabel(groupBox2);
    textLabel3->setObjectName(QStringLiteral("textLabel3"));
    sliderColourDepth = new QSlider(Qt::Horizontal, groupBox2);
    sliderColourDepth->setObjectName(QStringLiteral("sliderColourDepth"));
    // The slider counts thousandths: positions 0 … 3000 are depths 0 … 3.
    sliderColourDepth->setRange(0, kDepthMax);
    textLabel3->setBuddy(sliderColourDepth);
    checkShade = new QCheckBox(groupBox2);
    checkShade->setObjectName(QStringLiteral("checkShade"));
    checkFixedRange = new QCheckBox(groupBox2);
    checkFixedRange->setObjectName(QStringLiteral("checkFixedRange"));
    lineRange = new QLineEdit(groupBox2);
    lineRange->setObjectName(QStringLiteral("lineRange"));
    // activated fires only on the user's choice, so load's setCurrentIndex ticks no shading; load
    // calls enableRange itself.
    connect(comboBox1, &QComboBox::activated, this, &ColorDialog::modeChosen);
    connect(checkFixedRange, &QCheckBox::toggled, this, &ColorDialog::enableRange);

    auto* gradientLayout = new QGridLayout(groupBox2);
    gradientLayout->addWidget(checkColourGradient, 0, 0, 1, 2);
    gradientLayout->addWidget(checkColourSmooth, 1, 0, 1, 2);
    gradientLayout->addWidget(textLabel1_2, 2, 0);
    gradientLayout->addWidget(comboBox1, 2, 1);
    gradientLayout->addWidget(textLabel3, 3, 0);
    gradientLayout->addWidget(sliderColourDepth, 3, 1);
    gradientLayout->addWidget(checkShade, 4, 0, 1, 2);
    gradientLayout->addWidget(checkFixedRange, 5, 0);
    gradientLayout->addWidget(lineRange, 5, 1);
    gradientLayout->setColumnStretch(1, 1);

    buttons_ = createDialogButtons(this);
    buttonHelp = buttons_.buttonHelp;
    buttonOk = buttons_.buttonOk;
    buttonCancel = buttons_.buttonCancel;
    connect(buttonHelp, &QPushButton::clicked, this, &ColorDialog::slotHelp);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(groupBox1);
    layout->addWidget(groupBox2);
    layout->addStretch(1);
    layout->addLayout(buttons_.layout);

    // The texts are set before the resize, so the size hint already reflects them.
    languageChange();
    // The dialog starts at 459 × 434, or at the layout's minimum where that is larger in a
    // direction.
    resize(QSize(459, 434).expandedTo(minimumSizeHint()));
}

ColorDialog::~ColorDialog() = default;

void ColorDialog::languageChange()
{
    setWindowTitle(tr("Colors"));
    groupBox1->setTitle(tr("Basic Colors"));
    textLabel2->setText(tr("&Background:"));
    pixmapBackground->setWhatsThis(tr("Current Color of the Background"));
    buttonBackground->setText(tr("Change"));
    textLabel1->setText(tr("&Meshgrid:"));
    pixmapMesh->setWhatsThis(tr("Current Color of the Meshgrid"));
    buttonMesh->setText(tr("Change"));
    groupBox2->setTitle(tr("Color Gradient"));
    checkColourGradient->setText(tr("Change Color according to &relative Deflection"));
    // The shortcut is translated together with the text, so it can follow the & letter of the
    // translated text.
    checkColourGradient->setShortcut(QKeySequence(tr("Alt+R")));
    checkColourSmooth->setText(tr("&Smooth Color between Grid-Points"));
    checkColourSmooth->setShortcut(QKeySequence(tr("Alt+S")));
    textLabel1_2->setText(tr("Modify Color &Property:"));
    comboBox1->setItemText(0, tr("Color"));
    comboBox1->setItemText(1, tr("Saturation"));
    comboBox1->setItemText(2, tr("Brightness"));
    comboBox1->setItemText(3, tr("Height map"));
    textLabel3->setText(tr("&Depth:"));
    checkShade->setText(tr("Shade by slope"));
    checkShade->setWhatsThis(tr("Lights the surface from the upper left by its slope, so its shape shows from any angle"));
    checkFixedRange->setText(tr("Fi&xed Height Range \u00b1"));
    checkFixedRange->setWhatsThis(tr("The height map spans this range instead of following the field's peak"));
    setDialogButtonTexts(this, buttons_);
}

void ColorDialog::load(const DocumentSettings& settings)
{
    // The colours are unpacked once here and kept in members until store packs them back.
    meshColour = colourFromPacked(settings.net.color.value);
    showSwatch(pixmapMesh, meshColour);
    backgroundColour = colourFromPacked(settings.view.background.color);
    showSwatch(pixmapBackground, backgroundColour);
    checkColourGradient->setChecked(settings.net.color.gradient != 0);
    checkColourSmooth->setChecked(settings.net.color.smooth != 0);
    // A mode without an entry (a one-colour table) selects none; store()
    // then keeps it.
    comboBox1->setCurrentIndex(settings.net.color.hsv - 1);
    // store divides the position by 1000, so slider position 1500 is saved as depth 1.5.
    sliderColourDepth->setValue(scaledSliderPosition(settings.net.color.gradientdepth, 1000, 0, kDepthMax));
    checkShade->setChecked(settings.net.color.shadedBySlope());
    checkFixedRange->setChecked(settings.net.color.range.fixed);
    lineRange->setText(generalNumber(settings.net.color.range.value));
    // setChecked fires toggled only on a change, and setCurrentIndex fires no activated, so the
    // enabled states are set explicitly here.
    enableRange();
}

void ColorDialog::modeChosen(int entry)
{
    // Choosing height map ticks shading and any other mode clears it; the user can still change
    // the box afterwards.
    checkShade->setChecked(entry + 1 == GradientMode::kHeightMap);
    enableRange();
}

void ColorDialog::enableRange()
{
    // With no entry chosen, the index −1 gives 0, which counts as not height map.
    const bool heightMap = comboBox1->currentIndex() + 1 == GradientMode::kHeightMap;
    checkFixedRange->setEnabled(heightMap);
    lineRange->setEnabled(heightMap && checkFixedRange->isChecked());
}

void ColorDialog::store(DocumentSettings& settings) const
{
    settings.net.color.gradient = checkColourGradient->isChecked() ? 1 : 0;
    settings.net.color.smooth = checkColourSmooth->isChecked() ? 1 : 0;
    // With no entry chosen, the stored mode is kept.
    if (comboBox1->currentIndex() >= 0)
        settings.net.color.hsv = comboBox1->currentIndex() + 1;
    settings.net.color.gradientdepth = sliderColourDepth->value() / 1000.0;
    // shade is written only when the box differs from what the settings already yield, so an
    // untouched box leaves the stored shade value as it was.
    if (checkShade->isChecked() != settings.net.color.shadedBySlope())
        settings.net.color.shade = checkShade->isChecked() ? 1 : 0;
    settings.net.color.range.fixed = checkFixedRange->isChecked();
    double range = 0.0;
    // Text that is no finite number, or is 0 or negative, keeps the old range: "abc", "0" and "-2"
    // all leave it unchanged.
    if (readFiniteNumber(lineRange->text(), &range) && range > 0.0)
        settings.net.color.range.value = range;
    // The old packed values are passed in, and only the colour of each is replaced.
    settings.net.color.value = packedWithColour(settings.net.color.value, meshColour);
    settings.view.background.color = packedWithColour(settings.view.background.color, backgroundColour);
}

void ColorDialog::slotChangeMesh()
{
    // The swatch changes only when chooseColour reports a choice.
    if (chooseColour(this, QStringLiteral("Meshgrid Color"), &meshColour))
        showSwatch(pixmapMesh, meshColour);
}

void ColorDialog::slotChangeBackground()
{
    if (chooseColour(this, QStringLiteral("Background Color"), &backgroundColour))
        showSwatch(pixmapBackground, backgroundColour);
}

void ColorDialog::slotHelp()
{
    // The help window member is passed in, together with slotHelpClose as the slot to call back.
    showHelpWindow(helpWindow, tr("docs/en/view.html#ss1"), this, SLOT(slotHelpClose()));
}

void ColorDialog::slotHelpClose()
{
    // This clears the dialog's hold on the help window once that window closes.
    forgetHelpWindow(helpWindow, this);
}
