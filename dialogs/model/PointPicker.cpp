/*
 * Converts between room positions and pixels of a 120 × 104 picture for three coordinate systems,
 * draws those pictures and a marker, and keeps four coordinate fields, a marker label and one
 * record's coordinates in step. Static functions do the arithmetic and drawing. A PointPicker
 * instance holds the labels, the fields, the present system and a Target of four pointers into the
 * record being edited. showTarget fills the fields through ShownTexts, readFields writes back only
 * the fields the user changed, and pickAt turns a press into a pair; all three end in placeMarker,
 * which uses the present system. A null target x means no record: nothing is read or written, and
 * the marker is hidden.
 */
#include "PointPicker.h"

#include "DialogSupport.h"
#include "OwnLabel.h"

#include <QLineEdit>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

// Where the room lies on the pictures: x and y 0 … 10 cover pixels
// 10 … 110 and 3 … 103; the polar centre is (60, 53), radius 10 is 50 pixels.
constexpr int kLeft = 10;
constexpr int kTop = 3;
constexpr int kPixelsPerUnit = 10;
constexpr int kCentreX = 60;
constexpr int kCentreY = 53;
constexpr int kPolarPixelsPerUnit = 5;
constexpr int kSide = 10 * kPixelsPerUnit;
constexpr int kPolarRadius = 10 * kPolarPixelsPerUnit;
// The angle the picker adds to a negative atan2 result.
constexpr double kFullTurn = 6.283;

// Outlines and the zero-angle ray use the bright colour; grid lines use the darker one.
const QColor kLine(0x00, 0xFF, 0x00);
const QColor kGrid(0x00, 0x80, 0x00);

// A stored value outside the room would place the marker off the picture,
// and one that is no number has no pixel at all.
double inRoom(double value)
{
    // NaN or infinity maps to 0, and anything else is held to 0 … 10: 12 gives 10, and −1 gives 0.
    return std::isfinite(value) ? std::clamp(value, 0.0, PointPicker::kMaxCoordinate) : 0.0;
}

QPixmap blankPicture()
{
    QPixmap pixmap(PointPicker::kPictureWidth, PointPicker::kPictureHeight);
    pixmap.fill(Qt::black);
    return pixmap;
}

QPixmap cartesianPicture()
{
    QPixmap pixmap = blankPicture();
    QPainter painter(&pixmap);
    painter.setPen(kGrid);
    // There are nine grid lines each way, one per unit (k = 1 … 9). The outline is drawn after
    // them, so it lies over their ends.
    for (int k = 1; k < 10; ++k) {
        const int step = k * kPixelsPerUnit;
        painter.drawLine(kLeft + step, kTop, kLeft + step, kTop + kSide);
        painter.drawLine(kLeft, kTop + step, kLeft + kSide, kTop + step);
    }
    painter.setPen(kLine);
    painter.drawRect(kLeft, kTop, kSide, kSide);
    return pixmap;
}

QPixmap polarPicture()
{
    QPixmap pixmap = blankPicture();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(kGrid);
    // There are twelve spokes, one every 30 degrees. Because y grows downwards, positive angles
    // turn clockwise on screen.
    for (int degrees = 0; degrees < 360; degrees += 30) {
        const double angle = degrees * 3.1415926535 / 180.0;
        painter.drawLine(QPointF(kCentreX, kCentreY),
                         QPointF(kCentreX + kPolarRadius * std::cos(angle), kCentreY + kPolarRadius * std::sin(angle)));
    }
    // The four inner rings have radii 2, 4, 6 and 8 units (10 to 40 pixels); the outer ring of
    // radius 10 follows in the line colour.
    for (int ring = 1; ring < 5; ++ring) {
        const double r = ring * kPolarRadius / 5.0;
        painter.drawEllipse(QPointF(kCentreX, kCentreY), r, r);
    }
    painter.setPen(kLine);
    painter.drawEllipse(QPointF(kCentreX, kCentreY), kPolarRadius, kPolarRadius);
    // The ray of angle 0, along which the angle starts to count (clockwise).
    painter.drawLine(kCentreX, kCentreY, kCentreX + kPolarRadius, kCentreY);
    return pixmap;
}

