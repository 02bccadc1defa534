// The excitation dialog driven through its widgets: every field both ways,
// choices without an entry, the point picker in the three coordinate
// systems, the count, the record combo, Cancel, the wave-file chooser and
// the context help.

#include "ExcitationDialog.h"
#include "OwnLabel.h"
#include "PointPicker.h"
#include "RecordDialogTestSupport.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>

#include <map>

namespace {

// Maps a data-row field name to a pointer to the matching double member of Excitation, so one
// table-driven test can set and read any real-valued field by name.
const std::map<QString, double Excitation::*> realFields = {
    {"circRadius", &Excitation::circRadius},
    {"impulseAmplitude", &Excitation::impulseAmplitude},
    {"frequency", &Excitation::frequency},
    {"generatorPhase", &Excitation::generatorPhase},
    {"generatorDelay", &Excitation::generatorDelay},
    {"generatorAmplitude", &Excitation::generatorAmplitude},
    {"filePeriod", &Excitation::filePeriod},
    {"x", &Excitation::x},
    {"y", &Excitation::y},
    {"radius", &Excitation::radius},
    {"phase", &Excitation::phase},
};

// Integer members, kept apart from the reals because setField has to convert the row's double
// value to int before storing it.
const std::map<QString, int Excitation::*> integerFields = {
    {"impulseLength", &Excitation::impulseLength},
    {"impulseDelay", &Excitation::impulseDelay},
    {"trainLength", &Excitation::trainLength},
    {"impulseForm", &Excitation::impulseForm},
    {"generatorForm", &Excitation::generatorForm},
    {"channel", &Excitation::channel},
    {"samplePeriodType", &Excitation::samplePeriodType},
};

// Boolean members, addressed by name in switchesBothWays; that test uses this map directly,
// without setField or field.
const std::map<QString, bool Excitation::*> switchFields = {
    {"initial", &Excitation::initial},     {"impulse", &Excitation::impulse},
    {"generator", &Excitation::generator}, {"file", &Excitation::file},
    {"area", &Excitation::area},           {"point", &Excitation::point},
    {"circ", &Excitation::circ},           {"normalize", &Excitation::normalize},
    {"trainActive", &Excitation::trainActive},
};

// Looks in the real fields first and falls back to the integer fields. An unknown name makes
// std::map::at throw std::out_of_range. Integer values are truncated, for example 10.0 becomes 10
// and -1.0 becomes -1.
void setField(Excitation& e, const QString& field, double value)
{
    if (realFields.count(field))
        e.*realFields.at(field) = value;
    else
        e.*integerFields.at(field) = static_cast<int>(value);
}

// The conditional expression mixes double and int, so an integer field comes back promoted to
// double. That lets every row compare its stored column as a double.
double field(const Excitation& e, const QString& field)
{
    return realFields.count(field) ? e.*realFields.at(field) : e.*integerFields.at(field);
}

using OpenDialog = OpenRecordDialog<ExcitationDialog>;

} // namespace

// Qt Test runs each private slot as a test function. A slot ending in _data fills the table that
// its partner reads with QFETCH, and the partner runs once per row.
class ExcitationDialogTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void textFieldsBothWays_data();
    void textFieldsBothWays();
    void fileNameBothWays();
    void switchesBothWays_data();
    void switchesBothWays();
    void choicesBothWays_data();
    void choicesBothWays();
    void pickerSetsPosition_data();
    void pickerSetsPosition();
    void markerFollowsTypedCoordinates_data();
    void markerFollowsTypedCoordinates();
    void coordinateSystemChoiceMovesMarker();
    void countTakesEffectWhenEditingEnds();
    void countFollowsFocusChange();
    void countZeroFromFileOpensAsOne();
    void switchingKeepsEditsUntilOkOrCancel_data();
    void switchingKeepsEditsUntilOkOrCancel();
    void reducedCountDropsValuesOnScreen();
    void recordComboTakesOnlyItsEntries();
    void okWithoutEditsKeepsDocument_data();
    void okWithoutEditsKeepsDocument();
    void cancelAfterEditsKeepsDocument();
    void waveFileChooser_data();
    void waveFileChooser();
    void helpOpensHandbookAtExcitations();
    void textsAsDescribed_data();
    void textsAsDescribed();
};

// Qt Test calls cleanup after every test function, so closeHelpWindows runs between tests and not
// just after the help test.
void ExcitationDialogTest::cleanup()
{
    closeHelpWindows();
}

