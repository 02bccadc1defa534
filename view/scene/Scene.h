#pragma once

struct DocumentSettings;
class SimulationModel;

/// The picture of the field, drawn with OpenGL directly (fixed function, a
/// 2.1 compatibility context): the running model's mesh grid as a wire frame
/// or a colour-graded surface, with marker rods at the excitations and the
/// output points, as the document's view, colour and marker settings say.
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

    double rodX[8] = {};
    double rodY[8] = {};

private:
    void drawMarkers(const DocumentSettings& settings, const SimulationModel& running);
    void drawRod(double x, double y, double halfHeight, bool pipe);

    unsigned int gradientTexture_ = 0;
};
