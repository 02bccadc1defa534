// What the view draws: the projection and transform it sets up, the zoom
// and rotation commands, the wheel, and the colour-graded picture itself.

#include "DocumentSettings.h"
#include "Mero3KDoc.h"
#include "Mero3KView.h"
#include "SimulationModel.h"

#include <QTest>
#include <QTimerEvent>
#include <QWheelEvent>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <memory>
#include <set>

namespace {

using Matrix = std::array<double, 16>;

// Builds the matrix glFrustum multiplies in, stored column by column as glGetDoublev returns it,
// so index 11 holds the −1 that copies depth into w and index 14 holds the −2fn/(f − n) term.
Matrix frustumMatrix(double l, double r, double b, double t, double n, double f)
{
    return {2 * n / (r - l), 0, 0, 0, 0, 2 * n / (t - b), 0, 0, (r + l) / (r - l), (t + b) / (t - b),
            -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
}

// Compares element by element with a relative tolerance of 1e-4, or absolute below 1, because
// matrices read back from OpenGL need not match the doubles to the last bit.
bool close(const Matrix& a, const Matrix& b)
{
    for (size_t i = 0; i < 16; ++i) {
        if (std::abs(a[i] - b[i]) > 1e-4 * std::max(1.0, std::abs(b[i])))
            return false;
    }
    return true;
}

} // namespace

class ViewDrawGlTest : public QObject {
    Q_OBJECT

public:
    // QTEST_MAIN calls initMain before it creates the application, so the default surface format
    // is in place before any view's context is made.
    static void initMain() { Mero3KView::setDefaultSurfaceFormat(); }

private slots:
    void init();
    void cleanup();

    void projectionAndTransform_data();
    void projectionAndTransform();
    void zoomCommands_data();
    void zoomCommands();
    void rotationCommands();
    void wheel_data();
    void wheel();
    void theWheelOutsideTheViewIsIgnored();
    void theSurfaceIsColouredByHeight();
    void aBlankViewShowsOnlyTheBackground();
    void markersAreDrawnInTheirColours();

private:
    Matrix matrix(GLenum which);
    void runSomeSteps(int ticks);

    // The document owns the settings and the model, and the view is built with a plain pointer to
    // it, so cleanup destroys the view first.
    std::unique_ptr<Mero3KDoc> doc_;
    std::unique_ptr<Mero3KView> view_;
};

void ViewDrawGlTest::init()
{
    doc_ = std::make_unique<Mero3KDoc>();
    view_ = std::make_unique<Mero3KView>(nullptr, doc_.get());
    // The expected ratio of 1.5 and the fit magnifications of 2.25 and 1.5 are worked out from
    // this 600 × 400 size.
    view_->resize(600, 400);
    doc_->reset();
    doc_->settings.net.resolution = 16;
    doc_->model->maxHarmonics = 300;
    // The net resolution and harmonic count are changed after reset and then announced with
    // modelReplaced, the order the tests below also use whenever they change the model.
    doc_->modelReplaced();
    view_->show();
    // Waiting for exposure makes sure the view's GL context exists before any test reads matrices
    // or grabs frames.
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
}

void ViewDrawGlTest::cleanup()
{
    view_.reset();
    doc_.reset();
}

Matrix ViewDrawGlTest::matrix(GLenum which)
{
    view_->grabFramebuffer(); // draws a frame, so the matrices are those of paintGL
    // glGetDoublev reads the state of whichever context is current, so the view's context is made
    // current for the read and released afterwards.
    view_->makeCurrent();
    Matrix m{};
    glGetDoublev(which, m.data());
    view_->doneCurrent();
    return m;
}

void ViewDrawGlTest::runSomeSteps(int ticks)
{
    // slotPlay starts the runner, and the loop then hands it timer events carrying its own timer
    // id, so exactly that many steps run without waiting on real time.
    view_->slotPlay();
    for (int i = 0; i < ticks; ++i) {
        QTimerEvent event(view_->runner->timerId);
        QCoreApplication::sendEvent(view_->runner.get(), &event);
    }
}

void ViewDrawGlTest::projectionAndTransform_data()
{
    QTest::addColumn<bool>("flat");
    QTest::addColumn<double>("perspective");
    QTest::addColumn<double>("nearPlane");
    QTest::addColumn<double>("farPlane");
    QTest::addColumn<double>("depth");
    // Perspective p puts the near plane at p, the far plane at 9p and the scene at depth 5p: 6.1
    // gives 54.9 and 30.5, and 12 gives 108 and 60.
    QTest::newRow("perspective 6.1") << false << 6.1 << 6.1 << 54.9 << 30.5;
    QTest::newRow("perspective 12") << false << 12.0 << 12.0 << 108.0 << 60.0;
    // A flat view ignores the perspective value and uses planes at 8000 and 72000 with the scene
    // at 40000, the same 9 and 5 multiples.
    QTest::newRow("flat") << true << 6.1 << 8000.0 << 72000.0 << 40000.0;
}

void ViewDrawGlTest::projectionAndTransform()
{
    QFETCH(bool, flat);
    QFETCH(double, perspective);
    QFETCH(double, nearPlane);
    QFETCH(double, farPlane);
    QFETCH(double, depth);
    doc_->settings.view.flat = flat;
    doc_->settings.view.perspective = perspective;
    doc_->settings.view.magnification = 2.0;
    doc_->model->amplification = 3.0;
    doc_->modelReplaced();

    const double ratio = double(view_->width()) / view_->height();
    // The frustum spans ±3 up at the near plane and ±3 times width over height across, so a 600 ×
    // 400 view gives ±4.5.
    QVERIFY(close(matrix(GL_PROJECTION_MATRIX),
                  frustumMatrix(-3 * ratio, 3 * ratio, -3, 3, nearPlane, farPlane)));
    // No rotation: translate to the depth, then scale (m, -m, -m·a).
    const Matrix expected = {2, 0, 0, 0, 0, -2, 0, 0, 0, 0, -6, 0, 0, 0, -depth, 1};
    // Magnification 2 and amplification 3 give the scale (2, −2, −6), and the last column carries
    // the translation (0, 0, −depth) with no pan.
    QVERIFY(close(matrix(GL_MODELVIEW_MATRIX), expected));
}

void ViewDrawGlTest::zoomCommands_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<double>("expected");
    // Every row starts from magnification 2: bigger multiplies it by 1.2 and smaller divides by
    // 1.2, while the fit and fixed-value commands set it whatever the start.
    QTest::newRow("bigger") << QByteArray("slotBigger") << 2.4;
    QTest::newRow("smaller") << QByteArray("slotSmaller") << 2.0 / 1.2;
    QTest::newRow("fit width, 600 x 400") << QByteArray("slotFitWidth") << 2.25;
    QTest::newRow("fit height") << QByteArray("slotFitHeight") << 1.5;
    QTest::newRow("0.33") << QByteArray("slotMag03") << 1.0 / 3.0;
    QTest::newRow("0.5") << QByteArray("slotMag05") << 0.5;
    QTest::newRow("1") << QByteArray("slotMag1") << 1.0;
    QTest::newRow("2") << QByteArray("slotMag2") << 2.0;
    QTest::newRow("4") << QByteArray("slotMag4") << 4.0;
}

