// The numbers the view draws and prints with.

#include "DocumentSettings.h"
#include "SimulationModel.h"
#include "ViewGeometry.h"

#include <QTest>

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
    QTest::newRow("default perspective") << false << 6.1 << 400 << 400 << 3.0 << 6.1 << 54.9 << 30.5;
    QTest::newRow("wide widget") << false << 6.1 << 600 << 400 << 4.5 << 6.1 << 54.9 << 30.5;
    QTest::newRow("flat") << true << 6.1 << 800 << 400 << 6.0 << 8000.0 << 72000.0 << 40000.0;
    // The point of view has no effect while the view is flat.
    QTest::newRow("flat ignores perspective") << true << 20.0 << 800 << 400 << 6.0 << 8000.0 << 72000.0 << 40000.0;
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
    QTest::newRow("rectangle centre") << 1 << 6.0 << 6.0 << true << QPointF(5, 5) << QPointF(0, 0);
    QTest::newRow("rectangle corner") << 1 << 6.0 << 6.0 << false << QPointF(0, 10) << QPointF(-10, 10);
    QTest::newRow("wide room, proportions on") << 1 << 6.0 << 3.0 << true << QPointF(10, 10) << QPointF(10, 5);
    QTest::newRow("wide room, proportions off") << 1 << 6.0 << 3.0 << false << QPointF(10, 10) << QPointF(10, 10);
    QTest::newRow("triangle") << 3 << 4.0 << 8.0 << true << QPointF(2, 8) << QPointF(-3, 6);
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
    model.maxSize = std::max(sizeX, sizeY);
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
    QTest::newRow("portrait page, wide view") << QSize(4800, 6600) << QSize(800, 600) << QRect(0, 1500, 4800, 3600);
    QTest::newRow("landscape page, wider view") << QSize(6600, 4800) << QSize(1000, 600)
                                                << QRect(0, 420, 6600, 3960);
    QTest::newRow("landscape page, tall view") << QSize(6600, 4800) << QSize(600, 800)
                                               << QRect(1500, 0, 3600, 4800);
    QTest::newRow("same proportions") << QSize(1000, 500) << QSize(200, 100) << QRect(0, 0, 1000, 500);
    QTest::newRow("view of no size") << QSize(1000, 500) << QSize(0, 0) << QRect(250, 0, 500, 500);
}

void ViewGeometryTest::printPlacement()
{
    QFETCH(QSize, page);
    QFETCH(QSize, view);
    QFETCH(QRect, expected);
    QCOMPARE(::printPlacement(page, view), expected);
}

void ViewGeometryTest::pictureSizesStayWithinTheLimit()
{
    QCOMPARE(clampedPictureSize(QSize(720, 576), 8192), QSize(720, 576));
    QCOMPARE(clampedPictureSize(QSize(0, -5), 8192), QSize(1, 1));
    QCOMPARE(clampedPictureSize(QSize(20000, 300), 8192), QSize(8192, 300));
}

QTEST_MAIN(ViewGeometryTest)
#include "ViewGeometryTest.moc"
