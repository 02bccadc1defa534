// The colour dialog: background and mesh colours, the gradient switches,
// mode and depth, loaded from a document and stored back.

#include "ColorDialog.h"

#include "ViewDialogTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

class ColorDialogTest : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void widgets();
    void opening();
    void depth_data();
    void depth();
    void mode_data();
    void mode();
    void switches_data();
    void switches();
    void light_data();
    void light();
    void choosingAModeSetsItsLight_data();
    void choosingAModeSetsItsLight();
    void range_data();
    void range();
    void coloursKeepTheirNumber_data();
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

// A row per colour; "mesh": the mesh colour, else the background.
void addColourRows()
{
    // Each row gives the Change button's object name, a window title, the swatch label's object
    // name and the flag fetched as mesh, so one test body serves both colours.
    addColourColumns("mesh");
    QTest::newRow("mesh") << "buttonMesh" << "Meshgrid Color" << "pixmapMesh" << true;
    QTest::newRow("background") << "buttonBackground" << "Background Color" << "pixmapBackground" << false;
}

} // namespace

void ColorDialogTest::texts_data()
{
    addTextColumns();
    // Rows give an object name, its expected text, a shortcut text where a check box has an Alt
    // mnemonic, and for labels the object name of another widget; empty strings fill the unused
    // places.
    QTest::newRow("groupBox1") << "groupBox1" << "Basic Colors" << "" << "";
    QTest::newRow("textLabel2") << "textLabel2" << "&Background:" << "" << "buttonBackground";
    QTest::newRow("buttonBackground") << "buttonBackground" << "Change" << "" << "";
    QTest::newRow("textLabel1") << "textLabel1" << "&Meshgrid:" << "" << "buttonMesh";
    QTest::newRow("buttonMesh") << "buttonMesh" << "Change" << "" << "";
    QTest::newRow("groupBox2") << "groupBox2" << "Color Gradient" << "" << "";
    QTest::newRow("checkColourGradient") << "checkColourGradient"
                                         << "Change Color according to &relative Deflection" << "Alt+R" << "";
    QTest::newRow("checkColourSmooth") << "checkColourSmooth" << "&Smooth Color between Grid-Points" << "Alt+S"
                                       << "";
    QTest::newRow("textLabel1_2") << "textLabel1_2" << "Modify Color &Property:" << "" << "comboBox1";
    QTest::newRow("textLabel3") << "textLabel3" << "&Depth:" << "" << "sliderColourDepth";
    QTest::newRow("checkShade") << "checkShade" << "Shade by slope" << "" << "";
    QTest::newRow("checkFixedRange") << "checkFixedRange" << "Fi&xed Height Range \u00b1" << "" << "";
    addButtonRows();
}

void ColorDialogTest::texts()
{
    checkTextRowOf<ColorDialog>(QStringLiteral("Colors"));
}

void ColorDialogTest::widgets()
{
    ColorDialog unnamed;
    checkObjectNames(unnamed, QStringLiteral("ColorDialog"), QStringLiteral("colours"));
    // The four entries come in a fixed order, and the mode tests rely on entry index i standing
    // for the stored hsv code i + 1.
    QCOMPARE(unnamed.comboBox1->count(), 4);
    QCOMPARE(unnamed.comboBox1->itemText(0), QStringLiteral("Color"));
    QCOMPARE(unnamed.comboBox1->itemText(1), QStringLiteral("Saturation"));
    QCOMPARE(unnamed.comboBox1->itemText(2), QStringLiteral("Brightness"));
    QCOMPARE(unnamed.comboBox1->itemText(3), QStringLiteral("Height map"));
    QCOMPARE(unnamed.sliderColourDepth->orientation(), Qt::Horizontal);
    QCOMPARE(unnamed.pixmapBackground->whatsThis(), QStringLiteral("Current Color of the Background"));
    QCOMPARE(unnamed.pixmapMesh->whatsThis(), QStringLiteral("Current Color of the Meshgrid"));
    for (const QLabel* swatch : {unnamed.pixmapBackground, unnamed.pixmapMesh}) {
        QVERIFY(swatch->minimumWidth() >= 90);
        QVERIFY(swatch->minimumHeight() >= 25);
    }
}

void ColorDialogTest::opening()
{
    ColorDialog dialog;
    dialog.load(DocumentSettings());
    checkOpening(dialog, QSize(459, 434));
}

