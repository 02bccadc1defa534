// How the view colours the field: a stored document with one of the
// gradient modes draws, pixel for pixel, the picture it drew before the
// height map and the light existed; the height map colours crests red and
// troughs blue whatever the mesh colour, the light shows slopes, and the
// legend is part of every picture.
//
// The reference pictures in tests/view/data were rendered by that earlier
// drawing. When a change of the gradient's look is meant, render them anew
// with MERO3K_WRITE_REFERENCE=<directory> set: the test then writes its
// pictures there instead of comparing.

#include "DocumentSettings.h"
#include "HeightColourMap.h"
#include "Legend.h"
#include "MeshGrid.h"
#include "Mero3KDoc.h"
#include "Mero3KView.h"
#include "SimulationModel.h"
#include "ViewGeometry.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimerEvent>

#include <cmath>
#include <functional>
#include <memory>

namespace {

const QString kData = QStringLiteral(MERO3K_SOURCE_DIR "/tests/view/data/");
const QSize kPicture(160, 120);
const QSize kLarge(400, 300);

QRgb rgbOf(HeightColourMap::Rgb c)
{
    return qRgb(c.red, c.green, c.blue);
}

int luminance(QRgb c)
{
    return (299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c)) / 1000;
}

int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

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
    void heightMapColoursCrestsRedAndTroughsBlue_data();
    void heightMapColoursCrestsRedAndTroughsBlue();
    void lightShowsSlopesFacingIt_data();
    void lightShowsSlopesFacingIt();
    void legendIsInEveryPictureOfTheHeightMap();
    void aRoomFullOfWavesShowsThemFromAbove();

private:
    // A new document on a grid of resolution 32, stopped.
    void freshDocument();
    // The stopped document's flat grid with heights f(x, y), seen from
    // straight above with no markers, as a picture of `size`.
    QImage pictureOfSurface(const std::function<double(double, double)>& height, QSize size);
    // Where the grid point (x, y) at height z lands in a picture of `size`.
    QPoint pixelOf(double x, double y, double z, QSize size) const;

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

void ViewColoursGlTest::freshDocument()
{
    doc_->reset();
    doc_->settings.net.resolution = 32;
    doc_->modelReplaced();
}

QImage ViewColoursGlTest::pictureOfSurface(const std::function<double(double, double)>& height, QSize size)
{
    auto& s = doc_->settings;
    s.view.marker.excitation.active = false;
    s.view.marker.output.active = false;
    // As the colour dialog applies its settings: the gradient table anew.
    view_->runner->applyColourSettings();
    MeshGrid& grid = *view_->runner->runningModel->meshGrid;
    for (int i = 0; i < grid.vertexCount; ++i)
        grid.setHeight(i, height(grid.vertices[3 * size_t(i)], grid.vertices[3 * size_t(i) + 1]));
    return view_->renderScene(size).convertToFormat(QImage::Format_RGB32);
}

QPoint ViewColoursGlTest::pixelOf(double x, double y, double z, QSize size) const
{
    const ViewPoint at = projectToView(doc_->settings, size.width(), size.height(), doc_->settings.view.magnification,
                                       view_->runner->runningModel->amplification, x, y, z);
    return {int((at.x + 1.0) / 2.0 * size.width()), int((1.0 - at.y) / 2.0 * size.height())};
}

void ViewColoursGlTest::heightMapColoursCrestsRedAndTroughsBlue_data()
{
    QTest::addColumn<quint32>("mesh");
    QTest::addColumn<int>("smooth");
    QTest::newRow("blue mesh") << 0x0000FFu << 1;
    QTest::newRow("red mesh") << 0xFF0000u << 1;
    QTest::newRow("black mesh, flat shading") << 0x000000u << 0;
}

