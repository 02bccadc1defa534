// The mesh-grid dialog: resolution, amplification, point of view, flat view
// and display, loaded from a document and stored back.

#include "MeshgridDialog.h"

#include "ModelValidation.h"
#include "ViewDialogTestSupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include <cmath>
#include <limits>

// Several cases pass a SimulationModel as well as the document: the amplification is read from and
// written to the model, while resolution, display, perspective and flat view live in the document.
class MeshgridDialogTest : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void objectNameAndTabOrder();
    void opening();
    void perspective_data();
    void perspective();
    void amplification_data();
    void amplification();
    void display_data();
    void display();
    void flatViewGreysTheSlider();
    void resolution_data();
    void resolution();
    void resolutionStopsAtTheEngineLimit();
    void okWithoutEditsKeepsTheDocument_data();
    void okWithoutEditsKeepsTheDocument();
    void cancelChangesNothing();
    void help();
};

// Labels with a mnemonic name the widget they focus, for example &Resolution focuses
// spinResolution; the check box and radio buttons carry their own Alt shortcut instead.
void MeshgridDialogTest::texts_data()
{
    addTextColumns();
    QTest::newRow("groupBox1") << "groupBox1" << "Grid" << "" << "";
    QTest::newRow("textLabel1") << "textLabel1" << "Minimum &Resolution of the Meshgrid" << "" << "spinResolution";
    QTest::newRow("buttonGroupView") << "buttonGroupView" << "View" << "" << "";
    QTest::newRow("textLabel1_2") << "textLabel1_2" << "&Amplification of the Oscillation" << "" << "editAmplification";
    QTest::newRow("textLabel2") << "textLabel2" << "Point of &View (close <-> far)" << "" << "slider1";
    QTest::newRow("checkBox1") << "checkBox1" << "&Flat View / no Perspective" << "Alt+F" << "";
    QTest::newRow("radioLines") << "radioLines" << "Display the Grid as a &Wire-Frame" << "Alt+W" << "";
    QTest::newRow("radioVertex") << "radioVertex" << "Create a Solid &Surface" << "Alt+S" << "";
    addButtonRows();
}

void MeshgridDialogTest::texts()
{
    checkTextRowOf<MeshgridDialog>(QStringLiteral("Meshgrid Properties"));
}

void MeshgridDialogTest::objectNameAndTabOrder()
{
    MeshgridDialog unnamed;
    checkObjectNames(unnamed, QStringLiteral("MeshgridDialog"), QStringLiteral("grid"));

    // A fresh dialog shows 32 before any load; the document default of 128 appears only after
    // load(), as resolution_data shows.
    QCOMPARE(unnamed.spinResolution->value(), 32);
    QCOMPARE(unnamed.slider1->orientation(), Qt::Horizontal);
    // The group gives radioLines id 0 and radioVertex id 1, the same codes that
    // settings.net.display holds for wire frame and surface.
    QVERIFY(unnamed.viewButtons->exclusive());
    QCOMPARE(unnamed.viewButtons->id(unnamed.radioLines), 0);
    QCOMPARE(unnamed.viewButtons->id(unnamed.radioVertex), 1);

    // Each widget must hand the focus straight to the next one in this list when Tab is pressed.
    const QList<QWidget*> order = {unnamed.spinResolution, unnamed.editAmplification, unnamed.slider1,
                                   unnamed.buttonOk, unnamed.buttonCancel, unnamed.buttonHelp};
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
        // The spin box's own line edit takes the focus within it.
        QWidget* next = order[i]->nextInFocusChain();
        // Besides the spin box's children, widgets that take no focus, such as labels, are
        // skipped, so only the next focusable widget is compared.
        while (next->parentWidget() == order[i] || next->focusPolicy() == Qt::NoFocus)
            next = next->nextInFocusChain();
        QCOMPARE(next, order[i + 1]);
    }
}

void MeshgridDialogTest::opening()
{
    MeshgridDialog dialog;
    // A const default model is enough here because load() only reads it.
    const SimulationModel model;
    dialog.load(DocumentSettings(), model);
    checkOpening(dialog, QSize(485, 416));
}

