// The output dialog driven through its widgets: the fields both ways,
// choices without an entry, the picker in the three coordinate systems,
// file sharing kept consistent through joins, moves, count changes, files
// with broken sharing and Cancel, with a run of the model writing every
// channel; one file name for two outputs refused; the count; the chooser
// and the context help.

#include "OutputDialog.h"
#include "OwnLabel.h"
#include "RecordDialogTestSupport.h"
#include "Renderer.h"
#include "SoundFile.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace {

/// What is wrong with the file sharing of the outputs in use; empty when
/// nothing is: a joined output has another output in use as owner, which
/// writes its own file and lists it exactly once; every own file's list
/// holds the own signal once and exactly the outputs joined to it.
QString sharingProblem(const std::vector<OutputPoint>& outputs, int count)
{
    // The lambda yields the first channelCount entries of an output's channel list, with the count
    // clamped to 0..channels.size(). For example, channelCount 5 over a three-entry vector gives
    // those three entries, and a negative count gives none.
    auto list = [&](int i) {
        const OutputPoint& o = outputs[static_cast<size_t>(i)];
        const int length = std::clamp(o.channelCount, 0, static_cast<int>(o.channels.size()));
        return std::vector<int>(o.channels.begin(), o.channels.begin() + length);
    };
    // Only the first `count` records are checked. Records beyond the count in use are ignored,
    // even when they hold sharing data left over from an earlier count.
    for (int i = 0; i < count; ++i) {
        const OutputPoint& o = outputs[static_cast<size_t>(i)];
        const QString who = QStringLiteral("output %1: ").arg(i + 1);
        // destination 0 marks a joined output whose `output` field names its owner, as the
        // ">owner" layouts show. Any other destination is treated here as an output writing its
        // own file.
        if (o.destination == 0) {
            // An owner must be another output in use. With count 3, for example, owners 3, -5 or
            // the output's own index are all reported.
            if (o.output < 0 || o.output >= count || o.output == i)
                return who + QStringLiteral("joined to %1").arg(o.output);
            // Chains are refused: the owner must itself write a file rather than be joined to a
            // third output.
            if (outputs[static_cast<size_t>(o.output)].destination == 0)
                return who + QStringLiteral("joined to the joined output %1").arg(o.output);
            const std::vector<int> owner = list(o.output);
            // The owner's list must name this output exactly once. Zero would leave its signal in
            // no channel, and two would put it into two channels.
            if (std::count(owner.begin(), owner.end(), i) != 1)
                return who + QStringLiteral("not listed once by its owner");
            continue;
        }
        // For an own file, channelCount must equal the clamped list length, which catches counts
        // running past the vector. The output's own signal, -1, must appear exactly once.
        const std::vector<int> own = list(i);
        if (o.channelCount != static_cast<int>(own.size()) || std::count(own.begin(), own.end(), -1) != 1)
            return who + QStringLiteral("own signal not listed once");
        // Each other entry must be a distinct output in use, not this one, and must be joined back
        // to this output. For example, list "-1,2" fails here when output index 2 writes its own
        // file.
        for (int entry : own) {
            if (entry == -1)
                continue;
            if (entry < 0 || entry >= count || entry == i || std::count(own.begin(), own.end(), entry) != 1)
                return who + QStringLiteral("lists %1").arg(entry);
            const OutputPoint& source = outputs[static_cast<size_t>(entry)];
            if (source.destination != 0 || source.output != i)
                return who + QStringLiteral("lists %1, which is not joined to it").arg(entry);
        }
    }
    // An empty string means every output in use passed. Callers compare the result with QString()
    // or test isEmpty().
    return {};
}

/// The sharing of the outputs in use in short: an own file's channel list
/// ("-1,1") or the owner of a joined output (">0"), separated by spaces.
QString layout(const std::vector<OutputPoint>& outputs, int count)
{
    // Indices count from 0, unlike the dialog's numbers. For example, output 0 owning a file with
    // its own signal first and output 1 second, and output 1 joined to it, give "-1,1 >0".
    QStringList parts;
    for (int i = 0; i < count; ++i) {
        const OutputPoint& o = outputs[static_cast<size_t>(i)];
        if (o.destination == 0) {
            parts.append(QStringLiteral(">%1").arg(o.output));
            continue;
        }
        QStringList entries;
        // Entries are taken up to channelCount as stored, without the clamp that sharingProblem
        // applies.
        for (int c = 0; c < o.channelCount; ++c)
            entries.append(QString::number(o.channels[static_cast<size_t>(c)]));
        parts.append(entries.join(u','));
    }
    return parts.join(u' ');
}

/// A model small enough to run in a moment, its outputs writing distinct
/// files in `dir` from distinct places.
void prepareModel(SimulationModel& model, int outputs, const QTemporaryDir& dir)
{
    model.maxOrderX = 24;
    model.maxOrderY = 24;
    model.outputCount = outputs;
    // Every record up to outputCapacity is prepared, not only the first `outputs`. Outputs brought
    // into use later by raising the count in the dialog therefore also get distinct files and
    // places.
    for (int i = 0; i < model.outputCapacity; ++i) {
        OutputPoint& o = model.outputs[static_cast<size_t>(i)];
        // File names count from 1 (out1.wav, out2.wav, ...) inside the temporary directory, which
        // removes them when it goes out of scope.
        o.fileName = dir.filePath(QStringLiteral("out%1.wav").arg(i + 1)).toStdString();
        // x cycles through 1..8 and y through 2..8 with periods 8 and 7, so the pair repeats only
        // after 56 records. For example, index 0 sits at (1, 2) and index 8 at (1, 3).
        o.x = 1.0 + i % 8;
        o.y = 2.0 + i % 7;
    }
}

