/*
 * Provides the dialog for how harmonics are chosen and how the run is discretized in time, moving
 * values between its widgets and a SimulationModel plus the document's view settings. load fills
 * the widgets and records in `loaded` both the text each field showed and the model value behind
 * it. store gives back the exact loaded value for any field whose text was not changed, and
 * parses, clamps and rounds only the fields that were edited. Text fields that hold numbers go
 * back to their last accepted text when editing ends on invalid input. The order spin boxes are
 * linked through the "equal" and "set number" check boxes.
 */
#include "AlgorithmDialog.h"

#include "ContextHelp.h"
#include "DocumentSettings.h"
#include "HelpWindow.h"
#include "ModelValidation.h"
#include "OwnSpinBox.h"
#include "SimulationModel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Button ids in the harmonics group. These are also the values of the model's harmonicsChoice.
// Note that radioButton1 is ByOrder, not ByFrequency.
enum Choice { ByFrequency = 0, ByAmplitude = 1, ByOrder = 2 };

// Room the sub-options get under their radio button.
constexpr int kIndent = 24;

/// A decimal integer of any length, as a real number so that no size
/// overflows; false for anything else.
bool readWholeNumber(const QString& text, double* value)
{
    // Digits only, with an optional sign, so "12.0" and "1e3" are refused. Surrounding spaces are
    // removed first.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    const QString body = text.trimmed();
    if (!whole.match(body).hasMatch())
        return false;
    *value = body.toDouble();
    return true;
}

bool isFiniteNumber(const QString& text)
{
    double value = 0.0;
    return readFiniteNumber(text, &value);
}

bool isSubsamplingFactor(const QString& text)
{
    double value = 0.0;
    // Zero and negative factors are refused, for example "0" fails while "3" passes.
    return readWholeNumber(text, &value) && value >= 1.0;
}

/// Frames per second rounded up to a tenth; left as they are where the
/// rounding would overflow.
double upToTenth(double framesPerSecond)
{
    // Rounds up to the next tenth, for example 24.01 gives ceil(240.1) = 241, which is 24.1. A
    // very large rate whose tenths are no longer finite is returned as it is.
    const double tenths = std::ceil(framesPerSecond * 10.0);
    return std::isfinite(tenths) ? tenths / 10.0 : framesPerSecond;
}

} // namespace

