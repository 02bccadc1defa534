/*
 * Computes the view's numbers on the CPU, apart from OpenGL. These are the frustum and scene
 * distance, marker positions, the width and height fits, print placement, clamped picture sizes,
 * and the projection of a grid point through the drawing's pan, rotations, mirror and perspective.
 * fitViewMagnification ties them together: it projects meshOutline's points through projectToView
 * at trial magnifications and searches for the largest one that still fits.
 */
#include "ViewGeometry.h"

#include "DocumentSettings.h"
#include "MeshGrid.h"
#include "ModelCodes.h"
#include "SimulationModel.h"

#include <algorithm>
#include <cmath>

Frustum viewFrustum(const DocumentSettings& settings, int width, int height)
{
    // With 800 × 600 pixels, left and right come to ±4 against a top and bottom of ±3.
    const double w = std::max(width, 1);
    const double h = std::max(height, 1);
    Frustum f;
    f.left = -3.0 * w / h;
    f.right = 3.0 * w / h;
    f.bottom = -3.0;
    f.top = 3.0;
    // In both branches the scene centre lies at 5 near-plane distances and the far plane at 9. The
    // flat view puts everything so far off (near 8000) that perspective nearly vanishes.
    if (settings.view.flat) {
        f.nearPlane = 8000.0;
        f.farPlane = 72000.0;
    } else {
        f.nearPlane = settings.view.perspective;
        f.farPlane = 9.0 * settings.view.perspective;
    }
    return f;
}

double sceneDistance(const DocumentSettings& settings)
{
    return settings.view.flat ? 40000.0 : 5.0 * settings.view.perspective;
}

QPointF markerPosition(const SimulationModel& model, bool aspectRatio, double x, double y,
                       double radius, double phase)
{
    // Shape 2 places the point by radius and phase instead of by x and y.
    if (model.shape == 2)
        return {std::cos(phase) * radius, std::sin(phase) * radius};
    // Maps 0 … 10 onto −10 … 10; for example, x = 2.5 gives −5.
    double X = 2.0 * x - 10.0;
    double Y = 2.0 * y - 10.0;
    // The shorter side shrinks in proportion: with sizeX 4, sizeY 2 and maxSize 4, Y is halved.
    if (aspectRatio && model.maxSize > 0.0) {
        X *= model.sizeX / model.maxSize;
        Y *= model.sizeY / model.maxSize;
    }
    return {X, Y};
}

double fitWidthMagnification(int width, int height, bool aspectRatio, double sizeX, double sizeY)
{
    // An 800 × 600 view gives 2; a room taller than it is wide raises this by sizeY / sizeX.
    double m = 3.0 * std::max(width, 1) / (2.0 * std::max(height, 1));
    if (aspectRatio && sizeX < sizeY && sizeX > 0.0)
        m *= sizeY / sizeX;
    return m;
}

double fitHeightMagnification(bool aspectRatio, double sizeX, double sizeY)
{
    // With sizeX 4 and sizeY 2 this gives 3.
    if (aspectRatio && sizeY < sizeX && sizeY > 0.0)
        return 1.5 * sizeX / sizeY;
    return 1.5;
}

QRect printPlacement(QSize page, QSize view)
{
    // The sides are widened to long long so the cross products below cannot overflow int.
    const long long W = std::max(page.width(), 0);
    const long long H = std::max(page.height(), 0);
    const long long w = std::max(view.width(), 1);
    const long long h = std::max(view.height(), 1);
    // W / H < w / h, compared without division.
    if (W * h < w * H) {
        const long long picture = h * W / w;
        return QRect(0, int((H - picture) / 2), int(W), int(picture));
    }
    const long long picture = w * H / h;
    return QRect(int((W - picture) / 2), 0, int(picture), int(H));
}

QSize clampedPictureSize(QSize wanted, int limit)
{
    // A limit below 1 is raised to 1 so that std::clamp's bounds stay ordered.
    const int top = std::max(limit, 1);
    return {std::clamp(wanted.width(), 1, top), std::clamp(wanted.height(), 1, top)};
}

namespace {

struct Vector {
    double x, y, z;
};

// Turns `p` by `degrees` about the unit axis (ax, ay, az), right-handed, as
// glRotated does.
Vector rotated(Vector p, double degrees, double ax, double ay, double az)
{
    const double r = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(r);
    const double s = std::sin(r);
    const double dot = ax * p.x + ay * p.y + az * p.z;
    // Rodrigues: p cos + (axis × p) sin + axis (axis · p)(1 − cos).
    return {p.x * c + (ay * p.z - az * p.y) * s + ax * dot * (1.0 - c),
            p.y * c + (az * p.x - ax * p.z) * s + ay * dot * (1.0 - c),
            p.z * c + (ax * p.y - ay * p.x) * s + az * dot * (1.0 - c)};
}

} // namespace

