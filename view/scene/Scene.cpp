/*
 * Draws the running model's mesh grid, marker rods and colour legend with fixed-function OpenGL
 * into whatever context is current. initialize sets the GL state for a context and creates the
 * gradient texture that release deletes. Each frame, draw rebuilds the projection and camera, then
 * calls drawMesh, drawMarkers and drawLegend in that order. Each step switches texturing, lighting
 * or client arrays on only for itself and restores the net's colour afterward for the next step.
 * heightRange keeps a running peak per grid and step count, shared by the height map and the slope
 * shading.
 */
#include "Scene.h"

#include "DocumentSettings.h"
#include "HeightColourMap.h"
#include "Legend.h"
#include "MeshGridGl.h"
#include "ModelCodes.h"
#include "SimulationModel.h"
#include "SurfaceNormals.h"
#include "ViewGeometry.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

void setColour(quint32 packed)
{
    // Colours are packed as 0xRRGGBB; any higher byte is ignored.
    glColor3ub(GLubyte((packed >> 16) & 0xFF), GLubyte((packed >> 8) & 0xFF), GLubyte(packed & 0xFF));
}

void setClearColour(quint32 packed)
{
    glClearColor(float((packed >> 16) & 0xFF) / 255.0f, float((packed >> 8) & 0xFF) / 255.0f,
                 float(packed & 0xFF) / 255.0f, 1.0f);
}

bool drawsHeightMap(const DocumentSettings& s)
{
    // The height map replaces the 1-D texture gradient with per-vertex colours; it needs the
    // gradient switch on and the height-map mode chosen.
    return s.net.color.gradient != 0 && s.net.color.hsv == GradientMode::kHeightMap;
}

// The light, fixed to the eye: from the upper left, in front. A flat
// surface seen from above gets ambient + diffuse · 0.79 ≈ 1, its colours as
// the map has them; slopes towards the light brighten, slopes away darken.
constexpr GLfloat kLightDirection[4] = {-0.5f, 0.6f, 1.0f, 0.0f};
constexpr GLfloat kAmbient[4] = {0.35f, 0.35f, 0.35f, 1.0f};
constexpr GLfloat kDiffuse[4] = {0.82f, 0.82f, 0.82f, 1.0f};
// kNone switches off the specular highlight and the scene-wide ambient, so the colours depend only
// on this light's ambient and diffuse terms.
constexpr GLfloat kNone[4] = {0.0f, 0.0f, 0.0f, 1.0f};

} // namespace

void Scene::initialize(const DocumentSettings& s, int width, int height)
{
    // The texture name is kept in the member, so calling initialize again on the same context
    // reuses it.
    if (gradientTexture_ == 0)
        glGenTextures(1, &gradientTexture_);
    setClearColour(s.view.background.color);
    setColour(s.net.color.value);
    // glClearDepth clamps its value to [0, 1], so depth clears to the far end of the range.
    glClearDepth(1000.0);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(s.net.color.smooth == 1 ? GL_SMOOTH : GL_FLAT);
    // Depth range values are clamped to [0, 1] as well, so this is the full range.
    glDepthRange(0.0, 10.0);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_STIPPLE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // MODULATE multiplies the texture's colour by the lit or current colour, so lighting still
    // shades a textured surface.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_1D, gradientTexture_);
    // REPEAT wraps the coordinate depth × height, so heights past one period run through the table
    // again.
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // OBJECT_LINEAR takes the coordinate from the plane that loadGradient sets, in model
    // coordinates before the view's transform.
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
    glLightfv(GL_LIGHT0, GL_AMBIENT, kAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kDiffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kNone);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kNone);
    // A zero size is raised to 1 for the viewport only; setProjection receives the size as given.
    glViewport(0, 0, std::max(width, 1), std::max(height, 1));
    setProjection(s, width, height);
}

void Scene::release()
{
    if (gradientTexture_ != 0) {
        glDeleteTextures(1, &gradientTexture_);
        gradientTexture_ = 0;
    }
}

