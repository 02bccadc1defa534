#pragma once

#include <QPointF>
#include <QSize>
#include <Qt>

struct DocumentSettings;

// What dragging the mouse over the view does, apart from the widget, so the
// mapping from drags to the document's view values can be checked without
// a display.

/// The kind of a drag, chosen by the buttons and keys held when it starts.
enum class DragAction {
    None,
    Turn, // left button: about the surface's upright axis and its tilt
    Pan,  // right button, or Ctrl with the left one
    Zoom, // Shift with either button
};

DragAction dragActionFor(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

namespace ViewDrag {
/// Degrees a turning drag turns per pixel.
constexpr double kDegreesPerPixel = 0.5;
/// Pixels of vertical drag per zoom step (one toolbar zoom).
constexpr double kPixelsPerZoomStep = 40.0;
/// Drawing units the whole height of the picture spans at the depth of the
/// scene's centre (±3 at the near plane, five near-plane distances away).
constexpr double kUnitsPerViewHeight = 30.0;
} // namespace ViewDrag

/// Changes the view values of `settings` for a drag of `delta` pixels
/// (x right, y down) over a view of `view` pixels:
/// - Turn: a horizontal drag turns about the surface's upright axis
///   (`view/angle/z`), a vertical one tilts it (`view/angle/x`), as the
///   rotation commands do;
/// - Pan: the picture follows the pointer (`view/pan`);
/// - Zoom: dragging up magnifies by `zoomStep` per kPixelsPerZoomStep, about
///   the middle of the view (the pan grows with it).
void applyDrag(DocumentSettings& settings, DragAction action, QPointF delta, QSize view, double zoomStep);