// The slider holds the perspective in tenths over 20..250, that is 2.0 to 25.0; load() clamps into
// that range and drops the rest of a tenth, so 30.0 and 1e300 show 250 and store 25.0, 6.15 shows
// 61 and stores 6.1, and NaN or a negative lands on 20.
void MeshgridDialogTest::perspective_data()
{
    QTest::addColumn<double>("perspective");
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("stored");
    QTest::newRow("default") << 6.1 << 61 << 6.1;
    QTest::newRow("nearest") << 2.0 << 20 << 2.0;
    QTest::newRow("farthest") << 25.0 << 250 << 25.0;
    QTest::newRow("above the range") << 30.0 << 250 << 25.0;
    QTest::newRow("below the range") << 1.0 << 20 << 2.0;
    QTest::newRow("negative") << -5.0 << 20 << 2.0;
    QTest::newRow("truncated") << 6.15 << 61 << 6.1;
    QTest::newRow("2.3") << 2.3 << 23 << 2.3;
    QTest::newRow("24.9") << 24.9 << 249 << 24.9;
    QTest::newRow("huge") << 1e300 << 250 << 25.0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 20 << 2.0;
}

void MeshgridDialogTest::perspective()
{
    QFETCH(double, perspective);
    QFETCH(int, position);
    QFETCH(double, stored);
    DocumentSettings settings;
    settings.view.perspective = perspective;
    SimulationModel model;
    MeshgridDialog dialog;
    dialog.load(settings, model);
    QCOMPARE(dialog.slider1->minimum(), 20);
    QCOMPARE(dialog.slider1->maximum(), 250);
    QCOMPARE(dialog.slider1->value(), position);
    dialog.store(settings, model);
    QCOMPARE(settings.view.perspective, stored);

    // A move of the slider by the user is stored in tenths.
    dialog.slider1->triggerAction(QAbstractSlider::SliderSingleStepSub);
    // One step down from 61 gives 60, stored as 6.0; at 20 the slider cannot go lower, so 2.0
    // stays.
    dialog.store(settings, model);
    QCOMPARE(settings.view.perspective, position == 20 ? 2.0 : (position - 1) / 10.0);
}

// accepted says whether amplification() takes the text; zero, negative zero, NaN, infinity, an
// overflowing exponent, letters and an empty text are all refused, and store() then keeps the old
// 1.5.
void MeshgridDialogTest::amplification_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("stored");
    // The model's amplification is 1.5 before.
    QTest::newRow("number") << "2.5" << true << 2.5;
    QTest::newRow("exponent") << "1e-3" << true << 0.001;
    QTest::newRow("negative") << "-4" << true << -4.0;
    QTest::newRow("blanks around") << " 3 " << true << 3.0;
    QTest::newRow("letters") << "abc" << false << 1.5;
    QTest::newRow("empty") << "" << false << 1.5;
    QTest::newRow("zero") << "0" << false << 1.5;
    QTest::newRow("negative zero") << "-0.0" << false << 1.5;
    QTest::newRow("nan") << "nan" << false << 1.5;
    QTest::newRow("inf") << "inf" << false << 1.5;
    QTest::newRow("overflow") << "1e999" << false << 1.5;
}

void MeshgridDialogTest::amplification()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(double, stored);
    DocumentSettings settings;
    SimulationModel model;
    model.amplification = 1.5;
    MeshgridDialog dialog;
    dialog.load(settings, model);
    // load() shows the model's 1.5 as the plain text 1.5.
    QCOMPARE(dialog.editAmplification->text(), QStringLiteral("1.5"));

    // Selecting all first makes the typed keys replace the loaded text.
    dialog.editAmplification->selectAll();
    QTest::keyClicks(dialog.editAmplification, typed);
    // keyClicks with an empty string types nothing and would leave the selected 1.5, so the text
    // is cleared explicitly.
    if (typed.isEmpty())
        dialog.editAmplification->clear();
    // The other changes go through whatever the amplification text says.
    dialog.checkBox1->click();
    dialog.radioLines->click();

    // -99 marks an untouched out-parameter: when the text is refused, amplification() must not
    // write through the pointer.
    double value = -99.0;
    QCOMPARE(dialog.amplification(&value), accepted);
    QCOMPARE(value, accepted ? stored : -99.0);
    dialog.store(settings, model);
    // The model changes only for accepted text, while flat view and the wire frame are stored
    // either way.
    QCOMPARE(model.amplification, stored);
    QCOMPARE(settings.view.flat, true);
    QCOMPARE(settings.net.display, 0);
}

