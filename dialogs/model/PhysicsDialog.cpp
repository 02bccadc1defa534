/*
 * Builds the physical-properties dialog and keeps working copies of the model's numbers between
 * load and store. The form buttons choose the picture and the size rows of the parameter table.
 * Edits to the table's value column land in the working fields through rowValue, and each accepted
 * edit recomputes the base pitch and half-life shown below the tabs. Reflection factors sit on
 * four sliders in thousandths with sign boxes and are mirrored both ways with the numerical spin
 * box. load remembers each side's exact factor, so store returns it unchanged unless that side was
 * moved.
 */
#include "PhysicsDialog.h"

#include "AbsorptionPanel.h"
#include "ContextHelp.h"
#include "DoubleSpinBox.h"
#include "HelpWindow.h"
#include "ModelCodes.h"
#include "SimulationModel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.1415926535;

// Button ids of the form radios; the model's shape code is the id plus one.
enum Form { FormRectangle = 0, FormCircle = 1, FormTriangle = 2 };
// Table rows in order; the two size rows change meaning with the form, and RowCount sizes the
// table.
enum Row { RowWave = 0, RowDispersion, RowDamping1, RowDamping3, RowSize1, RowSize2, RowCount };

const QColor kLine(0x00, 0xFF, 0x00);
// Size in pixels of each room picture and of the label that shows it.
constexpr QSize kPictureSize(145, 73);

// The room pictures: green line drawings on black, each with the sizes the
// table asks for at its edges.
class Picture {
public:
    // The painter stays active on the pixmap from here until finish ends it, so every picture is
    // drawn between construction and finish.
    Picture() : pixmap_(kPictureSize)
    {
        pixmap_.fill(Qt::black);
        painter_.begin(&pixmap_);
        painter_.setRenderHint(QPainter::Antialiasing);
        painter_.setPen(QPen(kLine, 1));
        QFont font = painter_.font();
        font.setPixelSize(10);
        painter_.setFont(font);
    }

    QPainter& painter() { return painter_; }

    // A dimension line from a to b with an arrow head at each end.
    void dimension(QPointF a, QPointF b)
    {
        painter_.drawLine(a, b);
        // Unit vector from a to b; n is that vector turned by a right angle.
        const QPointF d = (b - a) / std::hypot(b.x() - a.x(), b.y() - a.y());
        const QPointF n(-d.y(), d.x());
        for (const auto& [tip, along] : {std::pair{a, d}, std::pair{b, -d}}) {
            QPainterPath head;
            head.moveTo(tip);
            // Each head is a filled triangle 5 px long and 5 px wide at its base, pointing outward
            // at a and at b.
            head.lineTo(tip + along * 5 + n * 2.5);
            head.lineTo(tip + along * 5 - n * 2.5);
            head.closeSubpath();
            painter_.fillPath(head, kLine);
        }
    }

    // A size symbol such as l with subscript 1, centred in `box`.
    void symbol(const QRectF& box, const QString& letter, const QString& subscript = {})
    {
        const QFontMetricsF big(painter_.font());
        QFont small = painter_.font();
        small.setPixelSize(7);
        const QFontMetricsF little(small);
        const double width = big.horizontalAdvance(letter) + little.horizontalAdvance(subscript);
        // Letter and subscript are centred together: the start x is the box centre less half their
        // total width, and the baseline lies half an ascent below the centre.
        const QPointF base(box.center().x() - width / 2, box.center().y() + big.ascent() / 2 - 1);
        painter_.drawText(base, letter);
        const QFont normal = painter_.font();
        painter_.setFont(small);
        // The subscript follows the letter at its advance, 2 px lower and in the smaller font; the
        // painter's font is restored afterwards.
        painter_.drawText(base + QPointF(big.horizontalAdvance(letter), 2), subscript);
        painter_.setFont(normal);
    }

    // The two side lengths of the rectangle `room` spans.
    void sideLengths(const QRectF& room)
    {
        // The l1 line runs under the room at y 63.5, below kRoom's bottom edge at 52.5; the l2
        // line runs at x 14.5, left of its left edge at 24.5.
        dimension({room.left(), 63.5}, {room.right(), 63.5});
        symbol(QRectF(room.center().x() - 8, 56, 16, 8), QStringLiteral("l"), QStringLiteral("1"));
        dimension({14.5, room.top()}, {14.5, room.bottom()});
        symbol(QRectF(0, room.center().y() - 6, 10, 12), QStringLiteral("l"), QStringLiteral("2"));
    }

    QPixmap finish()
    {
        painter_.end();
        return pixmap_;
    }

private:
    QPixmap pixmap_;
    QPainter painter_;
};

// Room outline inside the 145 × 73 picture; the half-pixel coordinates put 1-px lines on whole
// pixels.
const QRectF kRoom(24.5, 6.5, 104, 46);

QPixmap rectanglePicture()
{
    Picture picture;
    picture.painter().drawRect(kRoom);
    picture.sideLengths(kRoom);
    return picture.finish();
}

