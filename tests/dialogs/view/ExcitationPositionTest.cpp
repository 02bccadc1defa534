// The marker dialog: rods at the excitations and outputs, pipes, height,
// radius and the two colours, loaded from a document and stored back.

#include "ExcitationPosition.h"

#include "ViewDialogTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

class ExcitationPositionTest : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void widgets();
    void opening();
    void switches_data();
    void switches();
    void lengths_data();
    void lengths();
    void coloursKeepTheirNumber();
    void chooserReplacesAColour_data();
    void chooserReplacesAColour();
    void cancelledChooserKeepsTheColour_data();
    void cancelledChooserKeepsTheColour();
    void cancelAfterAChooserChangesNothing();
    void okWithoutEditsKeepsTheDocument_data();
    void okWithoutEditsKeepsTheDocument();
    void help();
};

namespace {

// A row per colour; "excitation": the excitations' colour, else the outputs'.
void addColourRows()
{
    // Each row gives the Change button's object name, a window title, the swatch label's object
    // name and the flag fetched as excitation.
    addColourColumns("excitation");
    QTest::newRow("excitations") << "pushButton4" << "Excitation-Marker Color" << "labelColor" << true;
    QTest::newRow("outputs") << "pushButton5" << "Output-Marker Color" << "labelColor2" << false;
}

} // namespace

void ExcitationPositionTest::texts_data()
{
    addTextColumns();
    // Rows follow the same layout as the colour dialog's: object name, expected text, a shortcut
    // where a check box has an Alt mnemonic, and for labels another widget's object name.
    QTest::newRow("groupBox1") << "groupBox1" << "General" << "" << "";
    QTest::newRow("checkMark") << "checkMark" << "&Mark the Excitation Positions with a Rod" << "Alt+M" << "";
    QTest::newRow("checkOutMark") << "checkOutMark" << "Mark the O&utputs with a Rod" << "Alt+U" << "";
    QTest::newRow("checkHollow") << "checkHollow" << "Use a Hollow Rod (&Pipe) instead of a Solid Rod" << "Alt+P"
                                 << "";
    QTest::newRow("groupBox3") << "groupBox3" << "Appearance" << "" << "";
    QTest::newRow("textLabel3") << "textLabel3" << "Color for the &Excitations" << "" << "pushButton4";
    QTest::newRow("pushButton4") << "pushButton4" << "Change" << "" << "";
    QTest::newRow("textLabel1_2") << "textLabel1_2" << "Co&lor for the Outputs" << "" << "pushButton5";
    QTest::newRow("pushButton5") << "pushButton5" << "Change" << "" << "";
    QTest::newRow("textLabel1") << "textLabel1" << "&Height of the Marker (0-10) :" << "" << "lineHeight";
    QTest::newRow("textLabel2") << "textLabel2" << "&Radius of the Rod (0-10) :" << "" << "lineRadius";
    addButtonRows();
}

void ExcitationPositionTest::texts()
{
    checkTextRowOf<ExcitationPosition>(QStringLiteral("Marker"));
}

void ExcitationPositionTest::widgets()
{
    ExcitationPosition unnamed;
    checkObjectNames(unnamed, QStringLiteral("ExcitationPositionDialog"), QStringLiteral("markers"));
    for (const QLabel* swatch : {unnamed.labelColor, unnamed.labelColor2}) {
        QVERIFY(swatch->minimumWidth() > 0);
        QVERIFY(swatch->minimumHeight() > 0);
    }
}

void ExcitationPositionTest::opening()
{
    ExcitationPosition dialog;
    dialog.load(DocumentSettings());
    checkOpening(dialog, QSize(513, 499));
}

void ExcitationPositionTest::switches_data()
{
    QTest::addColumn<bool>("excitation");
    QTest::addColumn<bool>("output");
    QTest::addColumn<bool>("pipe");
    // A new document marks both excitations and outputs with solid rods, no pipes.
    QTest::newRow("new document") << true << true << false;
    QTest::newRow("no rods") << false << false << false;
    QTest::newRow("output pipes") << false << true << true;
    QTest::newRow("excitation pipes") << true << false << true;
}

