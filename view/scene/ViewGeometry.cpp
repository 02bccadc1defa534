#include "ViewGeometry.h"

#include "DocumentSettings.h"
#include "SimulationModel.h"

#include <algorithm>
#include <cmath>

Frustum viewFrustum(const DocumentSettings& settings, int width, int height)
{
    const double w = std::max(width, 1);
    const double h = std::max(height, 1);
    Frustum f;
    f.left = -3.0 * w / h;
    f.right = 3.0 * w / h;
    f.bottom = -3.0;
    f.top = 3.0;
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
    if (model.shape == 2)
        return {std::cos(phase) * radius, std::sin(phase) * radius};
    double X = 2.0 * x - 10.0;
    double Y = 2.0 * y - 10.0;
    if (aspectRatio && model.maxSize > 0.0) {
        X *= model.sizeX / model.maxSize;
        Y *= model.sizeY / model.maxSize;
    }
    return {X, Y};
}

double fitWidthMagnification(int width, int height, bool aspectRatio, double sizeX, double sizeY)
{
    double m = 3.0 * std::max(width, 1) / (2.0 * std::max(height, 1));
    if (aspectRatio && sizeX < sizeY && sizeX > 0.0)
        m *= sizeY / sizeX;
    return m;
}

double fitHeightMagnification(bool aspectRatio, double sizeX, double sizeY)
{
    if (aspectRatio && sizeY < sizeX && sizeY > 0.0)
        return 1.5 * sizeX / sizeY;
    return 1.5;
}

QRect printPlacement(QSize page, QSize view)
{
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
    const int top = std::max(limit, 1);
    return {std::clamp(wanted.width(), 1, top), std::clamp(wanted.height(), 1, top)};
}
