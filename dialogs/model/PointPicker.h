#pragma once

#include "ShownTexts.h"

#include <QObject>
#include <QPixmap>
#include <QPoint>

class OwnLabel;
class QLabel;
class QLineEdit;

/// The room picture of the excitation and output dialogs: the pictures of
/// the three coordinate systems, the marker on them, the four coordinate
/// fields beside them, and the arithmetic between picture pixels and room
/// positions. Positions are x and y in 0 … 10 and a polar radius 0 … 10
/// with an angle 0 … 6.28 rad; y and the angle grow downwards on screen.
class PointPicker : public QObject {
    Q_OBJECT

public:
    enum System { Cartesian = 1, Polar = 2, Triangular = 3 };

    static constexpr int kPictureWidth = 120;
    static constexpr int kPictureHeight = 104;
    static constexpr int kMarkerSize = 9;
    static constexpr double kMaxCoordinate = 10.0;
    static constexpr double kMaxPhase = 6.28; // rad

    /// The coordinates of the record being edited; all null for none.
    struct Target {
        double* x = nullptr;
        double* y = nullptr;
        double* radius = nullptr;
        double* phase = nullptr; // rad
    };

    /// The picture pixel of a position: cartesian and triangular from x and
    /// y, polar from radius and phase (truncated toward zero).
    static QPoint pixelOf(int system, double x, double y, double radius, double phase);
    /// Top-left corner of the marker that stands for `pixel`.
    static QPoint markerCorner(QPoint pixel);
    /// The pair a press at (px, py) picks: x and y (cartesian, triangular,
    /// held inside the room) or radius and phase (polar); false for any
    /// other system.
    static bool pick(int system, int px, int py, double* first, double* second);
    /// A typed coordinate held to 0 … 10, a typed angle to 0 … 6.28.
    static double clampCoordinate(double value);
    static double clampPhase(double value);
    /// The 120 × 104 picture of a coordinate system, green on black.
    static QPixmap picture(int system);
    /// The 9 × 9 marker: a red cross on black with a transparent border.
    static QPixmap markerPicture();

    /// Takes over `picture` (sized to the picture exactly, so its pixels are
    /// the picture's) and `marker` (a child of `picture`), and the fields
    /// x, y, radius and phase. Connects nothing: the dialog routes presses
    /// and text changes through its own slots.
    PointPicker(OwnLabel* picture, QLabel* marker, QLineEdit* xField, QLineEdit* yField,
                QLineEdit* radiusField, QLineEdit* phaseField, QObject* parent);

    int system() const { return system_; }
    /// Shows the picture of `system` (1, 2 or 3; anything else is taken as
    /// cartesian). The marker is not moved.
    void setSystem(int system);
    /// The record whose position is edited from now on.
    void setTarget(const Target& target);
    /// Fills the four fields from the record and places the marker.
    void showTarget();
    /// Writes every field the user changed since the program filled it into
    /// the record at once, clamped; text that is no finite number is left
    /// out. The field keeps its text.
    void readFields();
    /// Moves the marker to the record's position in the present system;
    /// hides it when there is no record.
    void placeMarker();
    /// A press on the picture: the picked pair goes into its two fields and
    /// into the record, and the marker follows.
    void pickAt(int px, int py);

private:
    void readField(QLineEdit* field, double* value, double (*clamp)(double));

    OwnLabel* picture_;
    QLabel* marker_;
    QLineEdit* xField_;
    QLineEdit* yField_;
    QLineEdit* radiusField_;
    QLineEdit* phaseField_;
    ShownTexts shown_;
    Target target_;
    int system_ = Cartesian;
};