void ColorDialogTest::depth_data()
{
    QTest::addColumn<double>("depth");
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("stored");
    // The slider counts thousandths of a depth: 0.4 opens at position 400, and storing divides the
    // position by 1000 again.
    QTest::newRow("default") << 0.4 << 400 << 0.4;
    QTest::newRow("none") << 0.0 << 0 << 0.0;
    QTest::newRow("deepest") << 3.0 << 3000 << 3.0;
    // Depths outside 0 to 3 are clamped to the slider's ends, so 5.0 opens at 3000 and -1.0 at 0,
    // and the store writes the clamped 3.0 or 0.0, not the document's value.
    QTest::newRow("above the range") << 5.0 << 3000 << 3.0;
    QTest::newRow("negative") << -1.0 << 0 << 0.0;
    // 0.0005 is half a step, 0.5 after scaling, and opens at 0; the document then gets 0.0 back.
    QTest::newRow("below a step") << 0.0005 << 0 << 0.0;
    // 1.001 read back is 1.000999...: it opens at 1001, not 1000.
    QTest::newRow("1.001") << 1.001 << 1001 << 1.001;
    // Further values with three decimals, one of them just under the top, must open at exactly
    // their thousandths and come back unchanged.
    QTest::newRow("1.019") << 1.019 << 1019 << 1.019;
    QTest::newRow("0.057") << 0.057 << 57 << 0.057;
    QTest::newRow("2.999") << 2.999 << 2999 << 2.999;
}

void ColorDialogTest::depth()
{
    QFETCH(double, depth);
    QFETCH(int, position);
    QFETCH(double, stored);
    DocumentSettings settings;
    settings.net.color.gradientdepth = depth;
    ColorDialog dialog;
    dialog.load(settings);
    QCOMPARE(dialog.sliderColourDepth->minimum(), 0);
    QCOMPARE(dialog.sliderColourDepth->maximum(), 3000);
    QCOMPARE(dialog.sliderColourDepth->value(), position);
    dialog.store(settings);
    QCOMPARE(settings.net.color.gradientdepth, stored);

    // After the loaded value, a position set directly checks the reverse scaling: 1234 stores
    // 1.234.
    dialog.sliderColourDepth->setValue(1234);
    dialog.store(settings);
    QCOMPARE(settings.net.color.gradientdepth, 1.234);
}

void ColorDialogTest::mode_data()
{
    QTest::addColumn<int>("hsv");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("stored");
    // For codes 1 to 4 the current entry is the hsv code minus one, and an untouched store writes
    // the same code back.
    QTest::newRow("colour") << 1 << 0 << 1;
    QTest::newRow("saturation") << 2 << 1 << 2;
    QTest::newRow("brightness") << 3 << 2 << 3;
    QTest::newRow("height map") << 4 << 3 << 4;
    // A one-colour table has no entry and is kept.
    QTest::newRow("zero") << 0 << -1 << 0;
    // Seven behaves like zero: no entry is current (-1), and the store writes the code back as
    // loaded.
    QTest::newRow("seven") << 7 << -1 << 7;
}

void ColorDialogTest::mode()
{
    QFETCH(int, hsv);
    QFETCH(int, entry);
    QFETCH(int, stored);
    DocumentSettings settings;
    settings.net.color.hsv = hsv;
    ColorDialog dialog;
    dialog.load(settings);
    QCOMPARE(dialog.comboBox1->currentIndex(), entry);
    dialog.store(settings);
    QCOMPARE(settings.net.color.hsv, stored);

    // Picking entry 2 overrides any loaded code, even one with no entry, and stores 3.
    dialog.comboBox1->setCurrentIndex(2);
    dialog.store(settings);
    QCOMPARE(settings.net.color.hsv, 3);
}

void ColorDialogTest::switches_data()
{
    QTest::addColumn<int>("gradient");
    QTest::addColumn<int>("smooth");
    QTest::newRow("both on") << 1 << 1;
    QTest::newRow("both off") << 0 << 0;
    QTest::newRow("gradient only") << 1 << 0;
    QTest::newRow("smooth only") << 0 << 1;
    // Any non-zero code is on, and is stored back as 1.
    QTest::newRow("other codes") << 5 << -2;
}

