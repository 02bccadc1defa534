/*
 * Edits how the mesh grid is drawn: resolution, amplification of the field, point of view, flat
 * view, and wire frame or solid surface. load() and store() move settings fields and the
 * amplification of the SimulationModel passed in. store() never writes the resolution, so the
 * caller reads it with resolution() after acceptance. amplification() is public, so the typed
 * value can be checked by the same rule store() uses.
 */
#include "MeshgridDialog.h"

#include "ContextHelp.h"
#include "DocumentSettings.h"
#include "HelpWindow.h"
#include "ModelValidation.h"
#include "SimulationModel.h"
#include "ViewDialogSupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The point of view in tenths: 2.0 to 25.0.
constexpr int kPerspectiveMin = 20;
// The slider works in tenths, and store() divides by 10: position 20 stores 2.0 and 250 stores
// 25.0.
constexpr int kPerspectiveMax = 250;
} // namespace

MeshgridDialog::MeshgridDialog(QWidget* parent, const QString& name)
    : QDialog(parent)
{
    setObjectName(name.isEmpty() ? QStringLiteral("MeshgridDialog") : name);
    setSizeGripEnabled(true);

    groupBox1 = new QGroupBox(this);
    groupBox1->setObjectName(QStringLiteral("groupBox1"));
    textLabel1 = new QLabel(groupBox1);
    textLabel1->setObjectName(QStringLiteral("textLabel1"));
    spinResolution = new QSpinBox(groupBox1);
    spinResolution->setObjectName(QStringLiteral("spinResolution"));
    // Beyond the engine's limit no mesh grid can be built.
    spinResolution->setRange(1, RunLimits::kMaxResolution);
    // 32 is shown only until load() sets the stored resolution.
    spinResolution->setValue(32);
    textLabel1->setBuddy(spinResolution);

    textLabel1_2 = new QLabel(groupBox1);
    textLabel1_2->setObjectName(QStringLiteral("textLabel1_2"));
    editAmplification = new QLineEdit(groupBox1);
    editAmplification->setObjectName(QStringLiteral("editAmplification"));
    textLabel1_2->setBuddy(editAmplification);

    textLabel2 = new QLabel(groupBox1);
    textLabel2->setObjectName(QStringLiteral("textLabel2"));
    slider1 = new QSlider(Qt::Horizontal, groupBox1);
    slider1->setObjectName(QStringLiteral("slider1"));
    slider1->setRange(kPerspectiveMin, kPerspectiveMax);
    textLabel2->setBuddy(slider1);

    checkBox1 = new QCheckBox(groupBox1);
    checkBox1->setObjectName(QStringLiteral("checkBox1"));
    // Checking Flat View disables the point-of-view slider, and unchecking enables it again.
    connect(checkBox1, &QCheckBox::toggled, slider1, &QWidget::setDisabled);

    auto* gridLayout = new QGridLayout(groupBox1);
    gridLayout->addWidget(textLabel1, 0, 0);
    gridLayout->addWidget(spinResolution, 0, 1);
    gridLayout->addWidget(textLabel1_2, 1, 0);
    gridLayout->addWidget(editAmplification, 1, 1);
    gridLayout->addWidget(textLabel2, 2, 0, 1, 2);
    gridLayout->addWidget(slider1, 3, 0, 1, 2);
    gridLayout->addWidget(checkBox1, 4, 0, 1, 2);
    gridLayout->setColumnStretch(0, 1);

    buttonGroupView = new QGroupBox(this);
    buttonGroupView->setObjectName(QStringLiteral("buttonGroupView"));
    radioLines = new QRadioButton(buttonGroupView);
    radioLines->setObjectName(QStringLiteral("radioLines"));
    radioVertex = new QRadioButton(buttonGroupView);
    radioVertex->setObjectName(QStringLiteral("radioVertex"));
    viewButtons = new QButtonGroup(buttonGroupView);
    viewButtons->setObjectName(QStringLiteral("viewButtons"));
    // Ids 0 and 1 are the values store() writes to net.display. Being exclusive, the group checks
    // at most one button.
    viewButtons->setExclusive(true);
    viewButtons->addButton(radioLines, 0);
    viewButtons->addButton(radioVertex, 1);
    auto* viewLayout = new QVBoxLayout(buttonGroupView);
    viewLayout->addWidget(radioLines);
    viewLayout->addWidget(radioVertex);

    buttons_ = createDialogButtons(this);
    buttonHelp = buttons_.buttonHelp;
    buttonOk = buttons_.buttonOk;
    buttonCancel = buttons_.buttonCancel;
    connect(buttonHelp, &QPushButton::clicked, this, &MeshgridDialog::slotHelp);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(groupBox1);
    layout->addWidget(buttonGroupView);
    layout->addStretch(1);
    layout->addLayout(buttons_.layout);

    // The explicit tab chain runs: resolution, amplification, slider, OK, Cancel, Help. The check
    // box and the radio buttons are not placed by these calls.
    setTabOrder(spinResolution, editAmplification);
    setTabOrder(editAmplification, slider1);
    setTabOrder(slider1, buttonOk);
    setTabOrder(buttonOk, buttonCancel);
    setTabOrder(buttonCancel, buttonHelp);

    languageChange();
    resize(QSize(485, 416).expandedTo(minimumSizeHint()));
}

