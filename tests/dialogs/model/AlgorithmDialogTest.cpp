// The algorithm dialog: loading from a model and the document settings,
// editing through its widgets and storing back with the limits, the rules
// that keep the order controls consistent, and context help.

#include "AlgorithmDialog.h"

#include "ContextHelp.h"
#include "ModalDriver.h"
#include "ModelDialogTestSupport.h"
#include "ModelValidation.h"
#include "OwnSpinBox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextStream>

#include <functional>

namespace {

/// The model fields the dialog writes, by name, as real numbers.
double fieldValue(const SimulationModel& model, const QString& name)
{
    // Each name is matched in turn and the member is returned widened to double; a name not listed
    // reaches qFatal, which ends the whole run, so a misspelt field in a data table or in kFields
    // fails loudly instead of comparing garbage.
    if (name == "maxHarmonics") return model.maxHarmonics;
    if (name == "maxOrderX") return model.maxOrderX;
    if (name == "maxOrderY") return model.maxOrderY;
    if (name == "cutoffFrequency") return model.cutoffFrequency;
    if (name == "sampleRate") return model.sampleRate;
    if (name == "downsample") return model.downsample;
    if (name == "harmonicsChoice") return model.harmonicsChoice;
    if (name == "discretization") return model.discretization;
    qFatal("no field %s", qPrintable(name));
}

// The same eight names fieldValue knows; compareEdited walks this list, so a further field the
// dialog writes must be added here and in fieldValue alike.
const char* const kFields[] = {"maxHarmonics", "maxOrderX", "maxOrderY", "cutoffFrequency", "sampleRate",
                               "downsample", "harmonicsChoice", "discretization"};

/// Every field the dialog may write compared exactly (the document file
/// keeps only six digits), then the whole document.
void compareEdited(const SimulationModel& actual, const DocumentSettings& actualSettings,
                   const SimulationModel& expected, const DocumentSettings& expectedSettings)
{
    // Doubles are compared with != on purpose and printed with 17 significant digits, enough to
    // show two values that differ only in the last bit, which the serialised comparison below
    // would hide.
    for (const char* name : kFields) {
        const double a = fieldValue(actual, name);
        const double e = fieldValue(expected, name);
        if (a != e)
            QFAIL(qPrintable(QStringLiteral("%1 is %2, expected %3").arg(name).arg(a, 0, 'g', 17).arg(e, 0, 'g', 17)));
    }
    // The all-frames flag is checked on its own first so a mismatch there gets a precise message
    // before the coarser whole-document comparison.
    QCOMPARE(actualSettings.view.allframes, expectedSettings.view.allframes);
    QCOMPARE(serialised(actualSettings, actual), serialised(expectedSettings, expected));
}

/// Types `text` into a line edit or spin box as a user would, then leaves it.
void typeInto(QWidget* field, const QString& text)
{
    // A spin box is not itself a QLineEdit, so its embedded editor is looked up as a child and the
    // keys are sent there, while focus and enabled state are checked on the outer widget.
    auto* edit = qobject_cast<QLineEdit*>(field);
    if (!edit)
        edit = field->findChild<QLineEdit*>();
    // A QVERIFY here returns only from this helper, not from the calling test; callers that go on
    // must check QTest::currentTestFailed, as editAndAccept does.
    QVERIFY(field->isEnabled());
    field->setFocus();
    QVERIFY(field->hasFocus());
    // Selecting everything first makes the typed text replace the old entry; for an empty string
    // keyClicks sends nothing, so Backspace clears the selection instead.
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    // Tab moves focus to the next control, so the field is left the way a user confirms an entry;
    // the check afterwards proves focus really moved and the entry was not just typed.
    QTest::keyClick(edit, Qt::Key_Tab);
    QVERIFY(!field->hasFocus());
}

/// Loads, shows, runs `edit`, presses OK and stores.
void editAndAccept(AlgorithmDialog& dialog, SimulationModel& model, DocumentSettings& settings,
                   const std::function<void()>& edit)
{
    // The dialog is loaded before it is shown, so the widgets already hold the model's values when
    // the edit steps start.
    dialog.load(model, settings);
    showActive(dialog);
    // showActive reports failure through QTest, not by return value, so the test state is polled
    // here to stop before editing a dialog that never became active.
    if (QTest::currentTestFailed())
        return;
    edit();
    if (QTest::currentTestFailed())
        return;
    // OK is pressed with a real mouse click so the accept path is the one a user takes; store is
    // reached only after the result is confirmed as Accepted.
    QTest::mouseClick(dialog.buttonOk, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    dialog.store(model, settings);
}

} // namespace

// Each private slot is one test run by QTest; a slot ending in _data builds the table of rows its
// partner slot is run against, one run per row.
class AlgorithmDialogTest : public QObject {
    Q_OBJECT

private slots:
    void captionsAndTexts_data();
    void captionsAndTexts();
    void startsWithDescribedLayout();

    void loadShowsModel_data();
    void loadShowsModel();
    void typedFieldIsStored_data();
    void typedFieldIsStored();
    void refusedTextShownAgain();
    void choicesAreStored_data();
    void choicesAreStored();