QPixmap circlePicture()
{
    Picture picture;
    const QPointF centre(72.5, 36.5);
    const double r = 31;
    picture.painter().drawEllipse(centre, r, r);
    picture.painter().drawEllipse(centre, 1.5, 1.5);
    // Radius line from the centre towards the upper right: with y pointing down, an angle of -0.6
    // rad lies above the horizontal.
    picture.dimension(centre, centre + QPointF(r * std::cos(-0.6), r * std::sin(-0.6)));
    picture.symbol(QRectF(centre.x() + 4, centre.y() - 1, 14, 12), QStringLiteral("R"));
    return picture.finish();
}

QPixmap trianglePicture()
{
    Picture picture;
    // The half of the l1 × l2 rectangle on which x1/l1 <= x2/l2, x2 pointing down.
    QPainter& painter = picture.painter();
    // The missing half of the rectangle is drawn dotted, the triangle itself solid.
    painter.setPen(QPen(kLine, 1, Qt::DotLine));
    painter.drawLine(kRoom.topLeft(), kRoom.topRight());
    painter.drawLine(kRoom.topRight(), kRoom.bottomRight());
    painter.setPen(QPen(kLine, 1));
    const QPointF corners[] = {kRoom.topLeft(), kRoom.bottomLeft(), kRoom.bottomRight()};
    painter.drawPolygon(corners, 3);
    picture.sideLengths(kRoom);
    return picture.finish();
}

} // namespace

PhysicsDialog::PhysicsDialog(QWidget* parent, const QString& name) : QDialog(parent)
{
    setObjectName(name.isEmpty() ? QStringLiteral("PhyicsDialog") : name);
    setSizeGripEnabled(true);

    // The three pictures are drawn once here; slotChangeForm only swaps them.
    pictureRectangle = rectanglePicture();
    pictureCircle = circlePicture();
    pictureTriangle = trianglePicture();

    tabWidget4 = new QTabWidget(this);
    tabWidget4->setObjectName(QStringLiteral("tabWidget4"));
    createGeneralPage();
    createParametersPage();
    createBoundaryPage();
    createSoundBox();
    buttons = createDialogButtons(this);
    buttonHelp = buttons.buttonHelp;
    buttonOk = buttons.buttonOk;
    buttonCancel = buttons.buttonCancel;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabWidget4, 1);
    layout->addWidget(groupBox1);
    layout->addLayout(buttons.layout);

    // Signals are connected only after all pages are built, since connectWidgets reaches widgets
    // on every page.
    connectWidgets();
    languageChange();
    resize(QSize(513, 509).expandedTo(minimumSizeHint()));
}

PhysicsDialog::~PhysicsDialog() = default;

void PhysicsDialog::createGeneralPage()
{
    tab = new QWidget(tabWidget4);
    tab->setObjectName(QStringLiteral("tab"));

    buttonGroupForm = new QGroupBox(tab);
    buttonGroupForm->setObjectName(QStringLiteral("buttonGroupForm"));
    radioRect = new QRadioButton(buttonGroupForm);
    radioRect->setObjectName(QStringLiteral("radioRect"));
    radioCirc = new QRadioButton(buttonGroupForm);
    radioCirc->setObjectName(QStringLiteral("radioCirc"));
    radioTria = new QRadioButton(buttonGroupForm);
    radioTria->setObjectName(QStringLiteral("radioTria"));
    formButtons = new QButtonGroup(buttonGroupForm);
    formButtons->setObjectName(QStringLiteral("formButtons"));
    formButtons->addButton(radioRect, FormRectangle);
    formButtons->addButton(radioCirc, FormCircle);
    formButtons->addButton(radioTria, FormTriangle);
    auto* radios = new QVBoxLayout;
    radios->addWidget(radioRect);
    radios->addWidget(radioCirc);
    radios->addWidget(radioTria);
    pixmapForm = new QLabel(buttonGroupForm);
    pixmapForm->setObjectName(QStringLiteral("pixmapForm"));
    pixmapForm->setFixedSize(kPictureSize);
    pixmapForm->setScaledContents(false);
    pixmapForm->setPixmap(pictureRectangle);
    auto* formLayout = new QHBoxLayout(buttonGroupForm);
    formLayout->addLayout(radios);
    formLayout->addStretch(1);
    formLayout->addWidget(pixmapForm);

    groupBox2 = new QGroupBox(tab);
    groupBox2->setObjectName(QStringLiteral("groupBox2"));
    checkWave = new QCheckBox(groupBox2);
    checkWave->setObjectName(QStringLiteral("checkWave"));
    // The wave equation goes off only by way of the dispersion term.
    checkWave->setEnabled(false);
    checkDispersion = new QCheckBox(groupBox2);
    checkDispersion->setObjectName(QStringLiteral("checkDispersion"));
    checkD1 = new QCheckBox(groupBox2);
    checkD1->setObjectName(QStringLiteral("checkD1"));
    checkBox4 = new QCheckBox(groupBox2);
    checkBox4->setObjectName(QStringLiteral("checkBox4"));
    auto* effects = new QVBoxLayout(groupBox2);
    for (QCheckBox* box : {checkWave, checkDispersion, checkD1, checkBox4})
        effects->addWidget(box);

    auto* page = new QVBoxLayout(tab);
    page->addWidget(buttonGroupForm);
    page->addWidget(groupBox2);
    page->addStretch(1);
    tabWidget4->addTab(tab, QString());
}

