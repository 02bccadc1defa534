#pragma once

#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

struct DocumentSettings;
class SimulationModel;

// The numbers the view draws with, apart from OpenGL, so they can be
// checked without a display.

/// The perspective frustum of a w × h picture (both at least 1).
struct Frustum {
    double left = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    double top = 0.0;
    double nearPlane = 0.0;
    double farPlane = 0.0;
};

/// The frustum of `view/flat` and `view/perspective` for a picture of
/// `width` × `height` pixels: ±3 vertically at the near plane, horizontally
/// in proportion. Sizes below 1 count as 1.
Frustum viewFrustum(const DocumentSettings& settings, int width, int height);

/// How far the scene's centre lies in front of the eye: five near-plane distances.
double sceneDistance(const DocumentSettings& settings);

/// Where a point (x, y in 0 … 10 across a rectangle or triangle; radius
/// and phase in a circle) stands in the display frame.
QPointF markerPosition(const SimulationModel& model, bool aspectRatio, double x, double y,
                       double radius, double phase);

/// `view/magnification` that fits the width or the height of a w × h view.
double fitWidthMagnification(int width, int height, bool aspectRatio, double sizeX, double sizeY);
double fitHeightMagnification(bool aspectRatio, double sizeX, double sizeY);

/// Where a view of size `view` goes on a printable page of size `page`:
/// its proportions kept, filling the page in one direction, centred in the other.
QRect printPlacement(QSize page, QSize view);

/// A picture size within 1 … `limit` in both directions.
QSize clampedPictureSize(QSize wanted, int limit);