QPixmap triangularPicture()
{
    // The room is the part of the square where x ≤ y: its right angle sits
    // at x = 0, y = 10 (bottom left).
    QPixmap pixmap = blankPicture();
    QPainter painter(&pixmap);
    painter.setPen(kGrid);
    for (int k = 1; k < 10; ++k) {
        const int step = k * kPixelsPerUnit;
        // Vertical lines run from the hypotenuse down to the bottom, and horizontal lines run from
        // the left edge to the hypotenuse, so the grid covers only the part where x ≤ y.
        painter.drawLine(kLeft + step, kTop + step, kLeft + step, kTop + kSide);
        painter.drawLine(kLeft, kTop + step, kLeft + step, kTop + step);
    }
    painter.setPen(kLine);
    // The corners are (10, 3), (10, 103) and (110, 103): top left, bottom left and bottom right.
    painter.drawPolygon(QPolygon({QPoint(kLeft, kTop), QPoint(kLeft, kTop + kSide), QPoint(kLeft + kSide, kTop + kSide)}));
    return pixmap;
}

} // namespace

QPoint PointPicker::pixelOf(int system, double x, double y, double radius, double phase)
{
    switch (system) {
    case Cartesian:
    case Triangular:
        // Positions are scaled by 10 and shifted by the room's top-left corner, then truncated: x
        // 2.5 and y 7 give (35, 73). A triangular position is not held to x ≤ y here.
        return {static_cast<int>(std::trunc(inRoom(x) * kPixelsPerUnit)) + kLeft,
                static_cast<int>(std::trunc(inRoom(y) * kPixelsPerUnit)) + kTop};
    case Polar: {
        const double r = inRoom(radius);
        const double phi = std::isfinite(phase) ? phase : 0.0;
        // Radius times 5 pixels from (60, 53), along the angle: radius 10 with phase 0 gives (110,
        // 53), and phase 1.5708 gives (60, 103).
        return {static_cast<int>(std::trunc(std::cos(phi) * r * kPolarPixelsPerUnit)) + kCentreX,
                static_cast<int>(std::trunc(std::sin(phi) * r * kPolarPixelsPerUnit)) + kCentreY};
    }
    default:
        // A system other than 1, 2 or 3 puts the pixel at the picture's top-left corner.
        return {0, 0};
    }
}

QPoint PointPicker::markerCorner(QPoint pixel)
{
    // This puts the pixel at column 4, row 5 of the 9 × 9 marker.
    return pixel - QPoint(4, 5);
}

bool PointPicker::pick(int system, int px, int py, double* first, double* second)
{
    switch (system) {
    case Cartesian:
    case Triangular: {
        // This is the inverse of pixelOf, clamped: a press at (35, 73) gives x 2.5 and y 7, and
        // one at (0, 0) gives 0, 0. For the triangular system, x 8 and y 3 become first 3 and
        // second 3.
        const double x = clampCoordinate(double(px - kLeft) / kPixelsPerUnit);
        const double y = clampCoordinate(double(py - kTop) / kPixelsPerUnit);
        // A press beside the triangle is held to the hypotenuse in its row.
        *first = system == Triangular ? std::min(x, y) : x;
        *second = y;
        return true;
    }
    case Polar: {
        const int dx = px - kCentreX;
        const int dy = py - kCentreY;
        *first = std::min(std::sqrt(double(dx) * dx + double(dy) * dy) / kPolarPixelsPerUnit, kMaxCoordinate);
        // atan2 returns −π … π. A press exactly on the centre has no direction and gets 0.
        double phase = dx == 0 && dy == 0 ? 0.0 : std::atan2(double(dy), double(dx));
        // Presses above the centre give negative angles and get a turn added: (60, 43) gives
        // −1.5708, then 4.7122. dy 0 with dx < 0 gives π unchanged.
        if (dy < 0)
            phase += kFullTurn;
        *second = phase;
        return true;
    }
    default:
        return false;
    }
}

double PointPicker::clampCoordinate(double value)
{
    return std::clamp(value, 0.0, kMaxCoordinate);
}

double PointPicker::clampPhase(double value)
{
    return std::clamp(value, 0.0, kMaxPhase);
}

// Any system other than polar or triangular, including unknown numbers, gets the cartesian
// picture. Each call draws a new pixmap.
QPixmap PointPicker::picture(int system)
{
    switch (system) {
    case Polar:
        return polarPicture();
    case Triangular:
        return triangularPicture();
    default:
        return cartesianPicture();
    }
}

