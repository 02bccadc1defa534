// The room pictures of the excitation and output dialogs: pixels to
// positions and back, the pictures' geometry, and the picker on its widgets.

#include "OwnLabel.h"
#include "PointPicker.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <cmath>

// Checks PointPicker's conversions between pixels of a 120 by 104 picture and room positions in
// the cartesian, polar and triangular systems, the pictures it draws, and its behaviour when wired
// to widgets. The static pick and pixelOf calls are tested alone and then against each other, so
// the round trip and the drawn room must agree with the arithmetic. Widget tests build a
// PickerWidgets fixture, choose a system with setSystem, fill the fields from a four-double record
// with showTarget, then drive a click or typed text and check the fields, the record and the
// marker position. Each _data function feeds rows to the test of the same name.
class PointPickerTest : public QObject {
    Q_OBJECT

private slots:
    void pixelPicksPosition_data();
    void pixelPicksPosition();
    void positionGivesPixel_data();
    void positionGivesPixel();
    void cartesianPixelsSurviveTheRoundTrip();
    void picturesShowTheRoomWhereTheArithmeticPutsIt_data();
    void picturesShowTheRoomWhereTheArithmeticPutsIt();
    void markerIsARedCrossWithATransparentBorder();
    void pressFillsFieldsRecordAndMarker_data();
    void pressFillsFieldsRecordAndMarker();
    void typedCoordinatesReachTheRecordClamped_data();
    void typedCoordinatesReachTheRecordClamped();
    void untouchedFieldsAreNotReadBack();
};

// Rows give a pixel and the position pick should yield; the pair is x and y for cartesian and
// triangular, radius and phase for polar.
void PointPickerTest::pixelPicksPosition_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("py");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    const int c = PointPicker::Cartesian, p = PointPicker::Polar, t = PointPicker::Triangular;
    // The polar centre is pixel (60, 53) and one unit of radius spans five pixels, so ten pixels
    // from the centre gives radius 2.
    QTest::newRow("polar centre") << p << 60 << 53 << 0.0 << 0.0;
    // Negative angles are raised by 6.283, so straight up, atan2(-10, 0) ≈ -1.5708, is stored as
    // about 4.7122.
    QTest::newRow("polar above the centre") << p << 60 << 43 << 2.0 << std::atan2(-10.0, 0.0) + 6.283;
    QTest::newRow("polar right of the centre") << p << 70 << 53 << 2.0 << 0.0;
    QTest::newRow("polar below the centre") << p << 60 << 63 << 2.0 << std::atan2(10.0, 0.0);
    // Pixel (0, 53) is 60 pixels out, radius 12, which is held at the rim radius 10; the angle
    // stays a half turn.
    QTest::newRow("polar beyond the rim") << p << 0 << 53 << 10.0 << std::atan2(0.0, -60.0);
    // Cartesian positions are (px − 10) / 10 and (py − 3) / 10, held within 0 to 10, so column 5
    // gives x 0 and row 53 gives y 5.
    QTest::newRow("cartesian left edge") << c << 5 << 53 << 0.0 << 5.0;
    QTest::newRow("cartesian far corner") << c << 110 << 103 << 10.0 << 10.0;
    QTest::newRow("cartesian beyond the room") << c << 119 << 0 << 10.0 << 0.0;
    // Pixel (90, 23) would be x 8, y 2, beyond the hypotenuse x = y; the expected pick is (2, 2),
    // on the hypotenuse.
    QTest::newRow("triangular beside the hypotenuse") << t << 90 << 23 << 2.0 << 2.0;
    QTest::newRow("triangular right angle") << t << 10 << 103 << 0.0 << 10.0;
    QTest::newRow("triangular inside") << t << 30 << 83 << 2.0 << 8.0;
}

void PointPickerTest::pixelPicksPosition()
{
    QFETCH(int, system);
    QFETCH(int, px);
    QFETCH(int, py);
    QFETCH(double, first);
    QFETCH(double, second);
    // Starting from −1 makes a pick that returns true without writing both outputs fail the
    // comparisons.
    double a = -1.0;
    double b = -1.0;
    QVERIFY(PointPicker::pick(system, px, py, &a, &b));
    QCOMPARE(a, first);
    QCOMPARE(b, second);
}