    void equalOrdersFollow();
    void harmonicsFollowOrders();
    void ordersFollowTyping();
    void allFramesSwitchesSubsampling();

    void okWithoutEditsKeepsDocument_data();
    void okWithoutEditsKeepsDocument();
    void cancelAfterEditsKeepsDocument();

    void helpOpensHandbookAtAnchor();
};

// Each row pairs an object name with its exact caption; the row is named after the object so a
// failure names the widget. Ampersands mark Qt shortcut letters and stay part of the expected
// text.
void AlgorithmDialogTest::captionsAndTexts_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("text");
    QTest::newRow("buttonGroupHarmonics") << "buttonGroupHarmonics" << "Harmonics";
    QTest::newRow("textLabel1") << "textLabel1" << "&Maximum Number of Harmonics:";
    QTest::newRow("radioButton1") << "radioButton1" << "Choose Harmonics according to their Ord&er";
    // The font tags are kept verbatim in the caption; startsWithDescribedLayout separately checks
    // that such labels render as rich text, so the markup becomes a subscript rather than literal
    // text.
    QTest::newRow("textLabel3_2") << "textLabel3_2" << "Order in x<font size=\"-2\">1</font>";
    QTest::newRow("textLabel4_2") << "textLabel4_2" << "Order in x<font size=\"-2\">2</font>";
    QTest::newRow("checkEqual") << "checkEqual" << "equal";
    QTest::newRow("checkSetMax") << "checkSetMax" << "Set Number of Harmonics accordingly";
    QTest::newRow("radioButton2") << "radioButton2" << "Sort Harmonics by &Frequency";
    QTest::newRow("textLabel2") << "textLabel2" << "Maximum allowed Frequency:";
    QTest::newRow("radioButton3") << "radioButton3" << "Sort Harmonics by &Amplitude";
    QTest::newRow("groupBox2") << "groupBox2" << "Discretization";
    QTest::newRow("textLabel3") << "textLabel3" << "&Type of Discretization";
    QTest::newRow("textLabel4") << "textLabel4" << "&Number of Frames per Second";
    QTest::newRow("textLabel5") << "textLabel5" << "&Displayed Frames Subsampling Factor";
    QTest::newRow("checkAllFrames") << "checkAllFrames" << "Display all Calculated F&rames";
    QTest::newRow("buttonHelp") << "buttonHelp" << "&Help";
    QTest::newRow("buttonOk") << "buttonOk" << "&OK";
    QTest::newRow("buttonCancel") << "buttonCancel" << "&Cancel";
}

void AlgorithmDialogTest::captionsAndTexts()
{
    // The row's object and text columns are checked against a freshly made AlgorithmDialog by the
    // shared helper.
    checkCaptionRow<AlgorithmDialog>();
}