/// Runs the model and checks every file it writes: as many channels as its
/// list, and each channel carrying signal. Empty when all is well.
QString runProblem(const SimulationModel& model)
{
    // A coarse render keeps the run short: resolution 8, 600 frames and a 128-sample output
    // buffer.
    RenderSettings settings;
    settings.resolution = 8;
    settings.frames = 600;
    settings.outputBufferLength = 128;
    const RenderResult result = renderModel(model, settings);
    // Any status other than RenderOk ends the check with the renderer's message.
    if (result.status != RenderOk)
        return QStringLiteral("run failed: %1").arg(QString::fromStdString(result.message));
    for (int i = 0; i < model.outputCount; ++i) {
        const OutputPoint& o = model.outputs[static_cast<size_t>(i)];
        // Joined outputs write no file of their own. Their signal is checked instead as a channel
        // of the owner's file.
        if (o.destination == 0)
            continue;
        SoundFile file;
        if (!file.openRead(o.fileName))
            return QStringLiteral("output %1 wrote no file").arg(i + 1);
        const int channels = file.info().channels;
        // The file must carry exactly as many channels as the owner lists. For example, list
        // "-1,1" must give a two-channel file.
        if (channels != o.channelCount)
            return QStringLiteral("output %1: %2 channels, listed %3").arg(i + 1).arg(channels).arg(o.channelCount);
        // Samples are interleaved, so channel c is read at indices c, c + channels, c +
        // 2·channels, and so on.
        std::vector<double> frames(static_cast<size_t>(file.info().frames * channels));
        file.readFrames(frames.data(), file.info().frames);
        for (int c = 0; c < channels; ++c) {
            double peak = 0.0;
            for (size_t k = static_cast<size_t>(c); k < frames.size(); k += static_cast<size_t>(channels))
                peak = std::max(peak, std::abs(frames[k]));
            // A channel whose largest absolute sample does not exceed 0.01 is reported as silent.
            if (!(peak > 0.01))
                return QStringLiteral("output %1: channel %2 is silent").arg(i + 1).arg(c);
        }
    }
    return {};
}

/// The output dialog opened on a model, and what is wrong with its sharing.
struct OpenDialog : OpenRecordDialog<OutputDialog> {
    using OpenRecordDialog::OpenRecordDialog;
    // Checks the dialog's working records rather than the model, so consistency can be asserted
    // after each step, before OK.
    QString sharing() const { return sharingProblem(dialog.records(), dialog.count()); }
};

/// Runs one step of a sharing script on the dialog; false when the step
/// cannot be done through the widgets.
bool runStep(OutputDialog& d, const QString& step)
{
    // The first character picks the action and the rest is its argument. For example, "j1" joins
    // output 1's file and "n3" sets the count to 3.
    const QString rest = step.mid(1);
    switch (step.at(0).toLatin1()) {
    case 'n':
        typeAndEnter(d.editNumber, rest);
        // The count step succeeds only if the dialog took the typed count exactly; a clamped or
        // refused value fails the script.
        return d.count() == rest.toInt();
    case 's':
        // Output numbers are chosen by their text, so "s2" selects the entry "2", which is record
        // index 1.
        return chooseText(d.comboCurrent, rest);
    case 'j':
        // Joining requires the combine group to be enabled. channelCombosShowTheFile shows it
        // disabled when no other output in use writes its own file.
        if (!d.groupBoxCombine->isEnabled())
            return false;
        // radioC0 is clicked only when it is unchecked. The owner is then chosen only if the join
        // combo does not already show it.
        if (!d.radioC0->isChecked())
            d.radioC0->click();
        return d.comboJoinNumber->currentText() == rest || chooseText(d.comboJoinNumber, rest);
    case 'o':
        // Choosing an own file always counts as done, even when the output already writes its own
        // file; the "own stays own" row relies on this.
        d.radioC1->click();
        return true;
    case 'c':
        // A channel step is refused while its combo is disabled. For example, the owner channel
        // combo is disabled while the output writes its own file.
        if (!d.comboChannel->isEnabled())
            return false;
        choose(d.comboChannel, rest.toInt());
        return true;
    case 'w':
        if (!d.comboOwnChannel->isEnabled())
            return false;
        choose(d.comboOwnChannel, rest.toInt());
        return true;
    default:
        return false;
    }
}

} // namespace

// QTest runs these slots in declaration order, and each *_data slot feeds rows to the test of the
// same name.
class OutputDialogTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void textFieldsBothWays_data();
    void textFieldsBothWays();
    void buttonsBothWays_data();
    void buttonsBothWays();
    void formatsBothWays_data();
    void formatsBothWays();
    void eightBitsAreWrittenUnsigned();
    void pickerSetsPosition_data();
    void pickerSetsPosition();
    void markerFollowsTypedCoordinates_data();
    void markerFollowsTypedCoordinates();
    void sharingStaysConsistent_data();
    void sharingStaysConsistent();
    void brokenSharingFromFileIsMended_data();
    void brokenSharingFromFileIsMended();
    void channelCombosShowTheFile();
    void joinedOutputShowsItsOwnersFile();
    void oneFileNameForTwoOutputsRefused_data();
    void oneFileNameForTwoOutputsRefused();
    void noOutputsOpensAtZero();
    void countTakesEffectWhenEditingEnds();
    void okWithoutEditsKeepsDocument_data();
    void okWithoutEditsKeepsDocument();
    void cancelAfterEditsKeepsDocument();
    void fileChooserTakesANewName();
    void helpOpensHandbookAtOutputs();
    void textsAsDescribed();
};