void PhysicsDialog::createParametersPage()
{
    tab_2 = new QWidget(tabWidget4);
    tab_2->setObjectName(QStringLiteral("tab_2"));
    groupBox5 = new QGroupBox(tab_2);
    groupBox5->setObjectName(QStringLiteral("groupBox5"));
    tableParameters_2 = new QTableWidget(RowCount, 3, groupBox5);
    tableParameters_2->setObjectName(QStringLiteral("tableParameters_2"));
    for (int row = 0; row < RowCount; ++row) {
        tableParameters_2->setVerticalHeaderItem(row, new QTableWidgetItem);
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem;
            // Only column 1, the value, is editable; names and units are fixed text, and
            // showFormRows adjusts the size cells later.
            if (column != 1)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            tableParameters_2->setItem(row, column, item);
        }
    }
    for (int column = 0; column < 3; ++column)
        tableParameters_2->setHorizontalHeaderItem(column, new QTableWidgetItem);
    tableParameters_2->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    auto* box = new QVBoxLayout(groupBox5);
    box->addWidget(tableParameters_2);
    auto* page = new QVBoxLayout(tab_2);
    page->addWidget(groupBox5);
    tabWidget4->addTab(tab_2, QString());
}

void PhysicsDialog::createBoundaryPage()
{
    TabPage = new QWidget(tabWidget4);
    TabPage->setObjectName(QStringLiteral("TabPage"));

    groupBox3 = new QGroupBox(TabPage);
    groupBox3->setObjectName(QStringLiteral("groupBox3"));
    checkBox9 = new QCheckBox(groupBox3);
    checkBox9->setObjectName(QStringLiteral("checkBox9"));
    auto* sides = new QGridLayout;
    const auto addSide = [&](int row, QLabel*& label, const char* labelName, QSlider*& slider,
                             const char* sliderName, QCheckBox*& sign, const char* signName) {
        label = new QLabel(groupBox3);
        label->setObjectName(QString::fromLatin1(labelName));
        slider = new QSlider(Qt::Horizontal, groupBox3);
        slider->setObjectName(QString::fromLatin1(sliderName));
        // 0 … 1000 is the factor's magnitude in thousandths; reflection() divides by 1000, and the
        // sign box gives the sign.
        slider->setRange(0, 1000);
        slider->setPageStep(100);
        slider->setValue(0);
        label->setBuddy(slider);
        sign = new QCheckBox(groupBox3);
        sign->setObjectName(QString::fromLatin1(signName));
        sides->addWidget(label, row, 0);
        sides->addWidget(slider, row, 1);
        sides->addWidget(sign, row, 2);
    };
    addSide(0, textLabel1_2, "textLabel1_2", sliderLeft, "sliderLeft", checkNLeft, "checkNLeft");
    addSide(1, textLabel2_2, "textLabel2_2", sliderRight, "sliderRight", checkNRight, "checkNRight");
    addSide(2, textLabel3, "textLabel3", sliderTop, "sliderTop", checkNTop, "checkNTop");
    addSide(3, textLabel4_2, "textLabel4_2", sliderBottom, "sliderBottom", checkNBottom, "checkNBottom");
    sides->setColumnStretch(1, 1);
    auto* reflection = new QVBoxLayout(groupBox3);
    reflection->addWidget(checkBox9);
    reflection->addLayout(sides);

    groupBox4 = new QGroupBox(TabPage);
    groupBox4->setObjectName(QStringLiteral("groupBox4"));
    textLabel5_2 = new QLabel(groupBox4);
    textLabel5_2->setObjectName(QStringLiteral("textLabel5_2"));
    comboSide = new QComboBox(groupBox4);
    comboSide->setObjectName(QStringLiteral("comboSide"));
    // Four entries, one per side in slider() order; their texts come from languageChange.
    comboSide->addItems({QString(), QString(), QString(), QString()});
    comboSide->setCurrentIndex(0);
    textLabel5_2->setBuddy(comboSide);
    textLabel5_3 = new QLabel(groupBox4);
    textLabel5_3->setObjectName(QStringLiteral("textLabel5_3"));
    // Holds the chosen side's factor in thousandths, -1000 … 1000.
    spinSide = new DoubleSpinBox(-1000, 1000, 1, groupBox4, QStringLiteral("spinSide"));
    spinSide->setMinimumWidth(91);
    auto* numerical = new QHBoxLayout(groupBox4);
    numerical->addWidget(textLabel5_2);
    numerical->addWidget(comboSide);
    numerical->addWidget(textLabel5_3);
    numerical->addWidget(spinSide);
    numerical->addStretch(1);

    groupWallModel = new QGroupBox(TabPage);
    groupWallModel->setObjectName(QStringLiteral("groupWallModel"));
    radioReflection = new QRadioButton(groupWallModel);
    radioReflection->setObjectName(QStringLiteral("radioReflection"));
    radioAbsorption = new QRadioButton(groupWallModel);
    radioAbsorption->setObjectName(QStringLiteral("radioAbsorption"));
    wallModelButtons = new QButtonGroup(this);
    wallModelButtons->addButton(radioReflection, WallModel::kReflection);
    wallModelButtons->addButton(radioAbsorption, WallModel::kAbsorption);
    radioReflection->setChecked(true);
    auto* models = new QHBoxLayout(groupWallModel);
    models->addWidget(radioReflection);
    models->addWidget(radioAbsorption);
    models->addStretch(1);

    pageReflection = new QWidget(TabPage);
    pageReflection->setObjectName(QStringLiteral("pageReflection"));
    auto* reflectionPage = new QVBoxLayout(pageReflection);
    reflectionPage->setContentsMargins(0, 0, 0, 0);
    reflectionPage->addWidget(groupBox3);
    reflectionPage->addWidget(groupBox4);
    reflectionPage->addStretch(1);
    absorptionPanel = new AbsorptionPanel(TabPage);
    stackWalls = new QStackedWidget(TabPage);
    stackWalls->setObjectName(QStringLiteral("stackWalls"));
    // Page index 0 is reflection and 1 absorption, as slotChangeWallModel selects them.
    stackWalls->addWidget(pageReflection);
    stackWalls->addWidget(absorptionPanel);

    auto* page = new QVBoxLayout(TabPage);
    page->addWidget(groupWallModel);
    page->addWidget(stackWalls, 1);
    tabWidget4->addTab(TabPage, QString());
}

