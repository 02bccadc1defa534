#include "Mero3KView.h"

#include "Diagnostics.h"
#include "DocumentSettings.h"
#include "MeshGridGl.h"
#include "Mero3KDoc.h"
#include "ModelCodes.h"
#include "MovieWriter.h"
#include "SimulationModel.h"
#include "SimulationRun.h"
#include "ViewGeometry.h"
#include "ViewInteraction.h"
#include "WorkerPool.h"

#include <QLabel>
#include <QOpenGLFramebufferObject>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWheelEvent>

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

// Software rasterisers count as no direct rendering: they are what the
// handbook means by "no hardware OpenGL".
bool isSoftwareRenderer(const char* renderer)
{
    if (!renderer)
        return true;
    const QByteArray name = QByteArray(renderer).toLower();
    return name.contains("llvmpipe") || name.contains("softpipe") || name.contains("software")
           || name.contains("swrast") || name.contains("lavapipe");
}

} // namespace

void Mero3KView::setDefaultSurfaceFormat()
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
}

int Mero3KView::defaultStepThreads()
{
    // Measured on two cores with Mesa's software GL: the running program
    // showed some 15 % more ticks per second with one stepping thread than
    // with two, whose workers spin on the cores the drawing needs, and the
    // view benchmark's whole tick was faster with one in most runs. So half
    // the cores step and the rest are left to the drawing.
    return std::max(1, WorkerPool::hardwareThreads() / 2);
}

Mero3KView::Mero3KView(QWidget* parent, Mero3KDoc* doc)
    : QOpenGLWidget(parent), document(doc), runner(std::make_unique<RunController>(doc, this)),
      interaction_(std::make_unique<ViewInteraction>(this)), movieWriter_(std::make_unique<MovieWriter>())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    runner->stepThreads = defaultStepThreads();
    // The controller hears of a new model first (it replaces the running
    // model), then the view draws it.
    connect(document, &Mero3KDoc::modelReplaced, this, &Mero3KView::slotModelReplaced);
    connect(movieWriter_.get(), &MovieWriter::writeFailed, this, &Mero3KView::slotMovieImageFailed,
            Qt::QueuedConnection);

    labelTime = new QLabel(QStringLiteral(" --- "), this);
    labelTime->setObjectName(QStringLiteral("labelTime"));
    connect(runner.get(), &RunController::statusTimeChanged, labelTime.data(), &QLabel::setText);
    connect(runner.get(), &RunController::aboutToStep, this, [this] {
        if (runner->runState == RunController::Recording && runner->imageCounter > 0)
            saveMovieImage();
    });
    connect(runner.get(), &RunController::longestRunReached, this, &Mero3KView::stopAtLongestRun);
    connect(runner.get(), &RunController::frameLimitReached, this, &Mero3KView::closeAtFrameLimit);
    connect(runner.get(), &RunController::frameReady, this, qOverload<>(&Mero3KView::update));
    connect(runner.get(), &RunController::stateChanged, this, qOverload<>(&Mero3KView::update));
    connect(runner.get(), &RunController::movieEnded, this, &Mero3KView::finishMovie);
    connect(runner.get(), &RunController::preparing, this, [this] {
        model = document->model.get();
        interaction_->clearShown();
    });
    connect(runner.get(), &RunController::prepared, this, &Mero3KView::runPrepared);
    updateStatusTime();
    computeRodOctagon();
}

Mero3KView::~Mero3KView()
{
    finishMovie();
    runner->stopTimer();
    // The GL objects belong to the context, which goes with the widget.
    if (context()) {
        makeCurrent();
        releaseGl();
        doneCurrent();
    }
    // The running model goes with its controller; its files were finished
    // by whoever ended the run.
    runner.reset();
    if (labelTime && labelTime->parent() == this)
        delete labelTime;
}

// ---- OpenGL ----

void Mero3KView::initializeGL()
{
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        releaseGl();
        doneCurrent();
    });
    const bool direct = !isSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    Diagnostics::print(direct ? "Direct Rendering: YES\n" : "Direct Rendering: NO\n");
    glGenTextures(1, &gradientTexture_);
    setUpGl(width(), height());
}

void Mero3KView::releaseGl()
{
    captureBuffer_.reset();
    if (gradientTexture_ != 0) {
        glDeleteTextures(1, &gradientTexture_);
        gradientTexture_ = 0;
    }
}

