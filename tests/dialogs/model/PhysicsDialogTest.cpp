// The physics dialog: loading from a model, editing through its widgets and
// storing back, the derived figures, the wall controls and context help.

#include "AbsorptionPanel.h"
#include "PhysicsDialog.h"

#include "ContextHelp.h"
#include "DoubleSpinBox.h"
#include "ModalDriver.h"
#include "ModelDialogTestSupport.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextStream>

#include <cmath>
#include <functional>

namespace {

// Row indices of the Parameters table, in the order startsWithDescribedLayout checks its vertical
// headers. In the circle form RowSize1 holds the radius and RowSize2 stays blank, so the same
// index can mean a different model field depending on the form.
enum Row { RowWave = 0, RowDispersion, RowDamping1, RowDamping3, RowSize1, RowSize2 };

/// The model fields the dialog edits, by name.
double& realField(SimulationModel& model, const QString& name)
{
    // Returns a reference, so a data row can name a field as text and use it both to set a value
    // before load() and to read the value after store().
    if (name == "wave") return model.wave;
    if (name == "dispersion") return model.dispersion;
    if (name == "damping1") return model.damping1;
    if (name == "damping3") return model.damping3;
    if (name == "sizeX") return model.sizeX;
    if (name == "sizeY") return model.sizeY;
    if (name == "radius") return model.radius;
    if (name == "reflectionLeft") return model.reflectionLeft;
    if (name == "reflectionRight") return model.reflectionRight;
    if (name == "reflectionTop") return model.reflectionTop;
    if (name == "reflectionBottom") return model.reflectionBottom;
    // An unknown name stops the whole run instead of failing one row, so a misspelt field in a
    // data table cannot pass unnoticed.
    qFatal("no field %s", qPrintable(name));
}

/// Every field the dialog may write, compared exactly (the document file
/// keeps only six digits).
void compareEdited(const SimulationModel& actual, const SimulationModel& expected)
{
    QCOMPARE(actual.shape, expected.shape);
    QCOMPARE(actual.waveActive, expected.waveActive);
    QCOMPARE(actual.dispersionActive, expected.dispersionActive);
    QCOMPARE(actual.damping1Active, expected.damping1Active);
    QCOMPARE(actual.damping3Active, expected.damping3Active);
    // Real fields are compared with != rather than QCOMPARE's fuzzy compare, and printed with 17
    // significant digits. A value cut to the six digits the table shows, such as 6.0000001 coming
    // back as 6, is therefore reported as a failure.
    for (const char* name : {"wave", "dispersion", "damping1", "damping3", "sizeX", "sizeY", "radius",
                             "reflectionLeft", "reflectionRight", "reflectionTop", "reflectionBottom"}) {
        // The const_cast only lets realField choose the field by name; both values are read here,
        // never written.
        const double a = realField(const_cast<SimulationModel&>(actual), name);
        const double e = realField(const_cast<SimulationModel&>(expected), name);
        if (a != e)
            QFAIL(qPrintable(QStringLiteral("%1 is %2, expected %3").arg(name).arg(a, 0, 'g', 17).arg(e, 0, 'g', 17)));
    }
    QCOMPARE(actual.adjust, expected.adjust);
    // The serialised text is compared last, so a change to any field not listed above still shows
    // up as a failure.
    QCOMPARE(serialised(actual), serialised(expected));
}

/// Types `text` into a cell of `table` as a user would and commits it.
void typeIntoItem(QTableWidget* table, int row, int column, const QString& text)
{
    // The cell must exist and be editable. Typing into a Name or Unit cell, or into a size row
    // that has no form, fails here instead of being ignored.
    QTableWidgetItem* item = table->item(row, column);
    QVERIFY(item && (item->flags() & Qt::ItemIsEditable));
    table->setCurrentItem(item);
    table->editItem(item);
    // Editors closed earlier are hidden until they are deleted.
    QLineEdit* editor = nullptr;
    // Keeps the last visible line edit under the viewport, which is the editor editItem has just
    // opened.
    for (QLineEdit* e : table->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    QVERIFY(editor);
    // Selecting all first makes the keystrokes replace the old text instead of being appended to
    // it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits the text and closes the editor in a queued call.
    QCoreApplication::processEvents();
    // An editor that is still visible means Return did not commit the text.
    QVERIFY(!editor->isVisible());
}

/// Types `text` into the Value cell of `row` as a user would and commits it.
void typeIntoCell(PhysicsDialog& dialog, int row, const QString& text)
{
    // The Parameters tab is made current first. While its table sits on a hidden tab the editor is
    // not visible, and typeIntoItem would find none.
    dialog.tabWidget4->setCurrentWidget(dialog.tab_2);
    typeIntoItem(dialog.tableParameters_2, row, 1, text);
}

QString cell(const PhysicsDialog& dialog, int row, int column)
{
    // Reads the item directly, so callers pass only rows 0 to 5 and columns 0 to 2, where items
    // exist.
    return dialog.tableParameters_2->item(row, column)->text();
}

/// Types into the numerical input of the Boundary page and confirms.
void typeFactor(PhysicsDialog& dialog, const QString& text)
{
    // Focus goes to the spin box first so that the Tab press below really moves focus away and
    // ends the editing.
    dialog.spinSide->setFocus();
    // The keys go to the spin box's own line edit, the widget a user types into.
    QLineEdit* edit = dialog.spinSide->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // Leaving the field ends the editing: the spin box reads its text.
    QTest::keyClick(dialog.spinSide, Qt::Key_Tab);
    QVERIFY(!dialog.spinSide->hasFocus());
}

/// Chooses a side in the combo box with the keyboard, as a user does.
void chooseSide(PhysicsDialog& dialog, int side)
{
    // Home selects index 0 and each Down moves one entry, so side 2 (Top Side) takes two presses.
    // The final compare confirms the keys reached the combo box.
    QTest::keyClick(dialog.comboSide, Qt::Key_Home);
    for (int i = 0; i < side; ++i)
        QTest::keyClick(dialog.comboSide, Qt::Key_Down);
    QCOMPARE(dialog.comboSide->currentIndex(), side);
}

/// Shows the dialog, runs `edit`, presses OK and stores into `model`.
void editAndAccept(PhysicsDialog& dialog, SimulationModel& model, const std::function<void()>& edit)
{
    // load() runs before the dialog is shown, so the widgets already hold the model's values when
    // the edit starts.
    dialog.load(model);
    showActive(dialog);
    // After a failed check the function returns before OK and store(), so a failing row does not
    // also write half-edited values into the model.
    if (QTest::currentTestFailed())
        return;
    edit();
    if (QTest::currentTestFailed())
        return;
    // OK is clicked with the mouse as a user would; store() runs only once the result is Accepted.
    QTest::mouseClick(dialog.buttonOk, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // store() writes the widgets back into the same model object the caller inspects afterwards.
    dialog.store(model);
}

} // namespace

// Each slot ending in _data feeds rows to the slot with the same name without the suffix. The
// groups cover the layout, the parameter table, the derived figures, the room forms, the wall
// controls, OK and Cancel, help, and the absorption page.
class PhysicsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void captionsAndTexts_data();
    void captionsAndTexts();
    void startsWithDescribedLayout();
    void triangleAcceleratorIsItsOwn();

    void loadShowsModel_data();
    void loadShowsModel();
    void editedValueIsStored_data();
    void editedValueIsStored();
    void refusedEntryKeepsValue_data();
    void refusedEntryKeepsValue();
    void effectBoxesAreStored_data();
    void effectBoxesAreStored();

    void derivedFigures_data();
    void derivedFigures();
    void figuresFollowEdits();

    void formSwitchKeepsSizes();
    void eachFormHasItsPicture();
    void triangleForm_data();
    void triangleForm();
    void unknownFormKept_data();
    void unknownFormKept();

    void wallControlsLoad_data();
    void wallControlsLoad();
    void wallControlsStore_data();
    void wallControlsStore();
    void sameFactorDisablesOtherSides();
    void numericalInputFollowsSide();

    void okWithoutEditsKeepsModel_data();
    void okWithoutEditsKeepsModel();
    void cancelAfterEditsKeepsModel();

    void helpOpensHandbookAtAnchor();

    void absorptionPageFollowsTheWallModel();
    void absorptionShowsTheFormsWalls_data();
    void absorptionShowsTheFormsWalls();
    void typedAbsorptionPredictsEyring();
    void octaveBandsAreStoredPerBand();
    void predictionFollowsTheTyping();
};

// Each row pairs a widget's object name with the caption it must carry. The ampersand is part of
// the expected text because it marks the keyboard accelerator.
void PhysicsDialogTest::captionsAndTexts_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("text");
    QTest::newRow("radioRect") << "radioRect" << "&Rectangular Room";
    QTest::newRow("radioCirc") << "radioCirc" << "Circ&ular Room";
    QTest::newRow("radioTria") << "radioTria" << "Trian&gle";
    QTest::newRow("checkWave") << "checkWave" << "&Wave-Equation";
    QTest::newRow("checkDispersion") << "checkDispersion" << "&Dispersion";
    QTest::newRow("checkD1") << "checkD1" << "frequency &independent damping";
    QTest::newRow("checkBox4") << "checkBox4" << "frequency de&pendent damping";
    QTest::newRow("checkBox9") << "checkBox9" << "&Same Reflectionfactor for all Sides";
    QTest::newRow("textLabel1_2") << "textLabel1_2" << "&Left Side:";
    QTest::newRow("textLabel2_2") << "textLabel2_2" << "&Right Side:";
    QTest::newRow("textLabel3") << "textLabel3" << "&Top Side:";
    QTest::newRow("textLabel4_2") << "textLabel4_2" << "&Bottom Side:";
    QTest::newRow("checkNLeft") << "checkNLeft" << "negativ";
    QTest::newRow("checkNBottom") << "checkNBottom" << "negativ";
    QTest::newRow("textLabel5_2") << "textLabel5_2" << "Reflection Factor for";
    QTest::newRow("textLabel5_3") << "textLabel5_3" << " :";
    QTest::newRow("textLabel1") << "textLabel1" << "Base Pitch of the Room:";
    QTest::newRow("textLabel2") << "textLabel2" << "Halftime of the Sound:";
    // Both result labels read 0.0 on a freshly built dialog, before any model has been loaded.
    QTest::newRow("labelFrequency") << "labelFrequency" << "0.0";
    QTest::newRow("labelHallife") << "labelHallife" << "0.0";
    QTest::newRow("buttonHelp") << "buttonHelp" << "&Help";
    QTest::newRow("buttonOk") << "buttonOk" << "&OK";
    QTest::newRow("buttonCancel") << "buttonCancel" << "&Cancel";
    QTest::newRow("buttonGroupForm") << "buttonGroupForm" << "Room Form";
    QTest::newRow("groupBox2") << "groupBox2" << "Effects";
    QTest::newRow("groupBox5") << "groupBox5" << "Physical Parameters";
    QTest::newRow("groupBox3") << "groupBox3" << "Reflection";
    QTest::newRow("groupBox4") << "groupBox4" << "Numerical Input";
    QTest::newRow("groupBox1") << "groupBox1" << "Sound";
}

