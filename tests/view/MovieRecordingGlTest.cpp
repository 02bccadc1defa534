// Movies with sound from the window, and the renderer's movie against the
// window's own picture: one drawing in two places. Needs a GL context, so
// it runs under a virtual display; the renderer runs without one.

#include "DocumentSettings.h"
#include "ModalDriver.h"
#include "Mero3KDoc.h"
#include "Mero3KView.h"
#include "MovieProbe.h"
#include "OffscreenContext.h"
#include "Scene.h"
#include "SceneFramebuffer.h"
#include "SimulationModel.h"
#include "SimulationRun.h"
#include "SmallRun.h"

#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

// Compares the picture the window draws with the pictures that go into movies. One case draws the
// same scene in the window and in a display-less EGL context on a thread of its own, and requires
// identical pixels. Another records an mp4 from the window over five ticks, then checks its
// streams and compares each decoded frame with the window's picture at that step. A third runs the
// external renderer on a saved document and compares one decoded frame with the window stepped to
// the same sample. The last expects an impossible audio output to stop the recording with a
// message. Every case skips when ffprobe and ffmpeg are missing, and starts from a freshly opened
// small run.
class MovieRecordingGlTest : public QObject {
    Q_OBJECT

public:
    // QTEST_MAIN calls initMain before the application object exists, so the surface format is set
    // before any GL context is made.
    static void initMain() { Mero3KView::setDefaultSurfaceFormat(); }

private slots:
    void init();
    void cleanup();

    void theOffscreenContextDrawsTheWindowsPicture();
    void anMp4RecordingTakesEachFrameAtItsStepWithItsSound();
    void theRenderersFrameIsTheWindowsPicture_data();
    void theRenderersFrameIsTheWindowsPicture();
    void aMovieThatCannotStartSaysWhy();

private:
    Mero3KView* view() const { return run_.view; }

    // Opened in init and closed in cleanup, so each test starts from a fresh document and view.
    SmallRun run_;
};

namespace {

// How far a decoded movie picture (rows of red, green, blue bytes) lies
// from a picture of the window, in luma (as the encoder keeps it at full
// resolution; its colours it keeps for blocks of 2 x 2 pixels): the mean
// and the 99th percentile of the per-pixel difference, of 255.
struct Difference {
    double mean = 0.0;
    double percentile99 = 0.0;
};

double luma(int red, int green, int blue)
{
    // Luma weights of the BT.601 standard.
    return 0.299 * red + 0.587 * green + 0.114 * blue;
}

Difference compare(const std::vector<unsigned char>& decoded, const QImage& picture)
{
    std::vector<double> differences;
    const int w = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb p = picture.pixel(x, y);
            // Decoded bytes lie row after row, three per pixel, so decoded must hold width times
            // height times 3 bytes of the picture's size.
            const unsigned char* d = &decoded[size_t((y * w + x) * 3)];
            differences.push_back(std::abs(luma(d[0], d[1], d[2]) - luma(qRed(p), qGreen(p), qBlue(p))));
        }
    }
    Difference difference;
    for (const double value : differences)
        difference.mean += value;
    difference.mean /= double(differences.size());
    std::sort(differences.begin(), differences.end());
    // For 320x240 there are 76800 differences; index 76032 is the value that about 99% of pixels
    // stay at or below.
    difference.percentile99 = differences[differences.size() * 99 / 100];
    return difference;
}

// Used to make sure a picture shows the field before comparing, so two flat pictures cannot pass
// as a match.
int distinctColours(const QImage& picture)
{
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    return int(colours.size());
}

} // namespace

void MovieRecordingGlTest::init()
{
    if (!movieprobe::available())
        QSKIP("ffprobe and ffmpeg (Debian's ffmpeg) are not installed");
    QVERIFY(run_.open());
}

void MovieRecordingGlTest::cleanup()
{
    QVERIFY(allModalsHandled());
    run_.close();
}