void AlgorithmDialogTest::startsWithDescribedLayout()
{
    AlgorithmDialog dialog;
    QCOMPARE(dialog.objectName(), QStringLiteral("AlgorithmDialog"));
    // Passing a name as the second constructor argument replaces the default object name, so both
    // the default and an explicit name are checked.
    QCOMPARE(AlgorithmDialog(nullptr, QStringLiteral("mine")).objectName(), QStringLiteral("mine"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Algorithm Options"));
    QVERIFY(dialog.isSizeGripEnabled());
    // Only lower bounds are checked, since the size grip and the platform style may make the
    // dialog larger than its designed size.
    QVERIFY(dialog.width() >= 511 && dialog.height() >= 606);
    QCOMPARE(dialog.windowModality(), Qt::NonModal);

    // The button ids are the harmonicsChoice codes: frequency is 0, amplitude 1, order 2, matching
    // the loadShowsModel rows where choice 2 checks radioButton1.
    QCOMPARE(dialog.harmonicsButtons->id(dialog.radioButton2), 0);
    QCOMPARE(dialog.harmonicsButtons->id(dialog.radioButton3), 1);
    QCOMPARE(dialog.harmonicsButtons->id(dialog.radioButton1), 2);
    QVERIFY(dialog.harmonicsButtons->exclusive());
    // Both order spin boxes run from 0 to 999; a loaded order of 1500 therefore shows as 999, as
    // the "orders beyond the spin boxes" row expects.
    for (OwnSpinBox* spin : {dialog.spinX1, dialog.spinX2}) {
        QCOMPARE(spin->minimum(), 0);
        QCOMPARE(spin->maximum(), 999);
        QVERIFY(spin->minimumWidth() >= 91);
    }
    // With "equal" checked by default the second order is disabled, and with all frames checked
    // the subsampling field is disabled; later tests rely on both couplings.
    QVERIFY(dialog.spinX1->isEnabled());
    QVERIFY(!dialog.spinX2->isEnabled());
    QVERIFY(dialog.checkEqual->isChecked());
    QVERIFY(!dialog.checkSetMax->isChecked());
    QVERIFY(dialog.checkAllFrames->isChecked());
    QVERIFY(!dialog.editFramesPerT->isEnabled());
    QCOMPARE(dialog.comboDisType->count(), 2);
    // Combo index 0 is impulse-invariant and index 1 bilinear; the loaded discretization codes 1
    // and 2 land on these indices, and any other code leaves the combo at -1.
    QCOMPARE(dialog.comboDisType->itemText(0), QStringLiteral("Impuls-Inv."));
    QCOMPARE(dialog.comboDisType->itemText(1), QStringLiteral("Bilinear"));
    // The buddies make each label's shortcut letter move focus to the field it names.
    QCOMPARE(dialog.textLabel1->buddy(), dialog.editMaxNumber);
    QCOMPARE(dialog.textLabel3->buddy(), dialog.comboDisType);
    QCOMPARE(dialog.textLabel4->buddy(), dialog.editCalcPerT);
    QCOMPARE(dialog.textLabel5->buddy(), dialog.editFramesPerT);
    QCOMPARE(dialog.textLabel3_2->textFormat(), Qt::RichText);
    QVERIFY(dialog.buttonOk->isDefault());
    QCOMPARE(dialog.buttonHelp->shortcut(), QKeySequence(Qt::Key_F1));
}

void AlgorithmDialogTest::loadShowsModel_data()
{
    QTest::addColumn<double>("sampleRate");
    QTest::addColumn<int>("downsample");
    QTest::addColumn<bool>("allFrames");
    QTest::addColumn<int>("maxHarmonics");
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("orderX");
    QTest::addColumn<int>("orderY");
    QTest::addColumn<double>("cutoff");
    QTest::addColumn<int>("discretization");
    // What the widgets show: frames per second, subsampling, maximum number,
    // checked button, spin boxes, "equal", "accordingly", cut-off, combo.
    QTest::addColumn<QString>("framesText");
    QTest::addColumn<QString>("subsamplingText");
    QTest::addColumn<QString>("maxText");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<int>("spinX1");
    QTest::addColumn<int>("spinX2");
    QTest::addColumn<bool>("equal");
    QTest::addColumn<bool>("setMax");
    QTest::addColumn<QString>("cutoffText");
    QTest::addColumn<int>("comboIndex");

    // The cut-off 0.4999 × 22050 = 11022.795 is shown with six significant digits as "11022.8".
    // Orders 512 and 512 are equal, so "equal" is checked, but their product 262144 differs from
    // 999999, so "accordingly" stays off.
    QTest::newRow("default model") << 22050.0 << 1 << true << 999999 << 0 << 512 << 512 << 0.4999 * 22050.0 << 1
                                   << "22050" << "1" << "999999" << "radioButton2" << 512 << 512 << true << false
                                   << "11022.8" << 0;
    // Orders 20 and 30 differ, so "equal" is off, and 600 = 20 × 30, so "accordingly" is on;
    // choice 2 checks the order button.
    QTest::newRow("orders 20 and 30, 600 harmonics")
        << 22050.0 << 1 << true << 600 << 2 << 20 << 30 << 8000.0 << 1 << "22050" << "1" << "600" << "radioButton1"
        << 20 << 30 << false << true << "8000" << 0;
    // 12 × 12 = 144, so both check boxes come up checked.
    QTest::newRow("equal orders, product") << 22050.0 << 1 << true << 144 << 2 << 12 << 12 << 8000.0 << 1 << "22050"
                                           << "1" << "144" << "radioButton1" << 12 << 12 << true << true << "8000"
                                           << 0;
    // 44100.01 is shown rounded up to a tenth as "44100.1", while the cut-off 12345.678 is shown
    // to six significant digits as "12345.7"; with all frames off the subsampling 4 is shown and
    // its field enabled.
    QTest::newRow("rate rounded up to a tenth") << 44100.01 << 4 << false << 5000 << 1 << 512 << 512 << 12345.678
                                                << 2 << "44100.1" << "4" << "5000" << "radioButton3" << 512 << 512
                                                << true << false << "12345.7" << 1;
    QTest::newRow("orders beyond the spin boxes") << 8000.0 << 1 << true << 999999 << 0 << 1500 << 1500 << 100.0 << 1
                                                  << "8000" << "1" << "999999" << "radioButton2" << 999 << 999 << true
                                                  << false << "100" << 0;
    // Codes outside the known sets check no radio button (the empty object name) and leave the
    // combo with no current item, index -1.
    QTest::newRow("unknown choice and discretisation") << 8000.0 << 1 << true << 999999 << 5 << 512 << 512 << 100.0
                                                       << 3 << "8000" << "1" << "999999" << "" << 512 << 512 << true
                                                       << false << "100" << -1;
}

void AlgorithmDialogTest::loadShowsModel()
{
    QFETCH(double, sampleRate);
    QFETCH(int, downsample);
    QFETCH(bool, allFrames);
    QFETCH(int, maxHarmonics);
    QFETCH(int, choice);
    QFETCH(int, orderX);
    QFETCH(int, orderY);
    QFETCH(double, cutoff);
    QFETCH(int, discretization);
    QFETCH(QString, framesText);
    QFETCH(QString, subsamplingText);
    QFETCH(QString, maxText);
    QFETCH(QString, checked);
    QFETCH(int, spinX1);
    QFETCH(int, spinX2);
    QFETCH(bool, equal);
    QFETCH(bool, setMax);
    QFETCH(QString, cutoffText);
    QFETCH(int, comboIndex);
    SimulationModel model;
    model.sampleRate = sampleRate;
    model.downsample = downsample;
    model.maxHarmonics = maxHarmonics;
    model.harmonicsChoice = choice;
    model.maxOrderX = orderX;
    model.maxOrderY = orderY;
    model.cutoffFrequency = cutoff;
    model.discretization = discretization;
    DocumentSettings settings;
    settings.view.allframes = allFrames;

    AlgorithmDialog dialog;
    dialog.load(model, settings);
    QCOMPARE(dialog.editCalcPerT->text(), framesText);
    QCOMPARE(dialog.editFramesPerT->text(), subsamplingText);
    QCOMPARE(dialog.checkAllFrames->isChecked(), allFrames);
    QCOMPARE(dialog.editFramesPerT->isEnabled(), !allFrames);
    QCOMPARE(dialog.editMaxNumber->text(), maxText);
    // With no button checked checkedButton is null, so it is mapped to an empty name to match the
    // "" rows instead of being dereferenced.
    QCOMPARE(dialog.harmonicsButtons->checkedButton() ? dialog.harmonicsButtons->checkedButton()->objectName()
                                                      : QString(),
             checked);
    QCOMPARE(dialog.spinX1->value(), spinX1);
    QCOMPARE(dialog.spinX2->value(), spinX2);
    QCOMPARE(dialog.checkEqual->isChecked(), equal);
    // The second spin box is enabled exactly when "equal" is off, whatever the loaded orders were.
    QCOMPARE(dialog.spinX2->isEnabled(), !equal);
    QCOMPARE(dialog.checkSetMax->isChecked(), setMax);
    QCOMPARE(dialog.editFMax->text(), cutoffText);
    QCOMPARE(dialog.comboDisType->currentIndex(), comboIndex);
}

void AlgorithmDialogTest::typedFieldIsStored_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("stored");
    // Loaded: 5000 harmonics, orders 20 and 30, cut-off 11022.795 Hz,
    // 22050.05 frames per second, subsampling 2.
    const double limit = 1000.0 * 1000.0;
    QTest::newRow("maximum 600") << "editMaxNumber" << "600" << "maxHarmonics" << 600.0;
    // Zero, negative, unreadable and empty entries for the maximum are all stored as 1, the floor,
    // not as the loaded 5000.
    QTest::newRow("maximum 0") << "editMaxNumber" << "0" << "maxHarmonics" << 1.0;
    QTest::newRow("maximum negative") << "editMaxNumber" << "-7" << "maxHarmonics" << 1.0;
    QTest::newRow("maximum letters") << "editMaxNumber" << "many" << "maxHarmonics" << 1.0;
    QTest::newRow("maximum empty") << "editMaxNumber" << "" << "maxHarmonics" << 1.0;
    QTest::newRow("maximum at the limit") << "editMaxNumber" << "1000000" << "maxHarmonics" << limit;
    QTest::newRow("maximum above the limit") << "editMaxNumber" << "2000000" << "maxHarmonics" << limit;
    QTest::newRow("maximum beyond an int") << "editMaxNumber" << "99999999999" << "maxHarmonics" << limit;
    QTest::newRow("maximum hugely negative") << "editMaxNumber" << "-99999999999" << "maxHarmonics" << 1.0;
    QTest::newRow("order x1 12") << "spinX1" << "12" << "maxOrderX" << 12.0;
    // The spin boxes accept 0, but an order of 0 is stored as 1.
    QTest::newRow("order x1 0") << "spinX1" << "0" << "maxOrderX" << 1.0;
    QTest::newRow("order x2 999") << "spinX2" << "999" << "maxOrderY" << 999.0;
    QTest::newRow("order x2 0") << "spinX2" << "0" << "maxOrderY" << 1.0;
    QTest::newRow("cut-off 8000") << "editFMax" << "8000" << "cutoffFrequency" << 8000.0;
    QTest::newRow("cut-off exponent") << "editFMax" << "1.5e4" << "cutoffFrequency" << 15000.0;
    // A negative cut-off is stored as 0, but text that is not a finite number keeps the loaded
    // 0.4999 × 22050.
    QTest::newRow("cut-off negative") << "editFMax" << "-3" << "cutoffFrequency" << 0.0;
    QTest::newRow("cut-off letters") << "editFMax" << "high" << "cutoffFrequency" << 0.4999 * 22050.0;
    QTest::newRow("cut-off nan") << "editFMax" << "nan" << "cutoffFrequency" << 0.4999 * 22050.0;
    QTest::newRow("cut-off inf") << "editFMax" << "inf" << "cutoffFrequency" << 0.4999 * 22050.0;
    QTest::newRow("cut-off empty") << "editFMax" << "" << "cutoffFrequency" << 0.4999 * 22050.0;
    // Rates are stored rounded up to a tenth, so 44100.01 becomes 44100.1; 0 and negative rates
    // become 0.001, while 0.00001 rounds up to 0.1. Unreadable, NaN and overflowing text keep the
    // loaded 22050.05.
    QTest::newRow("rate 44100.01") << "editCalcPerT" << "44100.01" << "sampleRate" << 44100.1;
    QTest::newRow("rate 44100") << "editCalcPerT" << "44100" << "sampleRate" << 44100.0;
    QTest::newRow("rate 0") << "editCalcPerT" << "0" << "sampleRate" << 0.001;
    QTest::newRow("rate negative") << "editCalcPerT" << "-5" << "sampleRate" << 0.001;
    QTest::newRow("rate tiny rounds up") << "editCalcPerT" << "0.00001" << "sampleRate" << 0.1;
    QTest::newRow("rate letters") << "editCalcPerT" << "fast" << "sampleRate" << 22050.05;
    QTest::newRow("rate nan") << "editCalcPerT" << "nan" << "sampleRate" << 22050.05;
    QTest::newRow("rate overflow") << "editCalcPerT" << "1e999" << "sampleRate" << 22050.05;
    // For subsampling, zero, negative, fractional, unreadable and empty text all keep the loaded
    // 2; large values, even beyond an int, are capped at RunLimits::kMaxDownsample.
    QTest::newRow("subsampling 3") << "editFramesPerT" << "3" << "downsample" << 3.0;
    QTest::newRow("subsampling 0") << "editFramesPerT" << "0" << "downsample" << 2.0;
    QTest::newRow("subsampling negative") << "editFramesPerT" << "-2" << "downsample" << 2.0;
    QTest::newRow("subsampling fraction") << "editFramesPerT" << "2.5" << "downsample" << 2.0;
    QTest::newRow("subsampling letters") << "editFramesPerT" << "all" << "downsample" << 2.0;
    QTest::newRow("subsampling empty") << "editFramesPerT" << "" << "downsample" << 2.0;
    QTest::newRow("subsampling at the limit") << "editFramesPerT" << "1000000" << "downsample"
                                              << double(RunLimits::kMaxDownsample);
    QTest::newRow("subsampling above the limit") << "editFramesPerT" << "5000000" << "downsample"
                                                 << double(RunLimits::kMaxDownsample);
    QTest::newRow("subsampling beyond an int") << "editFramesPerT" << "99999999999" << "downsample"
                                               << double(RunLimits::kMaxDownsample);
}

void AlgorithmDialogTest::typedFieldIsStored()
{
    QFETCH(QString, widget);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    QFETCH(double, stored);
    SimulationModel model;
    model.maxHarmonics = 5000;
    // Orders 20 and 30 differ, so "equal" loads unchecked and the second spin box can be typed
    // into; all frames off likewise enables the subsampling field, which typeInto requires.
    model.harmonicsChoice = 2;
    model.maxOrderX = 20;
    model.maxOrderY = 30;
    model.sampleRate = 22050.05;
    model.downsample = 2;
    DocumentSettings settings;
    settings.view.allframes = false;
    SimulationModel expected;
    // The expected model is copied before the dialog runs, so it holds the loaded values for every
    // field the row does not edit.
    expected.copyFrom(model);
    const DocumentSettings expectedSettings = settings;

    AlgorithmDialog dialog;
    // The widget is found by the object name from the row, so one test body covers all five
    // editable fields.
    editAndAccept(dialog, model, settings, [&] { typeInto(dialog.findChild<QWidget*>(widget), typed); });
    QCOMPARE(fieldValue(model, field), stored);
    // Nothing else changed.
    if (field == "maxHarmonics") expected.maxHarmonics = model.maxHarmonics;
    if (field == "maxOrderX") expected.maxOrderX = model.maxOrderX;
    if (field == "maxOrderY") expected.maxOrderY = model.maxOrderY;
    if (field == "cutoffFrequency") expected.cutoffFrequency = model.cutoffFrequency;
    if (field == "sampleRate") expected.sampleRate = model.sampleRate;
    if (field == "downsample") expected.downsample = model.downsample;
    compareEdited(model, settings, expected, expectedSettings);
}

void AlgorithmDialogTest::refusedTextShownAgain()
{
    SimulationModel model;
    DocumentSettings settings;
    settings.view.allframes = false;
    model.downsample = 3;
    AlgorithmDialog dialog;
    editAndAccept(dialog, model, settings, [&] {
        // A refused entry puts back the last accepted text: first the loaded cut-off "11022.8",
        // and after 8000 has been accepted, "8000".
        typeInto(dialog.editFMax, "abc");
        QCOMPARE(dialog.editFMax->text(), QStringLiteral("11022.8"));
        typeInto(dialog.editFMax, "8000");
        typeInto(dialog.editFMax, "nan");
        QCOMPARE(dialog.editFMax->text(), QStringLiteral("8000"));
        typeInto(dialog.editCalcPerT, "inf");
        QCOMPARE(dialog.editCalcPerT->text(), QStringLiteral("22050"));
        // A subsampling of 0 is refused and the loaded 3 reappears; once 5 is accepted, -1 brings
        // back "5", and 5 is what gets stored.
        typeInto(dialog.editFramesPerT, "0");
        QCOMPARE(dialog.editFramesPerT->text(), QStringLiteral("3"));
        typeInto(dialog.editFramesPerT, "5");
        typeInto(dialog.editFramesPerT, "-1");
        QCOMPARE(dialog.editFramesPerT->text(), QStringLiteral("5"));
    });
    QCOMPARE(model.cutoffFrequency, 8000.0);
    // "inf" never replaced the rate, so the loaded 22050 is stored unchanged.
    QCOMPARE(model.sampleRate, 22050.0);
    QCOMPARE(model.downsample, 5);
}

void AlgorithmDialogTest::choicesAreStored_data()
{
    QTest::addColumn<int>("loadedChoice");
    QTest::addColumn<int>("loadedDiscretization");
    QTest::addColumn<bool>("loadedAllFrames");
    QTest::addColumn<QString>("clicked"); // a radio button or check box
    // The magnitude is the number of key presses and the sign picks Down for positive and Up for
    // negative.
    QTest::addColumn<int>("comboSteps");  // Down (+) or Up (-) presses on the combo box
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("discretization");
    QTest::addColumn<bool>("allFrames");
    QTest::newRow("by order") << 0 << 1 << true << "radioButton1" << 0 << 2 << 1 << true;
    QTest::newRow("by frequency") << 2 << 1 << true << "radioButton2" << 0 << 0 << 1 << true;
    QTest::newRow("by amplitude") << 0 << 1 << true << "radioButton3" << 0 << 1 << 1 << true;
    // With no click, an unknown choice code survives the round trip even though no button shows
    // it; clicking a button replaces it with that button's code.
    QTest::newRow("unknown choice kept") << 7 << 1 << true << "" << 0 << 7 << 1 << true;
    QTest::newRow("unknown choice replaced") << 7 << 1 << true << "radioButton3" << 0 << 1 << 1 << true;
    // Discretization 1 loads at combo index 0; one Down press moves to index 1, which stores as
    // code 2. The next row goes back with one Up press from index 1 to code 1.
    QTest::newRow("bilinear") << 0 << 1 << true << "" << 1 << 0 << 2 << true;
    QTest::newRow("impulse-invariant") << 0 << 2 << true << "" << -1 << 0 << 1 << true;
    QTest::newRow("unknown discretisation kept") << 0 << 0 << true << "" << 0 << 0 << 0 << true;
    QTest::newRow("all frames off") << 0 << 1 << true << "checkAllFrames" << 0 << 0 << 1 << false;
    QTest::newRow("all frames on") << 0 << 1 << false << "checkAllFrames" << 0 << 0 << 1 << true;
}

void AlgorithmDialogTest::choicesAreStored()
{
    QFETCH(int, loadedChoice);
    QFETCH(int, loadedDiscretization);
    QFETCH(bool, loadedAllFrames);
    QFETCH(QString, clicked);
    QFETCH(int, comboSteps);
    QFETCH(int, choice);
    QFETCH(int, discretization);
    QFETCH(bool, allFrames);
    SimulationModel model;
    model.harmonicsChoice = loadedChoice;
    model.discretization = loadedDiscretization;
    DocumentSettings settings;
    settings.view.allframes = loadedAllFrames;

    AlgorithmDialog dialog;
    editAndAccept(dialog, model, settings, [&] {
        if (!clicked.isEmpty())
            dialog.findChild<QAbstractButton*>(clicked)->click();
        for (int i = 0; i < std::abs(comboSteps); ++i)
            QTest::keyClick(dialog.comboDisType, comboSteps > 0 ? Qt::Key_Down : Qt::Key_Up);
        // Whatever was clicked, the subsampling field stays enabled exactly when all frames is
        // unchecked.
        QCOMPARE(dialog.editFramesPerT->isEnabled(), !dialog.checkAllFrames->isChecked());
    });
    QCOMPARE(model.harmonicsChoice, choice);
    QCOMPARE(model.discretization, discretization);
    QCOMPARE(settings.view.allframes, allFrames);
}

void AlgorithmDialogTest::equalOrdersFollow()
{
    SimulationModel model;
    model.maxOrderX = 20;
    model.maxOrderY = 20;
    model.maxHarmonics = 5000;
    DocumentSettings settings;
    AlgorithmDialog dialog;
    editAndAccept(dialog, model, settings, [&] {
        // Equal loaded orders check "equal", so the second order is disabled and follows the
        // first.
        QVERIFY(dialog.checkEqual->isChecked());
        QVERIFY(!dialog.spinX2->isEnabled());
        typeInto(dialog.spinX1, "12");
        QCOMPARE(dialog.spinX2->value(), 12);
        // "accordingly" loads unchecked because 5000 is not 20 × 20, so changing the orders leaves
        // the maximum alone.
        QCOMPARE(dialog.editMaxNumber->text(), QStringLiteral("5000"));

        // Unchecking leaves both orders and frees the second.
        dialog.checkEqual->click();
        QVERIFY(dialog.spinX2->isEnabled());
        QCOMPARE(dialog.spinX1->value(), 12);
        QCOMPARE(dialog.spinX2->value(), 12);
        typeInto(dialog.spinX2, "40");
        // With "equal" off, changing the first order no longer touches the second, which keeps 40.
        typeInto(dialog.spinX1, "7");
        QCOMPARE(dialog.spinX2->value(), 40);

        // Checking again brings the second to the first.
        dialog.checkEqual->click();
        QVERIFY(!dialog.spinX2->isEnabled());
        QCOMPARE(dialog.spinX2->value(), 7);
    });
    QCOMPARE(model.maxOrderX, 7);
    QCOMPARE(model.maxOrderY, 7);
    QCOMPARE(model.maxHarmonics, 5000);
}

void AlgorithmDialogTest::harmonicsFollowOrders()
{
    SimulationModel model;
    model.maxOrderX = 20;
    model.maxOrderY = 20;
    DocumentSettings settings;
    AlgorithmDialog dialog;
    editAndAccept(dialog, model, settings, [&] {
        QVERIFY(!dialog.checkSetMax->isChecked());
        dialog.checkSetMax->click();
        // Turning "accordingly" on sets the maximum straight away to the product 20 × 20 = 400;
        // typing 12 into the first order, which the second follows, gives 144.
        QCOMPARE(dialog.editMaxNumber->text(), QStringLiteral("400"));
        typeInto(dialog.spinX1, "12");
        QCOMPARE(dialog.spinX2->value(), 12);
        QCOMPARE(dialog.editMaxNumber->text(), QStringLiteral("144"));

        // The number stays editable; the next order change overwrites it.
        QVERIFY(dialog.editMaxNumber->isEnabled());
        typeInto(dialog.editMaxNumber, "100");
        // With "equal" turned off, setting the second order to 5 recomputes 12 × 5 = 60 over the
        // typed 100.
        dialog.checkEqual->click();
        typeInto(dialog.spinX2, "5");
        QCOMPARE(dialog.editMaxNumber->text(), QStringLiteral("60"));

        // Unchecked, the orders leave the number alone.
        dialog.checkSetMax->click();
        // 9 × 5 would be 45, but with "accordingly" off the maximum keeps 60, which is what gets
        // stored.
        typeInto(dialog.spinX1, "9");
        QCOMPARE(dialog.editMaxNumber->text(), QStringLiteral("60"));
    });
    QCOMPARE(model.maxOrderX, 9);
    QCOMPARE(model.maxOrderY, 5);
    QCOMPARE(model.maxHarmonics, 60);
}

void AlgorithmDialogTest::ordersFollowTyping()
{
    SimulationModel model;
    model.maxOrderX = 20;
    model.maxOrderY = 20;
    // 400 = 20 × 20, so "accordingly" loads checked without any click.
    model.maxHarmonics = 400;
    DocumentSettings settings;
    AlgorithmDialog dialog;
    dialog.load(model, settings);
    showActive(dialog);
    QVERIFY(dialog.checkSetMax->isChecked());
    // Every keystroke counts at once, before the entry is confirmed.
    dialog.spinX1->setFocus();
    // Keys go straight to the spin box's inner editor without Tab, so each check sees the state
    // after a single keystroke and before the entry is left.
    QLineEdit* edit = dialog.spinX1->findChild<QLineEdit*>();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_3);
    QCOMPARE(dialog.spinX1->value(), 3);
    QCOMPARE(dialog.spinX2->value(), 3);
    QCOMPARE(dialog.editMaxNumber->text(), QStringLiteral("9"));
    // The "1" appends to the "3", giving 31; the second order follows and the maximum becomes 31 ×
    // 31 = 961.
    QTest::keyClick(edit, Qt::Key_1);
    QCOMPARE(dialog.spinX2->value(), 31);
    QCOMPARE(dialog.editMaxNumber->text(), QStringLiteral("961"));
    QVERIFY(dialog.spinX1->hasFocus());
    // The spin box still refuses what cannot form an order.
    QTest::keyClick(edit, Qt::Key_A);
    // The dialog is never accepted here, so this test checks only widget state and stores nothing.
    QCOMPARE(edit->text(), QStringLiteral("31"));
}