void ColorDialogTest::switches()
{
    QFETCH(int, gradient);
    QFETCH(int, smooth);
    DocumentSettings settings;
    settings.net.color.gradient = gradient;
    settings.net.color.smooth = smooth;
    ColorDialog dialog;
    dialog.load(settings);
    // Load shows any non-zero code as checked; the store then writes 1 or 0, so 5 and -2 both come
    // back as 1.
    QCOMPARE(dialog.checkColourGradient->isChecked(), gradient != 0);
    QCOMPARE(dialog.checkColourSmooth->isChecked(), smooth != 0);
    dialog.store(settings);
    QCOMPARE(settings.net.color.gradient, gradient != 0 ? 1 : 0);
    QCOMPARE(settings.net.color.smooth, smooth != 0 ? 1 : 0);

    // Each click flips its box, so the store writes the opposite of what was loaded, again only as
    // 0 or 1.
    dialog.checkColourGradient->click();
    dialog.checkColourSmooth->click();
    dialog.store(settings);
    QCOMPARE(settings.net.color.gradient, gradient != 0 ? 0 : 1);
    QCOMPARE(settings.net.color.smooth, smooth != 0 ? 0 : 1);
}

void ColorDialogTest::light_data()
{
    QTest::addColumn<int>("hsv");
    QTest::addColumn<int>("shade");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("storedUnchanged");
    QTest::addColumn<int>("storedToggled");
    // As the mode says: kept so while the box shows the mode's choice.
    QTest::newRow("gradient, by mode") << 1 << -1 << false << -1 << 1;
    // Toggling away from the mode's choice replaces -1 by an explicit code: 1 after checking the
    // box under a gradient, 0 after unchecking it under the height map.
    QTest::newRow("height map, by mode") << 4 << -1 << true << -1 << 0;
    QTest::newRow("gradient lit") << 2 << 1 << true << 1 << 0;
    QTest::newRow("height map unlit") << 4 << 0 << false << 0 << 1;
    // Code 9 has no combo entry and, like the gradients, is unlit by mode.
    QTest::newRow("one-colour table, by mode") << 9 << -1 << false << -1 << 1;
    // Codes other than 0 and 1 are on, like the other switches.
    QTest::newRow("other code") << 3 << 5 << true << 5 << 0;
}

void ColorDialogTest::light()
{
    QFETCH(int, hsv);
    QFETCH(int, shade);
    QFETCH(bool, checked);
    QFETCH(int, storedUnchanged);
    QFETCH(int, storedToggled);
    DocumentSettings settings;
    settings.net.color.hsv = hsv;
    settings.net.color.shade = shade;
    ColorDialog dialog;
    dialog.load(settings);
    QCOMPARE(dialog.checkShade->isChecked(), checked);
    dialog.store(settings);
    // Unlike the gradient and smooth switches, an untouched shade is stored as loaded, so 5 stays
    // 5 rather than becoming 1; only a click makes it 0 or 1.
    QCOMPARE(settings.net.color.shade, storedUnchanged);
    dialog.checkShade->click();
    dialog.store(settings);
    QCOMPARE(settings.net.color.shade, storedToggled);
}

void ColorDialogTest::choosingAModeSetsItsLight_data()
{
    QTest::addColumn<int>("hsv");
    QTest::addColumn<int>("shade");
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("rangeEnabled");
    // Rows pair a loaded hsv and shade with the entry picked; the shade box and the fixed-range
    // box then follow the new mode, checked and enabled only for the height map, entry 3.
    QTest::newRow("to the height map") << 1 << -1 << 3 << true << -1 << true;
    QTest::newRow("from the height map") << 4 << -1 << 0 << false << -1 << false;
    QTest::newRow("to the height map, gradient was lit") << 2 << 1 << 3 << true << 1 << true;
    QTest::newRow("from the height map, was unlit") << 4 << 0 << 2 << false << 0 << false;
    // The loaded 1 is lost here: the new gradient mode unchecks the box, and the store writes 0
    // because the box no longer agrees with it, whereas a loaded 1 survives the move to the height
    // map, where the box ends checked.
    QTest::newRow("between gradients, lit") << 1 << 1 << 1 << false << 0 << false;
}

// Choosing a mode in the box gives it its own light: on for the height map.
void ColorDialogTest::choosingAModeSetsItsLight()
{
    QFETCH(int, hsv);
    QFETCH(int, shade);
    QFETCH(int, entry);
    QFETCH(bool, checked);
    QFETCH(int, stored);
    QFETCH(bool, rangeEnabled);
    DocumentSettings settings;
    settings.net.color.hsv = hsv;
    settings.net.color.shade = shade;
    ColorDialog dialog;
    dialog.load(settings);
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's pick from
    // the popup, so the test emits it itself to run the dialog's reaction to a chosen mode.
    dialog.comboBox1->setCurrentIndex(entry);
    emit dialog.comboBox1->activated(entry);
    QCOMPARE(dialog.checkShade->isChecked(), checked);
    QCOMPARE(dialog.checkFixedRange->isEnabled(), rangeEnabled);
    dialog.store(settings);
    QCOMPARE(settings.net.color.hsv, entry + 1);
    QCOMPARE(settings.net.color.shade, stored);
    // shadedBySlope must agree with what the box showed, whether the stored code ends as -1, 0 or
    // 1.
    QCOMPARE(settings.net.color.shadedBySlope(), checked);
}