void MovieRecordingGlTest::theOffscreenContextDrawsTheWindowsPicture()
{
    DocumentSettings& s = run_.doc->settings;
    s.net.resolution = 24;
    s.net.color.value = 0xFF4020;
    s.net.color.gradientdepth = 1.0;
    s.view.angle.x = -50.0;
    s.view.angle.z = 20.0;
    s.view.marker.radius = 0.5;
    run_.doc->modelReplaced();
    view()->slotPlay();
    // Three ticks step the model before the window's picture is taken.
    run_.tick(3);
    const QSize size(200, 150);
    const QImage window = view()->renderScene(size);
    QVERIFY(distinctColours(window) > 20);

    // The renderer's way: EGL without a display, on a thread of its own so
    // the window's context stays where it is.
    QImage offscreen(size, QImage::Format_RGB32);
    // Written only by the drawing thread; join makes it safe to read afterwards without a lock.
    QString failure;
    std::thread drawing([&] {
        // Created, used and destroyed on this thread.
        OffscreenContext context;
        if (!context.isValid()) {
            failure = QString::fromStdString(context.errorText());
            return;
        }
        SceneFramebuffer framebuffer(size.width(), size.height());
        if (!framebuffer.isValid()) {
            failure = QStringLiteral("no framebuffer");
            return;
        }
        framebuffer.bind();
        Scene scene;
        scene.initialize(s, size.width(), size.height());
        scene.computeRodOctagon(s.view.marker.radius);
        // Draws the very model the window just drew, so both pictures show the same step.
        scene.draw(s, view()->runner->runningModel.get(), size.width(), size.height());
        const uint8_t* pixels = framebuffer.read();
        // Bottom row first: turned upright, alpha dropped as renderScene does.
        for (int y = 0; y < size.height(); ++y) {
            // GL rows run bottom-up, so picture row y reads row height-1-y, with the framebuffer's
            // stride, which may exceed 4 times the width.
            const uint8_t* row = pixels + size_t(size.height() - 1 - y) * size_t(framebuffer.stride());
            auto* line = reinterpret_cast<QRgb*>(offscreen.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                line[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
        }
        // Released here, while the context that owns its resources still exists.
        scene.release();
    });
    drawing.join();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // Exact pixel equality, not a tolerance.
    QCOMPARE(offscreen, window);
}

void MovieRecordingGlTest::anMp4RecordingTakesEachFrameAtItsStepWithItsSound()
{
    auto& movie = run_.doc->settings.movie;
    movie.size = {64, 48};
    movie.video.active = true;
    movie.video.fps = 25; // 882 steps a frame at 22050 frames per second
    // Answers are used in the order the dialogs appear.
    answerNextMessageBox(QStringLiteral("YES")); // the movie
    answerNextMessageBox(QStringLiteral("YES")); // create the directory
    QMetaObject::invokeMethod(view(), "slotRecord");
    QCOMPARE(modalLog().value(0), QStringLiteral("Question ?|Create the movie\n\"movie/movie.mp4\" ?"));
    QCOMPARE(view()->runner->runState, int(RunController::Recording));
    QVERIFY(view()->runner->movie);
    QCOMPARE(view()->runner->runningModel->sampleCounter, 0);

    // shown[k] is the window at sample 882*k; shown[5] serves only to prove the field moved.
    QImage shown[6];
    shown[0] = view()->renderScene(QSize(64, 48));
    for (int k = 1; k <= 5; ++k) {
        run_.tick();
        // A tick steps to the next frame, whatever time it took.
        QCOMPARE(view()->runner->runningModel->sampleCounter, 882 * k);
        shown[k] = view()->renderScene(QSize(64, 48));
    }
    QVERIFY(shown[5] != shown[0]);
    // Pause ends the recording: frames 0 to 4 were taken at the ticks' starts.
    QMetaObject::invokeMethod(view(), "slotPause");
    QVERIFY(!view()->runner->movie);

    const std::string file = QFileInfo(QStringLiteral("movie/movie.mp4")).absoluteFilePath().toStdString();
    const auto streams = movieprobe::streams(file);
    const auto video = movieprobe::streamsOf(streams, "video");
    const auto audio = movieprobe::streamsOf(streams, "audio");
    QCOMPARE(int(video.size()), 1);
    QCOMPARE(int(audio.size()), 1);
    QCOMPARE(movieprobe::number(video[0], "nb_read_frames"), 5.0);
    QCOMPARE(QString::fromStdString(video[0].at("r_frame_rate")), QStringLiteral("25/1"));
    // Five frames of 882 samples at 22050 a second make 4410 samples, 0.2 s of sound, within one
    // frame's length.
    QVERIFY(std::abs(movieprobe::number(audio[0], "duration") - 0.2) <= 1.0 / 25);
    for (int k = 0; k < 5; ++k) {
        const std::vector<unsigned char> decoded = movieprobe::picture(file, k, 64, 48);
        QVERIFY2(!decoded.empty(), qPrintable(QString::number(k)));
        const Difference d = compare(decoded, shown[k]);
        // Of 255 in luma; the bounds leave room for what the encoder loses.
        QVERIFY2(d.mean < 6.0 && d.percentile99 < 40.0,
                 qPrintable(QStringLiteral("frame %1: mean %2, 99%% %3").arg(k).arg(d.mean).arg(d.percentile99)));
    }
}

void MovieRecordingGlTest::theRenderersFrameIsTheWindowsPicture_data()
{
    QTest::addColumn<int>("display");       // net/display: 0 lines, 1 surface
    QTest::addColumn<double>("angleX");
    QTest::addColumn<double>("angleZ");
    QTest::addColumn<int>("frame");
    QTest::newRow("surface from above, frame 3") << 1 << 0.0 << 0.0 << 3;
    QTest::newRow("surface tilted and turned, frame 6") << 1 << -55.0 << 30.0 << 6;
    // Every frame here is at least 1, because frame - 1 is decoded too.
    QTest::newRow("wire frame tilted, frame 5") << 0 << -40.0 << -20.0 << 5;
}

void MovieRecordingGlTest::theRenderersFrameIsTheWindowsPicture()
{
    QFETCH(int, display);
    QFETCH(double, angleX);
    QFETCH(double, angleZ);
    QFETCH(int, frame);
    const QSize size(320, 240);
    DocumentSettings& s = run_.doc->settings;
    s.net.resolution = 24;
    s.net.display = display;
    s.net.color.value = 0xFF4020;           // a mesh colour the gradient shows in
    s.net.color.gradientdepth = 1.0;
    s.view.angle.x = angleX;
    s.view.angle.z = angleZ;
    s.view.magnification = 1.4;
    s.view.marker.radius = 0.5;
    s.view.marker.height = 1.5;
    SimulationModel& model = *run_.doc->model;
    model.amplification = 1.0;
    run_.doc->modelReplaced();
    // The renderer reads this file from the test's current directory.
    QVERIFY(run_.doc->saveAs(QStringLiteral("scene.m3k")));

    // The renderer draws the document's movie without any display.
    QProcess renderer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without either variable the renderer has no display to reach.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    renderer.setProcessEnvironment(environment);
    // 882 * (frame + 1) steps make frames 0 to frame; for frame 3, 3528 steps give frames 0 to 3.
    renderer.start(QStringLiteral(MERO3K_RENDER),
                   {QStringLiteral("--quiet"), QStringLiteral("--frames"), QString::number(882 * (frame + 1)),
                    QStringLiteral("--size"), QStringLiteral("320x240"), QStringLiteral("--movie"),
                    QStringLiteral("r.mp4"), QStringLiteral("scene.m3k")});
    QVERIFY(renderer.waitForFinished(120000));
    QCOMPARE(renderer.exitCode(), 0);
    const std::string file = QFileInfo(QStringLiteral("r.mp4")).absoluteFilePath().toStdString();
    const std::vector<unsigned char> decoded = movieprobe::picture(file, frame, size.width(), size.height());
    QVERIFY(!decoded.empty());

    // The window's picture of the same step: frame k at k * 22050 / 25.
    view()->slotPlay();
    // Frame k was taken at step 882 * k; for frame 6, that is 5292.
    QCOMPARE(view()->runner->run->advance(882 * frame), 882LL * frame);
    view()->runner->run->synthesize();
    const QImage picture = view()->renderScene(size);
    QVERIFY2(distinctColours(picture) > 20, "the picture shows little of the field");
    const Difference d = compare(decoded, picture);
    const std::vector<unsigned char> earlier = movieprobe::picture(file, frame - 1, size.width(), size.height());
    const Difference e = compare(earlier, picture);
    const QString said = QStringLiteral("mean %1, 99%% %2; the frame before: mean %3")
                             .arg(d.mean).arg(d.percentile99).arg(e.mean);
    QVERIFY2(d.mean < 6.0 && d.percentile99 < 40.0, qPrintable(said));
    // The frame before lies far further off: the comparison sees the field move.
    QVERIFY2(e.mean > 3.0 * d.mean, qPrintable(said));
}

void MovieRecordingGlTest::aMovieThatCannotStartSaysWhy()
{
    auto& movie = run_.doc->settings.movie;
    movie.video.active = true;
    // The index starts at 0, so 4 is output 5, which the one-output model lacks.
    movie.video.audio = 4;
    answerNextMessageBox(QStringLiteral("YES"));
    answerNextMessageBox(QStringLiteral("YES"));
    answerNextMessageBox(QStringLiteral("OK"));
    QMetaObject::invokeMethod(view(), "slotRecord");
    // The third dialog is the error that the queued OK answers.
    QCOMPARE(modalLog().value(2),
             QStringLiteral("Error !!!|The movie could not be started:\noutput 5 does not exist (the model has 1 output)"));
    QCOMPARE(view()->runner->runState, int(RunController::Stopped));
    QVERIFY(!view()->runner->movie);
    // A failed start leaves the run stopped with no movie and no file.
    QVERIFY(!QFileInfo::exists(QStringLiteral("movie/movie.mp4")));
}

QTEST_MAIN(MovieRecordingGlTest)
#include "MovieRecordingGlTest.moc"