void PhysicsDialogTest::captionsAndTexts()
{
    // The shared check runs once for each row of captionsAndTexts_data against a PhysicsDialog.
    checkCaptionRow<PhysicsDialog>();
}

void PhysicsDialogTest::startsWithDescribedLayout()
{
    PhysicsDialog dialog;
    // Both the default object name and a name passed to the constructor are checked exactly as
    // spelt.
    QCOMPARE(dialog.objectName(), QStringLiteral("PhyicsDialog"));
    QCOMPARE(PhysicsDialog(nullptr, QStringLiteral("mine")).objectName(), QStringLiteral("mine"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Physical Properties"));
    QVERIFY(dialog.isSizeGripEnabled());
    // Only minimums are checked, since the style may make the dialog larger.
    QVERIFY(dialog.width() >= 513 && dialog.height() >= 509);
    // The dialog is non-modal by default; the tests that need a modal loop call exec() themselves.
    QCOMPARE(dialog.windowModality(), Qt::NonModal);

    QTabWidget* tabs = dialog.tabWidget4;
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->widget(0), dialog.tab);
    QCOMPARE(tabs->widget(1), dialog.tab_2);
    QCOMPARE(tabs->widget(2), dialog.TabPage);
    QCOMPARE(tabs->tabText(0), QStringLiteral("General"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Parameters"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Boundary"));

    // Form button ids 0, 1 and 2 stand for model shapes 1, 2 and 3; loadShowsModel checks that
    // checkedId() equals shape − 1.
    QCOMPARE(dialog.formButtons->id(dialog.radioRect), 0);
    QCOMPARE(dialog.formButtons->id(dialog.radioCirc), 1);
    QCOMPARE(dialog.formButtons->id(dialog.radioTria), 2);
    QVERIFY(dialog.formButtons->exclusive());
    // The wave-equation box starts disabled, so the user cannot toggle it directly.
    // effectBoxesAreStored_data shows the dialog checking it itself when dispersion is unchecked.
    QVERIFY(!dialog.checkWave->isEnabled());
    QCOMPARE(dialog.pixmapForm->size(), QSize(145, 73));
    QVERIFY(!dialog.pixmapForm->hasScaledContents());

    QTableWidget* table = dialog.tableParameters_2;
    QCOMPARE(table->rowCount(), 6);
    QCOMPARE(table->columnCount(), 3);
    const QStringList columns = {"Name", "Value", "Unit"};
    for (int c = 0; c < 3; ++c)
        QCOMPARE(table->horizontalHeaderItem(c)->text(), columns[c]);
    const QStringList headers = {"Speed of Sound", "Dispersion", "Damping 1", "Damping 3", "Length in x", "Length in y"};
    const QStringList names = {"c²", "S^4", "d_1", "d_3", "l_1", "l_2"};
    const QStringList units = {"m²/s²", "m⁴/s²", "1/s", "m²/s", "m", "m"};
    for (int r = 0; r < 6; ++r) {
        QCOMPARE(table->verticalHeaderItem(r)->text(), headers[r]);
        QCOMPARE(cell(dialog, r, 0), names[r]);
        QCOMPARE(cell(dialog, r, 2), units[r]);
        // Only the Value column is editable; the Name and Unit cells are fixed text.
        QVERIFY(!(table->item(r, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(!(table->item(r, 2)->flags() & Qt::ItemIsEditable));
    }

    // Each slider counts in thousandths, so position 1000 is a factor of magnitude 1. The sign is
    // held separately by the side's negativ box.
    for (QSlider* s : {dialog.sliderLeft, dialog.sliderRight, dialog.sliderTop, dialog.sliderBottom}) {
        QCOMPARE(s->minimum(), 0);
        QCOMPARE(s->maximum(), 1000);
        QCOMPARE(s->pageStep(), 100);
        QCOMPARE(s->orientation(), Qt::Horizontal);
    }
    QCOMPARE(dialog.textLabel1_2->buddy(), dialog.sliderLeft);
    QCOMPARE(dialog.textLabel4_2->buddy(), dialog.sliderBottom);
    QCOMPARE(dialog.textLabel5_2->buddy(), dialog.comboSide);
    const QStringList sides = {"Left Side", "Right Side", "Top Side", "Bottom Side"};
    QCOMPARE(dialog.comboSide->count(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(dialog.comboSide->itemText(i), sides[i]);
    // The spin box holds the signed factor in thousandths, from −1000 to 1000, and its text shows
    // the factor with three decimals: value −250 reads "-0.250".
    QCOMPARE(dialog.spinSide->minimum(), -1000);
    QCOMPARE(dialog.spinSide->maximum(), 1000);
    QCOMPARE(dialog.spinSide->singleStep(), 1);
    QVERIFY(dialog.spinSide->minimumWidth() >= 91);

    QCOMPARE(dialog.labelFrequency->toolTip(), QStringLiteral("Resulting base pitch of the Room"));
    QCOMPARE(dialog.labelHallife->toolTip(), QStringLiteral("Resulting Halflife of the Base Pitch"));
    QVERIFY(dialog.labelFrequency->minimumWidth() >= 121 && dialog.labelFrequency->minimumHeight() >= 28);
    QVERIFY(dialog.buttonOk->isDefault());
    // F1 triggers the same help button that helpOpensHandbookAtAnchor clicks.
    QCOMPARE(dialog.buttonHelp->shortcut(), QKeySequence(Qt::Key_F1));
}

void PhysicsDialogTest::triangleAcceleratorIsItsOwn()
{
    PhysicsDialog dialog;
    // QKeySequence::mnemonic gives the Alt sequence for the character after the ampersand, here
    // Alt+G from "Trian&gle".
    const QKeySequence triangle = QKeySequence::mnemonic(dialog.radioTria->text());
    QCOMPARE(triangle, QKeySequence(Qt::ALT | Qt::Key_G));
    // Every other button and every label must use a different mnemonic; a second Alt+G would make
    // the accelerator ambiguous.
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (button != dialog.radioTria)
            QVERIFY2(QKeySequence::mnemonic(button->text()) != triangle, qPrintable(button->objectName()));
    for (QLabel* label : dialog.findChildren<QLabel*>())
        QVERIFY2(QKeySequence::mnemonic(label->text()) != triangle, qPrintable(label->objectName()));
}

// Columns: the model shape, the field set, its value, the table row that shows it and the text
// expected there. Values are shown with six significant digits, so 126573.98 becomes "126574" and
// 6.0000001 becomes "6".
void PhysicsDialogTest::loadShowsModel_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("shown");
    QTest::newRow("wave") << 1 << "wave" << 126573.98 << int(RowWave) << "126574";
    QTest::newRow("dispersion") << 1 << "dispersion" << 0.0087 << int(RowDispersion) << "0.0087";
    QTest::newRow("damping 1") << 1 << "damping1" << 2.5 << int(RowDamping1) << "2.5";
    QTest::newRow("damping 3") << 1 << "damping3" << 1.0e-7 << int(RowDamping3) << "1e-07";
    QTest::newRow("length x") << 1 << "sizeX" << 6.0000001 << int(RowSize1) << "6";
    QTest::newRow("length y") << 1 << "sizeY" << 12.5 << int(RowSize2) << "12.5";
    QTest::newRow("triangle length x") << 3 << "sizeX" << 4.25 << int(RowSize1) << "4.25";
    QTest::newRow("triangle length y") << 3 << "sizeY" << 7.0 << int(RowSize2) << "7";
    QTest::newRow("radius") << 2 << "radius" << 0.75 << int(RowSize1) << "0.75";
    // In the circle form row 5 stays empty even though sizeY holds 9.
    QTest::newRow("circle row 5 empty") << 2 << "sizeY" << 9.0 << int(RowSize2) << "";
}

void PhysicsDialogTest::loadShowsModel()
{
    QFETCH(int, shape);
    QFETCH(QString, field);
    QFETCH(double, value);
    QFETCH(int, row);
    QFETCH(QString, shown);
    SimulationModel model;
    model.shape = shape;
    // Only this one field differs from the default model, so the check is tied to the row that
    // shows it.
    realField(model, field) = value;
    PhysicsDialog dialog;
    dialog.load(model);
    QCOMPARE(cell(dialog, row, 1), shown);
    // Shapes 1, 2 and 3 check button ids 0, 1 and 2.
    QCOMPARE(dialog.formButtons->checkedId(), shape - 1);
}

void PhysicsDialogTest::editedValueIsStored_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("stored");
    // Columns: the shape, the row typed into, the exact keystrokes, the model field and the value
    // it must hold. " 3.5 " checks that surrounding spaces are accepted, "2e-3" that an exponent
    // is, and "6.0000001" that every typed digit reaches the model.
    QTest::newRow("wave") << 1 << int(RowWave) << "117649" << "wave" << 117649.0;
    // A negative c² is accepted, while refusedEntryKeepsValue_data refuses zero and negative sizes
    // and radii.
    QTest::newRow("wave negative") << 1 << int(RowWave) << "-4" << "wave" << -4.0;
    QTest::newRow("dispersion") << 1 << int(RowDispersion) << "0.02" << "dispersion" << 0.02;
    QTest::newRow("damping 1") << 1 << int(RowDamping1) << "3.75" << "damping1" << 3.75;
    QTest::newRow("damping 3 exponent") << 1 << int(RowDamping3) << "2e-3" << "damping3" << 0.002;
    QTest::newRow("length x") << 1 << int(RowSize1) << "5" << "sizeX" << 5.0;
    QTest::newRow("length y") << 1 << int(RowSize2) << " 3.5 " << "sizeY" << 3.5;
    QTest::newRow("length x more digits") << 1 << int(RowSize1) << "6.0000001" << "sizeX" << 6.0000001;
    QTest::newRow("triangle length x") << 3 << int(RowSize1) << "8" << "sizeX" << 8.0;
    QTest::newRow("triangle length y") << 3 << int(RowSize2) << "2" << "sizeY" << 2.0;
    QTest::newRow("radius") << 2 << int(RowSize1) << "1.25" << "radius" << 1.25;
}

void PhysicsDialogTest::editedValueIsStored()
{
    QFETCH(int, shape);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(double, stored);
    SimulationModel model;
    model.shape = shape;
    SimulationModel expected;
    expected.shape = shape;
    // expected is a default model that differs only in the edited field, so compareEdited also
    // shows that nothing else changed.
    realField(expected, field) = stored;

    PhysicsDialog dialog;
    editAndAccept(dialog, model, [&] { typeIntoCell(dialog, row, typed); });
    // After the commit the cell keeps the text exactly as typed, spaces included, rather than a
    // reformatted number.
    QCOMPARE(cell(dialog, row, 1), typed);
    compareEdited(model, expected);
}

void PhysicsDialogTest::refusedEntryKeepsValue_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("loaded");
    QTest::addColumn<QString>("shownAgain");
    // Letters, nan, the infinities, the overflowing 1e999 and empty text are all refused. For the
    // size and radius rows, zero and negative numbers are refused too. shownAgain is the text the
    // cell must show after the refusal.
    QTest::newRow("wave letters") << 1 << int(RowWave) << "fast" << "wave" << 126573.98 << "126574";
    QTest::newRow("wave nan") << 1 << int(RowWave) << "nan" << "wave" << 126573.98 << "126574";
    QTest::newRow("wave inf") << 1 << int(RowWave) << "inf" << "wave" << 126573.98 << "126574";
    QTest::newRow("wave overflow") << 1 << int(RowWave) << "1e999" << "wave" << 126573.98 << "126574";
    QTest::newRow("dispersion -inf") << 1 << int(RowDispersion) << "-inf" << "dispersion" << 0.0087 << "0.0087";
    QTest::newRow("damping 1 empty") << 1 << int(RowDamping1) << "" << "damping1" << 2.5 << "2.5";
    QTest::newRow("damping 3 letters") << 1 << int(RowDamping3) << "x1" << "damping3" << 0.01 << "0.01";
    // The cell shows "6" again, yet the model keeps 6.0000001. The refusal restores the display
    // without writing the rounded text back into the field.
    QTest::newRow("length x zero") << 1 << int(RowSize1) << "0" << "sizeX" << 6.0000001 << "6";
    QTest::newRow("length x negative") << 1 << int(RowSize1) << "-5" << "sizeX" << 6.0 << "6";
    QTest::newRow("length y nan") << 1 << int(RowSize2) << "nan" << "sizeY" << 4.5 << "4.5";
    QTest::newRow("triangle length y zero") << 3 << int(RowSize2) << "0" << "sizeY" << 4.5 << "4.5";
    QTest::newRow("radius zero") << 2 << int(RowSize1) << "0" << "radius" << 0.5 << "0.5";
    QTest::newRow("radius negative") << 2 << int(RowSize1) << "-1" << "radius" << 0.5 << "0.5";
    QTest::newRow("radius inf") << 2 << int(RowSize1) << "inf" << "radius" << 0.5 << "0.5";
}

void PhysicsDialogTest::refusedEntryKeepsValue()
{
    QFETCH(int, shape);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(double, loaded);
    QFETCH(QString, shownAgain);
    SimulationModel model;
    model.shape = shape;
    realField(model, field) = loaded;
    SimulationModel expected;
    expected.shape = shape;
    realField(expected, field) = loaded;

    PhysicsDialog dialog;
    QString figure;
    editAndAccept(dialog, model, [&] {
        // The pitch is read before typing, so the compare after OK shows that a refused entry
        // leaves the derived figure alone as well.
        figure = dialog.labelFrequency->text();
        typeIntoCell(dialog, row, typed);
    });
    QCOMPARE(cell(dialog, row, 1), shownAgain);
    QCOMPARE(dialog.labelFrequency->text(), figure);
    compareEdited(model, expected);
}

void PhysicsDialogTest::effectBoxesAreStored_data()
{
    // Loaded flags wave, dispersion, damping 1, damping 3; the box clicked;
    // the flags stored.
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("stored");
    // Each string gives the four flags by position, '1' meaning checked.
    QTest::newRow("dispersion on") << "1000" << "checkDispersion" << "1100";
    QTest::newRow("dispersion off") << "1100" << "checkDispersion" << "1000";
    QTest::newRow("damping 1 on") << "1000" << "checkD1" << "1010";
    QTest::newRow("damping 1 off") << "1111" << "checkD1" << "1101";
    QTest::newRow("damping 3 on") << "1000" << "checkBox4" << "1001";
    QTest::newRow("damping 3 off") << "1011" << "checkBox4" << "1010";
    // Never both terms off: unchecking dispersion without the wave equation
    // checks the wave equation, and the model keeps it.
    QTest::newRow("dispersion off checks wave") << "0100" << "checkDispersion" << "1000";
    QTest::newRow("dispersion off checks wave, damped") << "0111" << "checkDispersion" << "1011";
    // With no click the loaded 0100 is stored as it stands. The wave equation is checked only in
    // response to the user unchecking dispersion.
    QTest::newRow("nothing clicked keeps wave off") << "0100" << "" << "0100";
}

void PhysicsDialogTest::effectBoxesAreStored()
{
    QFETCH(QString, loaded);
    QFETCH(QString, clicked);
    QFETCH(QString, stored);
    SimulationModel model;
    // Each character of the loaded string sets the matching flag before load().
    model.waveActive = loaded[0] == '1';
    model.dispersionActive = loaded[1] == '1';
    model.damping1Active = loaded[2] == '1';
    model.damping3Active = loaded[3] == '1';

    PhysicsDialog dialog;
    editAndAccept(dialog, model, [&] {
        // An empty name means no click at all, only the OK path.
        if (!clicked.isEmpty())
            dialog.findChild<QCheckBox*>(clicked)->click();
    });
    // The flags are rebuilt in the same order as the data strings, so one compare covers all four.
    const QString flags = QString("%1%2%3%4")
                              .arg(int(model.waveActive))
                              .arg(int(model.dispersionActive))
                              .arg(int(model.damping1Active))
                              .arg(int(model.damping3Active));
    QCOMPARE(flags, stored);
}

void PhysicsDialogTest::derivedFigures_data()
{
    // Columns: the form, the sizes, c² ("wave"), the four effect flags, the three coefficients,
    // and the expected pitch and half-life text. c² = 117649 gives c = 343. A rectangle's pitch is
    // c over twice its longer side, 343 / (2·5) = 34.3, whichever side that is.
    QTest::addColumn<int>("shape");
    QTest::addColumn<double>("sizeX");
    QTest::addColumn<double>("sizeY");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("wave");
    QTest::addColumn<QString>("effects"); // wave, dispersion, damping 1, damping 3
    QTest::addColumn<double>("dispersion");
    QTest::addColumn<double>("damping1");
    QTest::addColumn<double>("damping3");
    QTest::addColumn<QString>("pitch");
    QTest::addColumn<QString>("halfLife");
    QTest::newRow("5 x 3 room") << 1 << 5.0 << 3.0 << 0.5 << 117649.0 << "1000" << 0.0 << 0.0 << 0.0 << "34.3" << "infinity";
    QTest::newRow("3 x 5 room") << 1 << 3.0 << 5.0 << 0.5 << 117649.0 << "1000" << 0.0 << 0.0 << 0.0 << "34.3" << "infinity";
    // √126573.98 ≈ 355.77, and dividing by 2·6 gives 29.6477.
    QTest::newRow("default room") << 1 << 6.0 << 6.0 << 0.5 << 126573.98 << "1000" << 0.0 << 0.0 << 0.0 << "29.6477" << "infinity";
    QTest::newRow("exact wave value") << 1 << 5.0 << 3.0 << 0.5 << 117649.4 << "1000" << 0.0 << 0.0 << 0.0 << "34.3001" << "infinity";
    // For the circle the figures fit c / (2πR): 343 / (2π·1) ≈ 54.5901, and R = 0.5 gives the
    // 109.18 seen in figuresFollowEdits.
    QTest::newRow("circle R = 1") << 2 << 5.0 << 3.0 << 1.0 << 117649.0 << "1000" << 0.0 << 0.0 << 0.0 << "54.5901" << "infinity";
    // The triangle gives c over twice its x leg here, 343 / 10. triangleForm checks √c² / 8 with
    // sizeX = 4.
    QTest::newRow("triangle 5 x 3") << 3 << 5.0 << 3.0 << 0.5 << 117649.0 << "1000" << 0.0 << 0.0 << 0.0 << "34.3" << "infinity";
    // The half-life fits 2·ln2 / d_1 = 0.693147 for d_1 = 2. The pitch falls slightly to 34.2996,
    // in line with √(ω₀² − (d_1/2)²) / 2π, where ω₀ = 2π·34.3 ≈ 215.5.
    QTest::newRow("damping 1 = 2") << 1 << 5.0 << 3.0 << 0.5 << 117649.0 << "1010" << 0.0 << 2.0 << 0.0 << "34.2996" << "0.693147";
    QTest::newRow("damping 1 off ignores it") << 1 << 5.0 << 3.0 << 0.5 << 117649.0 << "1000" << 0.0 << 2.0 << 0.0 << "34.3" << "infinity";
    // With d_3 = 0.1 and k = 2π·34.3/343 = π/5, the half-life fits ln2 / (d_3·k²/2) = 35.1152.
    QTest::newRow("damping 3") << 1 << 5.0 << 3.0 << 0.5 << 117649.0 << "1001" << 0.0 << 0.0 << 0.1 << "34.3" << "35.1152";
    // Here d_1/2 = 500 exceeds ω₀ ≈ 215.5, so the pitch reads "invalid". The half-life is
    // 2·ln2/1000 = 0.00138629.
    QTest::newRow("overdamped") << 1 << 5.0 << 3.0 << 0.5 << 117649.0 << "1010" << 0.0 << 1000.0 << 0.0 << "invalid" << "0.00138629";
    // With only dispersion on and S = 1, the pitch equals k²/(2π) = 0.0628319 for k = π/5.
    QTest::newRow("dispersion only") << 1 << 5.0 << 3.0 << 0.5 << 117649.0 << "0100" << 1.0 << 0.0 << 0.0 << "0.0628319" << "infinity";
    // An unknown form shows no pitch at all, and the half-life stays "infinity" even though
    // damping 1 is on.
    QTest::newRow("unknown form") << 7 << 5.0 << 3.0 << 0.5 << 117649.0 << "1010" << 0.0 << 2.0 << 0.0 << "" << "infinity";
}

void PhysicsDialogTest::derivedFigures()
{
    QFETCH(int, shape);
    QFETCH(double, sizeX);
    QFETCH(double, sizeY);
    QFETCH(double, radius);
    QFETCH(double, wave);
    QFETCH(QString, effects);
    QFETCH(double, dispersion);
    QFETCH(double, damping1);
    QFETCH(double, damping3);
    QFETCH(QString, pitch);
    QFETCH(QString, halfLife);
    SimulationModel model;
    model.shape = shape;
    model.sizeX = sizeX;
    model.sizeY = sizeY;
    model.radius = radius;
    model.wave = wave;
    model.waveActive = effects[0] == '1';
    model.dispersionActive = effects[1] == '1';
    model.damping1Active = effects[2] == '1';
    model.damping3Active = effects[3] == '1';
    model.dispersion = dispersion;
    model.damping1 = damping1;
    model.damping3 = damping3;
    PhysicsDialog dialog;
    // Only load() runs; the labels are filled from the model without the dialog ever being shown.
    dialog.load(model);
    QCOMPARE(dialog.labelFrequency->text(), pitch);
    QCOMPARE(dialog.labelHallife->text(), halfLife);
}

void PhysicsDialogTest::figuresFollowEdits()
{
    SimulationModel model;
    // 117649 = 343², so the figures below are easy to trace: the longer 6 m side gives 343 / 12 =
    // 28.5833.
    model.wave = 117649.0;
    model.sizeX = 6.0;
    model.sizeY = 3.0;
    PhysicsDialog dialog;
    dialog.load(model);
    dialog.show();
    // The dialog must be exposed so that typeIntoCell can find a visible editor.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.labelFrequency->text(), QStringLiteral("28.5833"));

    typeIntoCell(dialog, RowSize1, "5");
    QCOMPARE(dialog.labelFrequency->text(), QStringLiteral("34.3"));
    // d_1 is typed but its box is still off, so the half-life stays "infinity" until checkD1 is
    // clicked.
    typeIntoCell(dialog, RowDamping1, "2");
    QCOMPARE(dialog.labelHallife->text(), QStringLiteral("infinity"));
    dialog.tabWidget4->setCurrentWidget(dialog.tab);
    dialog.checkD1->click();
    QCOMPARE(dialog.labelHallife->text(), QStringLiteral("0.693147"));
    dialog.radioCirc->click();
    // The circle uses the radius, still 0.5, giving 343 / π ≈ 109.18.
    QCOMPARE(dialog.labelFrequency->text(), QStringLiteral("109.18"));
    typeIntoCell(dialog, RowSize1, "1");
    // 54.5899 instead of derivedFigures' 54.5901, because damping 1 = 2 is on here and lowers the
    // pitch slightly.
    QCOMPARE(dialog.labelFrequency->text(), QStringLiteral("54.5899"));
    // Letters change nothing, the figures included.
    typeIntoCell(dialog, RowWave, "abc");
    QCOMPARE(dialog.labelFrequency->text(), QStringLiteral("54.5899"));
}

void PhysicsDialogTest::formSwitchKeepsSizes()
{
    // Each size has its own field: the circle edits only radius, and the rectangle only sizeX and
    // sizeY. Switching forms back and forth therefore loses neither.
    SimulationModel model;
    model.sizeX = 5.0;
    model.sizeY = 3.0;
    model.radius = 0.8;
    PhysicsDialog dialog;
    editAndAccept(dialog, model, [&] {
        QTableWidget* table = dialog.tableParameters_2;
        QVERIFY(dialog.tabWidget4->isTabEnabled(2));
        dialog.radioCirc->click();
        QCOMPARE(table->verticalHeaderItem(RowSize1)->text(), QStringLiteral("Radius"));
        QCOMPARE(cell(dialog, RowSize1, 0), QStringLiteral("R"));
        QCOMPARE(cell(dialog, RowSize1, 1), QStringLiteral("0.8"));
        QCOMPARE(cell(dialog, RowSize1, 2), QStringLiteral("m"));
        QCOMPARE(table->verticalHeaderItem(RowSize2)->text(), QString());
        for (int c = 0; c < 3; ++c)
            QCOMPARE(cell(dialog, RowSize2, c), QString());
        // The rim can absorb; it reflects nothing back.
        QVERIFY(dialog.tabWidget4->isTabEnabled(2));
        // In the circle form the Boundary tab stays enabled, but its reflection page is disabled.
        QVERIFY(!dialog.pageReflection->isEnabled());

        // Row 5 edits nothing in a circle: it cannot be typed into, and a
        // change that reaches it anyway is undone.
        QVERIFY(!(table->item(RowSize2, 1)->flags() & Qt::ItemIsEditable));
        // setText bypasses the editor, as a change from code would, and the dialog clears it again
        // at once.
        table->item(RowSize2, 1)->setText(QStringLiteral("9"));
        QCOMPARE(cell(dialog, RowSize2, 1), QString());
        // The radius typed here is kept after the switch back to the rectangle, which the final
        // compare with 2.0 shows.
        typeIntoCell(dialog, RowSize1, "2");

        dialog.tabWidget4->setCurrentWidget(dialog.tab);
        dialog.radioRect->click();
        QCOMPARE(table->verticalHeaderItem(RowSize1)->text(), QStringLiteral("Length in x"));
        QCOMPARE(table->verticalHeaderItem(RowSize2)->text(), QStringLiteral("Length in y"));
        QCOMPARE(cell(dialog, RowSize1, 0), QStringLiteral("l_1"));
        QCOMPARE(cell(dialog, RowSize2, 0), QStringLiteral("l_2"));
        QCOMPARE(cell(dialog, RowSize1, 1), QStringLiteral("5"));
        QCOMPARE(cell(dialog, RowSize2, 1), QStringLiteral("3"));
        QCOMPARE(cell(dialog, RowSize2, 2), QStringLiteral("m"));
        QVERIFY(dialog.tabWidget4->isTabEnabled(2));
    });
    // The rectangle was clicked last, so shape 1 is stored while sizeX and sizeY keep their loaded
    // values.
    QCOMPARE(model.shape, 1);
    QCOMPARE(model.sizeX, 5.0);
    QCOMPARE(model.sizeY, 3.0);
    QCOMPARE(model.radius, 2.0);
}

void PhysicsDialogTest::eachFormHasItsPicture()
{
    SimulationModel model;
    PhysicsDialog dialog;
    dialog.load(model);
    QList<QImage> pictures;
    for (QRadioButton* button : {dialog.radioRect, dialog.radioCirc, dialog.radioTria}) {
        button->click();
        // Converting to RGB32 makes pixel() return plain channel values whatever format the pixmap
        // uses.
        const QImage image = dialog.pixmapForm->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), QSize(145, 73));
        // Green line drawing on black: no red or blue anywhere, bright green
        // on the lines.
        int bright = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                QCOMPARE(qRed(p), 0);
                QCOMPARE(qBlue(p), 0);
                // Counts pixels whose green channel is 128 or more; more than 100 of them shows
                // that lines are drawn and the picture is not blank.
                bright += qGreen(p) >= 128;
            }
        QVERIFY2(bright > 100, qPrintable(QString::number(bright)));
        // The top-left corner belongs to the black background.
        QCOMPARE(qGreen(image.pixel(0, 0)), 0);
        // Each picture must differ from the pictures of every form clicked before it.
        for (const QImage& other : pictures)
            QVERIFY(image != other);
        pictures.append(image);
    }
}