void ColorDialogTest::range_data()
{
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    // Each row loads under the height map set below; shown is the field's formatted text, typed
    // replaces it when not empty, and stored is the value the store must leave.
    QTest::newRow("default") << false << 1.0 << "1" << "" << 1.0;
    QTest::newRow("fixed") << true << 0.025 << "0.025" << "0.5" << 0.5;
    // Small values come out in exponent form, 1.5e-5 as 1.5e-05, and a typed exponent such as 2e-6
    // is accepted.
    QTest::newRow("small") << true << 1.5e-5 << "1.5e-05" << "2e-6" << 2e-6;
    // Text that is no number, or a number not above zero, is rejected and the loaded 0.3 is stored
    // again.
    QTest::newRow("no number keeps it") << true << 0.3 << "0.3" << "lots" << 0.3;
    QTest::newRow("zero keeps it") << true << 0.3 << "0.3" << "0" << 0.3;
    QTest::newRow("negative keeps it") << true << 0.3 << "0.3" << "-1" << 0.3;
}

void ColorDialogTest::range()
{
    QFETCH(bool, fixed);
    QFETCH(double, value);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(double, stored);
    DocumentSettings settings;
    // Code 4 is the height map, the mode under which the choosing test expects the fixed-range box
    // to be enabled.
    settings.net.color.hsv = 4;
    settings.net.color.range = {fixed, value};
    ColorDialog dialog;
    dialog.load(settings);
    QCOMPARE(dialog.checkFixedRange->isChecked(), fixed);
    QCOMPARE(dialog.lineRange->text(), shown);
    // The range field is enabled exactly when the fixed box is checked.
    QCOMPARE(dialog.lineRange->isEnabled(), fixed);
    if (!typed.isEmpty())
        dialog.lineRange->setText(typed);
    dialog.store(settings);
    QCOMPARE(settings.net.color.range.fixed, fixed);
    QCOMPARE(settings.net.color.range.value, stored);

    // Clicking the fixed box flips both its state and the field's enabled state, and the stored
    // flag follows the box.
    dialog.checkFixedRange->click();
    QCOMPARE(dialog.lineRange->isEnabled(), !fixed);
    dialog.store(settings);
    QCOMPARE(settings.net.color.range.fixed, !fixed);
}

void ColorDialogTest::coloursKeepTheirNumber_data()
{
    QTest::addColumn<quint32>("mesh");
    QTest::addColumn<quint32>("background");
    QTest::addColumn<QColor>("meshShown");
    QTest::addColumn<QColor>("backgroundShown");
    // The colour shown is the value's lower three bytes read as red, green and blue: 255 is blue
    // (0, 0, 255) and 0 is black.
    QTest::newRow("defaults") << 255u << 0u << QColor(0, 0, 255) << QColor(0, 0, 0);
    QTest::newRow("top byte set") << 0xFF0000FFu << 0x80FFFFFFu << QColor(0, 0, 255) << QColor(255, 255, 255);
    // For 0x12345678 the top byte 0x12 is not shown, yet the store must return the whole number
    // with that byte.
    QTest::newRow("mixed") << 0x12345678u << 0x00ABCDEFu << QColor(0x34, 0x56, 0x78) << QColor(0xAB, 0xCD, 0xEF);
}

void ColorDialogTest::coloursKeepTheirNumber()
{
    QFETCH(quint32, mesh);
    QFETCH(quint32, background);
    QFETCH(QColor, meshShown);
    QFETCH(QColor, backgroundShown);
    DocumentSettings settings;
    settings.net.color.value = mesh;
    settings.view.background.color = background;
    ColorDialog dialog;
    dialog.load(settings);
    // Both the colour the dialog holds and the colour its swatch label shows must match the lower
    // three bytes.
    QCOMPARE(dialog.meshColour, meshShown);
    QCOMPARE(dialog.backgroundColour, backgroundShown);
    QCOMPARE(swatchColour(dialog.pixmapMesh), meshShown);
    QCOMPARE(swatchColour(dialog.pixmapBackground), backgroundShown);
    dialog.store(settings);
    QCOMPARE(settings.net.color.value, mesh);
    QCOMPARE(settings.view.background.color, background);
}

