#pragma once

#include "ModelCommands.h"
#include "RunController.h"
#include "Scene.h"
#include "ViewDrag.h"

#include <QImage>
#include <QOpenGLWidget>
#include <QPointer>

#include <memory>

class QLabel;
class QOpenGLFramebufferObject;
class QPrinter;
class Mero3KDoc;
class MovieWriter;
class SimulationModel;
class ViewInteraction;

/// The central widget: draws the running model's mesh grid as a wire frame
/// or a colour-graded surface with marker rods, and captures and prints
/// pictures. Its RunController owns the run, its ModelCommands apply the
/// dialogs; the view's slots forward to them. All in the GUI thread; only
/// movie images are encoded and written by a worker thread.
class Mero3KView : public QOpenGLWidget {
    Q_OBJECT

public:
    Mero3KView(QWidget* parent, Mero3KDoc* document);
    ~Mero3KView() override;

    /// The surface format every view needs (a compatibility profile for the
    /// fixed-function drawing); set before the application object exists.
    static void setDefaultSurfaceFormat();
    /// The threads a run of the window steps with on this machine: the
    /// steps share the cores with drawing the field, which a software GL
    /// does on the same cores.
    static int defaultStepThreads();

    QSize sizeHint() const override { return {800, 600}; }
    QSize minimumSizeHint() const override { return {160, 120}; }

    /// The status-bar label; the status bar owns it once it is put there.
    QPointer<QLabel> labelTime;
    bool blank = false;
    int vertexCount = 0;
    double rotationStep = 5.0;        // degrees
    double zoomStep = 1.2;
    Mero3KDoc* document = nullptr;
    SimulationModel* model = nullptr; // the document's edited model
    /// The run: running model, tick, state, frame limit and status time.
    std::unique_ptr<RunController> runner;
    /// What the model's and the view's dialogs mean for the document and the run.
    std::unique_ptr<ModelCommands> commands;
    /// The drawing of the field, shared with the renderer's off-screen movies.
    Scene scene;
    QImage pixmap;                    // the last picture renderImage() made

    /// Around modal dialogs and printing: blank and hold, then go on.
    void suspendView();
    void resumeView();
    void updateStatusTime();

    /// The directory check of recording and screenshots.
    bool checkMovieDirectory();
    /// Renders the scene off screen at the movie size (when resizing is on)
    /// or the view's size into `pixmap`.
    void renderImage();
    /// Renders and queues the movie image of number imageCounter (as
    /// renderImage() would render it, but not kept in `pixmap`).
    void saveMovieImage();
    /// Renders the scene off screen at `size` (clamped to what the GL
    /// implementation can hold); a null image when there is no context.
    QImage renderScene(QSize size);
    /// The movie image file of number `counter`, the screenshot file, and
    /// the MP4 file of a recording that writes one.
    QString movieImageName(int counter) const;
    QString screenshotName() const;
    QString movieFileName() const;
    /// The MP4 a recording writes, from the document's movie settings, at
    /// the picture size the GL here can draw.
    MovieSettings movieSettings();
    /// Print dialog, then printFieldTo; the timer is held meanwhile.
    void printField(QWidget* dialogParent);
    /// Draws the field onto the first page of `printer`, placed as on screen.
    bool printFieldTo(QPrinter& printer);
    /// printFieldTo, and an "Error !!!" box naming the printer or file when it fails.
    bool printFieldReporting(QPrinter& printer);
    /// Ends a run whose step counter reached SimulationModel::kMaxSteps:
    /// the files are finished and a box says why the run stopped.
    void stopAtLongestRun();

    /// What a double click does: no pan, and the magnification at which the
    /// whole grid, turned as it is, fills the view.
    void fitView();

public slots:
    void slotPlay();
    void slotPause();
    void slotRecord();
    void slotScreenShot();
    void slotChangeColors();
    void slotMovieOptions();
    void slotExcitations();
    void slotAlgorithm();
    void slotPhysics();
    void slotMeshGrid();
    void slotExcitationPositions();
    void slotExportMatlab();
    void slotStatusTimeDialog();
    void slotOutput();
    void slotBigger();
    void slotSmaller();
    void slotFitWidth();
    void slotFitHeight();
    void slotMag03();
    void slotMag05();
    void slotMag1();
    void slotMag2();
    void slotMag4();
    void slotRotXp();
    void slotRotXm();
    void slotRotYp();
    void slotRotYm();
    void slotRotZp();
    void slotRotZm();
    void slotRotOrig();

protected slots:
    void slotModelReplaced();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    // renderScene's picture as GL reads it back: bottom row first,
    // premultiplied alpha.
    QImage readScene(QSize size);
    // The largest picture side the context draws off screen; 0 without one.
    int pictureLimit();
    // The movie size (when resizing is on) or the view's size in pixels.
    QSize pictureSize() const;
    // Puts the last movie image (the capture buffer) on screen, scaled to
    // fit; false when there is none or the GL cannot copy between buffers.
    bool showCapturedPicture(int width, int height);
    // Draws the scene into the bound framebuffer of `width` × `height`.
    void drawScene(int width, int height);
    // The rods' octagon for the document's marker radius.
    void computeRodOctagon();
    void releaseGl();
    // GL work outside the widget's hooks; false when there is no context yet.
    bool beginGl();
    void endGl();
    // The frame limit is reached: the window is asked to close.
    void closeAtFrameLimit();
    // The run is stopped: the document's model, drawn flat.
    void showStoppedModel();
    // A command or a new model rebuilt the running model's grid (or found none).
    void fieldRebuilt(bool built);
    // After a run was prepared: the new grid's size, colours and rods, and
    // the reason it failed.
    void runPrepared(bool failed, const QString& reason);
    void showRunFailure(const QString& reason);
    void zoomTo(double magnification);
    // The model the view shows: the running one, else the document's.
    const SimulationModel* shownModel() const;
    void rotate(double* angle, double degrees);
    // Ends a recording whose image could not be written.
    void slotMovieImageFailed(const QString& fileName);
    // Writes every outstanding movie image.
    void finishMovie();

    // The drag under way, chosen when its first button went down, and
    // where the pointer was last.
    DragAction drag_ = DragAction::None;
    QPointF dragFrom_;
    std::unique_ptr<ViewInteraction> interaction_;
    std::unique_ptr<MovieWriter> movieWriter_;
    std::unique_ptr<QOpenGLFramebufferObject> captureBuffer_;
    bool movieFailed_ = false;
    // The capture buffer holds the movie image of this tick, which the
    // screen shows while recording.
    bool showCapture_ = false;
};