void Mero3KView::setUpGl(int width, int height)
{
    const DocumentSettings& s = document->settings;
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
    setProjection(width, height);
}

void Mero3KView::setProjection(int width, int height)
{
    const Frustum f = viewFrustum(document->settings, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(f.left, f.right, f.bottom, f.top, f.nearPlane, f.farPlane);
    glMatrixMode(GL_MODELVIEW);
}

void Mero3KView::resizeGL(int width, int height)
{
    glViewport(0, 0, std::max(width, 1), std::max(height, 1));
    setProjection(width, height);
}

void Mero3KView::paintGL()
{
    const qreal ratio = devicePixelRatioF();
    const int w = std::max(1, int(std::lround(width() * ratio)));
    const int h = std::max(1, int(std::lround(height() * ratio)));
    if (blank) {
        setClearColour(document->settings.view.background.color);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    // While recording, the tick has drawn the scene for the movie image
    // already; drawing it again for the screen would take a second full
    // draw in every tick. The screen shows that image instead.
    if (showCapture_ && runner->runState == RunController::Recording && showCapturedPicture(w, h))
        return;
    drawScene(w, h);
}

bool Mero3KView::showCapturedPicture(int width, int height)
{
    if (!captureBuffer_ || !captureBuffer_->isValid() || !QOpenGLFramebufferObject::hasOpenGLFramebufferBlit())
        return false;
    const QSize picture = captureBuffer_->size();
    // The whole picture, as large as fits, centred on the background.
    const QSize shown = picture.scaled(width, height, Qt::KeepAspectRatio);
    const QRect target(QPoint((width - shown.width()) / 2, (height - shown.height()) / 2), shown);
    setClearColour(document->settings.view.background.color);
    glViewport(0, 0, width, height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    QOpenGLFramebufferObject::blitFramebuffer(nullptr, target, captureBuffer_.get(), QRect(QPoint(), picture),
                                              GL_COLOR_BUFFER_BIT, shown == picture ? GL_NEAREST : GL_LINEAR);
    return true;
}

void Mero3KView::drawScene(int width, int height)
{
    const DocumentSettings& s = document->settings;
    // Settings the dialogs change are applied here, so no GL work is needed
    // outside a current context.
    setClearColour(s.view.background.color);
    glShadeModel(s.net.color.smooth == 1 ? GL_SMOOTH : GL_FLAT);
    glViewport(0, 0, width, height);
    setProjection(width, height);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLineWidth(float(s.view.lines.thickness));

    glLoadIdentity();
    glTranslated(0.0, 0.0, -sceneDistance(s));
    glRotated(s.view.angle.x, 1.0, 0.0, 0.0);
    glRotated(s.view.angle.y, 0.0, -1.0, 0.0);
    glRotated(s.view.angle.z, 0.0, 0.0, -1.0);
    const double m = s.view.magnification;
    const double a = runner->runningModel ? runner->runningModel->amplification : 1.0;
    glScaled(m, -m, -m * a);

    setColour(s.net.color.value);
    if (runner->runningModel && runner->runningModel->meshGrid) {
        // While listening, the run puts its fields on the grid from its own thread.
        const auto field = runner->lockField();
        MeshGrid& grid = *runner->runningModel->meshGrid;
        glBindTexture(GL_TEXTURE_1D, gradientTexture_);
        loadGradient(grid);
        if (s.net.display != 0)
            drawTriangles(grid);
        else
            drawLines(grid);
    }
    drawMarkers();
    glFlush();
}

void Mero3KView::drawMarkers()
{
    if (!runner->runningModel)
        return;
    const DocumentSettings& s = document->settings;
    const auto& marker = s.view.marker;
    const SimulationModel& running = *runner->runningModel;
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
            drawRod(at.x(), at.y(), half);
        }
    }
    if (marker.output.active && outputs > 0) {
        setColour(marker.output.color);
        for (int i = 0; i < outputs; ++i) {
            const OutputPoint& o = running.outputs[size_t(i)];
            const QPointF at = markerPosition(running, aspect, o.x, o.y, o.radius, o.phase);
            drawRod(at.x(), at.y(), half);
        }
    }
    if (s.net.color.gradient != 0) {
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_1D);
    }
    setColour(s.net.color.value);
}