void PhysicsDialog::createSoundBox()
{
    groupBox1 = new QGroupBox(this);
    groupBox1->setObjectName(QStringLiteral("groupBox1"));
    textLabel1 = new QLabel(groupBox1);
    textLabel1->setObjectName(QStringLiteral("textLabel1"));
    labelFrequency = new QLabel(groupBox1);
    labelFrequency->setObjectName(QStringLiteral("labelFrequency"));
    textLabel2 = new QLabel(groupBox1);
    textLabel2->setObjectName(QStringLiteral("textLabel2"));
    labelHallife = new QLabel(groupBox1);
    labelHallife->setObjectName(QStringLiteral("labelHallife"));
    for (QLabel* figure : {labelFrequency, labelHallife}) {
        figure->setMinimumSize(121, 28);
        figure->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        figure->setBackgroundRole(QPalette::Base);
        figure->setAutoFillBackground(true);
        figure->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        figure->setText(QStringLiteral("0.0"));
    }
    auto* grid = new QGridLayout(groupBox1);
    grid->addWidget(textLabel1, 0, 0);
    grid->addWidget(labelFrequency, 0, 1);
    grid->addWidget(textLabel2, 1, 0);
    grid->addWidget(labelHallife, 1, 1);
    grid->setColumnStretch(2, 1);
}

void PhysicsDialog::connectWidgets()
{
    connect(formButtons, &QButtonGroup::idClicked, this, &PhysicsDialog::slotChangeForm);
    connect(checkWave, &QCheckBox::clicked, this, &PhysicsDialog::slotChangeWave);
    connect(checkDispersion, &QCheckBox::clicked, this, &PhysicsDialog::slotChangeDispersion);
    connect(checkD1, &QCheckBox::clicked, this, &PhysicsDialog::slotChangeValues);
    connect(checkBox4, &QCheckBox::clicked, this, &PhysicsDialog::slotChangeValues);
    // While one factor is shared, everything but the left side is greyed, the side chooser
    // included.
    for (QWidget* follower : std::initializer_list<QWidget*>{sliderRight, sliderTop, sliderBottom, checkNRight,
                                                             checkNTop, checkNBottom, comboSide})
        connect(checkBox9, &QCheckBox::toggled, follower, &QWidget::setDisabled);
    connect(checkBox9, &QCheckBox::toggled, this, &PhysicsDialog::slotUpdateBoundary);
    // The greyed sides show the factor they share, not the values they had.
    const auto shareLeftSide = [this] {
        if (!checkBox9->isChecked())
            return;
        // Sides 1 to 3 take the left side's position and sign.
        for (int side = 1; side < 4; ++side) {
            slider(side)->setValue(sliderLeft->value());
            signBox(side)->setChecked(checkNLeft->isChecked());
        }
    };
    connect(checkBox9, &QCheckBox::toggled, this, shareLeftSide);
    connect(sliderLeft, &QSlider::valueChanged, this, shareLeftSide);
    connect(checkNLeft, &QCheckBox::toggled, this, shareLeftSide);
    // Every edited cell reaches slotChangeValue; code that writes cells blocks the table's signals
    // first.
    connect(tableParameters_2, &QTableWidget::cellChanged, this, &PhysicsDialog::slotChangeValue);
    for (int side = 0; side < 4; ++side) {
        connect(signBox(side), &QCheckBox::toggled, this, &PhysicsDialog::slotUpdateBoundary);
        connect(slider(side), &QSlider::valueChanged, this, &PhysicsDialog::slotUpdateBoundary);
    }
    connect(comboSide, &QComboBox::activated, this, &PhysicsDialog::slotUpdateBoundary);
    // Typed text goes to slotChangeBs, which turns it into thousandths; a new integer value goes
    // to the chosen side's slider and sign box.
    connect(spinSide, &DoubleSpinBox::newText, this, &PhysicsDialog::slotChangeBs);
    connect(spinSide, &QSpinBox::valueChanged, this, &PhysicsDialog::slotUpdateBoundarySlider);
    connect(wallModelButtons, &QButtonGroup::idClicked, this, &PhysicsDialog::slotChangeWallModel);
    connect(buttonHelp, &QPushButton::clicked, this, &PhysicsDialog::slotHelp);
}