// Heights are the field with the sign of the Matlab export: the drawing's
// z below the rest is a crest. The mesh colour takes no part.
void ViewColoursGlTest::heightMapColoursCrestsRedAndTroughsBlue()
{
    QFETCH(quint32, mesh);
    QFETCH(int, smooth);
    freshDocument();
    auto& s = doc_->settings;
    s.net.color.hsv = GradientMode::kHeightMap;
    s.net.color.shade = 0;
    s.net.color.value = mesh;
    s.net.color.smooth = smooth;
    s.net.color.range = {true, 0.5};
    // Troughs beyond the range on the left, crests beyond it on the right,
    // half the range up in a band between, at rest elsewhere.
    const QImage picture = pictureOfSurface(
        [](double x, double) { return x < -5 ? 2.0 : x > 5 ? -2.0 : std::abs(x - 2.0) < 1.5 ? -0.25 : 0.0; },
        kLarge);
    const auto at = [&](double x, double y) { return picture.pixel(pixelOf(x, y, 0.0, kLarge)); };
    for (const double y : {-3.0, 0.0, 3.0}) {
        QCOMPARE(at(-8.0, y), rgbOf(HeightColourMap::colourAt(-1.0)));
        QCOMPARE(at(8.0, y), rgbOf(HeightColourMap::colourAt(1.0)));
        QCOMPARE(at(-2.0, y), rgbOf(HeightColourMap::colourAt(0.0)));
        QCOMPARE(at(2.0, y), rgbOf(HeightColourMap::colourAt(0.5)));
    }
}

void ViewColoursGlTest::lightShowsSlopesFacingIt_data()
{
    QTest::addColumn<int>("hsv");
    QTest::addColumn<double>("tilt");
    QTest::addColumn<double>("amplification");
    QTest::newRow("height map from above") << 4 << 0.0 << 1.0;
    QTest::newRow("height map, tilted") << 4 << -40.0 << 1.0;
    QTest::newRow("height map from below") << 4 << 180.0 << 1.0;
    QTest::newRow("height map, turned over") << 4 << 0.0 << -2.0;
    QTest::newRow("lit gradient") << 1 << 0.0 << 1.0;
}

// A ridge along y: one flank faces the light from the upper left, the other
// faces away. Unlit both flanks have the same colours; lit, the flank facing
// the light is the brighter, whichever side the eye sees and whatever the
// amplification, and the flat ground keeps its colour.
void ViewColoursGlTest::lightShowsSlopesFacingIt()
{
    QFETCH(int, hsv);
    QFETCH(double, tilt);
    QFETCH(double, amplification);
    freshDocument();
    auto& s = doc_->settings;
    s.net.color.hsv = hsv;
    // Light enough that the light has room to darken and brighten it.
    s.net.color.value = 0xFFC080;
    s.net.color.gradientdepth = 0.05;
    s.net.color.range = {true, 1.0};
    s.view.angle.x = tilt;
    view_->runner->runningModel->amplification = amplification;
    // A crest of 1 (drawn upwards) along x = 0, 4 units wide.
    const auto ridge = [](double x, double) { return std::abs(x) < 4.0 ? -(1.0 - std::abs(x) / 4.0) : 0.0; };
    s.net.color.shade = 0;
    const QImage unlit = pictureOfSurface(ridge, kLarge);
    s.net.color.shade = 1;
    const QImage lit = pictureOfSurface(ridge, kLarge);
    const QPoint towards = pixelOf(-2.0, 0.0, -0.5, kLarge);
    const QPoint from = pixelOf(2.0, 0.0, -0.5, kLarge);
    QVERIFY2(distance(unlit.pixel(towards), unlit.pixel(from)) <= 2, "unlit flanks differ");
    // The flank on the left of the screen faces the light when the ridge
    // bulges towards the eye; seen from below, or drawn upside down by a
    // negative amplification, it is a furrow, whose right flank faces it.
    const bool bulgesTowardsTheEye = (tilt < 90.0) == (amplification > 0.0);
    const QPoint screenLeft = towards.x() < from.x() ? towards : from;
    const QPoint screenRight = towards.x() < from.x() ? from : towards;
    const int brighter = luminance(lit.pixel(bulgesTowardsTheEye ? screenLeft : screenRight));
    const int darker = luminance(lit.pixel(bulgesTowardsTheEye ? screenRight : screenLeft));
    QVERIFY2(brighter > darker + 20, qPrintable(QStringLiteral("%1 against %2").arg(brighter).arg(darker)));
    // The ground seen from above is lit about as brightly as it is coloured.
    if (tilt == 0.0) {
        const QPoint ground = pixelOf(7.0, 0.0, 0.0, kLarge);
        QVERIFY2(distance(lit.pixel(ground), unlit.pixel(ground)) <= 3,
                 qPrintable(QStringLiteral("%1 against %2").arg(lit.pixel(ground), 0, 16).arg(unlit.pixel(ground), 0, 16)));
    }
}