void OutputDialogTest::cleanup()
{
    // Closes any handbook windows a help test left open, so visible-window counts in later tests
    // start from none.
    closeHelpWindows();
}

void OutputDialogTest::textFieldsBothWays_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("field"); // x, y, radius, phase
    QTest::addColumn<double>("initial");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed"); // null: left alone
    QTest::addColumn<double>("stored");
    QTest::newRow("x") << "lineEdit8" << 0 << 3.14159265 << "3.14159" << "7.5" << 7.5;
    QTest::newRow("x untouched") << "lineEdit8" << 0 << 3.14159265 << "3.14159" << QString() << 3.14159265;
    // Together the rows show the accepted ranges. x and y are clamped to 0..10 and phase to
    // 0..6.28, while "nan", "inf" and letters leave the stored value unchanged.
    QTest::newRow("x above 10") << "lineEdit8" << 0 << 5.0 << "5" << "11" << 10.0;
    QTest::newRow("y") << "editX2" << 1 << 5.0 << "5" << "0.25" << 0.25;
    QTest::newRow("y below 0") << "editX2" << 1 << 5.0 << "5" << "-0.5" << 0.0;
    QTest::newRow("y nan refused") << "editX2" << 1 << 5.0 << "5" << "nan" << 5.0;
    QTest::newRow("radius") << "editR" << 2 << 0.0 << "0" << "9" << 9.0;
    QTest::newRow("radius letters refused") << "editR" << 2 << 1.5 << "1.5" << "r" << 1.5;
    QTest::newRow("phase") << "editPhi" << 3 << 0.0 << "0" << "3" << 3.0;
    QTest::newRow("phase above 6.28") << "editPhi" << 3 << 0.0 << "0" << "6.5" << 6.28;
    QTest::newRow("phase inf refused") << "editPhi" << 3 << 2.0 << "2" << "inf" << 2.0;
}

void OutputDialogTest::textFieldsBothWays()
{
    QFETCH(QString, widget);
    QFETCH(int, field);
    QFETCH(double, initial);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(double, stored);
    SimulationModel model;
    model.outputCount = 1;
    OutputPoint& o = model.outputs[0];
    // The array maps the row's field index onto one member of the record, so a single test body
    // covers all four fields.
    double* values[] = {&o.x, &o.y, &o.radius, &o.phase};
    *values[field] = initial;
    OpenDialog open(model);
    open.editAndAccept(widget, shown, typed, model);
    QCOMPARE(*values[field], stored);
}

void OutputDialogTest::buttonsBothWays_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("initial");
    QTest::addColumn<int>("shown");  // checked id, -1 none
    QTest::addColumn<int>("chosen"); // -1: the user chooses nothing
    QTest::addColumn<int>("stored");
    QTest::newRow("no normalisation") << "buttonNormalisation" << 2 << 2 << 0 << 0;
    QTest::newRow("normalisation for this output") << "buttonNormalisation" << 0 << 0 << 1 << 1;
    QTest::newRow("normalisation kept") << "buttonNormalisation" << 1 << 1 << -1 << 1;
    // An id outside the group shows no checked button (-1). When the user then chooses nothing,
    // the unknown value survives OK, so 7 stays 7.
    QTest::newRow("unknown normalisation kept") << "buttonNormalisation" << 7 << -1 << -1 << 7;
    QTest::newRow("unknown normalisation replaced") << "buttonNormalisation" << 7 << -1 << 2 << 2;
    QTest::newRow("velocity in x2") << "buttonVariable" << 0 << 0 << 2 << 2;
    QTest::newRow("velocity in x1") << "buttonVariable" << 2 << 2 << 1 << 1;
    QTest::newRow("unknown variable kept") << "buttonVariable" << -3 << -1 << -1 << -3;
    QTest::newRow("unknown variable replaced") << "buttonVariable" << 5 << -1 << 0 << 0;
    QTest::newRow("unknown destination kept") << "buttonCombine" << 2 << -1 << -1 << 2;
    QTest::newRow("unknown destination replaced by own") << "buttonCombine" << 2 << -1 << 1 << 1;
}

void OutputDialogTest::buttonsBothWays()
{
    QFETCH(QString, group);
    QFETCH(int, initial);
    QFETCH(int, shown);
    QFETCH(int, chosen);
    QFETCH(int, stored);
    SimulationModel model;
    model.outputCount = 2;
    // A second output with a file name of its own gives output 1 something to join in the
    // destination rows.
    model.outputs[1].fileName = "second.wav";
    // A pointer to member picks normalize, physics or destination from the group's object name, so
    // one body drives three button groups. Any other group name falls through to destination.
    int OutputPoint::*field = group == "buttonNormalisation" ? &OutputPoint::normalize
                              : group == "buttonVariable"    ? &OutputPoint::physics
                                                             : &OutputPoint::destination;
    model.outputs[0].*field = initial;
    OpenDialog open(model);
    auto* buttons = open.dialog.findChild<QButtonGroup*>(group);
    QVERIFY(buttons);
    QCOMPARE(buttons->checkedId(), shown);
    // chosen -1 leaves the group untouched, testing what the dialog stores when the user makes no
    // choice.
    if (chosen >= 0)
        buttons->button(chosen)->click();
    QVERIFY(open.ok(model));
    QCOMPARE(model.outputs[0].*field, stored);
}