void ColorDialogTest::chooserReplacesAColour_data()
{
    addColourRows();
}

void ColorDialogTest::chooserReplacesAColour()
{
    QFETCH(bool, mesh);
    DocumentSettings settings;
    // Top bytes 0xFF and 0x7F are set so the store has to keep them while the chosen colour
    // replaces only the lower three bytes.
    settings.net.color.value = 0xFF0000FFu;
    settings.view.background.color = 0x7F000000u;
    ColorDialog dialog;
    dialog.load(settings);
    // The chooser picks 0x336699: in the mesh row the mesh becomes 0xFF336699 and the background
    // stays 0x7F000000, and the other way round in the background row.
    checkColourRowChosen(
        dialog, [&] { return mesh ? dialog.meshColour : dialog.backgroundColour; }, QColor(0x33, 0x66, 0x99));

    dialog.store(settings);
    // Only the low 24 bits are the colour; the stored top byte stays.
    QCOMPARE(settings.net.color.value, mesh ? 0xFF336699u : 0xFF0000FFu);
    QCOMPARE(settings.view.background.color, mesh ? 0x7F000000u : 0x7F336699u);
}

void ColorDialogTest::cancelledChooserKeepsTheColour_data()
{
    addColourRows();
}

void ColorDialogTest::cancelledChooserKeepsTheColour()
{
    QFETCH(bool, mesh);
    ColorDialog dialog;
    dialog.load(DocumentSettings());
    checkColourRowCancelled(dialog, [&] { return mesh ? dialog.meshColour : dialog.backgroundColour; });
}

void ColorDialogTest::cancelAfterAChooserChangesNothing()
{
    DocumentSettings settings;
    ColorDialog dialog;
    dialog.load(settings);
    // The lambda changes every control of the dialog, both colours through their choosers, before
    // the document is compared.
    checkCancelKeepsDocument<ColorDialog>(dialog, settings, [](ColorDialog& colours) {
        for (QPushButton* change : {colours.buttonMesh, colours.buttonBackground})
            chooseColour(change, Qt::red);
        colours.checkColourGradient->click();
        // The mode is picked as a user would pick it, with activated emitted by hand.
        colours.comboBox1->setCurrentIndex(3);
        emit colours.comboBox1->activated(3);
        colours.sliderColourDepth->setValue(2000);
        colours.checkFixedRange->click();
        colours.lineRange->setText(QStringLiteral("0.5"));
    });
    QVERIFY(allModalsHandled());
    // The choices were made: the dialog holds them, the document does not.
    QCOMPARE(dialog.meshColour, QColor(Qt::red));
    QCOMPARE(dialog.backgroundColour, QColor(Qt::red));
}

void ColorDialogTest::okWithoutEditsKeepsTheDocument_data()
{
    QTest::addColumn<quint32>("mesh");
    QTest::addColumn<quint32>("background");
    QTest::addColumn<int>("hsv");
    QTest::addColumn<double>("depth");
    QTest::addColumn<int>("smooth");
    // Rows use values a plain load and store could reshape: colours with set top bytes, a depth of
    // 1.001 that opens at 1001, and code 9, which has no combo entry.
    QTest::newRow("new document") << 255u << 0u << 1 << 0.4 << 1;
    QTest::newRow("top bytes set") << 0xFF00FF00u << 0x01020304u << 2 << 1.001 << 0;
    QTest::newRow("one-colour table") << 0x00808080u << 0u << 9 << 2.5 << 1;
    QTest::newRow("height map") << 255u << 0x00FFFFFFu << 4 << 0.4 << 1;
}

void ColorDialogTest::okWithoutEditsKeepsTheDocument()
{
    QFETCH(quint32, mesh);
    QFETCH(quint32, background);
    QFETCH(int, hsv);
    QFETCH(double, depth);
    QFETCH(int, smooth);
    DocumentSettings settings;
    settings.net.color.value = mesh;
    settings.view.background.color = background;
    settings.net.color.hsv = hsv;
    settings.net.color.gradientdepth = depth;
    settings.net.color.smooth = smooth;
    checkOkKeepsDocument<ColorDialog>(settings);
}

void ColorDialogTest::help()
{
    ColorDialog dialog;
    // The context help is expected at section ss1 of the view page, with the opened window held in
    // the dialog's helpWindow member.
    checkContextHelp(dialog, dialog.helpWindow, QStringLiteral("docs/en/view.html#ss1"));
}

QTEST_MAIN(ColorDialogTest)
#include "ColorDialogTest.moc"