// Screenshots and movie images are rendered as the window is: the legend's
// bar with the map from −range to +range, its labels, only in the height map.
void ViewColoursGlTest::legendIsInEveryPictureOfTheHeightMap()
{
    freshDocument();
    auto& s = doc_->settings;
    s.net.color.hsv = GradientMode::kHeightMap;
    s.net.color.range = {true, 0.25};
    const QSize movie(720, 576);
    const QImage picture = pictureOfSurface([](double, double) { return 0.0; }, movie);
    const LegendLayout l = legendLayout(movie.width(), movie.height(), 0.25);
    QCOMPARE(l.top.text, std::string("+0.25"));
    // Window coordinates count from the bottom, the picture's rows from the top.
    const auto barPixel = [&](double fraction) {
        const int y = l.barBottom + int(fraction * l.barHeight);
        return picture.pixel(l.barLeft + l.barWidth / 2, movie.height() - 1 - y);
    };
    QVERIFY(distance(barPixel(0.002), rgbOf(HeightColourMap::colourAt(-1.0))) <= 4);
    QVERIFY(distance(barPixel(0.5), rgbOf(HeightColourMap::colourAt(0.0))) <= 8);
    QVERIFY(distance(barPixel(0.998), rgbOf(HeightColourMap::colourAt(1.0))) <= 4);
    // Labels in white on the black background: the unit's box holds some.
    int ink = 0;
    for (int y = 0; y < kGlyphHeight * l.dot; ++y)
        for (int x = 0; x < legendTextWidth(l.unit.text, l.dot); ++x)
            ink += picture.pixel(l.unit.left + x, movie.height() - 1 - (l.unit.bottom + y)) == qRgb(255, 255, 255);
    QVERIFY2(ink > 10, qPrintable(QString::number(ink)));

    s.net.color.hsv = 1;
    const QImage gradient = pictureOfSurface([](double, double) { return 0.0; }, movie);
    QCOMPARE(gradient.pixel(l.barLeft + l.barWidth / 2, movie.height() - 1 - (l.barBottom + l.barHeight / 2)),
             qRgb(0, 0, 0));
}

// The default room, seen from straight above as a new document sees it,
// 50 steps per displayed frame, in a movie picture: the fronts of the
// waves stand out in lightness, not only in hue.
void ViewColoursGlTest::aRoomFullOfWavesShowsThemFromAbove()
{
    QTemporaryDir dir;
    doc_->reset();
    doc_->settings.net.resolution = 64;
    doc_->settings.view.allframes = false;
    doc_->settings.net.color.hsv = GradientMode::kHeightMap;
    SimulationModel& model = *doc_->model;
    model.downsample = 50;
    model.maxHarmonics = 1500;
    model.outputCount = 1;
    model.outputs[0].fileName = dir.filePath(QStringLiteral("out.wav")).toStdString();
    doc_->modelReplaced();
    view_->slotPlay();
    QCOMPARE(view_->runner->framesPerTick, 50);
    for (int i = 0; i < 40; ++i) {
        QTimerEvent event(view_->runner->timerId);
        QCoreApplication::sendEvent(view_->runner.get(), &event);
    }
    const QSize movie(720, 576);
    const QImage picture = view_->renderScene(movie).convertToFormat(QImage::Format_RGB32);
    const LegendLayout legend = legendLayout(movie.width(), movie.height(), 1.0);
    double sum = 0.0;
    double squares = 0.0;
    int count = 0;
    for (int y = 0; y < movie.height(); ++y) {
        for (int x = 0; x < legend.top.left - legend.dot * kGlyphAdvance * 4; ++x) {
            const QRgb c = picture.pixel(x, y);
            if (c == qRgb(0, 0, 0))
                continue;
            const double l = 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c);
            sum += l;
            squares += l * l;
            ++count;
        }
    }
    QVERIFY(count > movie.width() * movie.height() / 4);
    const double mean = sum / count;
    const double deviation = std::sqrt(std::max(0.0, squares / count - mean * mean));
    QVERIFY2(deviation >= 20.0, qPrintable(QString::number(deviation)));
}

QTEST_MAIN(ViewColoursGlTest)
#include "ViewColoursGlTest.moc"