// Each row sets one model field, expects its text in the named widget, optionally types a
// replacement, presses OK and expects the stored value. Refused input keeps the initial value.
// Out-of-range coordinates are clamped instead.
void ExcitationDialogTest::textFieldsBothWays_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("initial");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed"); // null: left alone
    QTest::addColumn<double>("stored");

    // 0.123456789 is shown with six significant digits as 0.123457; typing 0.2 stores exactly 0.2.
    QTest::newRow("circle radius") << "lineEdit32" << "circRadius" << 0.123456789 << "0.123457" << "0.2" << 0.2;
    // The shown text is rounded, but an untouched field must leave the full-precision value in the
    // model, not the text read back.
    QTest::newRow("circle radius untouched") << "lineEdit32" << "circRadius" << 0.123456789 << "0.123457" << QString() << 0.123456789;
    QTest::newRow("circle radius 0 refused") << "lineEdit32" << "circRadius" << 0.05 << "0.05" << "0" << 0.05;
    QTest::newRow("circle radius negative refused") << "lineEdit32" << "circRadius" << 0.05 << "0.05" << "-1" << 0.05;
    QTest::newRow("circle radius letters refused") << "lineEdit32" << "circRadius" << 0.05 << "0.05" << "abc" << 0.05;
    // The impulse length takes only whole numbers from 1 upward: 0, negatives and 2.5 are all
    // refused.
    QTest::newRow("impulse length") << "editLength" << "impulseLength" << 10.0 << "10" << "25" << 25.0;
    QTest::newRow("impulse length 1") << "editLength" << "impulseLength" << 10.0 << "10" << "1" << 1.0;
    QTest::newRow("impulse length 0 refused") << "editLength" << "impulseLength" << 10.0 << "10" << "0" << 10.0;
    QTest::newRow("impulse length negative refused") << "editLength" << "impulseLength" << 10.0 << "10" << "-3" << 10.0;
    QTest::newRow("impulse length fraction refused") << "editLength" << "impulseLength" << 10.0 << "10" << "2.5" << 10.0;
    QTest::newRow("impulse delay") << "editDelay" << "impulseDelay" << 0.0 << "0" << "7" << 7.0;
    QTest::newRow("impulse delay negative refused") << "editDelay" << "impulseDelay" << 3.0 << "3" << "-1" << 3.0;
    QTest::newRow("amplitude") << "editAmplitude" << "impulseAmplitude" << -13.0 << "-13" << "2.5" << 2.5;
    // nan, inf and 1e400 (too large for a double) are all refused, so the amplitude accepts only
    // finite numbers.
    QTest::newRow("amplitude nan refused") << "editAmplitude" << "impulseAmplitude" << -13.0 << "-13" << "nan" << -13.0;
    QTest::newRow("amplitude inf refused") << "editAmplitude" << "impulseAmplitude" << -13.0 << "-13" << "inf" << -13.0;
    QTest::newRow("amplitude overflow refused") << "editAmplitude" << "impulseAmplitude" << -13.0 << "-13" << "1e400" << -13.0;
    QTest::newRow("train length") << "editRepeat" << "trainLength" << 4000.0 << "4000" << "100" << 100.0;
    QTest::newRow("train length 0 refused") << "editRepeat" << "trainLength" << 4000.0 << "4000" << "0" << 4000.0;
    QTest::newRow("train length negative refused") << "editRepeat" << "trainLength" << 4000.0 << "4000" << "-5" << 4000.0;
    QTest::newRow("frequency") << "editFfrequency" << "frequency" << 440.0 << "440" << "1000.5" << 1000.5;
    QTest::newRow("frequency letters refused") << "editFfrequency" << "frequency" << 440.0 << "440" << "x" << 440.0;
    QTest::newRow("generator phase") << "editFphase" << "generatorPhase" << 0.0 << "0" << "1.5" << 1.5;
    QTest::newRow("generator delay") << "editFdelay" << "generatorDelay" << 2.0 << "2" << "10" << 10.0;
    QTest::newRow("generator amplitude") << "editFamplitude" << "generatorAmplitude" << 1.0 << "1" << "0.5" << 0.5;
    QTest::newRow("generator amplitude nan refused") << "editFamplitude" << "generatorAmplitude" << 1.0 << "1" << "nan" << 1.0;
    // The sample period is stored in seconds and shown in milliseconds: 0.0025 s shows as 2.5, and
    // typing 4 stores 0.004 s.
    QTest::newRow("sample period in ms") << "editT" << "filePeriod" << 0.0025 << "2.5" << "4" << 0.004;
    // 1/44100 s is about 0.0226757 ms when shown with six digits. Leaving it untouched keeps the
    // exact quotient.
    QTest::newRow("sample period default") << "editT" << "filePeriod" << 1.0 / 44100 << "0.0226757" << QString() << 1.0 / 44100;
    QTest::newRow("sample period 0 refused") << "editT" << "filePeriod" << 0.0025 << "2.5" << "0" << 0.0025;
    QTest::newRow("sample period negative refused") << "editT" << "filePeriod" << 0.0025 << "2.5" << "-1" << 0.0025;
    QTest::newRow("sample period letters refused") << "editT" << "filePeriod" << 0.0025 << "2.5" << "ms" << 0.0025;
    QTest::newRow("x") << "lineEdit8" << "x" << 3.14159265 << "3.14159" << "7.5" << 7.5;
    QTest::newRow("x untouched") << "lineEdit8" << "x" << 3.14159265 << "3.14159" << QString() << 3.14159265;
    // Here out-of-range values are clamped, not refused: x above 10 becomes 10, y below 0 becomes
    // 0, and a phase above 6.28 becomes 6.28.
    QTest::newRow("x above 10") << "lineEdit8" << "x" << 5.0 << "5" << "12" << 10.0;
    QTest::newRow("y below 0") << "lineEdit9" << "y" << 5.0 << "5" << "-2" << 0.0;
    QTest::newRow("radius") << "lineEdit10" << "radius" << 1.0 << "1" << "4" << 4.0;
    QTest::newRow("phase above 6.28") << "lineEdit11" << "phase" << 1.0 << "1" << "7" << 6.28;
    QTest::newRow("phase letters refused") << "lineEdit11" << "phase" << 1.0 << "1" << "pi" << 1.0;
}