void PhysicsDialogTest::triangleForm_data()
{
    QTest::addColumn<int>("loadedShape");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<int>("storedShape");
    // Columns: the shape loaded, the form button clicked (empty for none) and the shape OK must
    // store.
    QTest::newRow("triangle loads and stays") << 3 << "" << 3;
    QTest::newRow("rectangle switched to triangle") << 1 << "radioTria" << 3;
    QTest::newRow("circle switched to triangle") << 2 << "radioTria" << 3;
    QTest::newRow("triangle switched to rectangle") << 3 << "radioRect" << 1;
    QTest::newRow("triangle switched to circle") << 3 << "radioCirc" << 2;
}

void PhysicsDialogTest::triangleForm()
{
    QFETCH(int, loadedShape);
    QFETCH(QString, clicked);
    QFETCH(int, storedShape);
    SimulationModel model;
    model.shape = loadedShape;
    model.sizeX = 4.0;
    model.sizeY = 2.5;
    model.radius = 0.7;
    model.reflectionLeft = 0.5;
    model.reflectionTop = -0.5;

    PhysicsDialog dialog;
    editAndAccept(dialog, model, [&] {
        // The triangle button is checked on load only when shape 3 was loaded.
        QCOMPARE(dialog.radioTria->isChecked(), loadedShape == 3);
        if (!clicked.isEmpty())
            dialog.findChild<QRadioButton*>(clicked)->click();
        if (dialog.radioTria->isChecked()) {
            // A triangle is sized by its two legs and has walls.
            QCOMPARE(dialog.tableParameters_2->verticalHeaderItem(RowSize1)->text(), QStringLiteral("Length in x"));
            QCOMPARE(cell(dialog, RowSize1, 1), QStringLiteral("4"));
            QCOMPARE(cell(dialog, RowSize2, 1), QStringLiteral("2.5"));
            QVERIFY(dialog.tabWidget4->isTabEnabled(2));
            // The triangle's pitch is √c² / (2·4) with sizeX = 4.
            QCOMPARE(dialog.labelFrequency->text(), generalNumber(std::sqrt(model.wave) / 8.0));
            typeIntoCell(dialog, RowSize1, "4.5");
            typeIntoCell(dialog, RowSize2, "3");
        }
    });
    SimulationModel expected;
    expected.shape = storedShape;
    // Only the triangle rows type new legs; the other rows must keep the loaded sizes. Radius and
    // wall factors come back unchanged in every row.
    expected.sizeX = storedShape == 3 ? 4.5 : 4.0;
    expected.sizeY = storedShape == 3 ? 3.0 : 2.5;
    expected.radius = 0.7;
    expected.reflectionLeft = 0.5;
    expected.reflectionTop = -0.5;
    compareEdited(model, expected);
}