void PhysicsDialog::languageChange()
{
    setWindowTitle(tr("Physical Properties"));
    tabWidget4->setTabText(tabWidget4->indexOf(tab), tr("General"));
    tabWidget4->setTabText(tabWidget4->indexOf(tab_2), tr("Parameters"));
    tabWidget4->setTabText(tabWidget4->indexOf(TabPage), tr("Boundary"));

    buttonGroupForm->setTitle(tr("Room Form"));
    radioRect->setText(tr("&Rectangular Room"));
    radioCirc->setText(tr("Circ&ular Room"));
    radioTria->setText(tr("Trian&gle"));
    groupBox2->setTitle(tr("Effects"));
    checkWave->setText(tr("&Wave-Equation"));
    checkDispersion->setText(tr("&Dispersion"));
    checkD1->setText(tr("frequency &independent damping"));
    checkBox4->setText(tr("frequency de&pendent damping"));

    groupBox5->setTitle(tr("Physical Parameters"));
    {
        // Blocked so that these text changes do not reach slotChangeValue.
        const QSignalBlocker blocker(tableParameters_2);
        tableParameters_2->horizontalHeaderItem(0)->setText(tr("Name"));
        tableParameters_2->horizontalHeaderItem(1)->setText(tr("Value"));
        tableParameters_2->horizontalHeaderItem(2)->setText(tr("Unit"));
        const char* headers[] = {QT_TR_NOOP("Speed of Sound"), QT_TR_NOOP("Dispersion"),
                                 QT_TR_NOOP("Damping 1"), QT_TR_NOOP("Damping 3")};
        const char* names[] = {QT_TR_NOOP("c²"), QT_TR_NOOP("S^4"), QT_TR_NOOP("d_1"), QT_TR_NOOP("d_3")};
        const char* units[] = {QT_TR_NOOP("m²/s²"), QT_TR_NOOP("m⁴/s²"), QT_TR_NOOP("1/s"), QT_TR_NOOP("m²/s")};
        // Only the four fixed rows; the size rows are labelled by showFormRows.
        for (int row = RowWave; row <= RowDamping3; ++row) {
            tableParameters_2->verticalHeaderItem(row)->setText(tr(headers[row]));
            tableParameters_2->item(row, 0)->setText(tr(names[row]));
            tableParameters_2->item(row, 2)->setText(tr(units[row]));
        }
    }
    // false: the size rows get their labels but keep their values.
    showFormRows(false);

    groupWallModel->setTitle(tr("Walls"));
    radioReflection->setText(tr("Reflection &factors"));
    radioAbsorption->setText(tr("&Absorption coefficients"));
    radioAbsorption->setToolTip(tr("Walls that absorb as much as their coefficients say, whatever the cut-off "
                                   "frequency and the sample rate"));
    absorptionPanel->languageChange();
    groupBox3->setTitle(tr("Reflection"));
    checkBox9->setText(tr("&Same Reflectionfactor for all Sides"));
    textLabel1_2->setText(tr("&Left Side:"));
    textLabel2_2->setText(tr("&Right Side:"));
    textLabel3->setText(tr("&Top Side:"));
    textLabel4_2->setText(tr("&Bottom Side:"));
    for (int side = 0; side < 4; ++side)
        signBox(side)->setText(tr("negativ"));
    groupBox4->setTitle(tr("Numerical Input"));
    textLabel5_2->setText(tr("Reflection Factor for"));
    comboSide->setItemText(0, tr("Left Side"));
    comboSide->setItemText(1, tr("Right Side"));
    comboSide->setItemText(2, tr("Top Side"));
    comboSide->setItemText(3, tr("Bottom Side"));
    textLabel5_3->setText(tr(" :"));

    groupBox1->setTitle(tr("Sound"));
    textLabel1->setText(tr("Base Pitch of the Room:"));
    labelFrequency->setToolTip(tr("Resulting base pitch of the Room"));
    textLabel2->setText(tr("Halftime of the Sound:"));
    labelHallife->setToolTip(tr("Resulting Halflife of the Base Pitch"));
    // Once a form has been shown the results are recomputed, since their "invalid" and "infinity"
    // texts are translated.
    if (shownForm >= 0)
        slotChangeValues();

    setDialogButtonTexts(this, buttons);
}