AlgorithmDialog::AlgorithmDialog(QWidget* parent, const QString& name) : QDialog(parent)
{
    setObjectName(name.isEmpty() ? QStringLiteral("AlgorithmDialog") : name);
    setSizeGripEnabled(true);

    buttonGroupHarmonics = new QGroupBox(this);
    buttonGroupHarmonics->setObjectName(QStringLiteral("buttonGroupHarmonics"));
    textLabel1 = new QLabel(buttonGroupHarmonics);
    textLabel1->setObjectName(QStringLiteral("textLabel1"));
    editMaxNumber = new QLineEdit(buttonGroupHarmonics);
    editMaxNumber->setObjectName(QStringLiteral("editMaxNumber"));
    textLabel1->setBuddy(editMaxNumber);
    radioButton1 = new QRadioButton(buttonGroupHarmonics);
    radioButton1->setObjectName(QStringLiteral("radioButton1"));
    textLabel3_2 = new QLabel(buttonGroupHarmonics);
    textLabel3_2->setObjectName(QStringLiteral("textLabel3_2"));
    textLabel3_2->setTextFormat(Qt::RichText);
    spinX1 = new OwnSpinBox(0, 999, 1, buttonGroupHarmonics, QStringLiteral("spinX1"));
    spinX1->setMinimumWidth(91);
    textLabel4_2 = new QLabel(buttonGroupHarmonics);
    textLabel4_2->setObjectName(QStringLiteral("textLabel4_2"));
    textLabel4_2->setTextFormat(Qt::RichText);
    spinX2 = new OwnSpinBox(0, 999, 1, buttonGroupHarmonics, QStringLiteral("spinX2"));
    spinX2->setMinimumWidth(91);
    // Starts disabled because checkEqual starts checked, and then X2 follows X1.
    spinX2->setEnabled(false);
    checkEqual = new QCheckBox(buttonGroupHarmonics);
    checkEqual->setObjectName(QStringLiteral("checkEqual"));
    checkEqual->setChecked(true);
    checkSetMax = new QCheckBox(buttonGroupHarmonics);
    checkSetMax->setObjectName(QStringLiteral("checkSetMax"));
    checkSetMax->setChecked(false);
    radioButton2 = new QRadioButton(buttonGroupHarmonics);
    radioButton2->setObjectName(QStringLiteral("radioButton2"));
    textLabel2 = new QLabel(buttonGroupHarmonics);
    textLabel2->setObjectName(QStringLiteral("textLabel2"));
    editFMax = new QLineEdit(buttonGroupHarmonics);
    editFMax->setObjectName(QStringLiteral("editFMax"));
    radioButton3 = new QRadioButton(buttonGroupHarmonics);
    radioButton3->setObjectName(QStringLiteral("radioButton3"));
    // Gives each radio button its Choice id so that checkedId and button() in load and store use
    // the model's codes.
    harmonicsButtons = new QButtonGroup(buttonGroupHarmonics);
    harmonicsButtons->setObjectName(QStringLiteral("harmonicsButtons"));
    harmonicsButtons->addButton(radioButton2, ByFrequency);
    harmonicsButtons->addButton(radioButton3, ByAmplitude);
    harmonicsButtons->addButton(radioButton1, ByOrder);

    auto* maxNumber = new QHBoxLayout;
    maxNumber->addWidget(textLabel1);
    maxNumber->addWidget(editMaxNumber, 1);
    auto* orders = new QGridLayout;
    orders->setContentsMargins(kIndent, 0, 0, 0);
    orders->addWidget(textLabel3_2, 0, 0);
    orders->addWidget(spinX1, 0, 1);
    orders->addWidget(checkEqual, 0, 2);
    orders->addWidget(textLabel4_2, 1, 0);
    orders->addWidget(spinX2, 1, 1);
    orders->addWidget(checkSetMax, 2, 0, 1, 4);
    orders->setColumnStretch(3, 1);
    auto* frequency = new QHBoxLayout;
    frequency->setContentsMargins(kIndent, 0, 0, 0);
    frequency->addWidget(textLabel2);
    frequency->addWidget(editFMax, 1);
    auto* harmonics = new QVBoxLayout(buttonGroupHarmonics);
    harmonics->addLayout(maxNumber);
    harmonics->addSpacing(6);
    harmonics->addWidget(radioButton1);
    harmonics->addLayout(orders);
    harmonics->addSpacing(6);
    harmonics->addWidget(radioButton2);
    harmonics->addLayout(frequency);
    harmonics->addSpacing(6);
    harmonics->addWidget(radioButton3);

    groupBox2 = new QGroupBox(this);
    groupBox2->setObjectName(QStringLiteral("groupBox2"));
    textLabel3 = new QLabel(groupBox2);
    textLabel3->setObjectName(QStringLiteral("textLabel3"));
    comboDisType = new QComboBox(groupBox2);
    comboDisType->setObjectName(QStringLiteral("comboDisType"));
    // Two placeholder items whose texts are set in languageChange. Index 0 stands for
    // discretization code 1 and index 1 for code 2.
    comboDisType->addItems({QString(), QString()});
    textLabel3->setBuddy(comboDisType);
    textLabel4 = new QLabel(groupBox2);
    textLabel4->setObjectName(QStringLiteral("textLabel4"));
    editCalcPerT = new QLineEdit(groupBox2);
    editCalcPerT->setObjectName(QStringLiteral("editCalcPerT"));
    textLabel4->setBuddy(editCalcPerT);
    textLabel5 = new QLabel(groupBox2);
    textLabel5->setObjectName(QStringLiteral("textLabel5"));
    editFramesPerT = new QLineEdit(groupBox2);
    editFramesPerT->setObjectName(QStringLiteral("editFramesPerT"));
    // Starts disabled because checkAllFrames starts checked.
    editFramesPerT->setEnabled(false);
    textLabel5->setBuddy(editFramesPerT);
    checkAllFrames = new QCheckBox(groupBox2);
    checkAllFrames->setObjectName(QStringLiteral("checkAllFrames"));
    checkAllFrames->setChecked(true);
    auto* discretization = new QGridLayout(groupBox2);
    discretization->addWidget(textLabel3, 0, 0);
    discretization->addWidget(comboDisType, 0, 1);
    discretization->addWidget(textLabel4, 1, 0);
    discretization->addWidget(editCalcPerT, 1, 1);
    discretization->addWidget(textLabel5, 2, 0);
    discretization->addWidget(editFramesPerT, 2, 1);
    discretization->addWidget(checkAllFrames, 3, 0, 1, 2);
    discretization->setColumnStretch(1, 1);

    buttons = createDialogButtons(this);
    buttonHelp = buttons.buttonHelp;
    buttonOk = buttons.buttonOk;
    buttonCancel = buttons.buttonCancel;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buttonGroupHarmonics);
    layout->addWidget(groupBox2);
    layout->addStretch(1);
    layout->addLayout(buttons.layout);

    connectWidgets();
    languageChange();
    // The default size grows if the laid-out contents need more.
    resize(QSize(511, 606).expandedTo(minimumSizeHint()));
}

