// The status-time dialog: what the status bar's time label shows and in
// which unit, loaded from a document and stored back.

#include "StatusTimeDialog.h"

#include "ViewDialogTestSupport.h"

#include <QComboBox>

// Exercises the status-time dialog through its form: texts and names, the entries of both combo
// boxes, the opening layout, the way slotChangeTime refills and enables comboUnit, and the load
// and store round trip with out-of-range values. It also covers choosing with the keyboard, OK and
// Cancel leaving the saved document byte for byte, and the context help. Each slot builds its own
// dialog, so no state passes between slots. QTest runs each _data function before its slot and
// runs the slot once per row, fetching that row's columns by name.
class StatusTimeDialogTest : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void widgets();
    void opening();
    void unitsOfEachDisplay_data();
    void unitsOfEachDisplay();
    void loadAndStore_data();
    void loadAndStore();
    void choosingADisplayBringsItsUnits();
    void displayedFramesStoreUnitZero();
    void okWithoutEditsKeepsTheDocument_data();
    void okWithoutEditsKeepsTheDocument();
    void cancelChangesNothing();
    void help();
};

namespace {

// Collects the item texts in order. An empty box gives an empty list, so comparing against
// QStringList{} also checks that the count is zero.
QStringList entries(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

} // namespace

void StatusTimeDialogTest::texts_data()
{
    addTextColumns();
    // Columns are child name, shown text, accelerator (empty for none) and buddy (empty for none);
    // each label's buddy is the combo box it names.
    QTest::newRow("groupBox1") << "groupBox1" << "Statusbar View" << "" << "";
    QTest::newRow("textLabel1") << "textLabel1" << "&Show in the Statusbar:" << "" << "comboTime";
    QTest::newRow("textLabel2") << "textLabel2" << "Show it in &Units:" << "" << "comboUnit";
    addButtonRows();
}

void StatusTimeDialogTest::texts()
{
    // Builds a fresh dialog, checks that its caption is "Simulation Time", then checks the current
    // row against it.
    checkTextRowOf<StatusTimeDialog>(QStringLiteral("Simulation Time"));
}

void StatusTimeDialogTest::widgets()
{
    StatusTimeDialog unnamed;
    // Also builds a second dialog named "time" and checks that OK is the default button.
    checkObjectNames(unnamed, QStringLiteral("StatusTimeDialog"), QStringLiteral("time"));
    QCOMPARE(entries(unnamed.comboTime),
             (QStringList{"nothing", "Calculated Frames", "Displayed Frames"}));
}

void StatusTimeDialogTest::opening()
{
    StatusTimeDialog dialog;
    // Loads default settings first, so the combos hold a document's choice when the size is
    // checked; the size must equal 503x240 expanded to minimumSizeHint.
    dialog.load(DocumentSettings());
    checkOpening(dialog, QSize(503, 240));
}

void StatusTimeDialogTest::unitsOfEachDisplay_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("current");
    // Columns are the index passed to slotChangeTime, the expected unit entries, the enabled state
    // and the current unit index; a refilled list always starts at 0.
    QTest::newRow("nothing") << 0 << QStringList{"None"} << false << 0;
    QTest::newRow("calculated frames") << 1 << QStringList{"Samples", "Seconds [sec]", "Milliseconds [ms]"}
                                       << true << 0;
    QTest::newRow("displayed frames") << 2 << QStringList{"Frames"} << false << 0;
    // Any other index empties the units and leaves them enabled as they were.
    QTest::newRow("three") << 3 << QStringList{} << true << -1;
    QTest::newRow("negative") << -1 << QStringList{} << true << -1;
}