void ViewDrawGlTest::zoomCommands()
{
    QFETCH(QByteArray, slot);
    QFETCH(double, expected);
    doc_->settings.view.magnification = 2.0;
    // invokeMethod looks the slot up by name through the meta-object and returns false when there
    // is none, which fails the row.
    QVERIFY(QMetaObject::invokeMethod(view_.get(), slot.constData()));
    QVERIFY(qFuzzyCompare(doc_->settings.view.magnification, expected));
}

void ViewDrawGlTest::rotationCommands()
{
    auto& angle = doc_->settings.view.angle;
    const auto invoke = [this](const char* slot) { QVERIFY(QMetaObject::invokeMethod(view_.get(), slot)); };
    invoke("slotRotXp");
    invoke("slotRotXp");
    invoke("slotRotYm");
    invoke("slotRotZp");
    invoke("slotRotZm");
    invoke("slotRotZm");
    // Each command moves its angle 5 degrees from zero: two x steps give 10, one y step down gives
    // −5, and one z step up followed by two down gives −5.
    QCOMPARE(angle.x, 10.0);
    QCOMPARE(angle.y, -5.0);
    QCOMPARE(angle.z, -5.0);
    // Angles are not wrapped.
    for (int i = 0; i < 80; ++i)
        invoke("slotRotXp");
    // Eighty more x steps add 400 degrees, so x reads 410 rather than dropping back under 360.
    QCOMPARE(angle.x, 410.0);
    invoke("slotRotOrig");
    QCOMPARE(angle.x, 0.0);
    QCOMPARE(angle.y, 0.0);
    QCOMPARE(angle.z, 0.0);
}

void ViewDrawGlTest::wheel_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("delta");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    // A delta of 120 is one notch and turns 5 degrees against its sign, so −240 gives +10; with no
    // button held the wheel turns about x.
    QTest::newRow("no button") << int(Qt::NoButton) << int(Qt::NoModifier) << 120 << -5.0 << 0.0 << 0.0;
    QTest::newRow("two notches back") << int(Qt::NoButton) << int(Qt::NoModifier) << -240 << 10.0 << 0.0 << 0.0;
    // The left button alone selects y and the right alone z; both buttons together, or Shift with
    // the left button, fall back to x.
    QTest::newRow("left button") << int(Qt::LeftButton) << int(Qt::NoModifier) << 120 << 0.0 << -5.0 << 0.0;
    QTest::newRow("right button") << int(Qt::RightButton) << int(Qt::NoModifier) << 120 << 0.0 << 0.0 << -5.0;
    QTest::newRow("both buttons") << int(Qt::LeftButton | Qt::RightButton) << int(Qt::NoModifier) << 120 << -5.0
                                  << 0.0 << 0.0;
    QTest::newRow("left button and shift") << int(Qt::LeftButton) << int(Qt::ShiftModifier) << 120 << -5.0 << 0.0
                                           << 0.0;
}