// editAndAccept checks the shown text, types the row's text unless it is null, and presses OK.
// QCOMPARE on doubles is a fuzzy comparison, so 4 ms typed and 0.004 s stored compare equal.
void ExcitationDialogTest::textFieldsBothWays()
{
    QFETCH(QString, widget);
    QFETCH(QString, field);
    QFETCH(double, initial);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(double, stored);

    SimulationModel model;
    setField(model.excitations[0], field, initial);
    OpenDialog open(model);
    open.editAndAccept(widget, shown, typed, model);
    // The :: prefix is needed because the QFETCH variable named field hides the helper function of
    // the same name.
    QCOMPARE(::field(model.excitations[0], field), stored);
}

// The file name is a std::string in the model but a QString in the line edit, so the text is
// checked in both directions.
void ExcitationDialogTest::fileNameBothWays()
{
    SimulationModel model;
    model.excitations[0].fileName = "sounds/hit.wav";
    OpenDialog open(model);
    QCOMPARE(open.dialog.editFile->text(), QString("sounds/hit.wav"));
    typeInto(open.dialog.editFile, "other.wav");
    QVERIFY(open.ok(model));
    QCOMPARE(model.excitations[0].fileName, std::string("other.wav"));
}

// Builds two rows per checkbox, one off to on and one on to off. The nine boxes give eighteen
// rows.
void ExcitationDialogTest::switchesBothWays_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("initial");
    const std::pair<const char*, const char*> boxes[] = {
        {"checkBox3", "initial"}, {"checkBox4", "impulse"},       {"checkBox15", "generator"},
        {"checkBox5", "file"},    {"checkBox2", "area"},          {"checkBox1", "point"},
        {"checkCircular", "circ"}, {"checkEnergy", "normalize"}, {"checkBox7", "trainActive"},
    };
    for (const auto& [widget, field] : boxes) {
        // addRow formats the row name printf-style; field is a const char* here, which %s expects.
        QTest::addRow("%s off to on", field) << widget << field << false;
        QTest::addRow("%s on to off", field) << widget << field << true;
    }
}

// Sets the flag through its member pointer, checks that the box shows it, toggles the box by a
// user-style click and expects OK to store the inverse.
void ExcitationDialogTest::switchesBothWays()
{
    QFETCH(QString, widget);
    QFETCH(QString, field);
    QFETCH(bool, initial);
    SimulationModel model;
    model.excitations[0].*switchFields.at(field) = initial;
    OpenDialog open(model);
    // findChild looks the box up by object name; the QVERIFY fails the row if no such checkbox
    // exists.
    auto* box = open.dialog.findChild<QCheckBox*>(widget);
    QVERIFY(box);
    QCOMPARE(box->isChecked(), initial);
    // click() both toggles the box and emits its signals, unlike setChecked, so the dialog reacts
    // as it would to a mouse click.
    box->click();
    QVERIFY(open.ok(model));
    QCOMPARE(model.excitations[0].*switchFields.at(field), !initial);
}

// The rows cover values with and without an entry. The impulse combo has five entries, 0 to 4, so
// 5 selects none and is kept unless the user picks another. The same holds for channel 2 against
// two channel entries, and for unknown function and interval values.
void ExcitationDialogTest::choicesBothWays_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("shown");  // entry index or button id, -1 none
    QTest::addColumn<int>("chosen"); // -1: the user chooses nothing
    QTest::addColumn<int>("stored");

    QTest::newRow("impulse form") << "comboImpulse" << "impulseForm" << 2 << 2 << 4 << 4;
    QTest::newRow("impulse form kept") << "comboImpulse" << "impulseForm" << 1 << 1 << -1 << 1;
    QTest::newRow("one sine period has no entry") << "comboImpulse" << "impulseForm" << 5 << -1 << -1 << 5;
    QTest::newRow("one sine period replaced") << "comboImpulse" << "impulseForm" << 5 << -1 << 0 << 0;
    // A negative form also shows no entry; with no choice made it survives OK unchanged as -1.
    QTest::newRow("negative impulse form") << "comboImpulse" << "impulseForm" << -1 << -1 << -1 << -1;
    QTest::newRow("function type") << "comboFtype" << "generatorForm" << 3 << 3 << 1 << 1;
    QTest::newRow("unknown function type") << "comboFtype" << "generatorForm" << 9 << -1 << -1 << 9;
    QTest::newRow("wave-file channel") << "comboBox3" << "channel" << 1 << 1 << 0 << 0;
    QTest::newRow("third wave-file channel") << "comboBox3" << "channel" << 2 << -1 << -1 << 2;
    QTest::newRow("third wave-file channel replaced") << "comboBox3" << "channel" << 2 << -1 << 1 << 1;
    QTest::newRow("sample interval") << "buttonGroupT" << "samplePeriodType" << 2 << 2 << 0 << 0;
    QTest::newRow("sample interval kept") << "buttonGroupT" << "samplePeriodType" << 1 << 1 << -1 << 1;
    QTest::newRow("unknown sample interval") << "buttonGroupT" << "samplePeriodType" << 4 << -1 << -1 << 4;
    QTest::newRow("unknown sample interval replaced") << "buttonGroupT" << "samplePeriodType" << 4 << -1 << 1 << 1;
}