QPixmap PointPicker::markerPicture()
{
    QPixmap pixmap(kMarkerSize, kMarkerSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The border is one transparent pixel, the 7 × 7 interior is black, and the red lines are its
    // two diagonals.
    painter.fillRect(1, 1, kMarkerSize - 2, kMarkerSize - 2, Qt::black);
    painter.setPen(QColor(0xFF, 0x00, 0x00));
    painter.drawLine(1, 1, kMarkerSize - 2, kMarkerSize - 2);
    painter.drawLine(1, kMarkerSize - 2, kMarkerSize - 2, 1);
    return pixmap;
}

PointPicker::PointPicker(OwnLabel* picture, QLabel* marker, QLineEdit* xField, QLineEdit* yField,
                         QLineEdit* radiusField, QLineEdit* phaseField, QObject* parent)
    : QObject(parent), picture_(picture), marker_(marker), xField_(xField), yField_(yField),
      radiusField_(radiusField), phaseField_(phaseField)
{
    // Label pixels must be picture pixels: no margin, no scaling, no centring inside.
    picture_->setFixedSize(kPictureWidth, kPictureHeight);
    picture_->setScaledContents(false);
    picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture_->setMargin(0);
    picture_->setIndent(0);
    // The picture starts as cartesian, matching the initial value of system_.
    picture_->setPixmap(PointPicker::picture(Cartesian));
    marker_->setPixmap(markerPicture());
    marker_->setFixedSize(kMarkerSize, kMarkerSize);
    // Presses on the marker belong to the picture below it.
    marker_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Until a record is shown, the marker stands for pixel (0, 0) and lies partly outside the
    // label.
    marker_->move(markerCorner({0, 0}));
}

void PointPicker::setSystem(int system)
{
    // Unknown numbers become Cartesian, so system_ only ever holds 1, 2 or 3.
    system_ = system == Polar || system == Triangular ? system : Cartesian;
    picture_->setPixmap(picture(system_));
}

void PointPicker::setTarget(const Target& target)
{
    target_ = target;
}

void PointPicker::showTarget()
{
    // Only x is tested: the four pointers are treated as set or null together. shown_.show blocks
    // textChanged, so filling the fields does not lead back into readFields.
    if (target_.x) {
        shown_.show(xField_, generalNumber(*target_.x));
        shown_.show(yField_, generalNumber(*target_.y));
        shown_.show(radiusField_, generalNumber(*target_.radius));
        shown_.show(phaseField_, generalNumber(*target_.phase));
    }
    placeMarker();
}

void PointPicker::readField(QLineEdit* field, double* value, double (*clamp)(double))
{
    if (!shown_.edited(field))
        return;
    double number = 0.0;
    // Text that is no finite number leaves both the value and the field's edited state alone, so
    // it is tried again on the next read.
    if (!readFiniteNumber(field->text(), &number))
        return;
    *value = clamp(number);
    // After a successful read, the typed text counts as shown: typing 12 stores 10, the field
    // keeps showing 12, and later reads skip it until it changes.
    shown_.keep(field);
}

void PointPicker::readFields()
{
    // Without a record, edits stay in the fields only.
    if (!target_.x)
        return;
    // The cartesian and polar pairs are written separately; neither is converted into the other
    // here.
    readField(xField_, target_.x, clampCoordinate);
    readField(yField_, target_.y, clampCoordinate);
    readField(radiusField_, target_.radius, clampCoordinate);
    readField(phaseField_, target_.phase, clampPhase);
}

void PointPicker::placeMarker()
{
    if (!target_.x) {
        marker_->hide();
        return;
    }
    // All four values are passed, but only the pair of the present system decides the pixel.
    const QPoint pixel = pixelOf(system_, *target_.x, *target_.y, *target_.radius, *target_.phase);
    marker_->move(markerCorner(pixel));
    marker_->show();
    marker_->raise();
}

void PointPicker::pickAt(int px, int py)
{
    double first = 0.0;
    double second = 0.0;
    // pick fails only for a system other than 1, 2 and 3.
    if (pick(system_, px, py, &first, &second)) {
        const bool polar = system_ == Polar;
        // The new pair reaches the fields through shown_, so textChanged stays silent and the
        // shown text is not read back rounded.
        shown_.show(polar ? radiusField_ : xField_, generalNumber(first));
        shown_.show(polar ? phaseField_ : yField_, generalNumber(second));
        // Without a record, only the fields change.
        if (target_.x) {
            *(polar ? target_.radius : target_.x) = first;
            *(polar ? target_.phase : target_.y) = second;
        }
    }
    // This runs even when the pick fails, placing the marker from the record again.
    placeMarker();
}
