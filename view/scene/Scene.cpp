#include "Scene.h"

#include "DocumentSettings.h"
#include "MeshGridGl.h"
#include "ModelCodes.h"
#include "SimulationModel.h"
#include "ViewGeometry.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

void setColour(quint32 packed)
{
    glColor3ub(GLubyte((packed >> 16) & 0xFF), GLubyte((packed >> 8) & 0xFF), GLubyte(packed & 0xFF));
}

void setClearColour(quint32 packed)
{
    glClearColor(float((packed >> 16) & 0xFF) / 255.0f, float((packed >> 8) & 0xFF) / 255.0f,
                 float(packed & 0xFF) / 255.0f, 1.0f);
}

} // namespace

void Scene::initialize(const DocumentSettings& s, int width, int height)
{
    if (gradientTexture_ == 0)
        glGenTextures(1, &gradientTexture_);
    setClearColour(s.view.background.color);
    setColour(s.net.color.value);
    glClearDepth(1000.0);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(s.net.color.smooth == 1 ? GL_SMOOTH : GL_FLAT);
    glDepthRange(0.0, 10.0);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_STIPPLE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBindTexture(GL_TEXTURE_1D, gradientTexture_);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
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
    glTranslated(s.view.pan.x, s.view.pan.y, -sceneDistance(s));
    glRotated(s.view.angle.x, 1.0, 0.0, 0.0);
    glRotated(s.view.angle.y, 0.0, -1.0, 0.0);
    glRotated(s.view.angle.z, 0.0, 0.0, -1.0);
    const double m = s.view.magnification;
    const double a = running ? running->amplification : 1.0;
    glScaled(m, -m, -m * a);

    setColour(s.net.color.value);
    if (running && running->meshGrid) {
        const MeshGrid& grid = *running->meshGrid;
        glBindTexture(GL_TEXTURE_1D, gradientTexture_);
        loadGradient(grid);
        if (s.net.display != 0)
            drawTriangles(grid);
        else
            drawLines(grid);
    }
    if (running)
        drawMarkers(s, *running);
    glFlush();
}

void Scene::drawMarkers(const DocumentSettings& s, const SimulationModel& running)
{
    const auto& marker = s.view.marker;
    const int outputs = std::clamp(running.outputCount, 0, int(running.outputs.size()));
    const int excitations = std::clamp(running.excitationCount, 0, int(running.excitations.size()));
    if (!marker.excitation.active && !(marker.output.active && outputs > 0))
        return;

    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_1D);
    // An amplification of 0 would make the rods endless; they keep their
    // plain height then.
    const double a = running.amplification;
    const double half = a != 0.0 && std::isfinite(a) ? marker.height / a : marker.height;
    const bool aspect = s.net.aspectratio != 0;
    if (marker.excitation.active) {
        setColour(marker.excitation.color);
        for (int i = 0; i < excitations; ++i) {
            const Excitation& e = running.excitations[size_t(i)];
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
    if (s.net.color.gradient != 0) {
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_1D);
    }
    setColour(s.net.color.value);
}

void Scene::drawRod(double x, double y, double h, bool pipe)
{
    glBegin(GL_QUAD_STRIP);
    glVertex3d(x + rodX[7], y + rodY[7], -h);
    glVertex3d(x + rodX[7], y + rodY[7], h);
    for (int i = 0; i < 8; ++i) {
        glVertex3d(x + rodX[i], y + rodY[i], -h);
        glVertex3d(x + rodX[i], y + rodY[i], h);
    }
    glEnd();
    if (pipe)
        return;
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
        rodX[i] = std::sin(2.0 * EngineMath::kPi * i / 8.0) * radius;
        rodY[i] = std::cos(2.0 * EngineMath::kPi * i / 8.0) * radius;
    }
}
