#pragma once

#include "HeightColourMap.h"

#include <cstdint>
#include <vector>

struct DocumentSettings;
class MeshGrid;
class SimulationModel;

/// The picture of the field, drawn with OpenGL directly (fixed function, a
/// 2.1 compatibility context): the running model's mesh grid as a wire frame
/// or a colour-graded surface (or coloured by the diverging height map, with
/// its legend), lit by its slope when asked, with marker rods at the
/// excitations and the output points, as the document's view, colour and
/// marker settings say.
/// No toolkit: the window's widget and the renderer's off-screen context
/// draw through the same object, so a movie frame is the window's picture.
/// Every call but computeRodOctagon needs the context current that
/// initialize() ran in.
class Scene {
public:
    /// Creates the gradient texture and sets the state of a fresh context
    /// (colours, depth test, blending, texture set-up, projection) for a
    /// picture of `width` × `height` pixels.
    void initialize(const DocumentSettings& settings, int width, int height);
    /// Deletes the GL objects; call before the context goes.
    void release();

    /// The perspective frustum of `view/flat` and `view/perspective` for a
    /// picture of `width` × `height`; leaves the model-view matrix selected.
    void setProjection(const DocumentSettings& settings, int width, int height);
    /// Draws the field of `running` (nullptr: nothing but the background)
    /// into the bound framebuffer of `width` × `height` pixels. The settings
    /// the dialogs change are taken here, so they need no GL work elsewhere.
    void draw(const DocumentSettings& settings, const SimulationModel* running, int width, int height);
    /// Clears the bound framebuffer to the background colour.
    void drawBackground(const DocumentSettings& settings);

    /// The rods' octagon for `view/marker/radius`.
    void computeRodOctagon(double radius);

    /// Recomputes the gradient of `running`'s mesh grid (if it has one) from
    /// the document's colour settings and its amplification. No GL work:
    /// draw() loads it.
    static void applyColours(const DocumentSettings& settings, SimulationModel& running);

    /// The ± range the height map and the light scale `running`'s field to:
    /// `net/color/range` when fixed, otherwise the running peak of the
    /// field, which takes each new frame (a new step count or a new grid)
    /// once however often it is drawn, and starts again with a new run.
    double heightRange(const DocumentSettings& settings, const SimulationModel& running);

    /// The height the peak of the colour range stands at in the light, in
    /// drawing units (the longer side of the room is 20): the light sees
    /// every field with the same relief, so weak fields show their shape as
    /// clearly as strong ones, seen from any angle.
    static constexpr double kLightRelief = 1.5;

    double rodX[8] = {};
    double rodY[8] = {};

private:
    // The mesh grid in the gradient, or in vertex colours from the height
    // map; lit by its normals when shading by slope. Keeps the range in range_.
    void drawMesh(const DocumentSettings& settings, const SimulationModel& running);
    void drawMarkers(const DocumentSettings& settings, const SimulationModel& running);
    void drawRod(double x, double y, double halfHeight, bool pipe);
    // The height map's legend over the picture, in window pixels.
    void drawLegend(const DocumentSettings& settings, double range, int width, int height);

    unsigned int gradientTexture_ = 0;
    HeightRange peak_;
    const MeshGrid* peakGrid_ = nullptr;
    long long peakFrame_ = -1;
    double range_ = 0.0;              // the range of the last mesh drawn
    // Per-vertex colours and normals, sized with the grid, refilled per frame.
    std::vector<uint8_t> colours_;
    std::vector<float> normals_;
};