void PhysicsDialogTest::unknownFormKept_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<int>("stored");
    // Shapes outside 1 to 3 check no form button. They are stored back as they were unless the
    // user picks a form, which then sets shape 2 or 3.
    QTest::newRow("0 kept") << 0 << "" << 0;
    QTest::newRow("4 kept") << 4 << "" << 4;
    QTest::newRow("-1 kept") << -1 << "" << -1;
    QTest::newRow("99 kept") << 99 << "" << 99;
    QTest::newRow("7 changed to circle") << 7 << "radioCirc" << 2;
    QTest::newRow("7 changed to triangle") << 7 << "radioTria" << 3;
}

void PhysicsDialogTest::unknownFormKept()
{
    QFETCH(int, shape);
    QFETCH(QString, clicked);
    QFETCH(int, stored);
    SimulationModel model;
    model.shape = shape;
    model.sizeX = 2.0;
    PhysicsDialog dialog;
    editAndAccept(dialog, model, [&] {
        // −1 means no form button is checked, and the pitch label stays empty.
        QCOMPARE(dialog.formButtons->checkedId(), -1);
        QCOMPARE(dialog.labelFrequency->text(), QString());
        QCOMPARE(dialog.labelHallife->text(), QStringLiteral("infinity"));
        // Without a form the size rows edit nothing.
        for (int row : {RowSize1, RowSize2}) {
            QVERIFY(!(dialog.tableParameters_2->item(row, 1)->flags() & Qt::ItemIsEditable));
            // The text set here is cleared at once, as the compare below shows.
            dialog.tableParameters_2->item(row, 1)->setText(QStringLiteral("3"));
            QCOMPARE(cell(dialog, row, 1), QString());
        }
        if (!clicked.isEmpty()) {
            dialog.tabWidget4->setCurrentWidget(dialog.tab);
            dialog.findChild<QRadioButton*>(clicked)->click();
        }
    });
    QCOMPARE(model.shape, stored);
    QCOMPARE(model.sizeX, 2.0);
    // radius is never set in this test, so it must come back as 0.5, untouched by the dialog.
    QCOMPARE(model.radius, 0.5);
}