void PhysicsDialog::showFormRows(bool withValues)
{
    const QSignalBlocker blocker(tableParameters_2);
    QTableWidget* table = tableParameters_2;
    const auto setRow = [table](int row, const QString& header, const QString& name, const QString& unit) {
        table->verticalHeaderItem(row)->setText(header);
        table->item(row, 0)->setText(name);
        table->item(row, 2)->setText(unit);
    };
    // shownForm picks the labels; whether a size cell is editable follows rowValue, which goes by
    // the checked button.
    if (shownForm == FormCircle) {
        setRow(RowSize1, tr("Radius"), tr("R"), tr("m"));
        // A circle needs one size, so the second row is blanked.
        setRow(RowSize2, QString(), QString(), QString());
        if (withValues) {
            table->item(RowSize1, 1)->setText(generalNumber(radius));
            table->item(RowSize2, 1)->setText(QString());
        }
    } else {
        setRow(RowSize1, tr("Length in x"), tr("l_1"), tr("m"));
        setRow(RowSize2, tr("Length in y"), tr("l_2"), tr("m"));
        if (withValues && shownForm >= 0) {
            table->item(RowSize1, 1)->setText(generalNumber(lengthX));
            table->item(RowSize2, 1)->setText(generalNumber(lengthY));
        }
    }
    // A size cell is open to typing only when it edits a working value.
    for (int row : {RowSize1, RowSize2}) {
        QTableWidgetItem* value = table->item(row, 1);
        // A circle's second size row, and every size row while no form is checked, stays
        // read-only.
        value->setFlags(rowValue(row) ? value->flags() | Qt::ItemIsEditable : value->flags() & ~Qt::ItemIsEditable);
    }
}

void PhysicsDialog::showValue(int row, const QString& text)
{
    const QSignalBlocker blocker(tableParameters_2);
    tableParameters_2->item(row, 1)->setText(text);
}

// Maps a table row to the working field it edits, or nullptr where it edits nothing.
double* PhysicsDialog::rowValue(int row)
{
    switch (row) {
    case RowWave: return &wave;
    case RowDispersion: return &dispersion;
    case RowDamping1: return &damping1;
    case RowDamping3: return &damping3;
    default: break;
    }
    // The size rows follow the checked form button; rectangle and triangle both use the two side
    // lengths.
    const int form = formButtons->checkedId();
    if (form == FormRectangle || form == FormTriangle)
        return row == RowSize1 ? &lengthX : &lengthY;
    if (form == FormCircle && row == RowSize1)
        return &radius;
    return nullptr;
}

QSlider* PhysicsDialog::slider(int side) const
{
    QSlider* const sliders[] = {sliderLeft, sliderRight, sliderTop, sliderBottom};
    return sliders[side];
}

QCheckBox* PhysicsDialog::signBox(int side) const
{
    QCheckBox* const boxes[] = {checkNLeft, checkNRight, checkNTop, checkNBottom};
    return boxes[side];
}

void PhysicsDialog::slotChangeForm(int form)
{
    // Other ids, such as -1 when load finds no button, leave the picture and rows as they were,
    // but the results are still recomputed.
    if (form == FormRectangle || form == FormCircle || form == FormTriangle) {
        shownForm = form;
        pixmapForm->setPixmap(form == FormCircle ? pictureCircle
                              : form == FormTriangle ? pictureTriangle
                                                     : pictureRectangle);
        showFormRows(true);
        // A circle's rim absorbs, but reflects nothing back.
        pageReflection->setEnabled(form != FormCircle);
    }
    slotChangeValues();
}

void PhysicsDialog::slotChangeWallModel(int wallModel)
{
    stackWalls->setCurrentIndex(wallModel == WallModel::kAbsorption ? 1 : 0);
}