void PointPickerTest::positionGivesPixel_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("phase");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QPoint>("corner");
    const int c = PointPicker::Cartesian, p = PointPicker::Polar, t = PointPicker::Triangular;
    // Cartesian pixelOf ignores radius and phase: x 0, y 5 gives (10 + 0, 3 + 50); the marker
    // corner is that pixel moved 4 left and 5 up.
    QTest::newRow("cartesian left edge") << c << 0.0 << 5.0 << 7.0 << 1.0 << QPoint(10, 53) << QPoint(6, 48);
    // Scaled coordinates are truncated, not rounded: 2.99 · 10 = 29.9 gives column 39 and 0.05 ·
    // 10 = 0.5 gives row 3.
    QTest::newRow("cartesian truncates") << c << 2.99 << 0.05 << 0.0 << 0.0 << QPoint(39, 3) << QPoint(35, -2);
    // Polar pixelOf ignores x and y and uses only radius and phase.
    QTest::newRow("polar centre") << p << 5.0 << 5.0 << 0.0 << 2.0 << QPoint(60, 53) << QPoint(56, 48);
    QTest::newRow("polar half turn") << p << 0.0 << 0.0 << 2.0 << 3.14159265 << QPoint(50, 53) << QPoint(46, 48);
    QTest::newRow("polar rim at angle 0") << p << 0.0 << 0.0 << 10.0 << 0.0 << QPoint(110, 53) << QPoint(106, 48);
    QTest::newRow("triangular") << t << 2.0 << 8.0 << 0.0 << 0.0 << QPoint(30, 83) << QPoint(26, 78);
    // Stored values a file may hold: kept on the picture.
    QTest::newRow("outside the room") << c << 12.0 << -1.0 << 0.0 << 0.0 << QPoint(110, 3) << QPoint(106, -2);
    // A NaN radius with an infinite phase yields the centre rather than an undefined pixel.
    QTest::newRow("no number") << p << 0.0 << 0.0 << qQNaN() << qInf() << QPoint(60, 53) << QPoint(56, 48);
    // A system number outside the three constants yields pixel (0, 0).
    QTest::newRow("unknown system") << 7 << 5.0 << 5.0 << 5.0 << 1.0 << QPoint(0, 0) << QPoint(-4, -5);
}

void PointPickerTest::positionGivesPixel()
{
    QFETCH(int, system);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, radius);
    QFETCH(double, phase);
    QFETCH(QPoint, pixel);
    QFETCH(QPoint, corner);
    QCOMPARE(PointPicker::pixelOf(system, x, y, radius, phase), pixel);
    QCOMPARE(PointPicker::markerCorner(pixel), corner);
}

void PointPickerTest::cartesianPixelsSurviveTheRoundTrip()
{
    // A press inside the room puts the marker's centre column and row on the pressed pixel.
    for (int px = 10; px <= 110; ++px) {
        // The loops cover the room's span, columns 10 to 110 and rows 3 to 103.
        for (int py = 3; py <= 103; ++py) {
            double x = 0.0;
            double y = 0.0;
            PointPicker::pick(PointPicker::Cartesian, px, py, &x, &y);
            // Truncation in pixelOf must not lose a pixel when pick's division by 10 is multiplied
            // back.
            QCOMPARE(PointPicker::pixelOf(PointPicker::Cartesian, x, y, 0.0, 0.0), QPoint(px, py));
        }
    }
}

void PointPickerTest::picturesShowTheRoomWhereTheArithmeticPutsIt_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<bool>("lit");
    const int c = PointPicker::Cartesian, p = PointPicker::Polar, t = PointPicker::Triangular;
    // The corners of the room as the arithmetic places them, and places outside it.
    QTest::newRow("cartesian x 0 y 0") << c << PointPicker::pixelOf(c, 0, 0, 0, 0) << true;
    QTest::newRow("cartesian x 10 y 10") << c << PointPicker::pixelOf(c, 10, 10, 0, 0) << true;
    QTest::newRow("cartesian x 10 y 0") << c << PointPicker::pixelOf(c, 10, 0, 0, 0) << true;
    // The column for x 5 is drawn halfway down the room, while a point half a unit in from the
    // corner is not.
    QTest::newRow("cartesian grid x 5") << c << PointPicker::pixelOf(c, 5, 2.5, 0, 0) << true;
    QTest::newRow("cartesian inside a cell") << c << PointPicker::pixelOf(c, 0.5, 0.5, 0, 0) << false;
    // Pixel (5, 1) lies in the margin left of column 10 and above row 3.
    QTest::newRow("cartesian margin") << c << QPoint(5, 1) << false;
    QTest::newRow("polar rim angle 0") << p << PointPicker::pixelOf(p, 0, 0, 10, 0) << true;
    QTest::newRow("polar rim left") << p << QPoint(10, 53) << true;
    QTest::newRow("polar rim top") << p << QPoint(60, 3) << true;
    QTest::newRow("polar rim bottom") << p << QPoint(60, 103) << true;
    QTest::newRow("polar centre") << p << QPoint(60, 53) << true;
    // (14, 8) is about 64 pixels from the centre, outside the 50-pixel rim though inside the
    // picture.
    QTest::newRow("polar outside the rim") << p << QPoint(14, 8) << false;
    QTest::newRow("triangular right angle") << t << PointPicker::pixelOf(t, 0, 10, 0, 0) << true;
    QTest::newRow("triangular top") << t << PointPicker::pixelOf(t, 0, 0, 0, 0) << true;
    QTest::newRow("triangular bottom right") << t << PointPicker::pixelOf(t, 10, 10, 0, 0) << true;
    QTest::newRow("triangular hypotenuse") << t << PointPicker::pixelOf(t, 5, 5, 0, 0) << true;
    QTest::newRow("triangular beyond the hypotenuse") << t << PointPicker::pixelOf(t, 8, 2, 0, 0) << false;
    QTest::newRow("triangular inside a cell") << t << PointPicker::pixelOf(t, 0.5, 9.5, 0, 0) << false;
}