void PhysicsDialogTest::wallControlsLoad_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<QString>("negative");
    QTest::addColumn<bool>("same");
    QTest::addColumn<QString>("spinText");
    // Columns: the four factors, the slider positions, the negativ boxes ('1' per side, in the
    // order Left, Right, Top, Bottom), the same-factor box, and the spin box text for the left
    // side. Positions are |factor|·1000 cut toward zero: 0.9999 gives 999, −0.0015 gives 1 and
    // 0.0009 gives 0.
    QTest::newRow("rigid walls") << 1.0 << 1.0 << 1.0 << 1.0 << QList<int>{1000, 1000, 1000, 1000} << "0000" << true << "1.000";
    QTest::newRow("all equal negative") << -0.3 << -0.3 << -0.3 << -0.3 << QList<int>{300, 300, 300, 300} << "1111" << true << "-0.300";
    QTest::newRow("-0.25 and 0.9999") << 0.5 << -0.25 << 0.9999 << 0.0 << QList<int>{500, 250, 999, 0} << "0100" << false << "0.500";
    // The left factor −0.0015 shows as "-0.001", the truncated thousandths with the sign kept.
    QTest::newRow("truncated toward zero") << -0.0015 << 0.0009 << 0.1234 << -1.0 << QList<int>{1, 0, 123, 1000} << "1001" << false << "-0.001";
    // 1.5 and −2.0 put their sliders at the 1000 maximum, and −2.0 still checks the right negativ
    // box. The factors differ, so the same-factor box stays off.
    QTest::newRow("beyond the range") << 1.5 << -2.0 << 1.0 << 1.0 << QList<int>{1000, 1000, 1000, 1000} << "0100" << false << "1.000";
}

void PhysicsDialogTest::wallControlsLoad()
{
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(double, top);
    QFETCH(double, bottom);
    QFETCH(QList<int>, positions);
    QFETCH(QString, negative);
    QFETCH(bool, same);
    QFETCH(QString, spinText);
    SimulationModel model;
    model.reflectionLeft = left;
    model.reflectionRight = right;
    model.reflectionTop = top;
    model.reflectionBottom = bottom;
    PhysicsDialog dialog;
    dialog.load(model);
    const QSlider* sliders[] = {dialog.sliderLeft, dialog.sliderRight, dialog.sliderTop, dialog.sliderBottom};
    const QCheckBox* signs[] = {dialog.checkNLeft, dialog.checkNRight, dialog.checkNTop, dialog.checkNBottom};
    for (int side = 0; side < 4; ++side) {
        QCOMPARE(sliders[side]->value(), positions[side]);
        QCOMPARE(signs[side]->isChecked(), negative[side] == '1');
    }
    QCOMPARE(dialog.checkBox9->isChecked(), same);
    // load() always selects the left side, so the spin box shows the left factor.
    QCOMPARE(dialog.comboSide->currentIndex(), 0);
    QCOMPARE(dialog.spinSide->text(), spinText);
}

