// Dragging over the view: which drag the buttons and keys choose, and what
// each drag does to the document's view values.

#include "DocumentSettings.h"
#include "ViewDrag.h"

#include <QTest>

// Data-driven QtTest: each _data slot fills a table of named rows, and QtTest runs the slot of the
// same name once per row, reading the columns back with QFETCH.
class ViewDragTest : public QObject {
    Q_OBJECT

private slots:
    void actions_data();
    void actions();
    void drags_data();
    void drags();
};

void ViewDragTest::actions_data()
{
    // Buttons, modifiers and the expected action are stored as ints so plain int columns can hold
    // the Qt flag sets and the DragAction value; the check casts them back.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("action");
    QTest::newRow("left") << int(Qt::LeftButton) << int(Qt::NoModifier) << int(DragAction::Turn);
    QTest::newRow("right") << int(Qt::RightButton) << int(Qt::NoModifier) << int(DragAction::Pan);
    // Ctrl alone turns a left drag into a pan, the same action the right button gives without
    // keys.
    QTest::newRow("ctrl and left") << int(Qt::LeftButton) << int(Qt::ControlModifier) << int(DragAction::Pan);
    // Shift chooses zoom with either button, and it still wins when Ctrl is held as well, as the
    // "shift and ctrl" row expects.
    QTest::newRow("shift and left") << int(Qt::LeftButton) << int(Qt::ShiftModifier) << int(DragAction::Zoom);
    QTest::newRow("shift and right") << int(Qt::RightButton) << int(Qt::ShiftModifier) << int(DragAction::Zoom);
    QTest::newRow("shift and ctrl") << int(Qt::LeftButton) << int(Qt::ShiftModifier | Qt::ControlModifier)
                                    << int(DragAction::Zoom);
    // Left and right held together pan, Alt leaves a left drag turning, and the middle button or
    // no button chooses no drag even with Shift held.
    QTest::newRow("both buttons") << int(Qt::LeftButton | Qt::RightButton) << int(Qt::NoModifier)
                                  << int(DragAction::Pan);
    QTest::newRow("alt and left") << int(Qt::LeftButton) << int(Qt::AltModifier) << int(DragAction::Turn);
    QTest::newRow("middle") << int(Qt::MiddleButton) << int(Qt::NoModifier) << int(DragAction::None);
    QTest::newRow("no button") << int(Qt::NoButton) << int(Qt::ShiftModifier) << int(DragAction::None);
}

void ViewDragTest::actions()
{
    QFETCH(int, buttons);
    QFETCH(int, modifiers);
    QFETCH(int, action);
    // The int columns are cast back to Qt's flag types for the call, and the DragAction it returns
    // is compared as an int.
    QCOMPARE(int(dragActionFor(Qt::MouseButtons(buttons), Qt::KeyboardModifiers(modifiers))), action);
}