ViewPoint projectToView(const DocumentSettings& settings, int width, int height, double magnification,
                        double amplification, double x, double y, double z)
{
    const auto& v = settings.view;
    // Negating y and z is the drawing's mirror scale; only heights take the amplification.
    Vector p{x * magnification, -y * magnification, -z * magnification * amplification};
    p = rotated(p, v.angle.z, 0.0, 0.0, -1.0);
    p = rotated(p, v.angle.y, 0.0, -1.0, 0.0);
    p = rotated(p, v.angle.x, 1.0, 0.0, 0.0);
    const double depth = sceneDistance(settings) - p.z;
    const Frustum f = viewFrustum(settings, width, height);
    // Dividing by depth × right sends a point on the frustum's edge to ±1.
    return {f.nearPlane * (p.x + v.pan.x) / (depth * f.right), f.nearPlane * (p.y + v.pan.y) / (depth * f.top),
            depth};
}

bool seenFromAbove(const DocumentSettings& settings)
{
    const auto& v = settings.view;
    // Up in the drawing, after the mirror scale, turned as the surface is.
    Vector up{0.0, 0.0, 1.0};
    up = rotated(up, v.angle.z, 0.0, 0.0, -1.0);
    up = rotated(up, v.angle.y, 0.0, -1.0, 0.0);
    up = rotated(up, v.angle.x, 1.0, 0.0, 0.0);
    // An edge-on view, with up.z at 0, counts as seen from above.
    return up.z >= 0.0;
}

std::vector<QPointF> meshOutline(const GlObject* mesh, int form)
{
    double left = -10.0, right = 10.0, bottom = -10.0, top = 10.0;
    if (mesh && mesh->vertexCount > 0) {
        // Starting the bounds at opposite extremes lets the first vertex set all four.
        left = bottom = 1e300;
        right = top = -1e300;
        for (int i = 0; i < mesh->vertexCount; ++i) {
            left = std::min(left, double(mesh->vertices[3 * size_t(i)]));
            right = std::max(right, double(mesh->vertices[3 * size_t(i)]));
            bottom = std::min(bottom, double(mesh->vertices[3 * size_t(i) + 1]));
            top = std::max(top, double(mesh->vertices[3 * size_t(i) + 1]));
        }
    }
    if (form == RoomShape::kCircle) {
        std::vector<QPointF> rim;
        const double cx = (left + right) / 2.0, cy = (bottom + top) / 2.0;
        const double rx = (right - left) / 2.0, ry = (top - bottom) / 2.0;
        // The circle is the ellipse inscribed in the bounding box, so an uneven grid gives an oval
        // rim.
        for (int k = 0; k < 32; ++k) {
            const double a = 2.0 * 3.14159265358979323846 * k / 32.0;
            rim.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
        }
        return rim;
    }
    // The triangle's corners: its legs lie on x = left and y = top.
    if (form == RoomShape::kTriangle)
        return {{left, bottom}, {left, top}, {right, top}};
    return {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
}

double fitViewMagnification(const DocumentSettings& settings, int width, int height,
                            const std::vector<QPointF>& outline)
{
    if (outline.empty())
        return 1.0;
    // Pan is cleared so that the fit depends only on the angles and the perspective.
    DocumentSettings unpanned = settings;
    unpanned.view.pan = {};
    const Frustum f = viewFrustum(settings, width, height);
    // Whether every point lies within the margin and between the clipping planes.
    const auto fits = [&](double m) {
        for (const QPointF& p : outline) {
            const ViewPoint at = projectToView(unpanned, width, height, m, 1.0, p.x(), p.y(), 0.0);
            if (at.depth < f.nearPlane || at.depth > f.farPlane || std::abs(at.x) > kFitMargin
                || std::abs(at.y) > kFitMargin)
                return false;
        }
        return true;
    };
    double low = 0.0;
    double high = 1.0;
    // Doubling brackets the answer, or stops at 1e6; the 60 halvings then leave low as the largest
    // tried magnification that fits.
    while (fits(high) && high < 1e6)
        high *= 2.0;
    for (int i = 0; i < 60; ++i) {
        const double middle = (low + high) / 2.0;
        (fits(middle) ? low : high) = middle;
    }
    // If even the smallest trial fails, low stays 0 and the result falls back to 1.
    return low > 0.0 ? low : 1.0;
}