void Mero3KView::drawRod(double x, double y, double h)
{
    glBegin(GL_QUAD_STRIP);
    glVertex3d(x + rodX[7], y + rodY[7], -h);
    glVertex3d(x + rodX[7], y + rodY[7], h);
    for (int i = 0; i < 8; ++i) {
        glVertex3d(x + rodX[i], y + rodY[i], -h);
        glVertex3d(x + rodX[i], y + rodY[i], h);
    }
    glEnd();
    if (document->settings.view.marker.pipe)
        return;
    for (const double z : {h, -h}) {
        glBegin(GL_POLYGON);
        for (int i = 0; i < 8; ++i)
            glVertex3d(x + rodX[i], y + rodY[i], z);
        glEnd();
    }
}

void Mero3KView::computeRodOctagon()
{
    const double r = document->settings.view.marker.radius;
    for (int i = 0; i < 8; ++i) {
        rodX[i] = std::sin(2.0 * EngineMath::kPi * i / 8.0) * r;
        rodY[i] = std::cos(2.0 * EngineMath::kPi * i / 8.0) * r;
    }
}

bool Mero3KView::beginGl()
{
    if (!context() || !isValid())
        return false;
    makeCurrent();
    return true;
}

void Mero3KView::endGl()
{
    doneCurrent();
}

void Mero3KView::applyColourSettings()
{
    if (!runner->runningModel || !runner->runningModel->meshGrid)
        return;
    const auto& c = document->settings.net.color;
    runner->runningModel->meshGrid->computeGradient(c.value, c.gradient, c.hsv,
                                            c.gradientdepth * runner->runningModel->amplification);
}

// ---- Zoom, rotation and the wheel ----

void Mero3KView::zoomTo(double magnification)
{
    document->settings.view.magnification = magnification;
    update();
}

void Mero3KView::slotBigger() { zoomTo(document->settings.view.magnification * zoomStep); }
void Mero3KView::slotSmaller() { zoomTo(document->settings.view.magnification / zoomStep); }

void Mero3KView::slotFitWidth()
{
    const bool aspect = document->settings.net.aspectratio != 0;
    const double sx = runner->runningModel ? runner->runningModel->sizeX : model ? model->sizeX : 1.0;
    const double sy = runner->runningModel ? runner->runningModel->sizeY : model ? model->sizeY : 1.0;
    zoomTo(fitWidthMagnification(width(), height(), aspect, sx, sy));
}

void Mero3KView::slotFitHeight()
{
    const bool aspect = document->settings.net.aspectratio != 0;
    const double sx = runner->runningModel ? runner->runningModel->sizeX : model ? model->sizeX : 1.0;
    const double sy = runner->runningModel ? runner->runningModel->sizeY : model ? model->sizeY : 1.0;
    zoomTo(fitHeightMagnification(aspect, sx, sy));
}

void Mero3KView::slotMag03() { zoomTo(1.0 / 3.0); }
void Mero3KView::slotMag05() { zoomTo(0.5); }
void Mero3KView::slotMag1() { zoomTo(1.0); }
void Mero3KView::slotMag2() { zoomTo(2.0); }
void Mero3KView::slotMag4() { zoomTo(4.0); }

void Mero3KView::rotate(double* angle, double degrees)
{
    *angle += degrees;
    update();
}

void Mero3KView::slotRotXp() { rotate(&document->settings.view.angle.x, rotationStep); }
void Mero3KView::slotRotXm() { rotate(&document->settings.view.angle.x, -rotationStep); }
void Mero3KView::slotRotYp() { rotate(&document->settings.view.angle.y, rotationStep); }
void Mero3KView::slotRotYm() { rotate(&document->settings.view.angle.y, -rotationStep); }
void Mero3KView::slotRotZp() { rotate(&document->settings.view.angle.z, rotationStep); }
void Mero3KView::slotRotZm() { rotate(&document->settings.view.angle.z, -rotationStep); }

void Mero3KView::slotRotOrig()
{
    auto& angle = document->settings.view.angle;
    angle.x = angle.y = angle.z = 0.0;
    update();
}

void Mero3KView::wheelEvent(QWheelEvent* event)
{
    if (!rect().contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    auto& angle = document->settings.view.angle;
    double* target = &angle.x;
    if (event->modifiers() == Qt::NoModifier) {
        if (event->buttons() == Qt::LeftButton)
            target = &angle.y;
        else if (event->buttons() == Qt::RightButton)
            target = &angle.z;
    }
    *target -= event->angleDelta().y() * rotationStep / 120.0;
    update();
    event->accept();
}
