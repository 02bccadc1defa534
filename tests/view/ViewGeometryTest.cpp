// The numbers the view draws and prints with.

#include "DocumentSettings.h"
#include "MeshGrid.h"
#include "SimulationModel.h"
#include "ViewGeometry.h"

#include <QMatrix4x4>
#include <QTest>

namespace {

// The drawing's transform as OpenGL builds it, here from Qt's matrices, and
// the point in normalised device coordinates.
QPointF glProjection(const DocumentSettings& s, int width, int height, double m, double a, QVector3D point)
{
    // The frustum is the one viewFrustum returns, narrowed to float because QMatrix4x4 works in
    // floats.
    const Frustum f = viewFrustum(s, width, height);
    QMatrix4x4 projection;
    projection.frustum(float(f.left), float(f.right), float(f.bottom), float(f.top), float(f.nearPlane),
                       float(f.farPlane));
    // QMatrix4x4 post-multiplies, so the scale applied last acts on the point first, followed by
    // the z, y and x rotations and then the translation by pan and scene depth.
    QMatrix4x4 model;
    model.translate(float(s.view.pan.x), float(s.view.pan.y), float(-sceneDistance(s)));
    model.rotate(float(s.view.angle.x), 1, 0, 0);
    // The y and z turns go about the negative axes, so positive angles there turn the other way
    // from x.
    model.rotate(float(s.view.angle.y), 0, -1, 0);
    model.rotate(float(s.view.angle.z), 0, 0, -1);
    // The flipped y and z and the amplification on z match the drawing's scale (m, −m, −m·a).
    model.scale(float(m), float(-m), float(-m * a));
    // map divides by w, which gives normalised device coordinates where ±1 is the edge of the
    // picture.
    return (projection * model).map(point).toPointF();
}

} // namespace

class ViewGeometryTest : public QObject {
    Q_OBJECT

private slots:
    void frustum_data();
    void frustum();
    void markerPositions_data();
    void markerPositions();
    void fitMagnification_data();
    void fitMagnification();
    void printPlacement_data();
    void printPlacement();
    void pictureSizesStayWithinTheLimit();
    void projection_data();
    void projection();
    void outlines();
    void fitAtRest_data();
    void fitAtRest();
    void fitTurned_data();
    void fitTurned();
};

void ViewGeometryTest::frustum_data()
{
    QTest::addColumn<bool>("flat");
    QTest::addColumn<double>("perspective");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("right");
    QTest::addColumn<double>("nearPlane");
    QTest::addColumn<double>("farPlane");
    QTest::addColumn<double>("distance");
    // right is 3 times width over height: 400 × 400 gives 3, 600 × 400 gives 4.5, 800 × 400 gives
    // 6 and 400 × 800 gives 1.5, while top and bottom stay at ±3.
    QTest::newRow("default perspective") << false << 6.1 << 400 << 400 << 3.0 << 6.1 << 54.9 << 30.5;
    QTest::newRow("wide widget") << false << 6.1 << 600 << 400 << 4.5 << 6.1 << 54.9 << 30.5;
    QTest::newRow("flat") << true << 6.1 << 800 << 400 << 6.0 << 8000.0 << 72000.0 << 40000.0;
    // The point of view has no effect while the view is flat.
    QTest::newRow("flat ignores perspective") << true << 20.0 << 800 << 400 << 6.0 << 8000.0 << 72000.0 << 40000.0;
    // Perspective 25 puts the near plane at 25, the far plane at 9 × 25 = 225 and the scene at 5 ×
    // 25 = 125.
    QTest::newRow("far point of view") << false << 25.0 << 400 << 800 << 1.5 << 25.0 << 225.0 << 125.0;
    // A widget of no size divides by 1.
    QTest::newRow("no height") << false << 6.1 << 300 << 0 << 900.0 << 6.1 << 54.9 << 30.5;
}

void ViewGeometryTest::frustum()
{
    QFETCH(bool, flat);
    QFETCH(double, perspective);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, right);
    QFETCH(double, nearPlane);
    QFETCH(double, farPlane);
    QFETCH(double, distance);
    DocumentSettings settings;
    settings.view.flat = flat;
    settings.view.perspective = perspective;
    const Frustum f = viewFrustum(settings, width, height);
    QCOMPARE(f.left, -right);
    QCOMPARE(f.right, right);
    QCOMPARE(f.bottom, -3.0);
    QCOMPARE(f.top, 3.0);
    QCOMPARE(f.nearPlane, nearPlane);
    // The far plane and the distance are compared fuzzily because 9 × 6.1 and 5 × 6.1 need not
    // come out exact in binary.
    QVERIFY(qFuzzyCompare(f.farPlane, farPlane));
    QVERIFY(qFuzzyCompare(sceneDistance(settings), distance));
}