void PhysicsDialog::slotChangeValues()
{
    const int form = formButtons->checkedId();
    double lambda = 0.0; // eigenvalue of the lowest mode, 1/m²
    if (form == FormRectangle || form == FormTriangle) {
        // The lowest mode follows the longer side, lambda = π²/L²: L = 4 m gives about 0.617 per
        // m².
        const double longer = lengthX > lengthY ? lengthX : lengthY;
        lambda = kPi * kPi / (longer * longer);
    } else if (form == FormCircle) {
        lambda = 1.0 / (radius * radius);
    } else {
        // With no form checked there is no mode to compute, and the absorption panel's room is not
        // updated.
        labelFrequency->setText(QString());
        labelHallife->setText(tr("infinity"));
        return;
    }
    // The absorption panel gets the model's shape code, form plus one, with the current sizes and
    // wave value.
    absorptionPanel->setRoom(form + 1, lengthX, lengthY, radius, wave);
    // sigma adds the enabled damping terms; the frequency-dependent one scales with lambda.
    const double sigma = (checkD1->isChecked() ? damping1 : 0.0) + (checkBox4->isChecked() ? lambda * damping3 : 0.0);
    // Example: rectangle 4 × 3 m, wave 117649 (c = 343 m/s), no dispersion or damping: omega2 = 4
    // · 117649 · π²/16, and sqrt(omega2)/(4π) = 343/8 = 42.875 Hz.
    const double omega2 = (checkWave->isChecked() ? 4.0 * wave * lambda : 0.0)
        + (checkDispersion->isChecked() ? 4.0 * dispersion * lambda * lambda : 0.0) - sigma * sigma;
    labelFrequency->setText(omega2 > 0.0 ? generalNumber(std::sqrt(omega2) / (4.0 * kPi)) : tr("invalid"));
    // Example: damping1 = 2 alone gives sigma 2, decay -1 and a half-life of ln 2 ≈ 0.693 s; with
    // no damping the half-life is infinity.
    const double decay = -sigma / 2.0;
    labelHallife->setText(decay < 0.0 ? generalNumber(std::log(0.5) / decay) : tr("infinity"));
}

void PhysicsDialog::slotChangeValue(int row, int column)
{
    // Only the value column is handled.
    if (column != 1 || row < 0 || row >= RowCount)
        return;
    double* target = rowValue(row);
    // A row without a field, such as a circle's second size row, is kept empty.
    if (!target) {
        showValue(row, QString());
        return;
    }
    const QString text = tableParameters_2->item(row, 1)->text().trimmed();
    // The cell still shows the working value: keep it to the last digit.
    if (text == generalNumber(*target))
        return;
    double value = 0.0;
    // The two size rows take only positive numbers; the physical parameters take any number
    // readFiniteNumber accepts.
    const bool accepted = readFiniteNumber(text, &value) && (row < RowSize1 || value > 0.0);
    if (!accepted) {
        // A refused entry is replaced by the working value, which stays as it was.
        showValue(row, generalNumber(*target));
        return;
    }
    *target = value;
    slotChangeValues();
}

void PhysicsDialog::slotChangeWave()
{
    // At least one of wave equation and dispersion stays on: clearing one checks the other.
    if (!checkWave->isChecked())
        checkDispersion->setChecked(true);
    slotChangeValues();
}

void PhysicsDialog::slotChangeDispersion()
{
    if (!checkDispersion->isChecked())
        checkWave->setChecked(true);
    slotChangeValues();
}

void PhysicsDialog::slotUpdateBoundary()
{
    // With one shared factor only the left side counts.
    if (checkBox9->isChecked())
        comboSide->setCurrentIndex(0);
    const int side = comboSide->currentIndex();
    int factor = 0;
    if (side >= 0 && side < 4) {
        // Example: slider 250 with the sign box checked gives -250, that is -0.25.
        factor = slider(side)->value();
        if (signBox(side)->isChecked())
            factor = -factor;
    }
    // Set only when it differs, which ends the round trip between spin box and slider.
    if (spinSide->value() != factor)
        spinSide->setValue(factor);
}

void PhysicsDialog::slotChangeBs(const QString& s)
{
    double number = 0.0;
    if (!readFiniteNumber(s, &number))
        return;
    // Limited as a real number: a huge entry must not wrap around as an int.
    const double thousandths = std::clamp(number * 1000.0, double(spinSide->minimum()), double(spinSide->maximum()));
    // Example: "0.2504" gives 250.4 and truncates to 250; "-2" is held at the minimum, -1000.
    const int factor = static_cast<int>(std::trunc(thousandths));
    if (factor != spinSide->value())
        spinSide->setValue(factor);
}

void PhysicsDialog::slotUpdateBoundarySlider(int v)
{
    const int side = comboSide->currentIndex();
    // With no side chosen there is nothing to move.
    if (side < 0 || side >= 4)
        return;
    // Both controls change together, so the side never passes through a
    // half-updated factor that would be sent back to the numerical input.
    const QSignalBlocker sliderBlocker(slider(side));
    const QSignalBlocker signBlocker(signBox(side));
    slider(side)->setValue(std::abs(v));
    signBox(side)->setChecked(v < 0);
}

void PhysicsDialog::slotHelp()
{
    showHelpWindow(helpWindow, tr("docs/en/model.html#ss1"), this, SLOT(slotHelpClose()));
}