AlgorithmDialog::~AlgorithmDialog() = default;

void AlgorithmDialog::connectWidgets()
{
    // While "equal" is checked, X2 cannot be edited; slotSetEqual copies X1 into it.
    connect(checkEqual, &QCheckBox::toggled, spinX2, &QWidget::setDisabled);
    connect(checkEqual, &QCheckBox::toggled, this, &AlgorithmDialog::slotSetEqual);
    connect(spinX1, &QSpinBox::valueChanged, this, &AlgorithmDialog::slotChangeX1);
    connect(spinX2, &QSpinBox::valueChanged, this, &AlgorithmDialog::slotChangeX2);
    connect(checkSetMax, &QCheckBox::toggled, this, &AlgorithmDialog::slotSetMax);
    connect(checkAllFrames, &QCheckBox::toggled, editFramesPerT, &QWidget::setDisabled);
    // OwnSpinBox reports typed text separately; the X1s and X2s slots turn it into a value.
    connect(spinX1, &OwnSpinBox::newText, this, &AlgorithmDialog::slotChangeX1s);
    connect(spinX2, &OwnSpinBox::newText, this, &AlgorithmDialog::slotChangeX2s);
    connect(buttonHelp, &QPushButton::clicked, this, &AlgorithmDialog::slotHelp);
    // The three number fields fall back to their last accepted text when editing ends on bad
    // input. The max-number field has no such guard; store reads it directly.
    keepAcceptedText(editFMax, &acceptedCutoff, isFiniteNumber);
    keepAcceptedText(editCalcPerT, &acceptedFramesPerSecond, isFiniteNumber);
    keepAcceptedText(editFramesPerT, &acceptedFramesPerDisplay, isSubsamplingFactor);
}

void AlgorithmDialog::keepAcceptedText(QLineEdit* field, QString* accepted, bool (*acceptable)(const QString&))
{
    // The lambda writes through `accepted`, which points to a member of this dialog, so the
    // accepted text survives between edits.
    connect(field, &QLineEdit::editingFinished, this, [field, accepted, acceptable] {
        if (acceptable(field->text()))
            *accepted = field->text();
        else
            field->setText(*accepted);
    });
}

QString AlgorithmDialog::usableText(const QLineEdit* field, const QString& accepted,
                                    bool (*acceptable)(const QString&))
{
    // Used by store for text that editingFinished may not have judged yet: valid text counts, and
    // otherwise the last accepted text is used.
    return acceptable(field->text()) ? field->text() : accepted;
}

void AlgorithmDialog::languageChange()
{
    setWindowTitle(tr("Algorithm Options"));
    buttonGroupHarmonics->setTitle(tr("Harmonics"));
    textLabel1->setText(tr("&Maximum Number of Harmonics:"));
    radioButton1->setText(tr("Choose Harmonics according to their Ord&er"));
    textLabel3_2->setText(tr("Order in x<font size=\"-2\">1</font>"));
    textLabel4_2->setText(tr("Order in x<font size=\"-2\">2</font>"));
    checkEqual->setText(tr("equal"));
    checkSetMax->setText(tr("Set Number of Harmonics accordingly"));
    radioButton2->setText(tr("Sort Harmonics by &Frequency"));
    textLabel2->setText(tr("Maximum allowed Frequency:"));
    radioButton3->setText(tr("Sort Harmonics by &Amplitude"));

    groupBox2->setTitle(tr("Discretization"));
    textLabel3->setText(tr("&Type of Discretization"));
    comboDisType->setItemText(0, tr("Impuls-Inv."));
    comboDisType->setItemText(1, tr("Bilinear"));
    textLabel4->setText(tr("&Number of Frames per Second"));
    textLabel5->setText(tr("&Displayed Frames Subsampling Factor"));
    checkAllFrames->setText(tr("Display all Calculated F&rames"));

    setDialogButtonTexts(this, buttons);
}