void ExcitationPositionTest::switches()
{
    QFETCH(bool, excitation);
    QFETCH(bool, output);
    QFETCH(bool, pipe);
    DocumentSettings settings;
    settings.view.marker.excitation.active = excitation;
    settings.view.marker.output.active = output;
    settings.view.marker.pipe = pipe;
    ExcitationPosition dialog;
    dialog.load(settings);
    QCOMPARE(dialog.checkMark->isChecked(), excitation);
    QCOMPARE(dialog.checkOutMark->isChecked(), output);
    QCOMPARE(dialog.checkHollow->isChecked(), pipe);
    // Each switch is a plain bool, so a store without clicks writes back exactly what was loaded.
    dialog.store(settings);
    QCOMPARE(settings.view.marker.excitation.active, excitation);
    QCOMPARE(settings.view.marker.output.active, output);
    QCOMPARE(settings.view.marker.pipe, pipe);

    // Each click flips a switch, so the store writes the negation of every loaded value.
    dialog.checkMark->click();
    dialog.checkOutMark->click();
    dialog.checkHollow->click();
    dialog.store(settings);
    QCOMPARE(settings.view.marker.excitation.active, !excitation);
    QCOMPARE(settings.view.marker.output.active, !output);
    QCOMPARE(settings.view.marker.pipe, !pipe);
}

void ExcitationPositionTest::lengths_data()
{
    QTest::addColumn<bool>("height");   // else the radius
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    // Before: height 1.25, radius 0.15.
    for (const bool height : {true, false}) {
        // One set of eight rows is made for each field, named after it, with that field's loaded
        // value as what a rejected text leaves.
        const char* field = height ? "height" : "radius";
        const double old = height ? 1.25 : 0.15;
        QTest::addRow("%s number", field) << height << "2.5" << 2.5;
        // Any finite number is stored as typed, including 12, negatives and zero, although the
        // labels name a range of 0 to 10.
        QTest::addRow("%s above 10", field) << height << "12" << 12.0;
        QTest::addRow("%s negative", field) << height << "-3" << -3.0;
        QTest::addRow("%s zero", field) << height << "0" << 0.0;
        // Letters, an empty field, nan and inf are rejected, and the loaded value is stored again.
        QTest::addRow("%s letters", field) << height << "abc" << old;
        QTest::addRow("%s empty", field) << height << "" << old;
        QTest::addRow("%s nan", field) << height << "nan" << old;
        QTest::addRow("%s inf", field) << height << "inf" << old;
    }
}

void ExcitationPositionTest::lengths()
{
    QFETCH(bool, height);
    QFETCH(QString, typed);
    QFETCH(double, stored);
    DocumentSettings settings;
    settings.view.marker.height = 1.25;
    settings.view.marker.radius = 0.15;
    ExcitationPosition dialog;
    dialog.load(settings);
    // Loaded lengths appear in short plain form, 1.25 and 0.15.
    QCOMPARE(dialog.lineHeight->text(), QStringLiteral("1.25"));
    QCOMPARE(dialog.lineRadius->text(), QStringLiteral("0.15"));

    QLineEdit* edited = height ? dialog.lineHeight : dialog.lineRadius;
    // Typing goes key by key over the selected text; keyClicks with an empty string sends no keys
    // and would leave the old text, so the field is then cleared explicitly.
    edited->selectAll();
    QTest::keyClicks(edited, typed);
    if (typed.isEmpty())
        edited->clear();
    // The other values are stored whatever this text says.
    dialog.checkHollow->click();
    (height ? dialog.lineRadius : dialog.lineHeight)->setText(QStringLiteral("4"));

    // A rejected text keeps only its own field: the pipe click and the other field's 4 must still
    // reach the document.
    dialog.store(settings);
    QCOMPARE(height ? settings.view.marker.height : settings.view.marker.radius, stored);
    QCOMPARE(height ? settings.view.marker.radius : settings.view.marker.height, 4.0);
    QCOMPARE(settings.view.marker.pipe, true);
}

void ExcitationPositionTest::coloursKeepTheirNumber()
{
    DocumentSettings settings;
    // The excitation colour's top byte 0xAA is not shown but must survive the round trip; its
    // lower bytes 0xFF0000 show as red.
    settings.view.marker.excitation.color = 0xAAFF0000u;
    settings.view.marker.output.color = 0x0000FF00u;
    ExcitationPosition dialog;
    dialog.load(settings);
    QCOMPARE(dialog.excitationColour, QColor(255, 0, 0));
    QCOMPARE(dialog.outputColour, QColor(0, 255, 0));
    QCOMPARE(swatchColour(dialog.labelColor), QColor(255, 0, 0));
    QCOMPARE(swatchColour(dialog.labelColor2), QColor(0, 255, 0));
    dialog.store(settings);
    QCOMPARE(settings.view.marker.excitation.color, 0xAAFF0000u);
    QCOMPARE(settings.view.marker.output.color, 0x0000FF00u);
}