void PhysicsDialogTest::wallControlsStore_data()
{
    QTest::addColumn<QList<double>>("loaded");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QList<double>>("stored");
    const QList<double> rigid = {1.0, 1.0, 1.0, 1.0};
    const QList<double> mixed = {0.5, -0.25, 0.9999, 0.0};
    // Each action is a ';'-separated list of steps: "slider i v", "sign i", "same", "side i" or
    // "type text", with sides numbered Left 0 to Bottom 3. All four factors are equal here, so the
    // same-factor box loads on and the left slider sets every side.
    QTest::newRow("same factor: new left sets all") << rigid << "slider 0 700" << QList<double>{0.7, 0.7, 0.7, 0.7};
    QTest::newRow("same factor: sign sets all") << rigid << "sign 0" << QList<double>{-1.0, -1.0, -1.0, -1.0};
    QTest::newRow("same factor: typed") << rigid << "type -0.125" << QList<double>{-0.125, -0.125, -0.125, -0.125};
    // Turning the same-factor box on copies the left factor 0.5 to every side.
    QTest::newRow("same factor switched on") << mixed << "same" << QList<double>{0.5, 0.5, 0.5, 0.5};
    QTest::newRow("same factor switched off") << rigid << "same; slider 1 200" << QList<double>{1.0, 0.2, 1.0, 1.0};
    QTest::newRow("right slider") << mixed << "slider 1 800" << QList<double>{0.5, -0.8, 0.9999, 0.0};
    QTest::newRow("bottom sign") << mixed << "slider 3 400; sign 3" << QList<double>{0.5, -0.25, 0.9999, -0.4};
    // Slider position 998 stores 0.998, the factor in thousandths.
    QTest::newRow("top moved shows thousandths") << mixed << "slider 2 998" << QList<double>{0.5, -0.25, 0.998, 0.0};
    QTest::newRow("top typed -0.5") << mixed << "side 2; type -0.5" << QList<double>{0.5, -0.25, -0.5, 0.0};
    QTest::newRow("top typed 1.5 is limited") << mixed << "side 2; type 1.5" << QList<double>{0.5, -0.25, 1.0, 0.0};
    QTest::newRow("right typed 1e10 is limited") << mixed << "side 1; type 1e10" << QList<double>{0.5, 1.0, 0.9999, 0.0};
    QTest::newRow("right typed -1e10 is limited") << mixed << "side 1; type -1e10" << QList<double>{0.5, -1.0, 0.9999, 0.0};
    QTest::newRow("typed letters change nothing") << mixed << "side 1; type abc" << QList<double>{0.5, -0.25, 0.9999, 0.0};
    QTest::newRow("typed nan changes nothing") << mixed << "side 3; type nan" << QList<double>{0.5, -0.25, 0.9999, 0.0};
    QTest::newRow("right sign off") << mixed << "sign 1" << QList<double>{0.5, 0.25, 0.9999, 0.0};
    // A slider moved away and returned to 999 stores the loaded 0.9999, not 0.999. A side whose
    // position ends where it was loaded keeps its exact loaded factor.
    QTest::newRow("moved away and back keeps the loaded factor")
        << mixed << "slider 2 500; slider 2 999" << QList<double>{0.5, -0.25, 0.9999, 0.0};
}

void PhysicsDialogTest::wallControlsStore()
{
    QFETCH(QList<double>, loaded);
    QFETCH(QString, action);
    QFETCH(QList<double>, stored);
    SimulationModel model;
    model.reflectionLeft = loaded[0];
    model.reflectionRight = loaded[1];
    model.reflectionTop = loaded[2];
    model.reflectionBottom = loaded[3];
    // adjust is given a value of its own, so the last compare shows the wall controls never write
    // it.
    model.adjust = 0.3;

    PhysicsDialog dialog;
    QSlider* const sliders[] = {dialog.sliderLeft, dialog.sliderRight, dialog.sliderTop, dialog.sliderBottom};
    QCheckBox* const signs[] = {dialog.checkNLeft, dialog.checkNRight, dialog.checkNTop, dialog.checkNBottom};
    editAndAccept(dialog, model, [&] {
        // The Boundary tab is made current so the spin box is visible and can take focus.
        dialog.tabWidget4->setCurrentWidget(dialog.TabPage);
        // Each step's first word picks the control, and the following words give the side index
        // and the value; a step with an unknown word does nothing.
        for (const QString& step : action.split(u';')) {
            const QStringList words = step.trimmed().split(u' ');
            if (words[0] == "slider") {
                sliders[words[1].toInt()]->setValue(words[2].toInt());
            } else if (words[0] == "sign") {
                signs[words[1].toInt()]->click();
            } else if (words[0] == "same") {
                dialog.checkBox9->click();
            } else if (words[0] == "side") {
                chooseSide(dialog, words[1].toInt());
            } else if (words[0] == "type") {
                typeFactor(dialog, words[1]);
            }
        }
    });
    QCOMPARE(model.reflectionLeft, stored[0]);
    QCOMPARE(model.reflectionRight, stored[1]);
    QCOMPARE(model.reflectionTop, stored[2]);
    QCOMPARE(model.reflectionBottom, stored[3]);
    QCOMPARE(model.adjust, 0.3);
}

// The left and right factors differ, so the same-factor box loads unchecked and every side's
// controls start enabled.
void PhysicsDialogTest::sameFactorDisablesOtherSides()
{
    SimulationModel model;
    model.reflectionLeft = 0.5;
    model.reflectionRight = 0.2;
    PhysicsDialog dialog;
    dialog.load(model);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.tabWidget4->setCurrentWidget(dialog.TabPage);
    QWidget* const followers[] = {dialog.sliderRight, dialog.sliderTop, dialog.sliderBottom, dialog.checkNRight,
                                  dialog.checkNTop, dialog.checkNBottom, dialog.comboSide};
    QVERIFY(!dialog.checkBox9->isChecked());
    for (QWidget* w : followers)
        QVERIFY(w->isEnabled());

    chooseSide(dialog, 1);
    // The right factor 0.2 appears as 200 thousandths.
    QCOMPARE(dialog.spinSide->value(), 200);
    // Turning the shared factor on greys the three other sides and the side chooser, and leaves
    // the left slider and left sign box enabled.
    dialog.checkBox9->click();
    for (QWidget* w : followers)
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(dialog.sliderLeft->isEnabled());
    QVERIFY(dialog.checkNLeft->isEnabled());
    // The numerical input goes back to the left side, the one factor now.
    QCOMPARE(dialog.comboSide->currentIndex(), 0);
    QCOMPARE(dialog.spinSide->value(), 500);
    // The greyed sides show the shared factor at once, and follow it.
    QSlider* const sliders[] = {dialog.sliderRight, dialog.sliderTop, dialog.sliderBottom};
    QCheckBox* const signs[] = {dialog.checkNRight, dialog.checkNTop, dialog.checkNBottom};
    for (QSlider* slider : sliders)
        QCOMPARE(slider->value(), 500);
    // Setting the left slider to 300 and checking its sign box must carry both over to every
    // greyed side.
    dialog.sliderLeft->setValue(300);
    dialog.checkNLeft->click();
    for (int side = 0; side < 3; ++side) {
        QCOMPARE(sliders[side]->value(), 300);
        QVERIFY(signs[side]->isChecked());
    }

    dialog.checkBox9->click();
    for (QWidget* w : followers)
        QVERIFY(w->isEnabled());
    // Free again, each side starts from the factor it shared.
    QCOMPARE(dialog.sliderRight->value(), 300);
}

void PhysicsDialogTest::numericalInputFollowsSide()
{
    SimulationModel model;
    model.reflectionLeft = 0.5;
    model.reflectionRight = -0.25;
    model.reflectionTop = 0.75;
    model.reflectionBottom = 0.0;
    PhysicsDialog dialog;
    dialog.load(model);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.tabWidget4->setCurrentWidget(dialog.TabPage);

    // Slider and sign box → numerical input, for the side chosen.
    chooseSide(dialog, 1);
    // The right side's −0.25 is shown with three decimals.
    QCOMPARE(dialog.spinSide->text(), QStringLiteral("-0.250"));
    chooseSide(dialog, 2);
    QCOMPARE(dialog.spinSide->value(), 750);
    dialog.sliderTop->setValue(600);
    QCOMPARE(dialog.spinSide->value(), 600);
    dialog.checkNTop->click();
    // The sign box flips the spin value's sign and keeps its magnitude of 600.
    QCOMPARE(dialog.spinSide->value(), -600);
    QCOMPARE(dialog.spinSide->text(), QStringLiteral("-0.600"));
    // Another side's slider leaves the input alone.
    dialog.sliderLeft->setValue(100);
    // The left slider belongs to another side, so the input keeps the top side's −600.
    QCOMPARE(dialog.spinSide->value(), -600);

    // Numerical input → slider and sign box of that side only, already
    // while typing.
    QLineEdit* edit = dialog.spinSide->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClicks(edit, "-0.5");
    // The slider and sign box follow while the text is still being typed, before any commit.
    QCOMPARE(dialog.sliderTop->value(), 500);
    QVERIFY(dialog.checkNTop->isChecked());
    // While the text is being edited it stays as typed and is not reformatted to three decimals.
    QCOMPARE(edit->text(), QStringLiteral("-0.5"));
    edit->selectAll();
    QTest::keyClicks(edit, "0.05");
    QCOMPARE(dialog.sliderTop->value(), 50);
    QVERIFY(!dialog.checkNTop->isChecked());
    // The other sides keep their values: left 100, and right 250 with its sign box still checked.
    QCOMPARE(dialog.sliderLeft->value(), 100);
    QCOMPARE(dialog.sliderRight->value(), 250);
    QVERIFY(dialog.checkNRight->isChecked());
    // Steps of the spin box move the slider too, and stop at the limit.
    dialog.spinSide->setValue(999);
    dialog.spinSide->stepUp();
    dialog.spinSide->stepUp();
    QCOMPARE(dialog.spinSide->value(), 1000);
    QCOMPARE(dialog.spinSide->text(), QStringLiteral("1.000"));
    QCOMPARE(dialog.sliderTop->value(), 1000);

    // Typing 1.5 is held at the limit and shown with three decimals.
    typeFactor(dialog, "-1.5");
    QCOMPARE(dialog.spinSide->value(), -1000);
    QCOMPARE(dialog.spinSide->text(), QStringLiteral("-1.000"));
    // The slider holds the magnitude 1000 and the sign box holds the minus.
    QCOMPARE(dialog.sliderTop->value(), 1000);
    QVERIFY(dialog.checkNTop->isChecked());
    // 1e10 thousandths do not fit an int: held at 1.000, never wrapped.
    typeFactor(dialog, "1e10");
    QCOMPARE(dialog.spinSide->value(), 1000);
    QCOMPARE(dialog.spinSide->text(), QStringLiteral("1.000"));
    // The positive 1e10 also clears the top side's negativ box.
    QVERIFY(!dialog.checkNTop->isChecked());
}