// The widget name can belong either to a combo box or to a button group. Each case has its own
// check of the shown selection, and the stored int is compared as a double because field returns a
// double.
void ExcitationDialogTest::choicesBothWays()
{
    QFETCH(QString, widget);
    QFETCH(QString, field);
    QFETCH(int, initial);
    QFETCH(int, shown);
    QFETCH(int, chosen);
    QFETCH(int, stored);

    SimulationModel model;
    setField(model.excitations[0], field, initial);
    OpenDialog open(model);
    // findChild returns null when the name belongs to the button group, so the else branch handles
    // the radio buttons.
    if (auto* box = open.dialog.findChild<QComboBox*>(widget)) {
        QCOMPARE(box->currentIndex(), shown);
        // With chosen -1 the user touches nothing, so OK must not replace a value the widget could
        // not show.
        if (chosen >= 0)
            choose(box, chosen);
    } else {
        auto* group = open.dialog.findChild<QButtonGroup*>(widget);
        QVERIFY(group);
        // checkedId is -1 when no button of the group is checked, which is what the rows expect
        // for values without a button.
        QCOMPARE(group->checkedId(), shown);
        if (chosen >= 0)
            group->button(chosen)->click();
    }
    QVERIFY(open.ok(model));
    QCOMPARE(::field(model.excitations[0], field), double(stored));
}

// Shape numbers 1, 2 and 3 select cartesian, polar and triangular, matching comboBox4 entries 0 to
// 2. The picker sets only some coordinates; the rest keep the 6, 7, 3, 1 placed by placeRecord.
void ExcitationDialogTest::pickerSetsPosition_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QStringList>("fields"); // x, y, radius, phase
    QTest::addColumn<QList<double>>("position");
    QTest::addColumn<QPoint>("marker");

    // Pressing 10 pixels above the polar centre, (60, 43) against (60, 53), gives atan2(-10, 0) =
    // -1.5708. Adding 6.283 gives about 4.7122, the phase the row expects.
    const double above = std::atan2(-10.0, 0.0) + 6.283;
    // In the cartesian and triangular rows the marker sits at (10·x + 6, 10·y − 2): x 0, y 5 gives
    // (6, 48).
    QTest::newRow("cartesian") << 1 << QPoint(5, 53) << QStringList{"0", "5", "3", "1"}
                               << QList<double>{0.0, 5.0, 3.0, 1.0} << QPoint(6, 48);
    QTest::newRow("polar centre") << 2 << QPoint(60, 53) << QStringList{"6", "7", "0", "0"}
                                  << QList<double>{6.0, 7.0, 0.0, 0.0} << QPoint(56, 48);
    QTest::newRow("polar above the centre") << 2 << QPoint(60, 43) << QStringList{"6", "7", "2", "4.7122"}
                                            << QList<double>{6.0, 7.0, 2.0, above} << QPoint(56, 39);
    QTest::newRow("triangular") << 3 << QPoint(90, 23) << QStringList{"2", "2", "3", "1"}
                                << QList<double>{2.0, 2.0, 3.0, 1.0} << QPoint(26, 18);
}

// Opens the dialog in the row's coordinate system, clicks the picture, then checks the four texts,
// the marker position, and the record written by OK.
void ExcitationDialogTest::pickerSetsPosition()
{
    QFETCH(int, shape);
    QFETCH(QPoint, press);
    QFETCH(QStringList, fields);
    QFETCH(QList<double>, position);
    QFETCH(QPoint, marker);

    SimulationModel model;
    model.shape = shape;
    Excitation& e = model.excitations[0];
    placeRecord(e, 6.0, 7.0, 3.0, 1.0);
    OpenDialog open(model);
    ExcitationDialog& d = open.dialog;
    QCOMPARE(d.coordinateSystem(), shape);
    QCOMPARE(d.comboBox4->currentIndex(), shape - 1);
    // The Point tab is made current so the picture and marker are on the shown page. isVisible on
    // the marker is true only if all its ancestors are visible.
    d.tabWidget2->setCurrentWidget(d.TabPage_3);
    QTest::mouseClick(d.pixmapSystem, Qt::LeftButton, {}, press);
    QCOMPARE((QStringList{d.lineEdit8->text(), d.lineEdit9->text(), d.lineEdit10->text(), d.lineEdit11->text()}),
             fields);
    QCOMPARE(d.pixmapPointer->pos(), marker);
    QVERIFY(d.pixmapPointer->isVisible());
    QVERIFY(open.ok(model));
    QCOMPARE(positionOf(e), position);
}