void StatusTimeDialogTest::unitsOfEachDisplay()
{
    QFETCH(int, index);
    QFETCH(QStringList, units);
    QFETCH(bool, enabled);
    QFETCH(int, current);
    StatusTimeDialog dialog;
    // From the calculated frames' units, which are enabled.
    dialog.slotChangeTime(1);
    // Selecting "Milliseconds [ms]" first shows that the unit resets rather than persists: row
    // "calculated frames" expects index 0, not 2.
    dialog.comboUnit->setCurrentIndex(2);
    dialog.slotChangeTime(index);
    QCOMPARE(entries(dialog.comboUnit), units);
    QCOMPARE(dialog.comboUnit->isEnabled(), enabled);
    QCOMPARE(dialog.comboUnit->currentIndex(), current);

    // Other indices leave a disabled box disabled.
    dialog.slotChangeTime(0);
    // Index 7 empties the box without re-enabling it, so the enabled state after an unknown index
    // is whatever the previous known index set.
    dialog.slotChangeTime(7);
    QVERIFY(!dialog.comboUnit->isEnabled());
    QCOMPARE(dialog.comboUnit->count(), 0);
}

void StatusTimeDialogTest::loadAndStore_data()
{
    QTest::addColumn<int>("display");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("timeEntry");
    QTest::addColumn<int>("unitEntry");
    QTest::addColumn<int>("storedDisplay");
    QTest::addColumn<int>("storedUnit");
    // Columns are the loaded display and unit, the expected current entries of comboTime and
    // comboUnit, and what store writes back; for example "seconds" loads 1,1, shows entries 1,1
    // and stores 1,1.
    QTest::newRow("samples") << 1 << 0 << 1 << 0 << 1 << 0;
    QTest::newRow("seconds") << 1 << 1 << 1 << 1 << 1 << 1;
    QTest::newRow("milliseconds") << 1 << 2 << 1 << 2 << 1 << 2;
    QTest::newRow("nothing") << 0 << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("displayed frames") << 2 << 0 << 2 << 0 << 2 << 0;
    // A unit the display does not offer opens at its first unit.
    QTest::newRow("nothing in seconds") << 0 << 1 << 0 << 0 << 0 << 0;
    QTest::newRow("displayed frames in ms") << 2 << 2 << 2 << 0 << 2 << 0;
    QTest::newRow("unit beyond the list") << 1 << 5 << 1 << 0 << 1 << 0;
    QTest::newRow("negative unit") << 1 << -1 << 1 << 0 << 1 << 0;
    // A display without an entry chooses none and is kept, with its unit.
    QTest::newRow("display beyond the list") << 5 << 1 << -1 << -1 << 5 << 1;
}

void StatusTimeDialogTest::loadAndStore()
{
    QFETCH(int, display);
    QFETCH(int, unit);
    QFETCH(int, timeEntry);
    QFETCH(int, unitEntry);
    QFETCH(int, storedDisplay);
    QFETCH(int, storedUnit);
    DocumentSettings settings;
    settings.view.time.display = display;
    settings.view.time.unit = unit;
    StatusTimeDialog dialog;
    dialog.load(settings);
    QCOMPARE(dialog.comboTime->currentIndex(), timeEntry);
    QCOMPARE(dialog.comboUnit->currentIndex(), unitEntry);
    // Only calculated frames have units to choose; a fresh dialog starts at
    // "nothing", whose state an unknown display leaves as it is.
    QCOMPARE(dialog.comboUnit->isEnabled(), display == 1);
    // Stores into the same settings object, so the checks below read what store wrote, not what
    // was loaded.
    dialog.store(settings);
    QCOMPARE(settings.view.time.display, storedDisplay);
    QCOMPARE(settings.view.time.unit, storedUnit);
}

