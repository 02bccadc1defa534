#include "ViewDrag.h"

#include "DocumentSettings.h"

#include <algorithm>
#include <cmath>

DragAction dragActionFor(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    const bool left = buttons & Qt::LeftButton;
    const bool right = buttons & Qt::RightButton;
    if (!left && !right)
        return DragAction::None;
    if (modifiers & Qt::ShiftModifier)
        return DragAction::Zoom;
    if (right || (modifiers & Qt::ControlModifier))
        return DragAction::Pan;
    return DragAction::Turn;
}

void applyDrag(DocumentSettings& settings, DragAction action, QPointF delta, QSize view, double zoomStep)
{
    auto& v = settings.view;
    switch (action) {
    case DragAction::None:
        return;
    case DragAction::Turn:
        // The surface follows the pointer: dragged right, its near edge (the
        // lower one on the screen) goes right, a counter-clockwise turn seen
        // from above, where a growing angle z turns clockwise; dragged down,
        // the side facing the eye goes down, as a growing angle x tilts it.
        v.angle.z -= delta.x() * ViewDrag::kDegreesPerPixel;
        v.angle.x += delta.y() * ViewDrag::kDegreesPerPixel;
        return;
    case DragAction::Pan: {
        const double unitsPerPixel = ViewDrag::kUnitsPerViewHeight / std::max(view.height(), 1);
        v.pan.x += delta.x() * unitsPerPixel;
        v.pan.y -= delta.y() * unitsPerPixel;
        return;
    }
    case DragAction::Zoom: {
        const double factor = std::pow(zoomStep, -delta.y() / ViewDrag::kPixelsPerZoomStep);
        if (!std::isfinite(factor) || factor <= 0.0)
            return;
        v.magnification *= factor;
        v.pan.x *= factor;
        v.pan.y *= factor;
        return;
    }
    }
}