void Scene::setProjection(const DocumentSettings& settings, int width, int height)
{
    const Frustum f = viewFrustum(settings, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(f.left, f.right, f.bottom, f.top, f.nearPlane, f.farPlane);
    glMatrixMode(GL_MODELVIEW);
}

void Scene::drawBackground(const DocumentSettings& settings)
{
    setClearColour(settings.view.background.color);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Scene::draw(const DocumentSettings& s, const SimulationModel* running, int width, int height)
{
    setClearColour(s.view.background.color);
    glShadeModel(s.net.color.smooth == 1 ? GL_SMOOTH : GL_FLAT);
    glViewport(0, 0, width, height);
    setProjection(s, width, height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLineWidth(float(s.view.lines.thickness));

    glLoadIdentity();
    // The light's direction is given in eye coordinates, before the camera.
    glLightfv(GL_LIGHT0, GL_POSITION, kLightDirection);
    // Read from the bottom up, the model is scaled, turned about z, then y, then tilted about x,
    // and finally moved by the pan and pushed the scene's distance away from the eye.
    glTranslated(s.view.pan.x, s.view.pan.y, -sceneDistance(s));
    glRotated(s.view.angle.x, 1.0, 0.0, 0.0);
    glRotated(s.view.angle.y, 0.0, -1.0, 0.0);
    glRotated(s.view.angle.z, 0.0, 0.0, -1.0);
    const double m = s.view.magnification;
    const double a = running ? running->amplification : 1.0;
    // y and z are mirrored, and z is stretched by the amplification so heights show magnified; a
    // negative amplification flips the surface over.
    glScaled(m, -m, -m * a);

    setColour(s.net.color.value);
    // Markers are drawn even without a grid; the legend needs one because only drawMesh sets
    // range_.
    if (running && running->meshGrid)
        drawMesh(s, *running);
    if (running)
        drawMarkers(s, *running);
    if (running && running->meshGrid && drawsHeightMap(s))
        drawLegend(s, range_, width, height);
    glFlush();
}

double Scene::heightRange(const DocumentSettings& s, const SimulationModel& running)
{
    const MeshGrid* grid = running.meshGrid.get();
    // Each frame (a step count on a grid) is taken once, however often drawn.
    if (grid && (grid != peakGrid_ || running.sampleCounter != peakFrame_)) {
        // Another grid, or a step count that went back: another run.
        if (grid != peakGrid_ || running.sampleCounter < peakFrame_)
            peak_.reset();
        peakGrid_ = grid;
        peakFrame_ = running.sampleCounter;
        // Each new frame's largest height is fed to peak_, which supplies the range whenever no
        // fixed one applies.
        peak_.observe(largestHeight(*grid));
    }
    const auto& range = s.net.color.range;
    // A fixed range counts only if positive and finite: a fixed value of 0 falls back to the
    // observed peak.
    return range.fixed && range.value > 0.0 && std::isfinite(range.value) ? range.value : peak_.peak();
}

void Scene::drawMesh(const DocumentSettings& s, const SimulationModel& running)
{
    const MeshGrid& grid = *running.meshGrid;
    const bool heightMap = drawsHeightMap(s);
    // No amplification flattens the drawing to a plane the light cannot
    // see a slope in (and its normals would not transform).
    const double a = running.amplification;
    const bool lit = s.net.color.shadedBySlope() && a != 0.0 && std::isfinite(a);
    // The range is computed only when the height map or the lighting uses it.
    range_ = heightMap || lit ? heightRange(s, running) : 0.0;

    // Bound first because loadGradient uploads to whatever 1-D texture is bound.
    glBindTexture(GL_TEXTURE_1D, gradientTexture_);
    loadGradient(grid);
    // The height map turns off the texturing that loadGradient may just have enabled, and takes
    // its colours from RGBA bytes per vertex computed for range_.
    if (heightMap) {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_1D);
        colourByHeight(grid, range_, colours_);
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours_.data());
    }
    if (lit) {
        // Normals of the surface the light sees: the range's peak standing
        // kLightRelief high. GL turns them with the inverse of the view's
        // scale (m, −m, −m·a), which carries the amplification's share;
        // they point to the side the eye looks at.
        const double scale = range_ > 0.0 ? kLightRelief / (range_ * std::abs(a)) : 0.0;
        // towards is ±1. It flips with the sign of the amplification and again when the eye is
        // below the surface, so the normals face the eye: a > 0 seen from above gives −1.
        const double towards = (a > 0.0 ? -1.0 : 1.0) * (seenFromAbove(s) ? 1.0 : -1.0);
        surfaceNormals(grid, scale, normals_, towards);
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, normals_.data());
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        // NORMALIZE rescales the normals after the uneven scale, which would otherwise change
        // their length and so the brightness.
        glEnable(GL_NORMALIZE);
        // COLOR_MATERIAL lets the current or per-vertex colour set both the ambient and diffuse
        // material, so the map's or the net's colour is what gets lit.
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    }
    // A non-zero display setting draws filled triangles; zero draws the wireframe lines.
    if (s.net.display != 0)
        drawTriangles(grid);
    else
        drawLines(grid);
    // Lighting and the normal array are switched off again, so the markers and legend draw unlit.
    if (lit) {
        glDisable(GL_COLOR_MATERIAL);
        glDisable(GL_NORMALIZE);
        glDisable(GL_LIGHT0);
        glDisable(GL_LIGHTING);
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    if (heightMap) {
        glDisableClientState(GL_COLOR_ARRAY);
        // Drawing from a colour array leaves the current colour undefined.
        setColour(s.net.color.value);
    }
}

void Scene::drawLegend(const DocumentSettings& s, double range, int width, int height)
{
    const LegendLayout l = legendLayout(width, height, range);
    // The legend uses pixel coordinates with the origin at the lower left, as LegendLayout does.
    // This projection is left in place because draw sets the perspective again at its start.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, std::max(width, 1), 0.0, std::max(height, 1), -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Without the depth test the legend lies over the mesh whatever the mesh's depth.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_1D);

    // Text and frame in black or white, whichever stands out from the background.
    const quint32 back = s.view.background.color;
    // Integer lightness with weights 0.299, 0.587 and 0.114: a white background gives 255 and
    // black ink, a black one 0 and white ink.
    const int lightness = (299 * int((back >> 16) & 0xFF) + 587 * int((back >> 8) & 0xFF) + 114 * int(back & 0xFF)) / 1000;
    const GLubyte ink = lightness > 128 ? 0 : 255;
    glColor3ub(ink, ink, ink);
    const int left = l.barLeft, bottom = l.barBottom, right = l.barLeft + l.barWidth, top = l.barBottom + l.barHeight;
    // The frame is one filled rectangle, border pixels larger on each side; the colour bands then
    // cover all of it but that edge.
    glRecti(left - l.border, bottom - l.border, right + l.border, top + l.border);

    // The map from −range at the bottom to +range at the top, in flat bands
    // one pixel high, so the bar looks the same with flat shading.
    glBegin(GL_QUADS);
    for (int y = bottom; y < top; ++y) {
        // Each band's colour is sampled at its middle, mapped to [−1, 1]: in a bar 100 pixels high
        // the lowest band samples −1 + 2·0.5/100 = −0.99.
        const HeightColourMap::Rgb c = HeightColourMap::colourAt(-1.0 + 2.0 * (y - bottom + 0.5) / (top - bottom));
        glColor3ub(c.red, c.green, c.blue);
        glVertex2i(left, y);
        glVertex2i(right, y);
        glVertex2i(right, y + 1);
        glVertex2i(left, y + 1);
    }
    glEnd();

    glColor3ub(ink, ink, ink);
    glBegin(GL_QUADS);
    for (const LegendLabel* label : {&l.top, &l.middle, &l.bottom, &l.unit}) {
        int x = label->left;
        for (const char c : label->text) {
            const auto& rows = legendGlyph(c);
            for (int row = 0; row < kGlyphHeight; ++row) {
                // Row 0 is the glyph's top, so it is placed highest, with y counting up from the
                // label's bottom.
                const int y = label->bottom + (kGlyphHeight - 1 - row) * l.dot;
                for (int column = 0; column < kGlyphWidth; ++column) {
                    // Column 0 is the highest of the glyph's kGlyphWidth bits.
                    if (!(rows[size_t(row)] & (1 << (kGlyphWidth - 1 - column))))
                        continue;
                    // Each set dot becomes a square of dot × dot pixels.
                    const int x0 = x + column * l.dot;
                    glVertex2i(x0, y);
                    glVertex2i(x0 + l.dot, y);
                    glVertex2i(x0 + l.dot, y + l.dot);
                    glVertex2i(x0, y + l.dot);
                }
            }
            // Characters advance by a glyph plus one blank column of dots.
            x += kGlyphAdvance * l.dot;
        }
    }
    glEnd();
    // Depth testing comes back on and the net's colour is restored for whatever draws next.
    glEnable(GL_DEPTH_TEST);
    setColour(s.net.color.value);
}

void Scene::drawMarkers(const DocumentSettings& s, const SimulationModel& running)
{
    const auto& marker = s.view.marker;
    // Counts are clamped to the lists' sizes, so indexing stays within them and a negative count
    // draws nothing.
    const int outputs = std::clamp(running.outputCount, 0, int(running.outputs.size()));
    const int excitations = std::clamp(running.excitationCount, 0, int(running.excitations.size()));
    // With nothing to mark, the function returns before touching texturing or the colour.
    if (!marker.excitation.active && !(marker.output.active && outputs > 0))
        return;

    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_1D);
    // An amplification of 0 would make the rods endless; they keep their
    // plain height then.
    const double a = running.amplification;
    // The z scale multiplies by the amplification, so dividing by it keeps the rods at
    // marker.height in the view's scale: a = 2 with height 1 gives half = 0.5.
    const double half = a != 0.0 && std::isfinite(a) ? marker.height / a : marker.height;
    const bool aspect = s.net.aspectratio != 0;
    if (marker.excitation.active) {
        setColour(marker.excitation.color);
        for (int i = 0; i < excitations; ++i) {
            const Excitation& e = running.excitations[size_t(i)];
            // An excitation that is neither a point nor circular gets no rod.
            if (!e.point && !e.circ)
                continue;
            const QPointF at = markerPosition(running, aspect, e.x, e.y, e.radius, e.phase);
            drawRod(at.x(), at.y(), half, marker.pipe);
        }
    }
    if (marker.output.active && outputs > 0) {
        setColour(marker.output.color);
        for (int i = 0; i < outputs; ++i) {
            const OutputPoint& o = running.outputs[size_t(i)];
            const QPointF at = markerPosition(running, aspect, o.x, o.y, o.radius, o.phase);
            drawRod(at.x(), at.y(), half, marker.pipe);
        }
    }
    // Texturing is switched back on when the settings ask for a texture gradient rather than the
    // height map.
    if (s.net.color.gradient != 0 && !drawsHeightMap(s)) {
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_1D);
    }
    setColour(s.net.color.value);
}

