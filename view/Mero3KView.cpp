#include "Mero3KView.h"

#include "Diagnostics.h"
#include "DocumentSettings.h"
#include "Mero3KDoc.h"
#include "ModelCodes.h"
#include "MovieWriter.h"
#include "SimulationModel.h"
#include "SimulationRun.h"
#include "ViewGeometry.h"
#include "ViewInteraction.h"
#include "WorkerPool.h"

#include <QLabel>
#include <QMouseEvent>
#include <QOpenGLFramebufferObject>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWheelEvent>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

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
    commands = std::make_unique<ModelCommands>(document, runner.get(), this);
    connect(commands.get(), &ModelCommands::held, this, [this](bool holding) {
        blank = holding;
        update();
    });
    connect(commands.get(), &ModelCommands::fieldRebuilt, this, &Mero3KView::fieldRebuilt);
    connect(commands.get(), &ModelCommands::markersChanged, this, [this] {
        computeRodOctagon();
        update();
    });
    connect(commands.get(), &ModelCommands::changed, this, qOverload<>(&Mero3KView::update));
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
    commands.reset();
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
    scene.initialize(document->settings, width(), height());
}

void Mero3KView::releaseGl()
{
    captureBuffer_.reset();
    scene.release();
}

void Mero3KView::resizeGL(int width, int height)
{
    glViewport(0, 0, std::max(width, 1), std::max(height, 1));
    scene.setProjection(document->settings, width, height);
}

void Mero3KView::paintGL()
{
    const qreal ratio = devicePixelRatioF();
    const int w = std::max(1, int(std::lround(width() * ratio)));
    const int h = std::max(1, int(std::lround(height() * ratio)));
    if (blank) {
        scene.drawBackground(document->settings);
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
    glViewport(0, 0, width, height);
    scene.drawBackground(document->settings);
    QOpenGLFramebufferObject::blitFramebuffer(nullptr, target, captureBuffer_.get(), QRect(QPoint(), picture),
                                              GL_COLOR_BUFFER_BIT, shown == picture ? GL_NEAREST : GL_LINEAR);
    return true;
}

void Mero3KView::drawScene(int width, int height)
{
    // While listening, the run puts its fields on the grid from its own thread.
    const auto field = runner->lockField();
    scene.draw(document->settings, runner->runningModel.get(), width, height);
}

void Mero3KView::computeRodOctagon()
{
    scene.computeRodOctagon(document->settings.view.marker.radius);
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

// ---- Zoom, rotation and the wheel ----

void Mero3KView::zoomTo(double magnification)
{
    document->settings.view.magnification = magnification;
    update();
}

void Mero3KView::slotBigger() { zoomTo(document->settings.view.magnification * zoomStep); }
void Mero3KView::slotSmaller() { zoomTo(document->settings.view.magnification / zoomStep); }

const SimulationModel* Mero3KView::shownModel() const
{
    return runner->runningModel ? runner->runningModel.get() : model;
}

void Mero3KView::slotFitWidth()
{
    const bool aspect = document->settings.net.aspectratio != 0;
    const SimulationModel* shown = shownModel();
    zoomTo(fitWidthMagnification(width(), height(), aspect, shown ? shown->sizeX : 1.0, shown ? shown->sizeY : 1.0));
}

void Mero3KView::slotFitHeight()
{
    const bool aspect = document->settings.net.aspectratio != 0;
    const SimulationModel* shown = shownModel();
    zoomTo(fitHeightMagnification(aspect, shown ? shown->sizeX : 1.0, shown ? shown->sizeY : 1.0));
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

// ---- Dragging ----

void Mero3KView::mousePressEvent(QMouseEvent* event)
{
    // The drag keeps the kind it started with until every button is up.
    if (drag_ == DragAction::None) {
        drag_ = dragActionFor(event->buttons(), event->modifiers());
        dragFrom_ = event->position();
    }
    event->accept();
}

void Mero3KView::mouseMoveEvent(QMouseEvent* event)
{
    if (drag_ == DragAction::None) {
        event->ignore();
        return;
    }
    const QPointF at = event->position();
    applyDrag(document->settings, drag_, at - dragFrom_, size(), zoomStep);
    dragFrom_ = at;
    update();
    event->accept();
}

void Mero3KView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton)
        drag_ = DragAction::None;
    event->accept();
}

void Mero3KView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    drag_ = DragAction::None;
    fitView();
    event->accept();
}

void Mero3KView::fitView()
{
    auto& view = document->settings.view;
    const SimulationModel* shown = shownModel();
    const MeshGrid* grid = runner->runningModel ? runner->runningModel->meshGrid.get() : nullptr;
    const int form = shown ? shown->shape : RoomShape::kRectangle;
    view.pan = {};
    view.magnification = fitViewMagnification(document->settings, width(), height(), meshOutline(grid, form));
    update();
}