void ViewGeometryTest::markerPositions_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<double>("sizeX");
    QTest::addColumn<double>("sizeY");
    QTest::addColumn<bool>("aspect");
    QTest::addColumn<QPointF>("position"); // x, y or radius, phase
    QTest::addColumn<QPointF>("expected");
    // Shape 1 maps a position from 0 to 10 onto −10 to 10 by 2p − 10, so the centre 5 lands at 0
    // and (0, 10) lands at (−10, 10).
    QTest::newRow("rectangle centre") << 1 << 6.0 << 6.0 << true << QPointF(5, 5) << QPointF(0, 0);
    QTest::newRow("rectangle corner") << 1 << 6.0 << 6.0 << false << QPointF(0, 10) << QPointF(-10, 10);
    // With proportions on, each axis is scaled by its size over maxSize, and the 3-unit side is
    // half of 6, so y shrinks from 10 to 5; with proportions off nothing is scaled.
    QTest::newRow("wide room, proportions on") << 1 << 6.0 << 3.0 << true << QPointF(10, 10) << QPointF(10, 5);
    QTest::newRow("wide room, proportions off") << 1 << 6.0 << 3.0 << false << QPointF(10, 10) << QPointF(10, 10);
    // Shape 3 follows the same rule: x 2 becomes −6 and then −3 after scaling by 4/8, and y 8
    // becomes 6 and stays 6 after scaling by 8/8.
    QTest::newRow("triangle") << 3 << 4.0 << 8.0 << true << QPointF(2, 8) << QPointF(-3, 6);
    // Shape 2 reads the pair as radius and phase and gives (r·cos φ, r·sin φ), with no rescaling,
    // so radius 10 at a quarter turn lands at (0, 10).
    QTest::newRow("circle on the x axis") << 2 << 6.0 << 6.0 << true << QPointF(4, 0) << QPointF(4, 0);
    QTest::newRow("circle at a quarter turn") << 2 << 6.0 << 6.0 << true << QPointF(10, 1.5707963267948966)
                                              << QPointF(0, 10);
}

void ViewGeometryTest::markerPositions()
{
    QFETCH(int, shape);
    QFETCH(double, sizeX);
    QFETCH(double, sizeY);
    QFETCH(bool, aspect);
    QFETCH(QPointF, position);
    QFETCH(QPointF, expected);
    SimulationModel model;
    model.shape = shape;
    model.sizeX = sizeX;
    model.sizeY = sizeY;
    // maxSize is set to the larger side, the reference length for the proportions rule.
    model.maxSize = std::max(sizeX, sizeY);
    // The row's pair is passed twice, once as x, y and once as radius, phase, so each shape reads
    // the values it needs from the same row.
    const QPointF at = markerPosition(model, aspect, position.x(), position.y(), position.x(), position.y());
    QVERIFY2(std::abs(at.x() - expected.x()) < 1e-9 && std::abs(at.y() - expected.y()) < 1e-9,
             qPrintable(QStringLiteral("(%1, %2)").arg(at.x()).arg(at.y())));
}

void ViewGeometryTest::fitMagnification_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("aspect");
    QTest::addColumn<double>("sizeX");
    QTest::addColumn<double>("sizeY");
    QTest::addColumn<double>("fitWidth");
    QTest::addColumn<double>("fitHeight");
    // Fit width is 1.5 times width over height, 1.5 · 600/400 = 2.25, and fit height is 1.5; with
    // proportions on each is multiplied by the larger size over that side, so a 3-wide room
    // doubles fit width to 4.5 and a 3-tall room doubles fit height to 3.
    QTest::newRow("600 x 400, proportions off") << 600 << 400 << false << 3.0 << 6.0 << 2.25 << 1.5;
    QTest::newRow("tall room") << 600 << 400 << true << 3.0 << 6.0 << 4.5 << 1.5;
    QTest::newRow("wide room") << 600 << 400 << true << 6.0 << 3.0 << 2.25 << 3.0;
    QTest::newRow("square room") << 400 << 400 << true << 6.0 << 6.0 << 1.5 << 1.5;
}

void ViewGeometryTest::fitMagnification()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, aspect);
    QFETCH(double, sizeX);
    QFETCH(double, sizeY);
    QFETCH(double, fitWidth);
    QFETCH(double, fitHeight);
    QCOMPARE(fitWidthMagnification(width, height, aspect, sizeX, sizeY), fitWidth);
    QCOMPARE(fitHeightMagnification(aspect, sizeX, sizeY), fitHeight);
}