void MeshgridDialogTest::display_data()
{
    QTest::addColumn<int>("display");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<int>("stored");
    QTest::newRow("wire frame") << 0 << "radioLines" << 0;
    QTest::newRow("surface") << 1 << "radioVertex" << 1;
    // Any non-zero code draws a surface; with no button for it, it is kept.
    QTest::newRow("code without a button") << 5 << "" << 5;
    // A negative code also has no button and is likewise kept.
    QTest::newRow("negative code") << -1 << "" << -1;
}

void MeshgridDialogTest::display()
{
    QFETCH(int, display);
    QFETCH(QString, checked);
    QFETCH(int, stored);
    DocumentSettings settings;
    settings.net.display = display;
    SimulationModel model;
    MeshgridDialog dialog;
    dialog.radioVertex->setChecked(true); // a previous state that load must replace
    dialog.load(settings, model);
    // For codes 5 and -1 neither button ends up checked, since checked is empty for those rows.
    QCOMPARE(dialog.radioLines->isChecked(), checked == QLatin1String("radioLines"));
    QCOMPARE(dialog.radioVertex->isChecked(), checked == QLatin1String("radioVertex"));
    dialog.store(settings, model);
    QCOMPARE(settings.net.display, stored);

    // A click replaces even a code without a button by that button's id: 1 for the surface, then 0
    // for the wire frame.
    dialog.radioVertex->click();
    dialog.store(settings, model);
    QCOMPARE(settings.net.display, 1);
    dialog.radioLines->click();
    // The group is exclusive, so checking radioLines unchecks radioVertex.
    QVERIFY(!dialog.radioVertex->isChecked());
    dialog.store(settings, model);
    QCOMPARE(settings.net.display, 0);
}

// Flat view disables the perspective slider, whether it is set by load() or by a click, and unflat
// re-enables it.
void MeshgridDialogTest::flatViewGreysTheSlider()
{
    DocumentSettings settings;
    settings.view.flat = true;
    SimulationModel model;
    MeshgridDialog dialog;
    dialog.load(settings, model);
    QVERIFY(dialog.checkBox1->isChecked());
    QVERIFY(!dialog.slider1->isEnabled());

    dialog.checkBox1->click();
    QVERIFY(dialog.slider1->isEnabled());
    // Position 100 is in tenths, so it is stored below as 10.0.
    dialog.slider1->setValue(100);
    dialog.checkBox1->click();
    QVERIFY(!dialog.slider1->isEnabled());
    // The greyed-out position is still stored.
    dialog.store(settings, model);
    QCOMPARE(settings.view.flat, true);
    QCOMPARE(settings.view.perspective, 10.0);

    settings.view.flat = false;
    // load() must set the slider's enabled state from the document, not keep the one left by the
    // earlier clicks.
    dialog.load(settings, model);
    QVERIFY(!dialog.checkBox1->isChecked());
    QVERIFY(dialog.slider1->isEnabled());
    dialog.store(settings, model);
    QCOMPARE(settings.view.flat, false);
}

// load() clamps the resolution into 1..RunLimits::kMaxResolution: 0 shows 1, while 9999 and
// anything past the limit show the limit.
void MeshgridDialogTest::resolution_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("shown");
    QTest::newRow("default") << 128 << 128;
    QTest::newRow("smallest") << 1 << 1;
    QTest::newRow("engine limit") << RunLimits::kMaxResolution << RunLimits::kMaxResolution;
    QTest::newRow("beyond the limit") << RunLimits::kMaxResolution + 1 << RunLimits::kMaxResolution;
    QTest::newRow("old maximum") << 9999 << RunLimits::kMaxResolution;
    QTest::newRow("zero") << 0 << 1;
}

void MeshgridDialogTest::resolution()
{
    QFETCH(int, resolution);
    QFETCH(int, shown);
    DocumentSettings settings;
    settings.net.resolution = resolution;
    SimulationModel model;
    MeshgridDialog dialog;
    dialog.load(settings, model);
    QCOMPARE(dialog.spinResolution->value(), shown);
    QCOMPARE(dialog.resolution(), shown);

    // The resolution is the command's to take over, never store()'s.
    dialog.spinResolution->setValue(64);
    QCOMPARE(dialog.resolution(), 64);
    dialog.store(settings, model);
    // Even after the spin box moved to 64, store() leaves settings.net.resolution at the loaded
    // value, clamped or not.
    QCOMPARE(settings.net.resolution, resolution);
}