void OutputDialogTest::formatsBothWays_data()
{
    QTest::addColumn<int>("initial");
    QTest::addColumn<QString>("shown"); // empty: no entry
    QTest::addColumn<QString>("chosen"); // empty: the user chooses nothing
    QTest::addColumn<int>("stored");
    // The rows pair 0x10000 plus low bits 1, 2, 3, 4, 6 and 7 with the entries 8, 16, 24, 32, 32
    // FP and 64 FP (65542 is 0x10006). Low bits 5 or 0, or another upper part, show no entry and
    // are kept unless an entry is chosen.
    QTest::newRow("16 kept") << 0x10002 << "16" << "" << 0x10002;
    QTest::newRow("32 FP") << 65542 << "32 FP" << "" << 65542;
    QTest::newRow("8 kept") << 0x10001 << "8" << "" << 0x10001;
    QTest::newRow("8 chosen") << 0x10002 << "16" << "8" << 0x10001;
    QTest::newRow("24 chosen") << 0x10002 << "16" << "24" << 0x10003;
    QTest::newRow("32 chosen") << 0x10001 << "8" << "32" << 0x10004;
    QTest::newRow("64 FP chosen") << 0x10002 << "16" << "64 FP" << 0x10007;
    QTest::newRow("low bits 5 kept") << 0x10005 << "" << "" << 0x10005;
    QTest::newRow("low bits 0 kept") << 0x10000 << "" << "" << 0x10000;
    QTest::newRow("another container kept") << 0x20002 << "" << "" << 0x20002;
    QTest::newRow("unknown replaced") << 0x10005 << "" << "24" << 0x10003;
}

void OutputDialogTest::formatsBothWays()
{
    QFETCH(int, initial);
    QFETCH(QString, shown);
    QFETCH(QString, chosen);
    QFETCH(int, stored);
    SimulationModel model;
    model.outputCount = 1;
    model.outputs[0].format = initial;
    OpenDialog open(model);
    QCOMPARE(open.dialog.comboBits->currentText(), shown);
    if (!chosen.isEmpty())
        QVERIFY(chooseText(open.dialog.comboBits, chosen));
    QVERIFY(open.ok(model));
    QCOMPARE(model.outputs[0].format, stored);
}

void OutputDialogTest::eightBitsAreWrittenUnsigned()
{
    QTemporaryDir dir;
    SimulationModel model;
    prepareModel(model, 1, dir);
    OpenDialog open(model);
    QVERIFY(chooseText(open.dialog.comboBits, "8"));
    QVERIFY(open.ok(model));
    // The model stores the format of the "8" entry, yet the file read back reports a different
    // format, so the writer applies its own choice for 8-bit output.
    QCOMPARE(model.outputs[0].format, 0x10001);
    QCOMPARE(runProblem(model), QString());
    SoundFile file;
    QVERIFY(file.openRead(model.outputs[0].fileName));
    QCOMPARE(file.info().format, 0x10005); // WAV, unsigned 8-bit
}

void OutputDialogTest::pickerSetsPosition_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QList<double>>("position");
    QTest::addColumn<QPoint>("marker");
    // Each row gives the shape, a press on the picture, the expected stored x, y, radius and
    // phase, and the expected marker position. For example, the press (5, 53) leaves its marker at
    // (6, 48).
    QTest::newRow("cartesian") << 1 << QPoint(5, 53) << QList<double>{0.0, 5.0, 3.0, 1.0} << QPoint(6, 48);
    QTest::newRow("polar centre") << 2 << QPoint(60, 53) << QList<double>{6.0, 7.0, 0.0, 0.0} << QPoint(56, 48);
    QTest::newRow("polar above the centre")
        << 2 << QPoint(60, 43) << QList<double>{6.0, 7.0, 2.0, std::atan2(-10.0, 0.0) + 6.283} << QPoint(56, 39);
    QTest::newRow("triangular") << 3 << QPoint(90, 23) << QList<double>{2.0, 2.0, 3.0, 1.0} << QPoint(26, 18);
}

void OutputDialogTest::pickerSetsPosition()
{
    QFETCH(int, shape);
    QFETCH(QPoint, press);
    QFETCH(QList<double>, position);
    QFETCH(QPoint, marker);
    SimulationModel model;
    model.shape = shape;
    model.outputCount = 1;
    OutputPoint& o = model.outputs[0];
    // Starting from 6, 7, 3, 1 shows which values the picker changes. Cartesian and triangular
    // picks keep radius 3 and phase 1, and polar picks keep x 6 and y 7.
    placeRecord(o, 6.0, 7.0, 3.0, 1.0);
    OpenDialog open(model);
    OutputDialog& d = open.dialog;
    // The coordinate system combo is indexed from 0, while shape counts from 1.
    QCOMPARE(d.comboCSystem->currentIndex(), shape - 1);
    QCOMPARE(d.coordinateSystem(), shape);
    QTest::mouseClick(d.pixmapSystem, Qt::LeftButton, {}, press);
    QCOMPARE(d.pixmapPointer->pos(), marker);
    QVERIFY(open.ok(model));
    QCOMPARE(positionOf(o), position);
}