void PhysicsDialog::slotHelpClose()
{
    forgetHelpWindow(helpWindow, this);
}

void PhysicsDialog::load(const SimulationModel& model)
{
    loadedShape = model.shape;
    // The shape code is the button id plus one; a code with no button leaves all three unchecked,
    // which needs exclusivity off while they are cleared.
    if (QAbstractButton* button = formButtons->button(model.shape - 1)) {
        button->setChecked(true);
    } else {
        formButtons->setExclusive(false);
        for (QAbstractButton* b : formButtons->buttons())
            b->setChecked(false);
        formButtons->setExclusive(true);
    }

    checkWave->setChecked(model.waveActive);
    checkDispersion->setChecked(model.dispersionActive);
    checkD1->setChecked(model.damping1Active);
    checkBox4->setChecked(model.damping3Active);

    dispersion = model.dispersion;
    wave = model.wave;
    damping1 = model.damping1;
    damping3 = model.damping3;
    // showValue blocks the table's signals, so loaded values do not pass through slotChangeValue's
    // checks.
    showValue(RowDispersion, generalNumber(dispersion));
    showValue(RowWave, generalNumber(wave));
    showValue(RowDamping1, generalNumber(damping1));
    showValue(RowDamping3, generalNumber(damping3));

    lengthX = model.sizeX;
    lengthY = model.sizeY;
    radius = model.radius;
    // Shows the picture, size rows and results for the loaded form; an unknown shape only updates
    // the result labels.
    slotChangeForm(model.shape - 1);

    const double factors[] = {model.reflectionLeft, model.reflectionRight, model.reflectionTop, model.reflectionBottom};
    for (int side = 0; side < 4; ++side) {
        // A factor that is not finite is shown as 0.
        const double r = std::isfinite(factors[side]) ? factors[side] : 0.0;
        // Magnitude in thousandths, truncated and held to 1000: 0.2504 gives 250, and -1.7 gives
        // 1000 with the sign box checked.
        slider(side)->setValue(static_cast<int>(std::trunc(std::min(std::abs(r) * 1000.0, 1000.0))));
        signBox(side)->setChecked(r < 0.0);
    }
    // The shared box is checked only when all four stored factors are equal.
    checkBox9->setChecked(factors[0] == factors[1] && factors[0] == factors[2] && factors[0] == factors[3]);
    // Brings the numerical input in line with the sliders.
    slotUpdateBoundary();

    loadedWallModel = model.wallModel;
    if (QAbstractButton* button = wallModelButtons->button(model.wallModel))
        button->setChecked(true);
    // Called directly, since setChecked emits no idClicked.
    slotChangeWallModel(model.wallModel);
    absorptionPanel->load(model);

    // Recorded after every slider is set, so reflection() can tell an untouched side and return
    // its exact stored factor, 0.2504 rather than 0.25.
    for (int side = 0; side < 4; ++side) {
        loadedFactor[side] = factors[side];
        loadedPosition[side] = slider(side)->value();
        loadedNegative[side] = signBox(side)->isChecked();
    }
}

double PhysicsDialog::reflection(int side) const
{
    const int position = slider(side)->value();
    const bool negative = signBox(side)->isChecked();
    if (position == loadedPosition[side] && negative == loadedNegative[side])
        return loadedFactor[side];
    // Position 0 gives 0.0 whatever the sign box says.
    if (position == 0)
        return 0.0;
    // Example: position 250 with the sign box checked gives -0.25.
    return negative ? -position / 1000.0 : position / 1000.0;
}

void PhysicsDialog::store(SimulationModel& model) const
{
    const int form = formButtons->checkedId();
    // With no form checked, the shape code that was loaded is kept.
    model.shape = form >= 0 ? form + 1 : loadedShape;

    model.waveActive = checkWave->isChecked();
    model.dispersionActive = checkDispersion->isChecked();
    model.damping1Active = checkD1->isChecked();
    model.damping3Active = checkBox4->isChecked();

    model.wave = wave;
    model.dispersion = dispersion;
    model.damping1 = damping1;
    model.damping3 = damping3;
    model.sizeX = lengthX;
    model.sizeY = lengthY;
    model.radius = radius;

    const int wallModel = wallModelButtons->checkedId();
    // Likewise, with no wall model checked the loaded one is kept.
    model.wallModel = wallModel >= 0 ? wallModel : loadedWallModel;
    absorptionPanel->store(model);

    model.reflectionLeft = reflection(0);
    // With one shared factor, the left side's value goes to all four sides.
    if (checkBox9->isChecked()) {
        model.reflectionRight = model.reflectionLeft;
        model.reflectionTop = model.reflectionLeft;
        model.reflectionBottom = model.reflectionLeft;
    } else {
        model.reflectionRight = reflection(1);
        model.reflectionTop = reflection(2);
        model.reflectionBottom = reflection(3);
    }
}