void PointPickerTest::picturesShowTheRoomWhereTheArithmeticPutsIt()
{
    QFETCH(int, system);
    QFETCH(QPoint, pixel);
    QFETCH(bool, lit);
    const QImage image = PointPicker::picture(system).toImage();
    QCOMPARE(image.size(), QSize(PointPicker::kPictureWidth, PointPicker::kPictureHeight));
    const QColor colour = image.pixelColor(pixel);
    // Every sampled pixel has no red or blue; a lit pixel has green above 0x40, an unlit one green
    // at most 0x40.
    QCOMPARE(colour.red(), 0);
    QCOMPARE(colour.blue(), 0);
    QCOMPARE(colour.green() > 0x40, lit);
}

void PointPickerTest::markerIsARedCrossWithATransparentBorder()
{
    const QImage marker = PointPicker::markerPicture().toImage();
    // The marker is 9 by 9 with its centre at (4, 4).
    QCOMPARE(marker.size(), QSize(9, 9));
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(marker.pixelColor(i, 0).alpha(), 0);
        QCOMPARE(marker.pixelColor(0, i).alpha(), 0);
        QCOMPARE(marker.pixelColor(i, 8).alpha(), 0);
        QCOMPARE(marker.pixelColor(8, i).alpha(), 0);
    }
    // (4, 4) and (2, 6) are red, so the arms run diagonally; (4, 2) must be opaque black, since
    // QColor comparison includes alpha.
    QCOMPARE(marker.pixelColor(4, 4), QColor(Qt::red));
    QCOMPARE(marker.pixelColor(2, 6), QColor(Qt::red));
    QCOMPARE(marker.pixelColor(4, 2), QColor(Qt::black));
}

namespace {

// Owns one picker with its picture label, marker label and four line edits, plus the record the
// picker edits: x, y, radius and phase, starting at 5, 5, 1, 1.
struct PickerWidgets {
    // Members are built in declaration order, so window exists before the widgets take it as
    // parent; the marker is the picture's child, so its pos() is in picture pixels.
    PickerWidgets()
        : picture(new OwnLabel(&window)), marker(new QLabel(picture)), x(new QLineEdit(&window)),
          y(new QLineEdit(&window)), radius(new QLineEdit(&window)), phase(new QLineEdit(&window)),
          picker(picture, marker, x, y, radius, phase, &window)
    {
        // Presses on the picture reach the picker only through this connection; without it
        // mouseClick changes nothing.
        QObject::connect(picture, &OwnLabel::signalClicked, &picker, &PointPicker::pickAt);
        // The pointers, in the order x, y, radius, phase, tell the picker where reads and presses
        // are written.
        picker.setTarget({&position[0], &position[1], &position[2], &position[3]});
    }
    QWidget window;
    OwnLabel* picture;
    QLabel* marker;
    QLineEdit* x;
    QLineEdit* y;
    QLineEdit* radius;
    QLineEdit* phase;
    PointPicker picker;
    double position[4] = {5.0, 5.0, 1.0, 1.0};
};

} // namespace

