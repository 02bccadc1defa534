// The mouse over the view: drags turn, move and zoom the picture through
// the document's view values, a double click fits the room into the view,
// and none of it counts as an unsaved change.

#include "DocumentSettings.h"
#include "Mero3KDoc.h"
#include "Mero3KView.h"
#include "SimulationModel.h"
#include "ViewDrag.h"
#include "ViewGeometry.h"

#include <QMouseEvent>
#include <QTest>

#include <memory>

// Each test function gets a fresh document and a shown 600×400 view, sends synthetic mouse events
// straight to the view, and reads the result back from the document's view settings rather than
// from pixels.
class ViewMouseGlTest : public QObject {
    Q_OBJECT

public:
    // QTEST_MAIN calls initMain before the application object exists, so the default surface
    // format is set before any GL context is made.
    static void initMain() { Mero3KView::setDefaultSurfaceFormat(); }

private slots:
    void init();
    void cleanup();

    void drags_data();
    void drags();
    void aDragKeepsTheKindItStartedWith();
    void doubleClickFitsTheRoom();

private:
    // Delivers the event synchronously through sendEvent, so the view's handler has run when this
    // returns; `button` is the button that changed and `buttons` the set held after the event, as
    // Qt mouse events expect.
    void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers);

    // Declared before view_ so that, if destroyed by the member order, the view goes first;
    // cleanup also resets them explicitly in that order.
    std::unique_ptr<Mero3KDoc> doc_;
    std::unique_ptr<Mero3KView> view_;
};

void ViewMouseGlTest::init()
{
    doc_ = std::make_unique<Mero3KDoc>();
    view_ = std::make_unique<Mero3KView>(nullptr, doc_.get());
    view_->resize(600, 400);
    // The resolution is set between reset and modelReplaced so that the notification sees it; the
    // modified flag is cleared last so that the final isModified checks only see what the mouse
    // did.
    doc_->reset();
    doc_->settings.net.resolution = 16;
    doc_->modelReplaced();
    doc_->setModified(false);
    view_->show();
    // Waits for the window to be exposed so that the GL surface exists before any event arrives.
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
}

void ViewMouseGlTest::cleanup()
{
    // The view was given the raw doc_ pointer, so it is destroyed before the document.
    view_.reset();
    doc_.reset();
}

void ViewMouseGlTest::send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                           Qt::KeyboardModifiers modifiers)
{
    // Both the local and the global position are given, the global one mapped from the view, so a
    // handler reading either gets a consistent point.
    QMouseEvent event(type, QPointF(at), view_->mapToGlobal(QPointF(at)), button, buttons, modifiers);
    QCoreApplication::sendEvent(view_.get(), &event);
}

void ViewMouseGlTest::drags_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPoint>("path"); // pixels moved, in two equal moves
    QTest::addColumn<double>("angleX");
    QTest::addColumn<double>("angleZ");
    QTest::addColumn<double>("panX");
    QTest::addColumn<double>("panY");
    QTest::addColumn<double>("magnification");
    // Turns expect k degrees per pixel: horizontal motion changes angle.z with the opposite sign,
    // vertical motion changes angle.x with the same sign.
    const double k = ViewDrag::kDegreesPerPixel;
    // 30 units span the view's 400 pixels.
    const double unit = ViewDrag::kUnitsPerViewHeight / 400.0;
    QTest::newRow("left drag right") << int(Qt::LeftButton) << int(Qt::NoModifier) << QPoint(40, 0) << 0.0
                                     << -40 * k << 0.0 << 0.0 << 1.0;
    QTest::newRow("left drag down") << int(Qt::LeftButton) << int(Qt::NoModifier) << QPoint(0, 60) << 60 * k << 0.0
                                    << 0.0 << 0.0 << 1.0;
    // Screen y grows downwards, so moving 20 pixels up (−20) must give a positive pan.y of 20
    // units, while 40 pixels right gives +40 units on pan.x.
    QTest::newRow("right drag") << int(Qt::RightButton) << int(Qt::NoModifier) << QPoint(40, -20) << 0.0 << 0.0
                                << 40 * unit << 20 * unit << 1.0;
    // Control with the left button pans like the right button, so it does not turn.
    QTest::newRow("ctrl and left drag") << int(Qt::LeftButton) << int(Qt::ControlModifier) << QPoint(-80, 0) << 0.0
                                        << 0.0 << -80 * unit << 0.0 << 1.0;
    // An upward shift drag zooms in; 80 pixels, sent as two 40-pixel moves, must end at exactly
    // 1.44.
    QTest::newRow("shift drag up") << int(Qt::LeftButton) << int(Qt::ShiftModifier) << QPoint(0, -80) << 0.0 << 0.0
                                   << 0.0 << 0.0 << 1.44;
    // A middle-button drag must leave every value at its start: no turn, no pan, magnification 1.
    QTest::newRow("middle drag does nothing") << int(Qt::MiddleButton) << int(Qt::NoModifier) << QPoint(50, 50)
                                              << 0.0 << 0.0 << 0.0 << 0.0 << 1.0;
}