void OutputDialogTest::markerFollowsTypedCoordinates_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QStringList>("typed"); // x, y, radius, phase; empty: left alone
    QTest::addColumn<QPoint>("marker");
    QTest::newRow("cartesian") << 1 << QStringList{"0", "5", "", ""} << QPoint(6, 48);
    // Radius 2 at phase pi puts the marker 10 pixels left of the polar centre marker: from (56,
    // 48) to (46, 48).
    QTest::newRow("polar") << 2 << QStringList{"", "", "2", "3.14159265"} << QPoint(46, 48);
    // Before, a triangular room left the marker at pixel (0, 0).
    QTest::newRow("triangular") << 3 << QStringList{"2", "8", "", ""} << QPoint(26, 78);
}

void OutputDialogTest::markerFollowsTypedCoordinates()
{
    QFETCH(int, shape);
    QFETCH(QStringList, typed);
    QFETCH(QPoint, marker);
    SimulationModel model;
    model.shape = shape;
    model.outputCount = 1;
    OpenDialog open(model);
    OutputDialog& d = open.dialog;
    // An empty string in the row leaves that field untouched.
    typeCoordinates({d.lineEdit8, d.editX2, d.editR, d.editPhi}, typed);
    QCOMPARE(d.pixmapPointer->pos(), marker);
}

void OutputDialogTest::sharingStaysConsistent_data()
{
    QTest::addColumn<int>("outputs");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    // Steps: nK count K, sK show output K, jK join output K's file, o own
    // file, cP channel P in the owner's file, wP own signal to channel P.
    // Expected: per output in use its channel list, or >owner (indices from 0).
    QTest::newRow("join") << 2 << "s2 j1" << "-1,1 >0";
    // c0 puts the joined output into channel 0, and the owner's own signal moves to channel 1.
    QTest::newRow("join as left channel") << 2 << "s2 j1 c0" << "1,-1 >0";
    QTest::newRow("join and back to own") << 2 << "s2 j1 o" << "-1 -1";
    QTest::newRow("own stays own") << 2 << "s2 o o" << "-1 -1";
    QTest::newRow("three channels reordered") << 3 << "s2 j1 s3 j1 c0 s1 w2" << "2,1,-1 >0 >0";
    // j3 after j1 moves output 2 from output 1's file into output 3's. Output 1's list falls back
    // to -1 and output 3's becomes -1,1.
    QTest::newRow("rejoin elsewhere") << 3 << "s2 j1 j3" << "-1 >2 -1,1";
    // When owner output 1 joins output 3's file, its joined output 2 is released to a file of its
    // own.
    QTest::newRow("owner joins another file") << 3 << "s2 j1 s1 j3" << ">2 -1 -1,0";
    QTest::newRow("owner of two joins another file") << 4 << "s2 j1 s3 j1 s1 j4" << ">3 -1 -1 -1,0";
    // Dropping output 3 removes it from output 1's list. In the next row, raising the count again
    // brings it back with its own file rather than rejoined.
    QTest::newRow("joined output falls away") << 3 << "s3 j1 n2" << "-1 -1";
    QTest::newRow("joined output falls away and returns") << 3 << "s3 j1 n2 n3" << "-1 -1 -1";
    QTest::newRow("owner falls away") << 3 << "s2 j3 s1 n2" << "-1 -1";
    // Here both outputs fall away together, and raising the count to 2 restores the join.
    QTest::newRow("all fall away and return") << 2 << "s2 j1 n0 n2" << "-1,1 >0";
    // The two new outputs join output 1 in the order of the steps, so output 3, joined first,
    // takes channel 1 and output 2 takes channel 2.
    QTest::newRow("count raised") << 1 << "n3 s3 j1 s2 j1" << "-1,2,1 >0 >0";
}

void OutputDialogTest::sharingStaysConsistent()
{
    QFETCH(int, outputs);
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    SimulationModel model;
    prepareModel(model, outputs, dir);
    OpenDialog open(model);
    OutputDialog& d = open.dialog;
    // The dialog must start consistent and stay so after every step. The message names the failing
    // step and its problem.
    QCOMPARE(open.sharing(), QString());
    for (const QString& step : script.split(u' ')) {
        QVERIFY2(runStep(d, step), qPrintable(step));
        QVERIFY2(open.sharing().isEmpty(), qPrintable(step + ": " + open.sharing()));
    }
    // The layout is checked in the dialog, then in the model after OK, and finally by a run that
    // confirms each file's channels and signal.
    QCOMPARE(layout(d.records(), d.count()), expected);
    QVERIFY(open.ok(model));
    QCOMPARE(sharingProblem(model.outputs, model.outputCount), QString());
    QCOMPARE(layout(model.outputs, model.outputCount), expected);
    QCOMPARE(runProblem(model), QString());
}