void Scene::drawRod(double x, double y, double h, bool pipe)
{
    // The strip starts at corner 7 and then runs round all 8 corners, closing the side wall: 18
    // vertices make 8 quads.
    glBegin(GL_QUAD_STRIP);
    glVertex3d(x + rodX[7], y + rodY[7], -h);
    glVertex3d(x + rodX[7], y + rodY[7], h);
    for (int i = 0; i < 8; ++i) {
        glVertex3d(x + rodX[i], y + rodY[i], -h);
        glVertex3d(x + rodX[i], y + rodY[i], h);
    }
    glEnd();
    // A pipe is left open, with no end caps.
    if (pipe)
        return;
    // Both ends are capped with filled octagons.
    for (const double z : {h, -h}) {
        glBegin(GL_POLYGON);
        for (int i = 0; i < 8; ++i)
            glVertex3d(x + rodX[i], y + rodY[i], z);
        glEnd();
    }
}

void Scene::computeRodOctagon(double radius)
{
    for (int i = 0; i < 8; ++i) {
        // Corner i lies i·45° clockwise from the +y axis: corner 0 at (0, radius), corner 2 at
        // (radius, 0).
        rodX[i] = std::sin(2.0 * EngineMath::kPi * i / 8.0) * radius;
        rodY[i] = std::cos(2.0 * EngineMath::kPi * i / 8.0) * radius;
    }
}

void Scene::applyColours(const DocumentSettings& settings, SimulationModel& running)
{
    // Without a grid there is nothing to colour.
    if (!running.meshGrid)
        return;
    const auto& c = settings.net.color;
    // The gradient depth is multiplied by the amplification, so the colour's period is measured in
    // drawn (amplified) height, while the texture plane sees the unscaled height.
    running.meshGrid->computeGradient(c.value, c.gradient, c.hsv, c.gradientdepth * running.amplification);
}