MeshgridDialog::~MeshgridDialog() = default;

void MeshgridDialog::languageChange()
{
    setWindowTitle(tr("Meshgrid Properties"));
    groupBox1->setTitle(tr("Grid"));
    textLabel1->setText(tr("Minimum &Resolution of the Meshgrid"));
    buttonGroupView->setTitle(tr("View"));
    textLabel1_2->setText(tr("&Amplification of the Oscillation"));
    textLabel2->setText(tr("Point of &View (close <-> far)"));
    checkBox1->setText(tr("&Flat View / no Perspective"));
    checkBox1->setShortcut(QKeySequence(tr("Alt+F")));
    radioLines->setText(tr("Display the Grid as a &Wire-Frame"));
    radioLines->setShortcut(QKeySequence(tr("Alt+W")));
    radioVertex->setText(tr("Create a Solid &Surface"));
    radioVertex->setShortcut(QKeySequence(tr("Alt+S")));
    setDialogButtonTexts(this, buttons_);
}

void MeshgridDialog::load(const DocumentSettings& settings, const SimulationModel& model)
{
    spinResolution->setValue(settings.net.resolution);
    editAmplification->setText(generalNumber(model.amplification));
    slider1->setValue(scaledSliderPosition(settings.view.perspective, 10, kPerspectiveMin, kPerspectiveMax));
    // button() returns null for an id with no button, for example display 2, and the else branch
    // then clears both buttons.
    if (QAbstractButton* button = viewButtons->button(settings.net.display)) {
        button->setChecked(true);
    } else {
        // A display code without a button (any non-zero code draws a
        // surface) selects neither; store() then keeps it.
        viewButtons->setExclusive(false);
        for (QAbstractButton* b : viewButtons->buttons())
            b->setChecked(false);
        viewButtons->setExclusive(true);
    }
    checkBox1->setChecked(settings.view.flat);
    // Set explicitly because setChecked() emits toggled only on a change. If the box already had
    // the loaded state, the connection would leave the slider as it was.
    slider1->setEnabled(!settings.view.flat);
}

void MeshgridDialog::store(DocumentSettings& settings, SimulationModel& model) const
{
    double value = 0.0;
    // A rejected text, not a finite number or 0, leaves the model's amplification unchanged.
    if (amplification(&value))
        model.amplification = value;
    // checkedId() is -1 when no button is checked, the state load() leaves for an unknown display
    // code, so that code is kept.
    if (viewButtons->checkedId() >= 0)
        settings.net.display = viewButtons->checkedId();
    // Written even with Flat View on, since the disabled slider keeps its position: 75 becomes
    // 7.5.
    settings.view.perspective = slider1->value() / 10.0;
    settings.view.flat = checkBox1->isChecked();
}

int MeshgridDialog::resolution() const
{
    return spinResolution->value();
}

bool MeshgridDialog::amplification(double* value) const
{
    // Reading into a local keeps *value untouched when the check fails. Negative values pass:
    // "-2.5" gives true with -2.5, while "0" gives false.
    double typed = 0.0;
    // Zero would flatten the field and divide the marker height by zero.
    if (!readFiniteNumber(editAmplification->text(), &typed) || typed == 0.0)
        return false;
    *value = typed;
    return true;
}

void MeshgridDialog::slotHelp()
{
    showHelpWindow(helpWindow, tr("docs/en/model.html#ss4"), this, SLOT(slotHelpClose()));
}

void MeshgridDialog::slotHelpClose()
{
    forgetHelpWindow(helpWindow, this);
}