void ExcitationPositionTest::chooserReplacesAColour_data()
{
    addColourRows();
}

void ExcitationPositionTest::chooserReplacesAColour()
{
    QFETCH(bool, excitation);
    DocumentSettings settings;
    // Top bytes 0x01 and 0x00 are kept while the chosen 0x102030 replaces only the lower three
    // bytes, so 0x01FF0000 becomes 0x01102030 in the excitation row.
    settings.view.marker.excitation.color = 0x01FF0000u;
    settings.view.marker.output.color = 0x0000FF00u;
    ExcitationPosition dialog;
    dialog.load(settings);
    checkColourRowChosen(
        dialog, [&] { return excitation ? dialog.excitationColour : dialog.outputColour; }, QColor(0x10, 0x20, 0x30));

    dialog.store(settings);
    QCOMPARE(settings.view.marker.excitation.color, excitation ? 0x01102030u : 0x01FF0000u);
    QCOMPARE(settings.view.marker.output.color, excitation ? 0x0000FF00u : 0x00102030u);
}

void ExcitationPositionTest::cancelledChooserKeepsTheColour_data()
{
    addColourRows();
}

void ExcitationPositionTest::cancelledChooserKeepsTheColour()
{
    QFETCH(bool, excitation);
    ExcitationPosition dialog;
    dialog.load(DocumentSettings());
    checkColourRowCancelled(dialog, [&] { return excitation ? dialog.excitationColour : dialog.outputColour; });
}

void ExcitationPositionTest::cancelAfterAChooserChangesNothing()
{
    DocumentSettings settings;
    ExcitationPosition dialog;
    dialog.load(settings);
    // The lambda changes every control, both colours to blue through their choosers, the rod and
    // pipe switches and both lengths.
    checkCancelKeepsDocument<ExcitationPosition>(dialog, settings, [](ExcitationPosition& markers) {
        for (QPushButton* change : {markers.pushButton4, markers.pushButton5})
            chooseColour(change, Qt::blue);
        markers.checkMark->click();
        markers.checkHollow->click();
        markers.lineHeight->setText(QStringLiteral("9"));
        markers.lineRadius->setText(QStringLiteral("3"));
    });
    QVERIFY(allModalsHandled());
    // After the cancel the chosen blue stays in the dialog while the document keeps its own
    // colours.
    QCOMPARE(dialog.excitationColour, QColor(Qt::blue));
    QCOMPARE(dialog.outputColour, QColor(Qt::blue));
}

void ExcitationPositionTest::okWithoutEditsKeepsTheDocument_data()
{
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("radius");
    QTest::addColumn<quint32>("excitationColour");
    QTest::addColumn<quint32>("outputColour");
    // Rows use values a plain load and store could reshape: lengths beyond 10 or negative, many
    // decimals, exponent forms, and colours with every top-byte pattern.
    QTest::newRow("new document") << 1.0 << 0.15 << 0xFF0000u << 0x00FF00u;
    QTest::newRow("odd values") << 123.456 << -0.333333 << 0xFFFFFFFFu << 0x80000001u;
    QTest::newRow("exponent form") << 1.5e-7 << 2.5e12 << 0u << 0x00ABCDEFu;
}

void ExcitationPositionTest::okWithoutEditsKeepsTheDocument()
{
    QFETCH(double, height);
    QFETCH(double, radius);
    QFETCH(quint32, excitationColour);
    QFETCH(quint32, outputColour);
    DocumentSettings settings;
    settings.view.marker.height = height;
    settings.view.marker.radius = radius;
    settings.view.marker.excitation.color = excitationColour;
    settings.view.marker.output.color = outputColour;
    checkOkKeepsDocument<ExcitationPosition>(settings);
}

void ExcitationPositionTest::help()
{
    ExcitationPosition dialog;
    // The marker dialog's help is expected at section ss2 of the same view page.
    checkContextHelp(dialog, dialog.helpWindow, QStringLiteral("docs/en/view.html#ss2"));
}

QTEST_MAIN(ExcitationPositionTest)
#include "ExcitationPositionTest.moc"