void PointPickerTest::pressFillsFieldsRecordAndMarker_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QPoint>("corner");
    const int c = PointPicker::Cartesian, p = PointPicker::Polar, t = PointPicker::Triangular;
    // Pressing left of the room sets x to 0 and y to 5; radius and phase keep their starting 1 and
    // 1.
    QTest::newRow("cartesian") << c << QPoint(5, 53) << QStringList{"0", "5", "1", "1"} << QPoint(6, 48);
    // A polar press writes only radius and phase, so x and y keep 5.
    QTest::newRow("polar centre") << p << QPoint(60, 53) << QStringList{"5", "5", "0", "0"} << QPoint(56, 48);
    // 6.283 is a little less than a full turn, so sin(phase) · 10 is just
    // above -10 and truncates to -9: the marker sits a pixel lower.
    QTest::newRow("polar above") << p << QPoint(60, 43) << QStringList{"5", "5", "2", "4.7122"} << QPoint(56, 39);
    // The press is stored as (2, 2) and the marker drawn at that position's pixel (30, 23), not at
    // the pressed pixel.
    QTest::newRow("triangular") << t << QPoint(90, 23) << QStringList{"2", "2", "1", "1"} << QPoint(26, 18);
}

void PointPickerTest::pressFillsFieldsRecordAndMarker()
{
    QFETCH(int, system);
    QFETCH(QPoint, press);
    QFETCH(QStringList, fields);
    QFETCH(QPoint, corner);
    PickerWidgets w;
    w.picker.setSystem(system);
    w.picker.showTarget();
    QTest::mouseClick(w.picture, Qt::LeftButton, {}, press);
    QCOMPARE((QStringList{w.x->text(), w.y->text(), w.radius->text(), w.phase->text()}), fields);
    double first = 0.0;
    double second = 0.0;
    PointPicker::pick(system, press.x(), press.y(), &first, &second);
    const bool polar = system == PointPicker::Polar;
    // The record must hold exactly what a direct pick gives; polar presses write slots 2 and 3,
    // the others slots 0 and 1.
    QCOMPARE(w.position[polar ? 2 : 0], first);
    QCOMPARE(w.position[polar ? 3 : 1], second);
    QCOMPARE(w.marker->pos(), corner);
    // The picture label keeps the picture's 120 by 104 size after the press.
    QCOMPARE(w.picture->size(), QSize(120, 104));
}

void PointPickerTest::typedCoordinatesReachTheRecordClamped_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::newRow("x inside") << 0 << "7.25" << 7.25;
    // x and y are clamped to 0..10 and phase to 0..6.28; radius 4 passes as typed.
    QTest::newRow("x above 10") << 0 << "12" << 10.0;
    QTest::newRow("y below 0") << 1 << "-3" << 0.0;
    QTest::newRow("radius") << 2 << "4" << 4.0;
    QTest::newRow("phase above 6.28") << 3 << "7" << 6.28;
    QTest::newRow("phase below 0") << 3 << "-1" << 0.0;
    // Text that fails to parse, NaN and infinity leave the slot at its starting value: 5 for x and
    // y, 1 for radius.
    QTest::newRow("letters keep the value") << 0 << "abc" << 5.0;
    QTest::newRow("nan keeps the value") << 1 << "nan" << 5.0;
    QTest::newRow("inf keeps the value") << 2 << "inf" << 1.0;
}

void PointPickerTest::typedCoordinatesReachTheRecordClamped()
{
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(double, stored);
    PickerWidgets w;
    // x and y are edited in the cartesian system, radius and phase in the polar one.
    w.picker.setSystem(field < 2 ? PointPicker::Cartesian : PointPicker::Polar);
    w.picker.showTarget();
    QLineEdit* edits[] = {w.x, w.y, w.radius, w.phase};
    // Clearing first removes what showTarget wrote, so the field holds only the typed text.
    edits[field]->clear();
    QTest::keyClicks(edits[field], typed);
    w.picker.readFields();
    QCOMPARE(w.position[field], stored);
    // The field keeps what was typed until the record is shown again.
    QCOMPARE(edits[field]->text(), typed);
    // placeMarker moves the marker to the pixel of the record as now stored, so clamped values put
    // it inside the room.
    w.picker.placeMarker();
    QCOMPARE(w.marker->pos(), PointPicker::markerCorner(PointPicker::pixelOf(
                                  w.picker.system(), w.position[0], w.position[1], w.position[2], w.position[3])));
}

void PointPickerTest::untouchedFieldsAreNotReadBack()
{
    PickerWidgets w;
    // These values have more digits than the fields show: x appears as 3.14159, six significant
    // digits.
    w.position[0] = 3.14159265358979;
    w.position[3] = 1.0 / 3.0;
    w.picker.showTarget();
    QCOMPARE(w.x->text(), QString("3.14159"));
    // Reading back unedited fields must leave the full-precision values alone rather than replace
    // them with the rounded text.
    w.picker.readFields();
    QCOMPARE(w.position[0], 3.14159265358979);
    QCOMPARE(w.position[3], 1.0 / 3.0);
}

QTEST_MAIN(PointPickerTest)
#include "PointPickerTest.moc"