void ViewDragTest::drags_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QPointF>("delta");
    QTest::addColumn<int>("viewHeight");
    QTest::addColumn<double>("angleX");
    QTest::addColumn<double>("angleZ");
    QTest::addColumn<double>("panX");
    QTest::addColumn<double>("panY");
    QTest::addColumn<double>("magnification");
    // Every row starts from angles x −50, y 7, z 20, pan (1, −2) and magnification 1.5.
    const double k = ViewDrag::kDegreesPerPixel;
    // A horizontal drag turns about z against the mouse: 10 pixels right take z from 20 to 20 −
    // 10k, while x, pan and magnification keep their starting values.
    QTest::newRow("turn right") << int(DragAction::Turn) << QPointF(10, 0) << 600 << -50.0 << 20 - 10 * k << 1.0
                                << -2.0 << 1.5;
    QTest::newRow("turn left") << int(DragAction::Turn) << QPointF(-30, 0) << 600 << -50.0 << 20 + 30 * k << 1.0
                               << -2.0 << 1.5;
    // A vertical drag tilts about x with the mouse: 20 pixels down add 20k to −50, and no drag
    // ever touches angle y.
    QTest::newRow("tilt down") << int(DragAction::Turn) << QPointF(0, 20) << 600 << -50 + 20 * k << 20.0 << 1.0
                               << -2.0 << 1.5;
    QTest::newRow("tilt up") << int(DragAction::Turn) << QPointF(0, -8) << 600 << -50 - 8 * k << 20.0 << 1.0 << -2.0
                             << 1.5;
    QTest::newRow("diagonal turn") << int(DragAction::Turn) << QPointF(-4, 6) << 600 << -50 + 6 * k << 20 + 4 * k
                                   << 1.0 << -2.0 << 1.5;
    // 30 units span the picture's height: 600 pixels make 20 per unit.
    QTest::newRow("pan right and up") << int(DragAction::Pan) << QPointF(60, -30) << 600 << -50.0 << 20.0 << 4.0
                                      << -0.5 << 1.5;
    // A 150-pixel view gives 5 pixels per unit, so (−15, 15) moves the pan by (−3, −3); in the row
    // above, (60, −30) adds 3 to pan x and 1.5 to pan y because screen y points down.
    QTest::newRow("pan in a small view") << int(DragAction::Pan) << QPointF(-15, 15) << 150 << -50.0 << 20.0 << -2.0
                                         << -5.0 << 1.5;
    // A height of 0 is reckoned as 1 pixel, so one pixel across moves pan x by the whole 30 units,
    // from 1 to 31.
    QTest::newRow("pan in a view of no height") << int(DragAction::Pan) << QPointF(1, 0) << 0 << -50.0 << 20.0
                                                << 31.0 << -2.0 << 1.5;
    // A zoom step per 40 pixels up, about the middle of the view.
    QTest::newRow("zoom in") << int(DragAction::Zoom) << QPointF(5, -40) << 600 << -50.0 << 20.0 << 1.2 << -2.4
                             << 1.5 * 1.2;
    // The 1.2 passed to applyDrag is one zoom step: 40 pixels up multiply magnification and pan by
    // 1.2 and the horizontal 5 pixels are ignored, while 80 pixels down divide both by 1.2² =
    // 1.44.
    QTest::newRow("zoom out two steps") << int(DragAction::Zoom) << QPointF(0, 80) << 600 << -50.0 << 20.0
                                        << 1.0 / 1.44 << -2.0 / 1.44 << 1.5 / 1.44;
    QTest::newRow("no drag") << int(DragAction::None) << QPointF(50, 50) << 600 << -50.0 << 20.0 << 1.0 << -2.0
                             << 1.5;
}

void ViewDragTest::drags()
{
    QFETCH(int, action);
    QFETCH(QPointF, delta);
    QFETCH(int, viewHeight);
    QFETCH(double, angleX);
    QFETCH(double, angleZ);
    QFETCH(double, panX);
    QFETCH(double, panY);
    QFETCH(double, magnification);
    DocumentSettings s;
    s.view.angle = {-50.0, 7.0, 20.0};
    s.view.pan = {1.0, -2.0};
    s.view.magnification = 1.5;
    // The 800-pixel width plays no part in any expected value; only the height and the 1.2 step
    // do.
    applyDrag(s, DragAction(action), delta, QSize(800, viewHeight), 1.2);
    // The tolerance is relative for values larger than 1 and 1e-12 absolute below that, since
    // expectations built from k need not be exact in binary.
    const auto near = [](double a, double b) { return std::abs(a - b) < 1e-12 * std::max(1.0, std::abs(b)); };
    QVERIFY2(near(s.view.angle.x, angleX), qPrintable(QString::number(s.view.angle.x)));
    // Angle y is compared exactly because no drag changes it.
    QCOMPARE(s.view.angle.y, 7.0);
    QVERIFY2(near(s.view.angle.z, angleZ), qPrintable(QString::number(s.view.angle.z)));
    QVERIFY2(near(s.view.pan.x, panX), qPrintable(QString::number(s.view.pan.x)));
    QVERIFY2(near(s.view.pan.y, panY), qPrintable(QString::number(s.view.pan.y)));
    QVERIFY2(near(s.view.magnification, magnification), qPrintable(QString::number(s.view.magnification)));
}

QTEST_MAIN(ViewDragTest)
#include "ViewDragTest.moc"