// Empty strings leave a field alone. Fields not typed keep a fresh model's values, 5 and 5 for x
// and y and 0 for radius and phase. Clamping maps 12 to 10, -1 to 0, radius 20 to 10 and phase -3
// to 0.
void ExcitationDialogTest::markerFollowsTypedCoordinates_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QStringList>("typed"); // x, y, radius, phase; empty: left alone
    QTest::addColumn<QPoint>("marker");
    QTest::addColumn<QList<double>>("position");

    QTest::newRow("cartesian") << 1 << QStringList{"0", "5", "", ""} << QPoint(6, 48)
                               << QList<double>{0.0, 5.0, 0.0, 0.0};
    QTest::newRow("cartesian clamped") << 1 << QStringList{"12", "-1", "", ""} << QPoint(106, -2)
                                       << QList<double>{10.0, 0.0, 0.0, 0.0};
    // Polar markers use centre (56, 48) and 5 pixels per unit of radius: radius 2 at phase π lands
    // at (46, 48), and radius 10 at phase 0 at (106, 48).
    QTest::newRow("polar") << 2 << QStringList{"", "", "2", "3.14159265"} << QPoint(46, 48)
                           << QList<double>{5.0, 5.0, 2.0, 3.14159265};
    QTest::newRow("polar clamped") << 2 << QStringList{"", "", "20", "-3"} << QPoint(106, 48)
                                   << QList<double>{5.0, 5.0, 10.0, 0.0};
    QTest::newRow("triangular") << 3 << QStringList{"2", "8", "", ""} << QPoint(26, 78)
                                << QList<double>{2.0, 8.0, 0.0, 0.0};
}

// Typing alone must move the marker and update the dialog's working record. Until OK, the model
// changes only when OK is pressed.
void ExcitationDialogTest::markerFollowsTypedCoordinates()
{
    QFETCH(int, shape);
    QFETCH(QStringList, typed);
    QFETCH(QPoint, marker);
    QFETCH(QList<double>, position);

    SimulationModel model;
    model.shape = shape;
    OpenDialog open(model);
    ExcitationDialog& d = open.dialog;
    // The order x, y, radius, phase matches the typed column of the data rows.
    const std::array<QLineEdit*, 4> fields = {d.lineEdit8, d.lineEdit9, d.lineEdit10, d.lineEdit11};
    typeCoordinates(fields, typed);
    // The marker follows at once, and the record holds the clamped values.
    QCOMPARE(d.pixmapPointer->pos(), marker);
    QCOMPARE(positionOf(d.records()[0]), position);
    // The fields keep what was typed until the excitation is shown again.
    for (int i = 0; i < 4; ++i) {
        // Clamped fields still show what was typed: typing 12 leaves "12" in the field while the
        // record holds 10.
        if (!typed[i].isEmpty())
            QCOMPARE(fields[static_cast<size_t>(i)]->text(), typed[i]);
    }
    QVERIFY(open.ok(model));
    QCOMPARE(positionOf(model.excitations[0]), position);
}

// Changing the coordinate system re-places the same stored point: radius 2 at phase π gives the
// polar marker (46, 48). Cartesian-style x 2, y 8 gives (26, 78) in the triangle, and the picture
// is swapped each time.
void ExcitationDialogTest::coordinateSystemChoiceMovesMarker()
{
    SimulationModel model;
    placeRecord(model.excitations[0], 2.0, 8.0, 2.0, 3.14159265);
    OpenDialog open(model);
    ExcitationDialog& d = open.dialog;
    QCOMPARE(d.pixmapPointer->pos(), QPoint(26, 78));
    choose(d.comboBox4, 1);
    QCOMPARE(d.coordinateSystem(), int(PointPicker::Polar));
    QCOMPARE(d.pixmapPointer->pos(), QPoint(46, 48));
    // QPixmap has no equality operator, so both pictures are converted to QImage, which compares
    // pixel by pixel.
    QCOMPARE(d.pixmapSystem->pixmap().toImage(), PointPicker::picture(PointPicker::Polar).toImage());
    choose(d.comboBox4, 2);
    QCOMPARE(d.coordinateSystem(), int(PointPicker::Triangular));
    QCOMPARE(d.pixmapPointer->pos(), QPoint(26, 78));
    QCOMPARE(d.pixmapSystem->pixmap().toImage(), PointPicker::picture(PointPicker::Triangular).toImage());
    // A press now picks in the triangle.
    QTest::mouseClick(d.pixmapSystem, Qt::LeftButton, {}, QPoint(90, 23));
    QCOMPARE(d.lineEdit8->text(), QString("2"));
    QCOMPARE(d.lineEdit9->text(), QString("2"));
}