void ViewGeometryTest::printPlacement_data()
{
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QRect>("expected");
    // The view is scaled as far as its proportions allow to fill the page and then centred: 800 ×
    // 600 scaled by 6 is 4800 × 3600, leaving (6600 − 3600) / 2 = 1500 above.
    QTest::newRow("portrait page, wide view") << QSize(4800, 6600) << QSize(800, 600) << QRect(0, 1500, 4800, 3600);
    // 1000 × 600 scaled by 6.6 gives 6600 × 3960, which leaves (4800 − 3960) / 2 = 420 above.
    QTest::newRow("landscape page, wider view") << QSize(6600, 4800) << QSize(1000, 600)
                                                << QRect(0, 420, 6600, 3960);
    // The tall view scales by 6 to 3600 × 4800 and is centred across at (6600 − 3600) / 2 = 1500.
    QTest::newRow("landscape page, tall view") << QSize(6600, 4800) << QSize(600, 800)
                                               << QRect(1500, 0, 3600, 4800);
    QTest::newRow("same proportions") << QSize(1000, 500) << QSize(200, 100) << QRect(0, 0, 1000, 500);
    // A view of no size is placed as a square, 500 × 500, centred across at 250.
    QTest::newRow("view of no size") << QSize(1000, 500) << QSize(0, 0) << QRect(250, 0, 500, 500);
}

void ViewGeometryTest::printPlacement()
{
    QFETCH(QSize, page);
    QFETCH(QSize, view);
    QFETCH(QRect, expected);
    // The leading :: calls the free function rather than this slot of the same name.
    QCOMPARE(::printPlacement(page, view), expected);
}

void ViewGeometryTest::pictureSizesStayWithinTheLimit()
{
    // Each side is clamped on its own to between 1 and the limit: 0 and −5 become 1, and 20000
    // becomes 8192 while 300 stays, so the proportions are not kept.
    QCOMPARE(clampedPictureSize(QSize(720, 576), 8192), QSize(720, 576));
    QCOMPARE(clampedPictureSize(QSize(0, -5), 8192), QSize(1, 1));
    QCOMPARE(clampedPictureSize(QSize(20000, 300), 8192), QSize(8192, 300));
}

void ViewGeometryTest::projection_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    QTest::addColumn<double>("panX");
    QTest::addColumn<double>("panY");
    QTest::addColumn<double>("magnification");
    QTest::addColumn<double>("amplification");
    QTest::addColumn<QVector3D>("point");
    // The rows mix all three angles, pan, magnification and amplification, and their points lie
    // off the plane so the z scale comes into play.
    QTest::newRow("at rest") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 1.0 << 1.0 << QVector3D(10, 10, 0);
    QTest::newRow("tilted and turned") << -50.0 << 0.0 << 20.0 << 0.0 << 0.0 << 1.2 << 1.0 << QVector3D(-7, 3, 0.5);
    QTest::newRow("all three angles, panned") << 33.0 << -12.0 << 140.0 << 2.5 << -4.0 << 0.8 << 3.0
                                              << QVector3D(4, -9, -0.2f);
    QTest::newRow("amplified height") << -80.0 << 5.0 << 0.0 << -1.0 << 1.0 << 1.0 << 20.0 << QVector3D(1, 2, 0.3f);
}

// The transform the fit and the drags reckon with is the drawing's.
void ViewGeometryTest::projection()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    QFETCH(double, panX);
    QFETCH(double, panY);
    QFETCH(double, magnification);
    QFETCH(double, amplification);
    QFETCH(QVector3D, point);
    DocumentSettings s;
    s.view.angle = {x, y, z};
    s.view.pan = {panX, panY};
    // projectToView is compared with the float transform built above at 640 × 480, and the 1e-4
    // tolerance allows for those floats.
    const ViewPoint mine = projectToView(s, 640, 480, magnification, amplification, point.x(), point.y(), point.z());
    const QPointF gl = glProjection(s, 640, 480, magnification, amplification, point);
    QVERIFY2(std::abs(mine.x - gl.x()) < 1e-4 && std::abs(mine.y - gl.y()) < 1e-4,
             qPrintable(QStringLiteral("(%1, %2) against (%3, %4)").arg(mine.x).arg(mine.y).arg(gl.x()).arg(gl.y())));
    // Every row's point lies in front of the eye, so its depth is expected to be positive.
    QVERIFY(mine.depth > 0.0);
}