void AlgorithmDialogTest::allFramesSwitchesSubsampling()
{
    SimulationModel model;
    DocumentSettings settings;
    AlgorithmDialog dialog;
    // Default settings have all frames on, so the subsampling field starts disabled; each click
    // toggles it without the dialog being shown.
    dialog.load(model, settings);
    QVERIFY(!dialog.editFramesPerT->isEnabled());
    dialog.checkAllFrames->click();
    QVERIFY(dialog.editFramesPerT->isEnabled());
    dialog.checkAllFrames->click();
    QVERIFY(!dialog.editFramesPerT->isEnabled());
}

void AlgorithmDialogTest::okWithoutEditsKeepsDocument_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("default model") << "";
    QTest::newRow("six-digit values") << "digits";
    QTest::newRow("values beyond the limits") << "limits";
    QTest::newRow("unknown codes") << "codes";
    QTest::newRow("orders and product") << "orders";
}

void AlgorithmDialogTest::okWithoutEditsKeepsDocument()
{
    QFETCH(QString, change);
    SimulationModel model;
    DocumentSettings settings;
    // These values carry more digits than the rate display keeps (22050.05 would show as a tenth),
    // so an OK without edits must not write back the rounded display values.
    if (change == "digits") {
        model.sampleRate = 22050.05;
        model.cutoffFrequency = 1234.56789;
        settings.view.allframes = false;
        model.downsample = 7;
    } else if (change == "limits") {
        model.maxHarmonics = 5000000;
        model.maxOrderX = 0;
        model.maxOrderY = 1500;
        model.cutoffFrequency = -5.0;
        model.sampleRate = 0.0001;
        model.downsample = 0;
    } else if (change == "codes") {
        model.harmonicsChoice = 9;
        model.discretization = 4;
        model.downsample = 2000000;
    } else if (change == "orders") {
        model.harmonicsChoice = 2;
        model.maxOrderX = 20;
        model.maxOrderY = 30;
        model.maxHarmonics = 600;
        model.discretization = 2;
    }
    // Both an exact copy and the serialised text are taken before the dialog opens, so the round
    // trip is checked field by field and as the saved document.
    SimulationModel before(model);
    const DocumentSettings settingsBefore = settings;
    const QString file = serialised(settings, model);

    AlgorithmDialog dialog;
    dialog.load(model, settings);
    // exec() blocks in its own event loop, so OK is clicked from this callback; it first checks
    // that the widget it was handed is this dialog.
    onNextModal([&](QWidget* modal) {
        QCOMPARE(modal, &dialog);
        QTest::mouseClick(dialog.buttonOk, Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    dialog.store(model, settings);
    QCOMPARE(serialised(settings, model), file);
    compareEdited(model, settings, before, settingsBefore);
}

void AlgorithmDialogTest::cancelAfterEditsKeepsDocument()
{
    SimulationModel model;
    DocumentSettings settings;
    const QString file = serialised(settings, model);
    AlgorithmDialog dialog;
    dialog.load(model, settings);
    // A failed step still leaves the dialog by Cancel.
    const auto edit = [&] {
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        typeInto(dialog.editMaxNumber, "77");
        dialog.radioButton1->click();
        dialog.checkEqual->click();
        typeInto(dialog.spinX1, "3");
        typeInto(dialog.spinX2, "4");
        dialog.checkSetMax->click();
        typeInto(dialog.editFMax, "100");
        QTest::keyClick(dialog.comboDisType, Qt::Key_Down);
        typeInto(dialog.editCalcPerT, "8000");
        dialog.checkAllFrames->click();
        typeInto(dialog.editFramesPerT, "9");
    };
    // The edit steps run inside exec()'s event loop and Cancel is clicked there too, so exec
    // returns Rejected even when a step inside edit has failed.
    onNextModal([&](QWidget*) {
        edit();
        QTest::mouseClick(dialog.buttonCancel, Qt::LeftButton);
    });
    // store is not called after Cancel; the serialised document must match the snapshot taken
    // before loading.
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(serialised(settings, model), file);
    // The all-frames flag stays at its default of on, though checkAllFrames was clicked inside the
    // dialog.
    QVERIFY(settings.view.allframes);
}

void AlgorithmDialogTest::helpOpensHandbookAtAnchor()
{
    // The handbook page is written relative to the current directory with an anchor named ss5, so
    // the help viewer has a real file to open at that fragment.
    QVERIFY(QDir().mkpath(QStringLiteral("docs/en")));
    QFile page(QStringLiteral("docs/en/model.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><body><a name=\"ss5\">Algorithm</a></body></html>");
    page.close();

    AlgorithmDialog dialog;
    dialog.show();
    int count = 0;
    // No help window may exist before the first click; count receives the number of help windows
    // found, and the later checks expect 1.
    QVERIFY(!visibleHelpWindow(&count));
    QTest::mouseClick(dialog.buttonHelp, Qt::LeftButton);
    HelpWindow* help = visibleHelpWindow(&count);
    QVERIFY(help);
    QCOMPARE(help->objectName(), QStringLiteral("help viewer"));
    const QUrl source = help->browser()->source();
    // The full URL is compared with what handbookUrl builds from the same relative path, then the
    // file name and fragment are checked on their own for clearer failures.
    QCOMPARE(source, handbookUrl(QStringLiteral("docs/en/model.html#ss5")));
    QCOMPARE(source.fileName(), QStringLiteral("model.html"));
    QCOMPARE(source.fragment(), QStringLiteral("ss5"));

    // A second click reuses the open viewer instead of opening another, so the same pointer comes
    // back and there is still exactly one.
    QTest::mouseClick(dialog.buttonHelp, Qt::LeftButton);
    QCOMPARE(visibleHelpWindow(&count), help);
    QCOMPARE(count, 1);

    // The QPointer becomes null once the window is deleted; flushing deferred deletes makes that
    // happen now, proving that closing destroys the viewer.
    QPointer<HelpWindow> closed = help;
    help->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!closed);
    // After the old viewer is gone, Help opens a fresh one, again alone and at the same anchor.
    QTest::mouseClick(dialog.buttonHelp, Qt::LeftButton);
    HelpWindow* second = visibleHelpWindow(&count);
    QVERIFY(second);
    QCOMPARE(count, 1);
    QCOMPARE(second->browser()->source().fragment(), QStringLiteral("ss5"));
    // The second viewer is closed and deleted the same way so no window outlives the test.
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// QTEST_MAIN supplies main and the application object and runs every slot; the moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(AlgorithmDialogTest)
#include "AlgorithmDialogTest.moc"