void OutputDialogTest::brokenSharingFromFileIsMended_data()
{
    QTest::addColumn<QString>("broken");   // per output: own list or >owner, as in a file
    QTest::addColumn<QString>("expected"); // after opening the dialog
    QTest::newRow("consistent stays") << "-1,1 >0 -1" << "-1,1 >0 -1";
    // The rows show how the dialog mends sharing. A bad join becomes an own file, duplicate or
    // invalid list entries are dropped, and a missing own signal is put first.
    QTest::newRow("owner beyond the count") << "-1 >9 -1" << "-1 -1 -1";
    QTest::newRow("negative owner") << "-1 >-5 -1" << "-1 -1 -1";
    QTest::newRow("owner far beyond the records") << ">1000000 -1 -1" << "-1 -1 -1";
    QTest::newRow("joined to itself") << "-1 >1 -1" << "-1 -1 -1";
    QTest::newRow("joined to a joined output") << "-1,1 >0 >1" << "-1,1 >0 -1";
    QTest::newRow("not listed by its owner") << "-1 >0 -1" << "-1 -1 -1";
    QTest::newRow("listed twice") << "-1,1,1 >0 -1" << "-1,1 >0 -1";
    QTest::newRow("list names outputs not in use") << "-1,7,200 -1 -1" << "-1 -1 -1";
    QTest::newRow("list names an own-file output") << "-1,2 -1 -1" << "-1 -1 -1";
    QTest::newRow("list without own signal") << "1 >0 -1" << "-1,1 >0 -1";
    QTest::newRow("own signal twice") << "-1,-1 -1 -1" << "-1 -1 -1";
}

void OutputDialogTest::brokenSharingFromFileIsMended()
{
    QFETCH(QString, broken);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    SimulationModel written;
    const QStringList parts = broken.split(u' ');
    // The model gets as many outputs in use as the row has parts, each prepared with its own file
    // and place before its sharing is overwritten.
    prepareModel(written, static_cast<int>(parts.size()), dir);
    for (int i = 0; i < parts.size(); ++i) {
        OutputPoint& o = written.outputs[static_cast<size_t>(i)];
        if (parts[i].startsWith(u'>')) {
            o.destination = 0;
            o.output = parts[i].mid(1).toInt();
            continue;
        }
        // The list replaces the prepared one, and channelCount is set to its length, so only the
        // entries are broken, never the count.
        o.channels.clear();
        for (const QString& entry : parts[i].split(u','))
            o.channels.push_back(entry.toInt());
        o.channelCount = static_cast<int>(o.channels.size());
    }
    SimulationModel model;
    // The broken model goes through a full write and read, so the dialog sees its sharing as it
    // arrives from a document.
    QVERIFY(readDocumentBytes(documentBytes(written), model));
    OpenDialog open(model);
    // Mending is complete once the dialog is open, before any edit, and OK carries the mended
    // layout into the model.
    QCOMPARE(open.sharing(), QString());
    QCOMPARE(layout(open.dialog.records(), open.dialog.count()), expected);
    QVERIFY(open.ok(model));
    QCOMPARE(layout(model.outputs, model.outputCount), expected);
    QCOMPARE(runProblem(model), QString());
}

void OutputDialogTest::channelCombosShowTheFile()
{
    SimulationModel model;
    model.outputCount = 2;
    model.outputs[1].fileName = "second.wav";
    OpenDialog open(model);
    OutputDialog& d = open.dialog;
    // While output 2 writes its own file, output 1 writing alone shows a single mono channel, and
    // the join combos stay disabled.
    QCOMPARE(entries(d.comboOwnChannel), QStringList{"0 (mono)"});
    QVERIFY(d.comboOwnChannel->isEnabled());
    QCOMPARE(entries(d.comboChannel), QStringList{"---"});
    QVERIFY(!d.comboChannel->isEnabled());
    QVERIFY(!d.comboJoinNumber->isEnabled());
    QCOMPARE(entries(d.comboJoinNumber), QStringList{"2"});

    choose(d.comboCurrent, 1);
    d.radioC0->click();
    QVERIFY(d.radioC0->isChecked());
    // Output 2 joins output 1's file, so output 1's list becomes -1,1. The file and bits fields,
    // which belong to the owner, are disabled.
    QCOMPARE(d.records()[0].channels, (std::vector<int>{-1, 1}));
    QCOMPARE(entries(d.comboChannel), (QStringList{"0 (left)", "1 (right)"}));
    QCOMPARE(d.comboChannel->currentText(), QString("1 (right)"));
    QVERIFY(d.comboChannel->isEnabled());
    QVERIFY(d.comboJoinNumber->isEnabled());
    QVERIFY(!d.editFile->isEnabled());
    QVERIFY(!d.comboBits->isEnabled());
    QVERIFY(!d.comboOwnChannel->isEnabled());

    choose(d.comboChannel, 0);
    QCOMPARE(d.records()[0].channels, (std::vector<int>{1, -1}));

    choose(d.comboCurrent, 0);
    // Back on output 1, its own-signal combo shows the two-channel file, with its own signal in
    // channel 1 after the move.
    QCOMPARE(entries(d.comboOwnChannel), (QStringList{"0 (left)", "1 (right)"}));
    QCOMPARE(d.comboOwnChannel->currentText(), QString("1 (right)"));
    QVERIFY(!d.groupBoxCombine->isEnabled()); // output 2 writes no file of its own to join

    // Three channels are numbered plainly.
    QCOMPARE(OutputDialog::channelTexts(3), (QStringList{"0", "1", "2"}));
    // With zero channels only the placeholder "---" is offered, as on the disabled channel combo
    // earlier.
    QCOMPARE(OutputDialog::channelTexts(0), QStringList{"---"});

    choose(d.comboCurrent, 1);
    d.radioC1->click();
    // Writing its own file again, output 2 leaves output 1's list at -1 and shows its own name
    // again.
    QCOMPARE(d.records()[0].channels, std::vector<int>{-1});
    QCOMPARE(d.editFile->text(), QString("second.wav"));
    QVERIFY(d.editFile->isEnabled());
}