void ViewGeometryTest::outlines()
{
    const std::vector<QPointF> square{{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
    // With no grid, form 1 gives the ±10 square with its corners in order from (−10, −10).
    QCOMPARE(meshOutline(nullptr, 1), square);
    // A 4 × 3 grid spans ±10 across and ±6.667 up.
    const MeshGrid wide(4, 3, 1);
    // The rectangle grid still gives four corners, the first at x −10 and the third at y 20/3.
    const std::vector<QPointF> corners = meshOutline(&wide, 1);
    QCOMPARE(corners.size(), size_t(4));
    QCOMPARE(corners[0].x(), -10.0);
    QVERIFY(std::abs(corners[2].y() - 20.0 / 3.0) < 1e-5);
    const MeshGrid triangle(5, 5, 3);
    // Form 3 gives three corners, (−10, −10), (−10, 10) and (10, 10).
    QCOMPARE(meshOutline(&triangle, 3), (std::vector<QPointF>{{-10, -10}, {-10, 10}, {10, 10}}));
    const MeshGrid circle(3, 3, 2);
    // Form 2 gives a rim of 32 points, each checked to lie at radius 10.
    const std::vector<QPointF> rim = meshOutline(&circle, 2);
    QCOMPARE(rim.size(), size_t(32));
    for (const QPointF& p : rim)
        QVERIFY(std::abs(std::hypot(p.x(), p.y()) - 10.0) < 1e-5);
}

void ViewGeometryTest::fitAtRest_data()
{
    QTest::addColumn<bool>("flat");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("halfWidth");
    QTest::addColumn<double>("halfHeight");
    QTest::addColumn<double>("expected");
    // Seen from above the picture spans ±15 units up and ±15·w/h across at
    // the scene's depth; the room's half-sizes take 95 % of that.
    QTest::newRow("square room, wide view") << false << 600 << 400 << 10.0 << 10.0 << 0.95 * 15.0 / 10.0;
    // A 400 × 600 view spans ±10 across, so the square room fits at 10/10; the wide room needs
    // 22.5/10 = 2.25 across while its height would allow 15/4, and the smaller ratio wins.
    QTest::newRow("square room, tall view") << false << 400 << 600 << 10.0 << 10.0 << 0.95 * 10.0 / 10.0;
    QTest::newRow("wide room, wide view") << false << 600 << 400 << 10.0 << 4.0 << 0.95 * 22.5 / 10.0;
    // Flat or not, the picture at the scene's depth spans 5 times the ±3 near-plane height, so the
    // flat view fits the same as the perspective one.
    QTest::newRow("flat view") << true << 600 << 400 << 10.0 << 10.0 << 0.95 * 15.0 / 10.0;
}

void ViewGeometryTest::fitAtRest()
{
    QFETCH(bool, flat);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, halfWidth);
    QFETCH(double, halfHeight);
    QFETCH(double, expected);
    DocumentSettings s;
    s.view.flat = flat;
    s.view.pan = {3.0, -2.0}; // a fit does not pan
    const std::vector<QPointF> outline{{-halfWidth, -halfHeight}, {halfWidth, -halfHeight},
                                       {halfWidth, halfHeight}, {-halfWidth, halfHeight}};
    const double m = fitViewMagnification(s, width, height, outline);
    // The tolerance is relative to the expected magnification.
    QVERIFY2(std::abs(m - expected) < 1e-6 * expected, qPrintable(QString::number(m, 'g', 12)));
}

void ViewGeometryTest::fitTurned_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    QTest::addColumn<int>("form");
    // The rows cover a tilt with a turn, a steep circle, a triangle turned about all three axes,
    // and an x angle past 90 degrees that views the plane from below.
    QTest::newRow("the examples' tilt") << -50.0 << 0.0 << 20.0 << 1;
    QTest::newRow("steep tilt, circle") << -75.0 << 0.0 << 0.0 << 2;
    QTest::newRow("turned triangle") << -30.0 << 10.0 << 135.0 << 3;
    QTest::newRow("seen from below") << 160.0 << 0.0 << -40.0 << 1;
}

// Turned, the nearer parts look larger: the fit holds every point of the
// outline inside the margin, and one of them on it.
void ViewGeometryTest::fitTurned()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    QFETCH(int, form);
    DocumentSettings s;
    s.view.angle = {x, y, z};
    const std::vector<QPointF> outline = meshOutline(nullptr, form);
    const double m = fitViewMagnification(s, 800, 600, outline);
    double widest = 0.0;
    for (const QPointF& p : outline) {
        // Each outline point is projected at height 0 with amplification 1 and the fitted
        // magnification.
        const QPointF at = glProjection(s, 800, 600, m, 1.0, QVector3D(float(p.x()), float(p.y()), 0));
        // widest collects the largest absolute coordinate over both axes and every point.
        widest = std::max({widest, std::abs(at.x()), std::abs(at.y())});
    }
    // The widest point sits on kFitMargin within 1e-4, so no point crosses the margin and the fit
    // cannot be made any larger.
    QVERIFY2(std::abs(widest - kFitMargin) < 1e-4, qPrintable(QString::number(widest)));
}

QTEST_MAIN(ViewGeometryTest)
#include "ViewGeometryTest.moc"