void ViewMouseGlTest::drags()
{
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(QPoint, path);
    QFETCH(double, angleX);
    QFETCH(double, angleZ);
    QFETCH(double, panX);
    QFETCH(double, panY);
    QFETCH(double, magnification);
    // The columns hold plain ints, so they are cast back to the Qt flag types here.
    const auto b = Qt::MouseButton(button);
    const auto m = Qt::KeyboardModifiers(modifiers);
    const QPoint start(300, 200);
    send(QEvent::MouseButtonPress, start, b, b, m);
    // Every path has even components, so path / 2 is exact and the two moves add up to the whole
    // path.
    send(QEvent::MouseMove, start + path / 2, Qt::NoButton, b, m);
    send(QEvent::MouseMove, start + path, Qt::NoButton, b, m);
    send(QEvent::MouseButtonRelease, start + path, b, Qt::NoButton, m);
    const auto& v = doc_->settings.view;
    // qFuzzyCompare cannot compare against zero, so 1.0 is added to both sides; magnification is
    // never zero and is compared directly.
    QVERIFY(qFuzzyCompare(1.0 + v.angle.x, 1.0 + angleX));
    QCOMPARE(v.angle.y, 0.0);
    QVERIFY(qFuzzyCompare(1.0 + v.angle.z, 1.0 + angleZ));
    QVERIFY2(qFuzzyCompare(1.0 + v.pan.x, 1.0 + panX), qPrintable(QString::number(v.pan.x)));
    QVERIFY2(qFuzzyCompare(1.0 + v.pan.y, 1.0 + panY), qPrintable(QString::number(v.pan.y)));
    QVERIFY2(qFuzzyCompare(v.magnification, magnification), qPrintable(QString::number(v.magnification)));
    // A moved pointer with no button down does nothing afterwards.
    send(QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QVERIFY(qFuzzyCompare(1.0 + v.angle.z, 1.0 + angleZ));
    // View changes from the mouse must not mark the document as unsaved.
    QVERIFY(!doc_->isModified());
}

// The kind of drag is fixed by the press that starts it: adding Shift and the right button
// mid-drag must neither zoom nor pan, so 20 pixels right still turn by −20 k.
void ViewMouseGlTest::aDragKeepsTheKindItStartedWith()
{
    const QPoint start(300, 200);
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Shift pressed and the right button added during the drag: still turning.
    send(QEvent::MouseButtonPress, start, Qt::RightButton, Qt::LeftButton | Qt::RightButton, Qt::ShiftModifier);
    send(QEvent::MouseMove, start + QPoint(10, 0), Qt::NoButton, Qt::LeftButton | Qt::RightButton,
         Qt::ShiftModifier);
    // Releasing the right button while the left is still held must not end the drag, so the next
    // move still turns.
    send(QEvent::MouseButtonRelease, start + QPoint(10, 0), Qt::RightButton, Qt::LeftButton, Qt::ShiftModifier);
    send(QEvent::MouseMove, start + QPoint(20, 0), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
    send(QEvent::MouseButtonRelease, start + QPoint(20, 0), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    // Exact comparison is used because the expected value is built from the same constant the view
    // uses.
    QCOMPARE(doc_->settings.view.angle.z, -20 * ViewDrag::kDegreesPerPixel);
    QCOMPARE(doc_->settings.view.magnification, 1.0);
}

// A right double click must change nothing; a left double click zeroes the pan and fits the
// magnification, keeps the angles, and gives the same result when repeated.
void ViewMouseGlTest::doubleClickFitsTheRoom()
{
    auto& v = doc_->settings.view;
    v.angle = {-50.0, 0.0, 20.0};
    v.pan = {4.0, -3.0};
    v.magnification = 0.3;
    const QPoint at(100, 100);
    send(QEvent::MouseButtonDblClick, at, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCOMPARE(v.magnification, 0.3);
    send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCOMPARE(v.pan.x, 0.0);
    QCOMPARE(v.pan.y, 0.0);
    // The expected fit comes from the running model's mesh grid and shape at the view's current
    // width and height.
    const SimulationModel& running = *view_->runner->runningModel;
    const double fitted = fitViewMagnification(doc_->settings, view_->width(), view_->height(),
                                               meshOutline(running.meshGrid.get(), running.shape));
    QCOMPARE(v.magnification, fitted);
    // Ensures the fit actually moved the magnification away from the 0.3 set above.
    QVERIFY(fitted > 0.3);
    // The angles stay; a second double click changes nothing.
    QCOMPARE(v.angle.x, -50.0);
    send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCOMPARE(v.magnification, fitted);
    QVERIFY(!doc_->isModified());
}

// QTEST_MAIN supplies main; the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(ViewMouseGlTest)
#include "ViewMouseGlTest.moc"