void StatusTimeDialogTest::choosingADisplayBringsItsUnits()
{
    DocumentSettings settings;
    settings.view.time.display = 0;
    settings.view.time.unit = 0;
    StatusTimeDialog dialog;
    dialog.load(settings);
    QVERIFY(!dialog.comboUnit->isEnabled());

    // Chosen with the keyboard, as a user would.
    dialog.comboTime->setFocus();
    // Down on the focused box moves from entry 0 to entry 1 and emits the change the dialog reacts
    // to, so the units fill without calling slotChangeTime directly.
    QTest::keyClick(dialog.comboTime, Qt::Key_Down);
    QCOMPARE(dialog.comboTime->currentIndex(), 1);
    QCOMPARE(entries(dialog.comboUnit), (QStringList{"Samples", "Seconds [sec]", "Milliseconds [ms]"}));
    QVERIFY(dialog.comboUnit->isEnabled());
    dialog.comboUnit->setCurrentIndex(2);
    dialog.store(settings);
    QCOMPARE(settings.view.time.display, 1);
    QCOMPARE(settings.view.time.unit, 2);

    // A second Down reaches Displayed Frames, whose only unit, Frames, is offered disabled.
    QTest::keyClick(dialog.comboTime, Qt::Key_Down);
    QCOMPARE(entries(dialog.comboUnit), QStringList{"Frames"});
    QVERIFY(!dialog.comboUnit->isEnabled());
}

void StatusTimeDialogTest::displayedFramesStoreUnitZero()
{
    DocumentSettings settings;
    settings.view.time.display = 1;
    settings.view.time.unit = 2;
    StatusTimeDialog first;
    first.load(settings);
    QCOMPARE(first.comboUnit->currentText(), QStringLiteral("Milliseconds [ms]"));
    // Switching to displayed frames replaces the unit list, so the stored unit becomes 0 and the
    // earlier 2 is lost.
    first.comboTime->setCurrentIndex(2);
    first.store(settings);
    QCOMPARE(settings.view.time.display, 2);
    QCOMPARE(settings.view.time.unit, 0);

    // Opened again, calculated frames come back in samples.
    StatusTimeDialog second;
    second.load(settings);
    // Refilling the units starts at the first entry, so Samples shows even though the document
    // once held milliseconds.
    second.comboTime->setCurrentIndex(1);
    QCOMPARE(second.comboUnit->currentText(), QStringLiteral("Samples"));
}

void StatusTimeDialogTest::okWithoutEditsKeepsTheDocument_data()
{
    QTest::addColumn<int>("display");
    QTest::addColumn<int>("unit");
    QTest::newRow("new document") << 1 << 1;
    QTest::newRow("milliseconds") << 1 << 2;
    QTest::newRow("nothing") << 0 << 0;
    QTest::newRow("displayed frames") << 2 << 0;
    // Matches loadAndStore's unknown-display row: display 9 with unit 4 must come back from OK
    // unchanged.
    QTest::newRow("display beyond the list") << 9 << 4;
}

void StatusTimeDialogTest::okWithoutEditsKeepsTheDocument()
{
    QFETCH(int, display);
    QFETCH(int, unit);
    DocumentSettings settings;
    settings.view.time.display = display;
    settings.view.time.unit = unit;
    // The helper saves the document, loads a new dialog, presses OK through exec(), stores, and
    // compares the saved bytes with those from before.
    checkOkKeepsDocument<StatusTimeDialog>(settings);
}

void StatusTimeDialogTest::cancelChangesNothing()
{
    DocumentSettings settings;
    StatusTimeDialog dialog;
    dialog.load(settings);
    checkCancelKeepsDocument<StatusTimeDialog>(dialog, settings,
                                               [](StatusTimeDialog& time) { time.comboTime->setCurrentIndex(2); });
}

void StatusTimeDialogTest::help()
{
    StatusTimeDialog dialog;
    // Writes handbook pages into the working directory and expects a top-level window at view.html
    // with anchor ss3. A second click reuses that window, and closing it clears helpWindow.
    checkContextHelp(dialog, dialog.helpWindow, QStringLiteral("docs/en/view.html#ss3"));
}

// Supplies main, which creates the application object the widgets need and runs every private slot
// in declaration order.
QTEST_MAIN(StatusTimeDialogTest)
#include "StatusTimeDialogTest.moc"
