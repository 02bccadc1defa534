// How the view colours the field: a stored document with one of the
// gradient modes draws, pixel for pixel, the picture it drew before the
// height map and the light existed.
//
// The reference pictures in tests/view/data were rendered by that earlier
// drawing. When a change of the gradient's look is meant, render them anew
// with MERO3K_WRITE_REFERENCE=<directory> set: the test then writes its
// pictures there instead of comparing.

#include "DocumentSettings.h"
#include "Mero3KDoc.h"
#include "Mero3KView.h"
#include "SimulationModel.h"

#include <QDir>
#include <QTest>
#include <QTimerEvent>

#include <memory>

namespace {

const QString kData = QStringLiteral(MERO3K_SOURCE_DIR "/tests/view/data/");
const QSize kPicture(160, 120);

} // namespace

class ViewColoursGlTest : public QObject {
    Q_OBJECT

public:
    static void initMain() { Mero3KView::setDefaultSurfaceFormat(); }

private slots:
    void init();
    void cleanup();

    void gradientsDrawAsBefore_data();
    void gradientsDrawAsBefore();

private:
    // The stored document with `assignments` set, run for `ticks` ticks.
    QImage pictureOf(const QStringList& assignments, int ticks);

    std::unique_ptr<Mero3KDoc> doc_;
    std::unique_ptr<Mero3KView> view_;
};

void ViewColoursGlTest::init()
{
    doc_ = std::make_unique<Mero3KDoc>();
    view_ = std::make_unique<Mero3KView>(nullptr, doc_.get());
    view_->resize(320, 240);
    // One stepping thread: the field's sums in the same order on any machine.
    view_->runner->stepThreads = 1;
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
}

void ViewColoursGlTest::cleanup()
{
    view_.reset();
    doc_.reset();
}

QImage ViewColoursGlTest::pictureOf(const QStringList& assignments, int ticks)
{
    if (!doc_->load(kData + QStringLiteral("old-colours.m3k")))
        return {};
    for (const QString& assignment : assignments) {
        const QString refused = doc_->setValue(assignment);
        if (!refused.isEmpty())
            qWarning() << assignment << refused;
    }
    view_->slotPlay();
    for (int i = 0; i < ticks; ++i) {
        QTimerEvent event(view_->runner->timerId);
        QCoreApplication::sendEvent(view_->runner.get(), &event);
    }
    return view_->renderScene(kPicture).convertToFormat(QImage::Format_RGB32);
}

void ViewColoursGlTest::gradientsDrawAsBefore_data()
{
    QTest::addColumn<QStringList>("assignments");
    QTest::addColumn<QString>("reference");
    QTest::newRow("colour") << QStringList{"net/color/hsv=1"} << "old-colours-hue.png";
    QTest::newRow("saturation") << QStringList{} << "old-colours-saturation.png";
    QTest::newRow("brightness") << QStringList{"net/color/hsv=3"} << "old-colours-value.png";
    QTest::newRow("brightness, flat, as lines")
        << QStringList{"net/color/hsv=3", "net/color/smooth=0", "net/display=0"} << "old-colours-value-lines.png";
    QTest::newRow("a code without a mode") << QStringList{"net/color/hsv=7"} << "old-colours-code-7.png";
}

void ViewColoursGlTest::gradientsDrawAsBefore()
{
    QFETCH(QStringList, assignments);
    QFETCH(QString, reference);
    const QImage picture = pictureOf(assignments, 12);
    QCOMPARE(picture.size(), kPicture);
    const QByteArray writeTo = qgetenv("MERO3K_WRITE_REFERENCE");
    if (!writeTo.isEmpty()) {
        QVERIFY(picture.save(QDir(QString::fromLocal8Bit(writeTo)).filePath(reference)));
        QSKIP("reference written");
    }
    const QImage expected = QImage(kData + reference).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(expected.size(), kPicture);
    int differing = 0;
    for (int y = 0; y < kPicture.height(); ++y)
        for (int x = 0; x < kPicture.width(); ++x)
            differing += picture.pixel(x, y) != expected.pixel(x, y);
    QCOMPARE(differing, 0);
}

QTEST_MAIN(ViewColoursGlTest)
#include "ViewColoursGlTest.moc"
