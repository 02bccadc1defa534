#pragma once

#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

struct DocumentSettings;
class GlObject;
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

/// A point of the picture: x and y from −1 to 1 across it (y up), and its
/// distance in front of the eye.
struct ViewPoint {
    double x = 0.0;
    double y = 0.0;
    double depth = 0.0;
};

/// Where the point (x, y, z) of the mesh grid's frame (z a height as the
/// grid holds it) lands in a w × h picture drawn with `settings`,
/// `magnification` and `amplification`. The drawing's transform: pan, scene
/// distance, the three rotations, the mirror scale, the perspective.
ViewPoint projectToView(const DocumentSettings& settings, int width, int height, double magnification,
                        double amplification, double x, double y, double z);

/// Whether the eye sees the side of the surface that faces up in the
/// drawing (crests towards it) after the document's three rotations.
bool seenFromAbove(const DocumentSettings& settings);

/// The outline of the mesh grid at rest: the corners of its bounding box for
/// a rectangle, the three corners of a triangle, 32 points of the rim of a
/// circle (`form` a RoomShape code). The square ±10 when there is no grid.
std::vector<QPointF> meshOutline(const GlObject* mesh, int form);

/// Share of the picture's half-width or half-height a fitted view fills.
constexpr double kFitMargin = 0.95;

/// The `view/magnification` at which `outline`, turned by the document's
/// angles, seen through its perspective and not panned, just fills a w × h
/// picture to kFitMargin in one direction (and nowhere beyond it); 1 when
/// the outline is empty.
double fitViewMagnification(const DocumentSettings& settings, int width, int height,
                            const std::vector<QPointF>& outline);