void AlgorithmDialog::slotChangeX1(int value)
{
    // Setting X2 also runs slotChangeX2. The product here then uses the new X2, so X1 = 5 with
    // "equal" checked gives 25.
    if (checkEqual->isChecked())
        spinX2->setValue(value);
    if (checkSetMax->isChecked())
        editMaxNumber->setText(QString::number(value * spinX2->value()));
}

void AlgorithmDialog::slotChangeX2(int value)
{
    if (checkSetMax->isChecked())
        editMaxNumber->setText(QString::number(spinX1->value() * value));
}

void AlgorithmDialog::slotSetEqual(bool set)
{
    if (set)
        spinX2->setValue(spinX1->value());
}

void AlgorithmDialog::slotSetMax(bool set)
{
    if (set)
        editMaxNumber->setText(QString::number(spinX1->value() * spinX2->value()));
}

void AlgorithmDialog::slotChangeX1s(const QString& s)
{
    bool ok = false;
    const int value = s.toInt(&ok);
    // Sets the value only when it differs, so an unchanged value does not fire valueChanged again.
    if (ok && value != spinX1->value())
        spinX1->setValue(value);
}

void AlgorithmDialog::slotChangeX2s(const QString& s)
{
    bool ok = false;
    const int value = s.toInt(&ok);
    if (ok && value != spinX2->value())
        spinX2->setValue(value);
}

void AlgorithmDialog::slotHelp()
{
    // The help window is tracked in helpWindow, and slotHelpClose is connected to run when it
    // closes.
    showHelpWindow(helpWindow, tr("docs/en/model.html#ss5"), this, SLOT(slotHelpClose()));
}

void AlgorithmDialog::slotHelpClose()
{
    forgetHelpWindow(helpWindow, this);
}

void AlgorithmDialog::load(const SimulationModel& model, const DocumentSettings& settings)
{
    // Off until the orders are in, whatever an earlier load left.
    checkSetMax->setChecked(false);
    // Shown rounded up to a tenth. store keeps the exact loaded rate as long as this text stays
    // unchanged.
    editCalcPerT->setText(generalNumber(upToTenth(model.sampleRate)));
    editFramesPerT->setText(QString::number(model.downsample));
    checkAllFrames->setChecked(settings.view.allframes);
    editFramesPerT->setDisabled(settings.view.allframes);
    editMaxNumber->setText(QString::number(model.maxHarmonics));

    if (QAbstractButton* button = harmonicsButtons->button(model.harmonicsChoice)) {
        button->setChecked(true);
    } else {
        // An exclusive group will not uncheck its checked button, so exclusivity is lifted while
        // all buttons are cleared for an unknown choice code.
        harmonicsButtons->setExclusive(false);
        for (QAbstractButton* b : harmonicsButtons->buttons())
            b->setChecked(false);
        harmonicsButtons->setExclusive(true);
    }

    // The orders come after "equal" and before "Set Number of Harmonics
    // accordingly", so that neither rule overwrites a loaded value.
    checkEqual->setChecked(model.maxOrderX == model.maxOrderY);
    // With "equal" checked this also sets X2, but the next line then writes X2's own loaded value.
    spinX1->setValue(model.maxOrderX);
    spinX2->setValue(model.maxOrderY);
    // Widened to long long so that the product cannot overflow. When it matches, turning the box
    // on rewrites editMaxNumber with that same product, for example 10 × 10 with 100 harmonics.
    checkSetMax->setChecked(static_cast<long long>(model.maxOrderX) * model.maxOrderY == model.maxHarmonics);

    editFMax->setText(generalNumber(model.cutoffFrequency));
    // Codes 1 and 2 select an item. Any other code leaves no item selected, and store then keeps
    // that code.
    comboDisType->setCurrentIndex(model.discretization == 1 || model.discretization == 2 ? model.discretization - 1
                                                                                          : -1);

    loaded.maxNumber = editMaxNumber->text();
    // The spin boxes' values rather than the model's, since the spin range of 0 to 999 may have
    // clamped them. store compares against what was shown.
    loaded.orderX = spinX1->value();
    loaded.orderY = spinX2->value();
    loaded.cutoff = editFMax->text();
    loaded.framesPerSecond = editCalcPerT->text();
    loaded.framesPerDisplay = editFramesPerT->text();
    loaded.maxHarmonics = model.maxHarmonics;
    loaded.maxOrderX = model.maxOrderX;
    loaded.maxOrderY = model.maxOrderY;
    loaded.cutoffFrequency = model.cutoffFrequency;
    loaded.sampleRate = model.sampleRate;
    loaded.downsample = model.downsample;
    loaded.harmonicsChoice = model.harmonicsChoice;
    loaded.discretization = model.discretization;
    // The loaded texts are the first accepted ones, so a bad first edit falls back to them.
    acceptedCutoff = loaded.cutoff;
    acceptedFramesPerSecond = loaded.framesPerSecond;
    acceptedFramesPerDisplay = loaded.framesPerDisplay;
}