void PhysicsDialogTest::okWithoutEditsKeepsModel_data()
{
    QTest::addColumn<QString>("change");
    // Each row changes the default model in one way; pressing OK without edits must then store
    // every field back bit for bit.
    QTest::newRow("default model") << "";
    QTest::newRow("six-digit values") << "digits";
    QTest::newRow("circle") << "circle";
    QTest::newRow("triangle") << "triangle";
    QTest::newRow("unknown form") << "unknown";
    QTest::newRow("odd walls") << "walls";
    QTest::newRow("wave off, dispersion on") << "effects";
    QTest::newRow("both terms off") << "none";
    QTest::newRow("absorbing walls, one value and bands") << "absorption";
}

void PhysicsDialogTest::okWithoutEditsKeepsModel()
{
    QFETCH(QString, change);
    SimulationModel model;
    if (change == "digits") {
        // These values carry more digits than the table shows, and OK must not replace them with
        // the six-digit text.
        model.wave = 126573.98123;
        model.dispersion = 0.00871234567;
        model.damping1 = 2.123456789;
        model.damping3 = 1.0 / 3.0;
        model.sizeX = 6.0000001;
        model.sizeY = 3.14159265358979;
        model.radius = 0.7777777;
    } else if (change == "circle") {
        model.shape = 2;
        model.radius = 1.0000004;
    } else if (change == "triangle") {
        model.shape = 3;
        model.sizeX = 2.0000003;
    } else if (change == "unknown") {
        model.shape = 9;
    } else if (change == "walls") {
        model.reflectionLeft = 0.9999;
        model.reflectionRight = -0.25;
        // 1.5 lies beyond what a slider can show, and must still be stored back unchanged.
        model.reflectionTop = 1.5;
        model.reflectionBottom = -0.00049;
        model.adjust = 0.123;
    } else if (change == "effects") {
        model.waveActive = false;
        model.dispersionActive = true;
        model.damping1Active = true;
        model.damping3Active = true;
    } else if (change == "none") {
        model.waveActive = false;
        // Both terms off, a state a click never produces, must still be stored back as loaded.
        model.dispersionActive = false;
    } else if (change == "absorption") {
        model.wallModel = 1;
        model.absorptionLeft.setUniform(0.123456789);
        model.absorptionBottom.alpha = {0.01, 0.02, 0.04, 0.08, 0.16, 0.32};
        model.absorptionBottom.banded = true;
    }
    // The copy and the serialised text are taken before load(), so both compares measure against
    // the untouched model.
    SimulationModel before(model);
    const QString file = serialised(model);

    PhysicsDialog dialog;
    dialog.load(model);
    // exec() blocks until the dialog closes, so the OK click is registered beforehand to run once
    // the dialog is modal. The compare inside checks that the modal widget is this dialog.
    onNextModal([&](QWidget* modal) {
        QCOMPARE(modal, &dialog);
        QTest::mouseClick(dialog.buttonOk, Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    dialog.store(model);
    QCOMPARE(serialised(model), file);
    compareEdited(model, before);
}

void PhysicsDialogTest::cancelAfterEditsKeepsModel()
{
    SimulationModel model;
    model.reflectionTop = 0.75;
    const QString file = serialised(model);
    PhysicsDialog dialog;
    dialog.load(model);
    // A failed step still leaves the dialog by Cancel.
    const auto edit = [&] {
        typeIntoCell(dialog, RowWave, "1000");
        typeIntoCell(dialog, RowSize1, "9");
        dialog.tabWidget4->setCurrentWidget(dialog.tab);
        dialog.radioTria->click();
        dialog.checkDispersion->click();
        dialog.checkD1->click();
        dialog.tabWidget4->setCurrentWidget(dialog.TabPage);
        dialog.sliderLeft->setValue(100);
        dialog.checkNLeft->click();
    };
    // The edits run inside the modal loop, and Cancel then closes it.
    onNextModal([&](QWidget*) {
        edit();
        QTest::mouseClick(dialog.buttonCancel, Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    // store() is never called after Cancel, so the model and its serialised text must still match
    // what load() read. The widget edits above cannot reach the model any other way.
    QCOMPARE(serialised(model), file);
    QCOMPARE(model.reflectionTop, 0.75);
    QCOMPARE(model.shape, 1);
}

void PhysicsDialogTest::helpOpensHandbookAtAnchor()
{
    // Writes a small handbook page with the anchor ss1 under the working directory, where the help
    // URL below is resolved.
    QVERIFY(QDir().mkpath(QStringLiteral("docs/en")));
    QFile page(QStringLiteral("docs/en/model.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><body><a name=\"ss1\">Physics</a></body></html>");
    page.close();

    PhysicsDialog dialog;
    dialog.show();
    // No help window is open before the first click.
    QCOMPARE(visibleHelpWindows(), 0);
    QTest::mouseClick(dialog.buttonHelp, Qt::LeftButton);
    HelpWindow* help = visibleHelpWindow();
    QVERIFY(help);
    QCOMPARE(help->objectName(), QStringLiteral("help viewer"));
    // The help window has no parent, which is why it outlives the dialog further down.
    QVERIFY(!help->parentWidget());
    const QUrl source = help->browser()->source();
    QCOMPARE(source, handbookUrl(QStringLiteral("docs/en/model.html#ss1")));
    QCOMPARE(source.fileName(), QStringLiteral("model.html"));
    QCOMPARE(source.fragment(), QStringLiteral("ss1"));
    // The local path is resolved against the current directory, so the stub page written above is
    // the one opened.
    QCOMPARE(source.toLocalFile(), QDir::current().absoluteFilePath(QStringLiteral("docs/en/model.html")));

    // A second click raises the same window.
    QTest::mouseClick(dialog.buttonHelp, Qt::LeftButton);
    QCOMPARE(visibleHelpWindows(), 1);
    QCOMPARE(visibleHelpWindow(), help);

    // Once closed, the next click opens a new one.
    QPointer<HelpWindow> closed = help;
    help->close();
    // close() schedules the deletion, and handling DeferredDelete events now lets the QPointer
    // show that the window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!closed);
    QTest::mouseClick(dialog.buttonHelp, Qt::LeftButton);
    QCOMPARE(visibleHelpWindows(), 1);
    HelpWindow* second = visibleHelpWindow();
    QVERIFY(second);
    QCOMPARE(second->browser()->source().fragment(), QStringLiteral("ss1"));

    // The help window outlives the dialog.
    dialog.close();
    QCOMPARE(visibleHelpWindows(), 1);
    second->close();
    // Deletes the second window as well, so no help window stays open for later tests.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// QTEST_MAIN creates the application and runs each private slot; the functions defined below it
// belong to the same class and run as well.
QTEST_MAIN(PhysicsDialogTest)
/// Types into a cell of the absorption table as a user would.
static void typeAbsorption(PhysicsDialog& dialog, int row, int column, const QString& text)
{
    // Uses the same editor-driven typing as the parameter table, here on the absorption panel's
    // table.
    typeIntoItem(dialog.absorptionPanel->tableAbsorption, row, column, text);
}

void PhysicsDialogTest::absorptionPageFollowsTheWallModel()
{
    SimulationModel model;
    PhysicsDialog dialog;
    editAndAccept(dialog, model, [&] {
        dialog.tabWidget4->setCurrentWidget(dialog.TabPage);
        // A default model starts on the reflection page.
        QVERIFY(dialog.radioReflection->isChecked());
        QCOMPARE(dialog.stackWalls->currentWidget(), dialog.pageReflection);
        // The absorption radio button has Alt+A as its accelerator.
        QCOMPARE(QKeySequence::mnemonic(dialog.radioAbsorption->text()), QKeySequence(Qt::ALT | Qt::Key_A));
        QTest::mouseClick(dialog.radioAbsorption, Qt::LeftButton);
        QVERIFY(dialog.radioAbsorption->isChecked());
        QCOMPARE(dialog.stackWalls->currentWidget(), static_cast<QWidget*>(dialog.absorptionPanel));
    });
    // wallModel 1 stands for absorption, as the reloaded dialog's checked button confirms.
    QCOMPARE(model.wallModel, 1);
    // Rigid until a coefficient is typed.
    QVERIFY(model.absorptionLeft.rigid());

    PhysicsDialog again;
    again.load(model);
    QVERIFY(again.radioAbsorption->isChecked());
    // Stack index 1 is the absorption panel.
    QCOMPARE(again.stackWalls->currentIndex(), 1);
}

void PhysicsDialogTest::absorptionShowsTheFormsWalls_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QStringList>("walls");
    // Each form lists its own walls: four sides for the rectangle, one rim for the circle, two
    // legs and a hypotenuse for the triangle.
    QTest::newRow("rectangle") << 1 << QStringList{"Left side", "Right side", "Top side", "Bottom side"};
    QTest::newRow("circle") << 2 << QStringList{"Rim"};
    QTest::newRow("triangle") << 3 << QStringList{"Left leg (x1 = 0)", "Bottom leg (x2 = l_2)", "Hypotenuse"};
}

void PhysicsDialogTest::absorptionShowsTheFormsWalls()
{
    QFETCH(int, shape);
    QFETCH(QStringList, walls);
    SimulationModel model;
    model.shape = shape;
    model.wallModel = 1;
    // Rim and hypotenuse values are set in every row; only the form that has that wall shows them.
    model.absorptionRim.setUniform(0.4);
    model.absorptionHypotenuse.setUniform(0.2);
    PhysicsDialog dialog;
    dialog.load(model);
    QTableWidget* table = dialog.absorptionPanel->tableAbsorption;
    // One row per wall plus a final T60 row.
    QCOMPARE(table->rowCount(), walls.size() + 1);
    for (int row = 0; row < walls.size(); ++row)
        QCOMPARE(table->verticalHeaderItem(row)->text(), walls[row]);
    QCOMPARE(table->verticalHeaderItem(walls.size())->text(), QStringLiteral("T60 (Eyring)"));
    // The T60 row shows a result and cannot be edited.
    QVERIFY(!(table->item(walls.size(), 0)->flags() & Qt::ItemIsEditable));
    if (shape == 2)
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("0.4"));
    // Exact decays are known for the rectangle alone.
    QCOMPARE(dialog.absorptionPanel->checkExact->isEnabled(), shape == 1);
}

void PhysicsDialogTest::typedAbsorptionPredictsEyring()
{
    SimulationModel model;
    model.wallModel = 1;
    PhysicsDialog dialog;
    editAndAccept(dialog, model, [&] {
        dialog.tabWidget4->setCurrentWidget(dialog.TabPage);
        // With all walls rigid nothing decays, so the prediction reads "infinite".
        QCOMPARE(dialog.absorptionPanel->predictions(), QStringList{"infinite"});
        // All four walls get 0.3, so the mean coefficient is 0.3. The numerator is 6·ln10·π·36 ≈
        // 1562.5, and the denominator is 355.77·24·0.357 ≈ 3045, giving 0.51 s.
        for (int row = 0; row < 4; ++row)
            typeAbsorption(dialog, row, 0, "0.3");
        // 6 m x 6 m, c² = 126573.98: 6·ln10·π·36 / (c·24·(−ln 0.7)).
        QCOMPARE(dialog.absorptionPanel->predictions(), QStringList{"0.51 s"});
        // The size follows at once.
        typeIntoCell(dialog, RowSize1, "12");
        // typeIntoCell switched to the Parameters tab, so the Boundary tab is made current again.
        // With x = 12, the area 72 and the walls of 36 m give 3125 / (355.77·36·0.357) ≈ 0.68 s.
        dialog.tabWidget4->setCurrentWidget(dialog.TabPage);
        QCOMPARE(dialog.absorptionPanel->predictions(), QStringList{"0.68 s"});
        // Beyond the range the wall holds the largest coefficient; text is no value.
        typeAbsorption(dialog, 0, 0, "1.7");
        // 1.7 is held at the largest coefficient, 0.95.
        QCOMPARE(dialog.absorptionPanel->tableAbsorption->item(0, 0)->text(), QStringLiteral("0.95"));
        typeAbsorption(dialog, 1, 0, "much");
        // "much" is refused, so the cell keeps the 0.3 typed before.
        QCOMPARE(dialog.absorptionPanel->tableAbsorption->item(1, 0)->text(), QStringLiteral("0.3"));
        QCheckBox* exact = dialog.absorptionPanel->checkExact;
        QCOMPARE(QKeySequence::mnemonic(exact->text()), QKeySequence(Qt::ALT | Qt::Key_X));
        // Clicks 8 pixels in from the left, on the check box indicator rather than on its text.
        QTest::mouseClick(exact, Qt::LeftButton, {}, QPoint(8, exact->height() / 2));
    });
    // Checking the exact box stores absorptionAccuracy 1.
    QCOMPARE(model.absorptionAccuracy, 1);
    QCOMPARE(model.absorptionLeft.alpha[0], 0.95);
    // Bands were never switched on, so the left wall keeps a single value.
    QVERIFY(!model.absorptionLeft.banded);
    QCOMPARE(model.absorptionRight.alpha[0], 0.3);
    QCOMPARE(model.absorptionBottom.alpha[0], 0.3);
    QCOMPARE(model.sizeX, 12.0);
}

void PhysicsDialogTest::octaveBandsAreStoredPerBand()
{
    SimulationModel model;
    model.wallModel = 1;
    model.absorptionTop.setUniform(0.25);
    PhysicsDialog dialog;
    editAndAccept(dialog, model, [&] {
        dialog.tabWidget4->setCurrentWidget(dialog.TabPage);
        // The bands box has Alt+P as its accelerator.
        QCOMPARE(QKeySequence::mnemonic(dialog.absorptionPanel->checkBands->text()), QKeySequence(Qt::ALT | Qt::Key_P));
        QTest::mouseClick(dialog.absorptionPanel->checkBands, Qt::LeftButton, {}, QPoint(8, dialog.absorptionPanel->checkBands->height() / 2));
        QVERIFY(dialog.absorptionPanel->checkBands->isChecked());
        QTableWidget* table = dialog.absorptionPanel->tableAbsorption;
        // Turning bands on shows six octave columns, from 125 Hz to 4000 Hz.
        QCOMPARE(table->columnCount(), 6);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("125 Hz"));
        QCOMPARE(table->horizontalHeaderItem(5)->text(), QStringLiteral("4000 Hz"));
        // The wall's one value stands in every band until a band is typed.
        QCOMPARE(table->item(2, 5)->text(), QStringLiteral("0.25"));
        // Row 2 is the top side and column 5 the 4000 Hz band.
        typeAbsorption(dialog, 2, 5, "0.6");
        const QStringList times = dialog.absorptionPanel->predictions();
        QCOMPARE(times.size(), 6);
        // There is one prediction per band, and the top wall absorbs more at 4000 Hz, so that
        // band's time differs.
        QVERIFY(times[0] != times[5]);
    });
    QVERIFY(model.absorptionTop.banded);
    const std::array<double, 6> top{0.25, 0.25, 0.25, 0.25, 0.25, 0.6};
    // Only band 5 was typed; the other bands keep the wall's single value, 0.25.
    QVERIFY(model.absorptionTop.alpha == top);
    // The left wall was never touched and stays rigid.
    QVERIFY(model.absorptionLeft.rigid());
}

void PhysicsDialogTest::predictionFollowsTheTyping()
{
    SimulationModel model;
    model.wallModel = 1;
    PhysicsDialog dialog;
    editAndAccept(dialog, model, [&] {
        dialog.tabWidget4->setCurrentWidget(dialog.TabPage);
        QTableWidget* table = dialog.absorptionPanel->tableAbsorption;
        // The editor is driven by hand here so the prediction can be read before the text is
        // committed.
        table->setCurrentItem(table->item(0, 0));
        table->editItem(table->item(0, 0));
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : table->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        QVERIFY(editor);
        editor->selectAll();
        // Only the left side absorbs while the user types: a mean of 0.075.
        QTest::keyClicks(editor, "0.3");
        // With only the 6 m left wall at 0.3, the mean over 24 m is 0.075. −ln(0.925) ≈ 0.078,
        // giving 1562.5 / (355.77·24·0.078) ≈ 2.35 s.
        QCOMPARE(dialog.absorptionPanel->predictions(), QStringList{"2.35 s"});
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, Qt::Key_Backspace);
        // Three backspaces empty the text, the wall counts as rigid again, and the prediction
        // returns to "infinite".
        QCOMPARE(dialog.absorptionPanel->predictions(), QStringList{"infinite"});
        QTest::keyClicks(editor, "0.3");
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits in a queued call, so events are processed before the prediction is
        // read.
        QCoreApplication::processEvents();
        QCOMPARE(dialog.absorptionPanel->predictions(), QStringList{"2.35 s"});
    });
    // Only the committed 0.3 reaches the model's left wall.
    QCOMPARE(model.absorptionLeft.alpha[0], 0.3);
}

#include "PhysicsDialogTest.moc"
