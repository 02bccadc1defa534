// The range the scene scales the height map and the light to: each new
// frame of a run is taken once, however often it is drawn, and a new run or
// grid starts the running peak again. No GL is needed for it.

#include "DocumentSettings.h"
#include "MeshGrid.h"
#include "Scene.h"
#include "SimulationModel.h"

#include <QTest>

class SceneRangeTest : public QObject {
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
    void aFixedRangeIsTakenAsItIs();
};

namespace {

// One drawing: the step count of the run and the largest height on the grid
// (−1: a new grid of the same size).
struct Drawing {
    int steps;
    double height;
};

} // namespace

Q_DECLARE_METATYPE(std::vector<Drawing>)

void SceneRangeTest::frames_data()
{
    QTest::addColumn<std::vector<Drawing>>("drawings");
    QTest::addColumn<double>("expected");
    const double k = HeightRange::keepPerFrame();
    QTest::newRow("one frame") << std::vector<Drawing>{{0, 0.5}} << 0.5;
    QTest::newRow("a frame drawn twice falls once") << std::vector<Drawing>{{0, 0.5}, {50, 0.0}, {50, 0.0}} << 0.5 * k;
    QTest::newRow("each new frame falls") << std::vector<Drawing>{{0, 0.5}, {50, 0.0}, {100, 0.0}} << 0.5 * k * k;
    QTest::newRow("a higher frame at once") << std::vector<Drawing>{{0, 0.5}, {50, 0.75}} << 0.75;
    QTest::newRow("steps back: a new run") << std::vector<Drawing>{{0, 0.5}, {50, 0.5}, {0, 0.125}} << 0.125;
    QTest::newRow("a new grid: a new run") << std::vector<Drawing>{{0, 0.5}, {50, -1.0}} << 0.0;
}

void SceneRangeTest::frames()
{
    QFETCH(std::vector<Drawing>, drawings);
    QFETCH(double, expected);
    const DocumentSettings settings;
    SimulationModel running;
    running.meshGrid = MeshGrid::create(6, 6, 1);
    Scene scene;
    double range = -1.0;
    for (const Drawing& d : drawings) {
        if (d.height < 0.0) {
            // Created before the old one goes, so it has an address of its own.
            auto next = MeshGrid::create(6, 6, 1);
            running.meshGrid = std::move(next);
        } else {
            running.meshGrid->setHeight(7, -d.height);
        }
        running.sampleCounter = d.steps;
        range = scene.heightRange(settings, running);
    }
    QVERIFY2(std::abs(range - expected) < 1e-12, qPrintable(QString::number(range, 'g', 15)));
}

void SceneRangeTest::aFixedRangeIsTakenAsItIs()
{
    DocumentSettings settings;
    settings.net.color.range = {true, 0.02};
    SimulationModel running;
    running.meshGrid = MeshGrid::create(6, 6, 1);
    running.meshGrid->setHeight(3, 4.0);
    Scene scene;
    QCOMPARE(scene.heightRange(settings, running), 0.02);
    // A range that is no range leaves it to the field.
    settings.net.color.range = {true, 0.0};
    QCOMPARE(scene.heightRange(settings, running), 4.0);
    settings.net.color.range = {false, 0.02};
    QCOMPARE(scene.heightRange(settings, running), 4.0);
}

QTEST_MAIN(SceneRangeTest)
#include "SceneRangeTest.moc"