void ViewDrawGlTest::wheel()
{
    QFETCH(int, buttons);
    QFETCH(int, modifiers);
    QFETCH(int, delta);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    const QPointF at(100, 100);
    QWheelEvent event(at, view_->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::MouseButtons(buttons),
                      Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view_.get(), &event);
    // The event lies inside the 600 × 400 view, so it is expected to be accepted.
    QVERIFY(event.isAccepted());
    const auto& angle = doc_->settings.view.angle;
    QCOMPARE(angle.x, x);
    QCOMPARE(angle.y, y);
    QCOMPARE(angle.z, z);
}

void ViewDrawGlTest::theWheelOutsideTheViewIsIgnored()
{
    // An x of 700 lies past the view's 600-pixel width.
    const QPointF at(700, 100);
    QWheelEvent event(at, view_->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view_.get(), &event);
    QVERIFY(!event.isAccepted());
    QCOMPARE(doc_->settings.view.angle.x, 0.0);
}

void ViewDrawGlTest::theSurfaceIsColouredByHeight()
{
    // Red, so the hue gradient shows in the red channel the mesh colour passes.
    doc_->settings.net.color.value = 0xFF0000;
    // With both markers off, every colour counted comes from the surface or the background.
    doc_->settings.view.marker.excitation.active = false;
    doc_->settings.view.marker.output.active = false;
    doc_->settings.view.angle.x = -30;
    doc_->settings.net.color.gradientdepth = 4.0;
    // Twenty simulation steps run before the off-screen picture, which renderScene draws at the
    // size asked for rather than at the widget's 600 × 400.
    runSomeSteps(20);
    const QImage picture = view_->renderScene(QSize(120, 80));
    QCOMPARE(picture.size(), QSize(120, 80));
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    // Background plus many shades of the gradient.
    QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
    // The corner lies off the surface, so it shows the background, which is expected to be black
    // since no background colour is set.
    QCOMPARE(picture.pixel(0, 0), qRgb(0, 0, 0));
}

void ViewDrawGlTest::aBlankViewShowsOnlyTheBackground()
{
    doc_->settings.view.background.color = 0x336699;
    runSomeSteps(3);
    view_->suspendView();
    // After suspendView the on-screen frame shows only the background; the alpha byte is masked
    // off before each pixel is compared with the background colour.
    const QImage shown = view_->grabFramebuffer();
    for (const QPoint p : {QPoint(0, 0), QPoint(300, 200), QPoint(599, 399)})
        QCOMPARE(shown.pixel(p) & 0xFFFFFF, QRgb(0x336699));
    // Off-screen pictures show the field even then.
    const QImage picture = view_->renderScene(QSize(60, 40));
    // renderScene still draws the field while the view is suspended, so the centre pixel differs
    // from the background.
    QVERIFY(picture.pixel(30, 20) != qRgb(0x33, 0x66, 0x99));
    view_->resumeView();
}

void ViewDrawGlTest::markersAreDrawnInTheirColours()
{
    // The net is blue with gradient 0, so the pure red searched for is expected to come only from
    // the excitation marker.
    doc_->settings.net.color.value = 0x0000FF;
    doc_->settings.net.color.gradient = 0;
    doc_->settings.view.marker.excitation.color = 0xFF0000;
    doc_->settings.view.marker.radius = 1.0;
    doc_->settings.view.marker.height = 3.0;
    doc_->settings.view.angle.x = -60;
    // The first excitation is moved to (5, 5) and then announced with modelReplaced, so the marker
    // is drawn at its new place.
    doc_->model->excitations[0].x = 5.0;
    doc_->model->excitations[0].y = 5.0;
    doc_->modelReplaced();
    view_->grabFramebuffer();
    const QImage picture = view_->renderScene(QSize(200, 200));
    bool red = false;
    // The search stops at the first pixel that is exactly red.
    for (int y = 0; y < picture.height() && !red; ++y)
        for (int x = 0; x < picture.width() && !red; ++x)
            red = picture.pixel(x, y) == qRgb(255, 0, 0);
    QVERIFY(red);

    // Only the active flag changes, with no modelReplaced call, and the next picture is expected
    // to hold no red pixel at all.
    doc_->settings.view.marker.excitation.active = false;
    const QImage without = view_->renderScene(QSize(200, 200));
    for (int y = 0; y < without.height(); ++y)
        for (int x = 0; x < without.width(); ++x)
            QVERIFY(without.pixel(x, y) != qRgb(255, 0, 0));
}

QTEST_MAIN(ViewDrawGlTest)
#include "ViewDrawGlTest.moc"