// The count changes only when editing ends. The record combo gets one entry per excitation, and
// the current record stays on the first.
void ExcitationDialogTest::countTakesEffectWhenEditingEnds()
{
    SimulationModel model;
    model.excitationCount = 2;
    OpenDialog open(model);
    ExcitationDialog& d = open.dialog;
    QCOMPARE(entries(d.comboBox1), (QStringList{"1", "2"}));

    // Keystrokes alone change nothing: typing 10 passes through 1.
    typeInto(d.editNumber, "10");
    QCOMPARE(d.count(), 2);
    QCOMPARE(d.comboBox1->count(), 2);
    // Enter applies it and the dialog stays open for the new excitations.
    QTest::keyClick(d.editNumber, Qt::Key_Return);
    QCOMPARE(d.count(), 10);
    QCOMPARE(d.comboBox1->count(), 10);
    QVERIFY(d.isVisible());
    QCOMPARE(d.current(), 0);

    // Each pair is typed text and the resulting count: text that is not a number, or is below 1,
    // gives 1; 999 is capped at 50.
    const std::pair<QString, int> typed[] = {{"0", 1}, {"abc", 1}, {"-4", 1}, {"999", 50}, {"7", 7}};
    for (const auto& [text, count] : typed) {
        // The keypad Enter key is used here, while Return was used above; both end the edit.
        typeAndEnter(d.editNumber, text, Qt::Key_Enter);
        QCOMPARE(d.count(), count);
        QCOMPARE(d.comboBox1->count(), count);
        // The field is rewritten with the applied count, so "abc" or "999" is replaced by the
        // number actually used.
        QCOMPARE(d.editNumber->text(), QString::number(count));
    }

    // OK takes a count still being typed.
    typeInto(d.editNumber, "3");
    QVERIFY(open.ok(model));
    QCOMPARE(model.excitationCount, 3);
}

// Moving focus away from the count field applies a typed count, just as Enter does; a fresh model
// starts with a count of 1.
void ExcitationDialogTest::countFollowsFocusChange()
{
    SimulationModel model;
    OpenDialog open(model);
    ExcitationDialog& d = open.dialog;
    // Focus changes and their focus-out handling need an active window, so the test waits for
    // activation before moving focus.
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.editNumber->setFocus();
    typeInto(d.editNumber, "4");
    QCOMPARE(d.count(), 1);
    d.lineEdit32->setFocus();
    QCOMPARE(d.count(), 4);
    QCOMPARE(entries(d.comboBox1), (QStringList{"1", "2", "3", "4"}));
}

// A count of 0 read from a document must open as one excitation, with the first record's values
// shown. OK then writes a count of 1.
void ExcitationDialogTest::countZeroFromFileOpensAsOne()
{
    SimulationModel written;
    written.excitationCount = 0;
    written.excitations[0].impulseLength = 33;
    SimulationModel model;
    // The model written with count 0 is serialised and read back, so the count comes from reading
    // a document.
    QVERIFY(readDocumentBytes(documentBytes(written), model));
    QCOMPARE(model.excitationCount, 0);
    model.excitations[0].impulseLength = 33; // a file of count 0 holds no excitation blocks

    OpenDialog open(model);
    ExcitationDialog& d = open.dialog;
    QCOMPARE(d.count(), 1);
    QCOMPARE(d.editNumber->text(), QString("1"));
    QCOMPARE(entries(d.comboBox1), QStringList{"1"});
    QCOMPARE(d.current(), 0);
    QCOMPARE(d.editLength->text(), QString("33"));
    typeInto(d.editLength, "44");
    QVERIFY(open.ok(model));
    QCOMPARE(model.excitationCount, 1);
    QCOMPARE(model.excitations[0].impulseLength, 44);
}

void ExcitationDialogTest::switchingKeepsEditsUntilOkOrCancel_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