void MeshgridDialogTest::resolutionStopsAtTheEngineLimit()
{
    MeshgridDialog dialog;
    // The spin box's range is what bounds the resolution, from 1 up to the engine limit.
    QCOMPARE(dialog.spinResolution->minimum(), 1);
    QCOMPARE(dialog.spinResolution->maximum(), RunLimits::kMaxResolution);

    dialog.spinResolution->setValue(RunLimits::kMaxResolution - 1);
    // Stepping up from one below the limit reaches it, and a further step stays there.
    dialog.spinResolution->stepUp();
    QCOMPARE(dialog.resolution(), RunLimits::kMaxResolution);
    dialog.spinResolution->stepUp();
    QCOMPARE(dialog.resolution(), RunLimits::kMaxResolution);

    // Typed beyond the limit: the spin box does not take it.
    dialog.show();
    // The dialog is shown and the spin box focused so that the typed keys reach its editor, and
    // Return commits them.
    dialog.spinResolution->setFocus();
    dialog.spinResolution->selectAll();
    QTest::keyClicks(dialog.spinResolution, QStringLiteral("9999"));
    QTest::keyClick(dialog.spinResolution, Qt::Key_Return);
    // Only the range is asserted; the exact value left after the refused digits is not pinned
    // down.
    QVERIFY(dialog.resolution() <= RunLimits::kMaxResolution);
    QVERIFY(dialog.resolution() >= 1);
    dialog.hide();
}

// Each row holds values the widgets may not show exactly, such as amplification 0.333333 or 1.5e-7
// and display code 3 with no button, yet OK must save the same bytes.
void MeshgridDialogTest::okWithoutEditsKeepsTheDocument_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("display");
    QTest::addColumn<double>("perspective");
    QTest::addColumn<bool>("flat");
    QTest::addColumn<double>("amplification");
    QTest::newRow("new document") << 128 << 1 << 6.1 << false << 1.0;
    QTest::newRow("wire frame, flat") << 1024 << 0 << 2.3 << true << 0.333333;
    QTest::newRow("far, tiny amplification") << 7 << 1 << 24.9 << false << 1.5e-7;
    QTest::newRow("code without a button") << 64 << 3 << 12.0 << false << -2.0;
}

void MeshgridDialogTest::okWithoutEditsKeepsTheDocument()
{
    QFETCH(int, resolution);
    QFETCH(int, display);
    QFETCH(double, perspective);
    QFETCH(bool, flat);
    QFETCH(double, amplification);
    DocumentSettings settings;
    settings.net.resolution = resolution;
    settings.net.display = display;
    settings.view.perspective = perspective;
    settings.view.flat = flat;
    SimulationModel model;
    model.amplification = amplification;
    // The serialised bytes taken before the dialog runs are compared with those after OK and
    // store(), so any field that store() alters shows up.
    const QByteArray before = savedDocument(settings, model);

    MeshgridDialog dialog;
    dialog.load(settings, model);
    // execPressingOk returns the result of exec(), which must be Accepted.
    QCOMPARE(execPressingOk(dialog), int(QDialog::Accepted));
    dialog.store(settings, model);
    // resolution() still reports the document's value, since nothing was edited.
    QCOMPARE(dialog.resolution(), resolution);
    QCOMPARE(savedDocument(settings, model), before);
}

void MeshgridDialogTest::cancelChangesNothing()
{
    DocumentSettings settings;
    SimulationModel model;
    MeshgridDialog dialog;
    dialog.load(settings, model);
    // The lambda changes every widget; after Cancel the document must still match what was loaded.
    checkCancelKeepsDocument<MeshgridDialog>(dialog, settings, model, [](MeshgridDialog& grid) {
        grid.spinResolution->setValue(300);
        grid.editAmplification->setText(QStringLiteral("7"));
        grid.slider1->setValue(200);
        grid.checkBox1->click();
        grid.radioLines->click();
    });
    // The model must keep its default 1.0 even though 7 was typed, so Cancel must not reach the
    // model either.
    QCOMPARE(model.amplification, 1.0);
}

void MeshgridDialogTest::help()
{
    MeshgridDialog dialog;
    // Help for this dialog points at this anchor of the model page.
    checkContextHelp(dialog, dialog.helpWindow, QStringLiteral("docs/en/model.html#ss4"));
}

QTEST_MAIN(MeshgridDialogTest)
#include "MeshgridDialogTest.moc"