void AlgorithmDialog::store(SimulationModel& model, DocumentSettings& settings) const
{
    // If the text is unchanged, the exact loaded value is kept even if it lies outside the limits
    // used below.
    if (editMaxNumber->text() == loaded.maxNumber) {
        model.maxHarmonics = loaded.maxHarmonics;
    } else {
        // The largest count the order limits allow, capped at INT_MAX. For example, limits 50 and
        // 40 give 2000, so an entry of 5000 is stored as 2000.
        const double largest = std::min(double(model.orderLimitX) * double(model.orderLimitY), double(INT_MAX));
        double number = 0.0; // no number counts as none
        readWholeNumber(editMaxNumber->text(), &number);
        // A non-number leaves 0, which is raised to 1. The upper bound is at least 1 even if a
        // limit is 0 or less.
        model.maxHarmonics = static_cast<int>(std::clamp(number, 1.0, std::max(largest, 1.0)));
    }

    // An edited order is held between 1 and its limit, so a spin value of 0 is stored as 1.
    model.maxOrderX = spinX1->value() == loaded.orderX ? loaded.maxOrderX
                                                       : std::clamp(spinX1->value(), 1, std::max(model.orderLimitX, 1));
    model.maxOrderY = spinX2->value() == loaded.orderY ? loaded.maxOrderY
                                                       : std::clamp(spinX2->value(), 1, std::max(model.orderLimitY, 1));

    const QString cutoff = usableText(editFMax, acceptedCutoff, isFiniteNumber);
    if (cutoff == loaded.cutoff) {
        model.cutoffFrequency = loaded.cutoffFrequency;
    } else {
        double frequency = 0.0;
        readFiniteNumber(cutoff, &frequency);
        // Negative frequencies are stored as 0.
        model.cutoffFrequency = std::max(frequency, 0.0);
    }

    const int choice = harmonicsButtons->checkedId();
    // checkedId is -1 when no button is checked, and then the loaded choice stays.
    model.harmonicsChoice = choice >= 0 ? choice : loaded.harmonicsChoice;

    const QString framesPerSecond = usableText(editCalcPerT, acceptedFramesPerSecond, isFiniteNumber);
    if (framesPerSecond == loaded.framesPerSecond) {
        model.sampleRate = loaded.sampleRate;
    } else {
        double rate = 0.0;
        readFiniteNumber(framesPerSecond, &rate);
        // For example, "29.97" is stored as 30.0. A rate of 0 or less is raised to 0.001.
        model.sampleRate = std::max(upToTenth(rate), 0.001);
    }

    const int index = comboDisType->currentIndex();
    // Maps the combo index back to its code, the inverse of load.
    model.discretization = index >= 0 ? index + 1 : loaded.discretization;

    // Written as is; this setting is not compared with the loaded one.
    settings.view.allframes = checkAllFrames->isChecked();
    const QString framesPerDisplay = usableText(editFramesPerT, acceptedFramesPerDisplay, isSubsamplingFactor);
    if (framesPerDisplay == loaded.framesPerDisplay) {
        model.downsample = loaded.downsample;
    } else {
        double factor = 1.0;
        readWholeNumber(framesPerDisplay, &factor);
        // Held between 1 and kMaxDownsample. The starting value of 1.0 is used if the text cannot
        // be read.
        model.downsample = static_cast<int>(std::clamp(factor, 1.0, double(RunLimits::kMaxDownsample)));
    }
}