// Each record keeps its own unsaved edits while the record combo switches between them. Cancel
// discards all of them; OK stores them for the records that remain after the count is lowered to
// 2.
void ExcitationDialogTest::switchingKeepsEditsUntilOkOrCancel()
{
    QFETCH(bool, accept);
    SimulationModel model;
    model.excitationCount = 3;
    // The serialised bytes before opening are the reference for the Cancel branch, covering every
    // field at once.
    const QByteArray before = documentBytes(model);
    OpenDialog open(model);
    ExcitationDialog& d = open.dialog;

    typeInto(d.editLength, "20");
    QTest::mouseClick(d.pixmapSystem, Qt::LeftButton, {}, QPoint(30, 23));
    choose(d.comboBox1, 1);
    QCOMPARE(d.current(), 1);
    // Record 1 shows its own untouched values, length 10 and x 5, not the edits just made on
    // record 0.
    QCOMPARE(d.editLength->text(), QString("10"));
    QCOMPARE(d.lineEdit8->text(), QString("5"));
    typeInto(d.editLength, "30");
    d.checkBox15->click();
    choose(d.comboBox1, 0);
    QCOMPARE(d.editLength->text(), QString("20"));
    QCOMPARE(d.lineEdit8->text(), QString("2"));
    QCOMPARE(d.lineEdit9->text(), QString("2"));
    // Lowering the count from 3 to 2 keeps records 0 and 1 with their edits.
    typeAndEnter(d.editNumber, "2");

    if (!accept) {
        d.buttonCancel->click();
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(documentBytes(model), before);
        return;
    }
    QVERIFY(open.ok(model));
    QCOMPARE(model.excitationCount, 2);
    QCOMPARE(model.excitations[0].impulseLength, 20);
    QCOMPARE(model.excitations[0].x, 2.0);
    QCOMPARE(model.excitations[1].impulseLength, 30);
    QVERIFY(model.excitations[1].generator);
    QVERIFY(!model.excitations[0].generator);
}

// Lowering the count below the shown record moves the dialog to record 0 and drops the unsaved 77.
// The model's third element stays 10, since it is not written.
void ExcitationDialogTest::reducedCountDropsValuesOnScreen()
{
    SimulationModel model;
    model.excitationCount = 3;
    OpenDialog open(model);
    ExcitationDialog& d = open.dialog;
    choose(d.comboBox1, 2);
    typeInto(d.editLength, "77");
    typeAndEnter(d.editNumber, "2");
    QCOMPARE(d.current(), 0);
    QCOMPARE(d.comboBox1->currentText(), QString("1"));
    QCOMPARE(d.editLength->text(), QString("10"));
    QVERIFY(open.ok(model));
    QCOMPARE(model.excitations[2].impulseLength, 10);
    QCOMPARE(model.excitations[0].impulseLength, 10);
}

// The record combo's own text field may choose only an existing entry. An unknown number leaves
// the list and selection unchanged, and Enter there does not close the dialog.
void ExcitationDialogTest::recordComboTakesOnlyItsEntries()
{
    SimulationModel model;
    model.excitationCount = 3;
    model.excitations[1].impulseLength = 22;
    OpenDialog open(model);
    ExcitationDialog& d = open.dialog;
    QLineEdit* typed = d.comboBox1->lineEdit();

    typeAndEnter(typed, "7");
    QCOMPARE(entries(d.comboBox1), (QStringList{"1", "2", "3"}));
    QCOMPARE(d.current(), 0);
    QCOMPARE(d.comboBox1->currentText(), QString("1"));
    QVERIFY(d.isVisible());

    // Typing an existing entry selects it: "2" is index 1, which shows that record's length 22.
    typeAndEnter(typed, "2");
    QCOMPARE(entries(d.comboBox1), (QStringList{"1", "2", "3"}));
    QCOMPARE(d.current(), 1);
    QCOMPARE(d.editLength->text(), QString("22"));
    QVERIFY(d.isVisible());
}

void ExcitationDialogTest::okWithoutEditsKeepsDocument_data()
{
    // addExampleRows supplies the example column. An empty name means a freshly built model, as
    // the QVERIFY below shows.
    addExampleRows();
}

void ExcitationDialogTest::okWithoutEditsKeepsDocument()
{
    QFETCH(QString, example);
    SimulationModel model;
    // Empty example means a default model; otherwise the named example must read successfully.
    QVERIFY(example.isEmpty() || readExample(example, model));
    // Values with more digits than the dialog shows stay as they are.
    model.excitations[0].circRadius = 0.0123456789;
    model.excitations[0].x = 1.0 / 3.0;
    model.excitations[0].filePeriod = 1.0 / 48000;
    const QByteArray before = documentBytes(model);
    OpenDialog open(model);
    QVERIFY(open.ok(model));
    QCOMPARE(documentBytes(model), before);
    QCOMPARE(model.excitations[0].x, 1.0 / 3.0);
    // OK alone must not open the wave file.
    QVERIFY(!model.excitations[0].soundFile.isOpen());
}

// Cancel must undo every kind of edit: count, switch, text, file name, record switch and picker.
// The serialised document is compared to the snapshot.
void ExcitationDialogTest::cancelAfterEditsKeepsDocument()
{
    SimulationModel model;
    QVERIFY(readExample("wave-file.m3k", model));
    const QByteArray before = documentBytes(model);
    OpenDialog open(model);
    ExcitationDialog& d = open.dialog;
    typeAndEnter(d.editNumber, "4");
    d.checkBox1->click();
    typeInto(d.editAmplitude, "9");
    typeInto(d.editFile, "elsewhere.wav");
    // Index 3 exists only because the count was raised to 4 above.
    choose(d.comboBox1, 3);
    typeInto(d.lineEdit9, "1");
    QTest::mouseClick(d.pixmapSystem, Qt::LeftButton, {}, QPoint(40, 40));
    d.buttonCancel->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(documentBytes(model), before);
}