void OutputDialogTest::joinedOutputShowsItsOwnersFile()
{
    SimulationModel model;
    model.outputCount = 2;
    model.outputs[0].fileName = "first.wav";
    model.outputs[0].format = 0x10006;
    model.outputs[1].fileName = "second.wav";
    OpenDialog open(model);
    OutputDialog& d = open.dialog;
    choose(d.comboCurrent, 1);
    // A name typed before joining is kept for when the output writes its own file again.
    typeInto(d.editFile, "typed.wav");
    d.radioC0->click();
    // While joined, the fields show the owner's file name and format, and 0x10006 shows "32 FP".
    // Back on its own file, output 2's typed name and its own unchanged format return.
    QCOMPARE(d.editFile->text(), QString("first.wav"));
    QCOMPARE(d.comboBits->currentText(), QString("32 FP"));
    d.radioC1->click();
    QCOMPARE(d.editFile->text(), QString("typed.wav"));
    QCOMPARE(d.comboBits->currentText(), QString("16"));
    QVERIFY(open.ok(model));
    // Only the typed name reaches output 2's record; the owner's name is untouched.
    QCOMPARE(model.outputs[1].fileName, std::string("typed.wav"));
    QCOMPARE(model.outputs[0].fileName, std::string("first.wav"));
}

void OutputDialogTest::oneFileNameForTwoOutputsRefused_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("same name") << "mero3K_out.wav" << "mero3K_out.wav";
    QTest::newRow("same file by another path") << "take.wav" << "./take.wav";
}

void OutputDialogTest::oneFileNameForTwoOutputsRefused()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    SimulationModel model;
    // Only one output is in use at first. Output 2's record already holds the clashing name, which
    // comes into use once the typed count 2 is taken by OK.
    model.outputCount = 1;
    model.outputs[0].fileName = first.toStdString();
    model.outputs[1].fileName = second.toStdString();
    OpenDialog open(model);
    OutputDialog& d = open.dialog;
    typeInto(d.editNumber, "2");
    clearModalLog();
    answerNextMessageBox("OK");
    d.buttonOk->click();
    QVERIFY(allModalsHandled());
    QCOMPARE(modalLog().size(), 1);
    // The modal log entry starts with the message box title followed by "|".
    QVERIFY(modalLog()[0].startsWith("Warning !|"));
    QVERIFY2(modalLog()[0].contains(second), qPrintable(modalLog()[0]));
    QVERIFY(modalLog()[0].contains("Outputs 1 and 2"));
    QVERIFY(d.isVisible());
    QVERIFY(d.result() != QDialog::Accepted);
    // The dialog shows where the name can be changed.
    QCOMPARE(d.current(), 1);
    QCOMPARE(d.tabWidget2->currentWidget(), d.TabPage);

    // Joined to the other's file there is one writer: accepted.
    d.radioC0->click();
    // Once output 2 writes into output 1's file, only one output writes that name and OK is
    // accepted.
    QVERIFY(open.ok(model));
    QCOMPARE(layout(model.outputs, model.outputCount), QString("-1,1 >0"));
}

void OutputDialogTest::noOutputsOpensAtZero()
{
    SimulationModel model;
    // With no outputs in use the dialog still shows record 1's fields, so the record combo holds
    // one entry, "1".
    model.outputs[0].x = 2.5;
    OpenDialog open(model);
    OutputDialog& d = open.dialog;
    QCOMPARE(d.editNumber->text(), QString("0"));
    QCOMPARE(entries(d.comboCurrent), QStringList{"1"});
    QCOMPARE(d.current(), 0);
    QCOMPARE(d.lineEdit8->text(), QString("2.5"));
    QVERIFY(!d.groupBoxCombine->isEnabled());
    QVERIFY(open.ok(model));
    QCOMPARE(model.outputCount, 0);
}

void OutputDialogTest::countTakesEffectWhenEditingEnds()
{
    SimulationModel model;
    model.outputCount = 2;
    OpenDialog open(model);
    OutputDialog& d = open.dialog;
    typeInto(d.editNumber, "12");
    // Typing alone does not change the count; it takes effect only when editing ends with Return.
    QCOMPARE(d.count(), 2);
    QTest::keyClick(d.editNumber, Qt::Key_Return);
    QCOMPARE(d.count(), 12);
    QCOMPARE(d.comboCurrent->count(), 12);
    // Return in the count field applies the count without triggering the default OK button.
    QVERIFY(d.isVisible());

    // Each pair gives the typed text and the count it must become: "-3" and "abc" give 0, "500" is
    // capped at 150, and "1" is kept.
    const std::pair<QString, int> typed[] = {{"-3", 0}, {"abc", 0}, {"500", 150}, {"1", 1}};
    for (const auto& [text, count] : typed) {
        typeAndEnter(d.editNumber, text, Qt::Key_Enter);
        QCOMPARE(d.count(), count);
        // The record combo never drops below one entry, so count 0 still offers "1".
        QCOMPARE(d.comboCurrent->count(), std::max(count, 1));
        QCOMPARE(d.editNumber->text(), QString::number(count));
        // Output 1 can join a file when another output in use writes one.
        QCOMPARE(d.groupBoxCombine->isEnabled(), count > 1);
    }

    // The record combo takes only its entries.
    typeAndEnter(d.editNumber, "3");
    QLineEdit* record = d.comboCurrent->lineEdit();
    // With three outputs, typing 9 into the editable record combo adds no entry and leaves record
    // index 0 current.
    typeAndEnter(record, "9");
    QCOMPARE(entries(d.comboCurrent), (QStringList{"1", "2", "3"}));
    QCOMPARE(d.current(), 0);
    typeAndEnter(record, "3");
    QCOMPARE(d.current(), 2);

    // OK takes a count still being typed.
    typeInto(d.editNumber, "1");
    QVERIFY(open.ok(model));
    QCOMPARE(model.outputCount, 1);
}