void ExcitationDialogTest::waveFileChooser_data()
{
    QTest::addColumn<bool>("pick");
    QTest::newRow("file chosen") << true;
    QTest::newRow("chooser cancelled") << false;
}

// Runs the chooser from the file button. A picked file replaces the name in the field and, after
// OK, in the model; a cancelled chooser keeps "start.wav".
void ExcitationDialogTest::waveFileChooser()
{
    QFETCH(bool, pick);
    const QString wave = examplePath("pluck.wav");
    SimulationModel model;
    model.excitations[0].fileName = "start.wav";
    OpenDialog open(model);
    ExcitationDialog& d = open.dialog;
    // The null QString makes the chooser end as cancelled; otherwise it returns the example wave
    // path.
    useWaveFileChooser(d.buttonFile, pick ? wave : QString());
    QCOMPARE(d.editFile->text(), pick ? wave : QString("start.wav"));
    QVERIFY(open.ok(model));
    QCOMPARE(QString::fromStdString(model.excitations[0].fileName), pick ? wave : QString("start.wav"));
    // Choosing a file opens nothing; the run does.
    QVERIFY(!model.excitations[0].soundFile.isOpen());
}

// Passes the help button, the dialog's helpWindow member and the expected string "ss2" to the
// shared help check.
void ExcitationDialogTest::helpOpensHandbookAtExcitations()
{
    SimulationModel model;
    OpenDialog open(model);
    checkModelHelp(open.dialog.buttonHelp, open.dialog.helpWindow, QString("ss2"));
}

// The expected texts must match letter for letter, including the ampersands that mark keyboard
// mnemonics.
void ExcitationDialogTest::textsAsDescribed_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("text");
    QTest::newRow("label count") << "textLabel1" << "Absolute &Number of Excitations:";
    QTest::newRow("label current") << "textLabel2" << "Current Setting for &Excitation Number:";
    QTest::newRow("initial hit") << "checkBox3" << "&Initial Hit (via Initial Condition)";
    QTest::newRow("circular area") << "checkCircular" << "Circular Area with &Radius (m):";
    QTest::newRow("energy") << "checkEnergy" << "Normali&ze Energy to A\u00B2T";
    QTest::newRow("repeat") << "textLabel7" << "&Repeat Impulse after (in Samples):";
    QTest::newRow("phase") << "textLabel2_2" << "&Phase in Radians (0.0 - 6.28):";
    QTest::newRow("channel") << "textLabel9" << "Use Channel N&umber (if it exsists):";
    QTest::newRow("manual interval") << "radioT3" << "manually set Sample Intervall to (in ms):";
    QTest::newRow("file button") << "buttonFile" << ". . .";
    QTest::newRow("angle") << "textLabel13" << "angle phi (0-6.28):";
    QTest::newRow("help") << "buttonHelp" << "&Help";
    QTest::newRow("ok") << "buttonOk" << "&OK";
    QTest::newRow("cancel") << "buttonCancel" << "&Cancel";
}

// Uses a dialog built without a model. The combo entries and tab titles are checked on every row;
// they fix the index meanings that the other tests rely on.
void ExcitationDialogTest::textsAsDescribed()
{
    QFETCH(QString, widget);
    QFETCH(QString, text);
    ExcitationDialog d;
    QCOMPARE(d.objectName(), QString("ExcitationDialog"));
    QCOMPARE(d.windowTitle(), QString("Excitation"));
    QWidget* found = d.findChild<QWidget*>(widget);
    QVERIFY(found);
    // Every named widget is a label or a button (checkboxes and radio buttons derive from
    // QAbstractButton), so one of the two casts applies.
    const QString shown = qobject_cast<QLabel*>(found) ? qobject_cast<QLabel*>(found)->text()
                                                         : qobject_cast<QAbstractButton*>(found)->text();
    QCOMPARE(shown, text);
    QCOMPARE(entries(d.comboImpulse),
             (QStringList{"Delta - Impulse", "Rectangular", "Triangular", "sin(x)/x", "sin\u00B2(x)"}));
    QCOMPARE(entries(d.comboFtype), (QStringList{"Sine", "Cosine", "Rectangular", "Triangular"}));
    QCOMPARE(entries(d.comboBox3), (QStringList{"0 (left)", "1 (right)"}));
    QCOMPARE(entries(d.comboBox4), (QStringList{"cartesian", "polar", "triangular"}));
    const QStringList tabs = {"General", "Impulse", "Function", "Wave-File", "Point"};
    for (int i = 0; i < tabs.size(); ++i)
        QCOMPARE(d.tabWidget2->tabText(i), tabs[i]);
    QCOMPARE(d.buttonHelp->shortcut(), QKeySequence(Qt::Key_F1));
    // OK is the default button, yet Return in the count or record field did not close the dialog
    // in the tests above.
    QVERIFY(d.buttonOk->isDefault());
}

// QTEST_MAIN creates the application object and runs every test slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ExcitationDialogTest)
#include "ExcitationDialogTest.moc"