void OutputDialogTest::okWithoutEditsKeepsDocument_data()
{
    // The example column comes from addExampleRows; an empty example means a default model.
    addExampleRows();
}

void OutputDialogTest::okWithoutEditsKeepsDocument()
{
    QFETCH(QString, example);
    SimulationModel model;
    QVERIFY(example.isEmpty() || readExample(example, model));
    // x is set to 1/3. The x field shows about six significant digits, so this exact double
    // survives OK only if an untouched field keeps its value rather than reparsing its shown text.
    model.outputs[0].x = 1.0 / 3.0;
    const QByteArray before = documentBytes(model);
    OpenDialog open(model);
    QVERIFY(open.ok(model));
    QCOMPARE(documentBytes(model), before);
    QCOMPARE(model.outputs[0].x, 1.0 / 3.0);
}

void OutputDialogTest::cancelAfterEditsKeepsDocument()
{
    SimulationModel model;
    QVERIFY(readExample("rectangle-stereo.m3k", model));
    const QByteArray before = documentBytes(model);
    OpenDialog open(model);
    OutputDialog& d = open.dialog;
    // The edits touch the count, normalisation, joining, channels, file name and picker before
    // Cancel. Any of them reaching the model would change the document bytes.
    typeAndEnter(d.editNumber, "3");
    d.radioN0->click();
    choose(d.comboCurrent, 1);
    choose(d.comboChannel, 0);
    d.radioC1->click();
    choose(d.comboCurrent, 2);
    typeInto(d.editFile, "third.wav");
    d.radioC0->click();
    QTest::mouseClick(d.pixmapSystem, Qt::LeftButton, {}, QPoint(20, 20));
    typeAndEnter(d.editNumber, "1");
    d.buttonCancel->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(documentBytes(model), before);
}

void OutputDialogTest::fileChooserTakesANewName()
{
    QTemporaryDir dir;
    // The chosen name must reach the field and the model. No file may exist afterwards, because
    // choosing a name writes nothing.
    const QString chosen = dir.filePath("new-recording.wav");
    SimulationModel model;
    model.outputCount = 1;
    OpenDialog open(model);
    useWaveFileChooser(open.dialog.buttonFile, chosen);
    QCOMPARE(open.dialog.editFile->text(), chosen);
    QVERIFY(open.ok(model));
    QCOMPARE(QString::fromStdString(model.outputs[0].fileName), chosen);
    QVERIFY(!QFile::exists(chosen));
}

void OutputDialogTest::helpOpensHandbookAtOutputs()
{
    SimulationModel model;
    OpenDialog open(model);
    // The help button must open the handbook at the section named "ss3".
    checkModelHelp(open.dialog.buttonHelp, open.dialog.helpWindow, QString("ss3"));
}

void OutputDialogTest::textsAsDescribed()
{
    OutputDialog d;
    QCOMPARE(d.objectName(), QString("OutputDialog"));
    QCOMPARE(d.windowTitle(), QString("Output"));
    // The texts are compared with their & mnemonics, so a changed shortcut letter also fails.
    QCOMPARE(d.textLabel1->text(), QString("Absolute &Number of Output Points:"));
    QCOMPARE(d.textLabel2->text(), QString("Current Setting for Output Nu&mber:"));
    QCOMPARE(d.groupBoxCombine->title(), QString("Combine Output"));
    QCOMPARE(d.radioC0->text(), QString("&Join Wave-File from Output Number"));
    QCOMPARE(d.radioC1->text(), QString("Use Own &Wave-File"));
    QCOMPARE(d.textLabel2_2->text(), QString("Add this Output as Channe&l"));
    QCOMPARE(d.textLabel3->text(), QString("Number of &Bits Per Point"));
    QCOMPARE(d.radioN2->text(), QString("global Normalisation for all Outputs"));
    QCOMPARE(d.radioV1->text(), QString("sound particle velocity in x1"));
    // The entries must keep this order, because tests choose them by text and the format rows pair
    // codes with these texts.
    QCOMPARE(entries(d.comboBits), (QStringList{"8", "16", "24", "32", "32 FP", "64 FP"}));
    QCOMPARE(entries(d.comboCSystem), (QStringList{"cartesian", "polar", "triangular"}));
    const QStringList tabs = {"General", "Destination", "Point"};
    for (int i = 0; i < tabs.size(); ++i)
        QCOMPARE(d.tabWidget2->tabText(i), tabs[i]);
    QCOMPARE(d.buttonHelp->text(), QString("&Help"));
    QCOMPARE(d.buttonHelp->shortcut(), QKeySequence(Qt::Key_F1));
    // OK must be the default button.
    QVERIFY(d.buttonOk->isDefault());
}

// QTEST_MAIN creates the application object that the dialogs need and runs every private slot of
// the test class.
QTEST_MAIN(OutputDialogTest)
#include "OutputDialogTest.moc"
