// The view's run: states and their commands, the frame limit's close, the
// status-bar label, movie images, screenshots, printing, and the answer to a
// new document. Needs a GL context, so it runs under a virtual display.

#include "DocumentSettings.h"
#include "ModalDriver.h"
#include "Mero3KDoc.h"
#include "Mero3KView.h"
#include "SimulationModel.h"
#include "SmallRun.h"
#include "WorkerPool.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPrinter>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimerEvent>

#include <memory>

// SmallRun supplies the document, the view, its top-level window and a scratch directory; tick
// advances the run's timer by hand, and ModalDriver queues answers for message boxes and logs each
// one as "title|text".
class ViewRunGlTest : public QObject {
    Q_OBJECT

public:
    static void initMain() { Mero3KView::setDefaultSurfaceFormat(); }

private slots:
    void init();
    void cleanup();

    void playPauseAndRecordFollowTheStateTable();
    void aRunLeavesCoresForTheDrawing();
    void recordingAsksFirstAndADeclinedQuestionKeepsTheRun();
    void framesPerTick_data();
    void framesPerTick();
    void theFrameLimitClosesTheWindowInTheTickOfTheLimit();
    void movieImagesAreNumberedFromOne();
    void aMovieImageIsThePictureRenderSceneDraws();
    void whileRecordingTheScreenShowsTheMovieImage();
    void movieFileNames_data();
    void movieFileNames();
    void aMovieImageThatCannotBeWrittenEndsTheRecordingOnce();
    void screenshotSize_data();
    void screenshotSize();
    void aFailedScreenshotSaysSo();
    void aMovieDirectoryThatIsAFileIsRefused();
    void printingWritesTheFieldToAPdf();
    void aFailedPrintSaysSo();
    void aRunStopsAtTheLongestRunWithCompleteFiles();
    void aNewDocumentStopsTheRunAndFinishesItsFiles();
    void aRunThatCannotBePreparedShowsOnlyItsReason_data();
    void aRunThatCannotBePreparedShowsOnlyItsReason();

private:
    Mero3KView* view() const { return run_.view; }

    SmallRun run_;
};

void ViewRunGlTest::init()
{
    // Every test function starts from a freshly opened SmallRun.
    QVERIFY(run_.open());
}

void ViewRunGlTest::cleanup()
{
    // Fails the test if an answer queued with answerNextMessageBox was never used by a box, so
    // surplus answers count as a failure.
    QVERIFY(allModalsHandled());
    run_.close();
}

// Play gives Running with a live timer and no images; with the default settings each tick is one
// sample, so three ticks give sampleCounter 3.
void ViewRunGlTest::playPauseAndRecordFollowTheStateTable()
{
    view()->slotPlay();
    QCOMPARE(view()->runner->runState, int(RunController::Running));
    QVERIFY(view()->runner->timerId != 0);
    QCOMPARE(view()->runner->imageCounter, 0);
    run_.tick(3);
    const int counter = view()->runner->runningModel->sampleCounter;
    QCOMPARE(counter, 3);

    QMetaObject::invokeMethod(view(), "slotPause");
    QCOMPARE(view()->runner->runState, int(RunController::Paused));
    QCOMPARE(view()->runner->timerId, 0);
    // Pause again: the same run goes on where it stood.
    QMetaObject::invokeMethod(view(), "slotPause");
    QCOMPARE(view()->runner->runState, int(RunController::Running));
    QVERIFY(view()->runner->timerId != 0);
    QCOMPARE(view()->runner->runningModel->sampleCounter, counter);
    run_.tick();
    QCOMPARE(view()->runner->runningModel->sampleCounter, counter + 1);

    // Record starts a new run from the beginning.
    answerNextMessageBox(QStringLiteral("YES")); // the set of images
    answerNextMessageBox(QStringLiteral("YES")); // create the directory
    QMetaObject::invokeMethod(view(), "slotRecord");
    QCOMPARE(view()->runner->runState, int(RunController::Recording));
    // The image counter is already 1 at the start of recording, and each tick adds one, so two
    // ticks give 3.
    QCOMPARE(view()->runner->imageCounter, 1);
    QCOMPARE(view()->runner->runningModel->sampleCounter, 0);
    run_.tick(2);
    QCOMPARE(view()->runner->imageCounter, 3);

    // Play while recording: a new run that does not record.
    view()->slotPlay();
    QCOMPARE(view()->runner->runState, int(RunController::Running));
    QCOMPARE(view()->runner->imageCounter, 0);
    QCOMPARE(view()->runner->runningModel->sampleCounter, 0);

    // Record while recording ends the recording, paused.
    answerNextMessageBox(QStringLiteral("YES"));
    QMetaObject::invokeMethod(view(), "slotRecord");
    QCOMPARE(view()->runner->runState, int(RunController::Recording));
    QMetaObject::invokeMethod(view(), "slotRecord");
    QCOMPARE(view()->runner->runState, int(RunController::Paused));
    QCOMPARE(view()->runner->imageCounter, 0);
    QCOMPARE(view()->runner->timerId, 0);
}

void ViewRunGlTest::aRunLeavesCoresForTheDrawing()
{
    // Stepping on every core starves the drawing, which a software GL does
    // on the same cores; a run steps with fewer threads than there are cores.
    view()->slotPlay();
    // The strict check applies only when there is more than one core, since a run always needs at
    // least one thread.
    const int cores = WorkerPool::hardwareThreads();
    const int threads = view()->runner->runningModel->threadCount();
    QVERIFY(threads >= 1);
    if (cores > 1)
        QVERIFY2(threads < cores, qPrintable(QStringLiteral("%1 threads on %2 cores").arg(threads).arg(cores)));
}

void ViewRunGlTest::recordingAsksFirstAndADeclinedQuestionKeepsTheRun()
{
    view()->slotPlay();
    run_.tick(2);
    // Declining the first question must leave the running run untouched: same state, timer still
    // live, and sampleCounter still 2, so it was not restarted.
    answerNextMessageBox(QStringLiteral("NO"));
    QMetaObject::invokeMethod(view(), "slotRecord");
    QCOMPARE(modalLog().value(0), QStringLiteral("Question ?|Create set of images in the directory\n\"movie\" ?"));
    QCOMPARE(view()->runner->runState, int(RunController::Running));
    QVERIFY(view()->runner->timerId != 0);
    QCOMPARE(view()->runner->runningModel->sampleCounter, 2);

    // Closing the box counts as "NO".
    onNextModal([](QWidget* box) { box->close(); });
    QMetaObject::invokeMethod(view(), "slotRecord");
    QCOMPARE(view()->runner->runState, int(RunController::Running));

    // Declining to create the directory keeps the run as well.
    answerNextMessageBox(QStringLiteral("YES"));
    answerNextMessageBox(QStringLiteral("NO"));
    QMetaObject::invokeMethod(view(), "slotRecord");
    QCOMPARE(modalLog().last(),
             QStringLiteral("Warning !|A directory with the name \"movie\" does not exist !\nShould it be created ?"));
    // Because creation was refused, the directory must not exist afterwards.
    QVERIFY(!QFileInfo::exists(QStringLiteral("movie")));
    QCOMPARE(view()->runner->runState, int(RunController::Running));
}

void ViewRunGlTest::framesPerTick_data()
{
    // With allFrames set, each tick is one step whatever the downsampling; without it, a tick runs
    // `downsample` steps, so downsample 7 over two ticks gives 14 samples and two drawn images.
    QTest::addColumn<bool>("allFrames");
    QTest::addColumn<int>("downsample");
    QTest::addColumn<int>("expected");
    QTest::newRow("all frames") << true << 7 << 1;
    QTest::newRow("every seventh frame drawn") << false << 7 << 7;
    QTest::newRow("subsampling 1") << false << 1 << 1;
}

void ViewRunGlTest::framesPerTick()
{
    QFETCH(bool, allFrames);
    QFETCH(int, downsample);
    QFETCH(int, expected);
    run_.doc->settings.view.allframes = allFrames;
    run_.doc->model->downsample = downsample;
    view()->slotPlay();
    QCOMPARE(view()->runner->framesPerTick, expected);
    run_.tick(2);
    QCOMPARE(view()->runner->runningModel->sampleCounter, 2 * expected);
    QCOMPARE(view()->runner->imageCounter, 2);
}

void ViewRunGlTest::theFrameLimitClosesTheWindowInTheTickOfTheLimit()
{
    // With a limit of 5 frames, the window must still be visible after four ticks and must close
    // during the fifth, with exactly 5 samples run and not one tick later.
    view()->runner->frameLimit = 5;
    view()->slotPlay();
    run_.tick(4);
    QVERIFY(run_.top->isVisible());
    run_.tick();
    QVERIFY(!run_.top->isVisible());
    QVERIFY(view()->runner->closingAtFrameLimit);
    QCOMPARE(view()->runner->runningModel->sampleCounter, 5);
}

void ViewRunGlTest::movieImagesAreNumberedFromOne()
{
    run_.doc->settings.movie.size = {64, 48};
    answerNextMessageBox(QStringLiteral("YES"));
    answerNextMessageBox(QStringLiteral("YES"));
    QMetaObject::invokeMethod(view(), "slotRecord");
    // Recording writes the directory back with a trailing separator.
    QCOMPARE(run_.doc->settings.movie.filename, QStringLiteral("movie/"));
    run_.tick(3);
    // The images are written on a writer thread, and pausing waits for that queue, so the
    // directory listing below is complete.
    QMetaObject::invokeMethod(view(), "slotPause"); // writes what is queued
    const QStringList images = QDir(QStringLiteral("movie")).entryList(QDir::Files, QDir::Name);
    // The first image shows the state the recording started in, each tick
    // saves the state of the tick before.
    QCOMPARE(images, (QStringList{"img00001.png", "img00002.png", "img00003.png"}));
    QImageReader reader(QStringLiteral("movie/img00001.png"));
    QCOMPARE(reader.size(), QSize(64, 48));
}

// Image n is saved during tick n and shows the state after n − 1 ticks, so the picture rendered
// after four ticks must match img00005.
void ViewRunGlTest::aMovieImageIsThePictureRenderSceneDraws()
{
    // The writer's thread turns the read-back picture upright and drops its
    // alpha: the file must hold what renderScene gives for the same state.
    run_.doc->settings.movie.size = {64, 48};
    answerNextMessageBox(QStringLiteral("YES"));
    answerNextMessageBox(QStringLiteral("YES"));
    QMetaObject::invokeMethod(view(), "slotRecord");
    run_.tick(4);
    const QImage expected = view()->renderScene(QSize(64, 48));
    run_.tick(); // image 5 shows the state after four ticks
    QMetaObject::invokeMethod(view(), "slotPause"); // writes what is queued
    QCOMPARE(expected.format(), QImage::Format_RGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            colours.insert(expected.pixel(x, y));
    // More than two colours shows that the picture is not blank, so the equality below compares
    // real content.
    QVERIFY(colours.size() > 2);
    const QImage written(QStringLiteral("movie/img00005.png"));
    QCOMPARE(written.convertToFormat(QImage::Format_RGB32), expected);
}

void ViewRunGlTest::whileRecordingTheScreenShowsTheMovieImage()
{
    // The scene is drawn once a tick, for the movie; the screen shows that
    // picture (the state before the tick's steps), not a second drawing.
    run_.doc->settings.movie.resize = false;
    answerNextMessageBox(QStringLiteral("YES"));
    answerNextMessageBox(QStringLiteral("YES"));
    QMetaObject::invokeMethod(view(), "slotRecord");
    run_.tick(3);
    const QImage shown = view()->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    QMetaObject::invokeMethod(view(), "slotPause"); // writes what is queued
    // After three ticks, the screen and img00003 must both show the state after two ticks.
    const QImage written = QImage(QStringLiteral("movie/img00003.png")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(written.size(), shown.size());
    QVERIFY(written == shown);
    // The field moved meanwhile: the picture is not simply the current state.
    QVERIFY(view()->grabFramebuffer().convertToFormat(QImage::Format_RGB32) != shown);
}

void ViewRunGlTest::movieFileNames_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("counter");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("screenshot");
    // The counter is padded to five digits and a longer number is kept whole; the format,
    // lower-cased, becomes the file extension.
    QTest::newRow("defaults") << "movie/" << "PNG" << 1 << "movie/img00001.png" << "movie/screenshot.png";
    QTest::newRow("six digits") << "movie/" << "PNG" << 123456 << "movie/img123456.png" << "movie/screenshot.png";
    QTest::newRow("jpeg") << "/tmp/frames/" << "JPEG" << 42 << "/tmp/frames/img00042.jpeg"
                          << "/tmp/frames/screenshot.jpeg";
    // A missing trailing separator is added between the directory and the file name.
    QTest::newRow("no trailing separator") << "shots" << "BMP" << 7 << "shots/img00007.bmp" << "shots/screenshot.bmp";
    // An empty directory is the working directory, never the root.
    QTest::newRow("empty") << "" << "PNG" << 1 << "img00001.png" << "screenshot.png";
}

void ViewRunGlTest::movieFileNames()
{
    QFETCH(QString, directory);
    QFETCH(QString, format);
    QFETCH(int, counter);
    QFETCH(QString, image);
    QFETCH(QString, screenshot);
    run_.doc->settings.movie.filename = directory;
    run_.doc->settings.movie.format = format;
    // cleanPath on both sides makes doubled or missing separators irrelevant; only the resulting
    // path is compared.
    QCOMPARE(QDir::cleanPath(view()->movieImageName(counter)), QDir::cleanPath(image));
    QCOMPARE(QDir::cleanPath(view()->screenshotName()), QDir::cleanPath(screenshot));
}

void ViewRunGlTest::aMovieImageThatCannotBeWrittenEndsTheRecordingOnce()
{
    // The directory already exists, so only the question about the set of images is asked before
    // the error.
    QVERIFY(QDir().mkdir(QStringLiteral("movie")));
    run_.doc->settings.movie.format = QStringLiteral("NOSUCHFORMAT");
    run_.doc->settings.movie.size = {32, 32};
    answerNextMessageBox(QStringLiteral("YES"));
    QMetaObject::invokeMethod(view(), "slotRecord");
    QCOMPARE(view()->runner->runState, int(RunController::Recording));
    answerNextMessageBox(QStringLiteral("OK"));
    run_.tick(3);
    // The write fails on the writer thread, so the pause and the error box arrive later; QTRY
    // waits for them.
    QTRY_COMPARE(view()->runner->runState, int(RunController::Paused));
    QTRY_VERIFY(allModalsHandled());
    // Three ticks but only the question and a single error box: the first failed image ends the
    // recording, and later images do not report again.
    QCOMPARE(modalLog().size(), 2);
    QVERIFY(modalLog().last().startsWith(QStringLiteral("Error !!!|")));
    QVERIFY(modalLog().last().contains(QStringLiteral("img0000")));
    QCOMPARE(view()->runner->timerId, 0);
    QCOMPARE(view()->runner->imageCounter, 0);
}

void ViewRunGlTest::screenshotSize_data()
{
    QTest::addColumn<bool>("resize");
    QTest::addColumn<QSize>("expected");
    // With resizing on, the screenshot has the movie size in pixels; with it off, it has the
    // view's 320×240 logical size times the device pixel ratio, and the kept pixmap matches the
    // file.
    QTest::newRow("movie size") << true << QSize(200, 100);
    QTest::newRow("view size") << false << QSize(320, 240);
}

void ViewRunGlTest::screenshotSize()
{
    QFETCH(bool, resize);
    QFETCH(QSize, expected);
    run_.doc->settings.movie.resize = resize;
    run_.doc->settings.movie.size = {200, 100};
    QVERIFY(QDir().mkdir(QStringLiteral("movie")));
    // The directory is made beforehand, so the only box is the information box.
    answerNextMessageBox(QStringLiteral("Okay"));
    QMetaObject::invokeMethod(view(), "slotScreenShot");
    QCOMPARE(modalLog().value(0), QStringLiteral("Information|Created screenshot and stored it under:\nmovie/screenshot.png"));
    const qreal ratio = view()->devicePixelRatioF();
    QCOMPARE(QImageReader(QStringLiteral("movie/screenshot.png")).size(), resize ? expected : expected * ratio);
    QCOMPARE(view()->pixmap.size(), resize ? expected : expected * ratio);
}

void ViewRunGlTest::aFailedScreenshotSaysSo()
{
    QVERIFY(QDir().mkdir(QStringLiteral("movie")));
    run_.doc->settings.movie.format = QStringLiteral("NOSUCHFORMAT");
    answerNextMessageBox(QStringLiteral("OK"));
    QMetaObject::invokeMethod(view(), "slotScreenShot");
    QCOMPARE(modalLog().size(), 1);
    QVERIFY(modalLog().value(0).startsWith(QStringLiteral("Error !!!|")));
    // The unknown format still appears, lower-cased, as the extension in the name shown in the
    // error.
    QVERIFY(modalLog().value(0).contains(QStringLiteral("movie/screenshot.nosuchformat")));
}

void ViewRunGlTest::aMovieDirectoryThatIsAFileIsRefused()
{
    QFile file(QStringLiteral("movie"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    answerNextMessageBox(QStringLiteral("OK"));
    QMetaObject::invokeMethod(view(), "slotScreenShot");
    QCOMPARE(modalLog().value(0), QStringLiteral("Error !!!|The given path: movie\n is not a directory !"));
    // Because the path is refused, the setting keeps its value without the trailing separator that
    // a successful recording adds.
    QCOMPARE(run_.doc->settings.movie.filename, QStringLiteral("movie"));
}

void ViewRunGlTest::printingWritesTheFieldToAPdf()
{
    view()->slotPlay();
    run_.tick(5);
    QPrinter printer(QPrinter::PrinterResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // A resolution of 72 keeps the page in PDF points.
    printer.setResolution(72);
    const QString pdf = run_.dir->filePath(QStringLiteral("field.pdf"));
    printer.setOutputFileName(pdf);
    QVERIFY(view()->printFieldTo(printer));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    // One page with one picture on it.
    QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r"), 1);
    QVERIFY(bytes.contains("/Subtype /Image"));
}

void ViewRunGlTest::aFailedPrintSaysSo()
{
    view()->slotPlay();
    run_.tick(2);
    QPrinter printer(QPrinter::PrinterResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = run_.dir->filePath(QStringLiteral("no/such/directory/field.pdf"));
    printer.setOutputFileName(pdf);
    answerNextMessageBox(QStringLiteral("OK"));
    // printFieldReporting returns false and shows exactly one error box naming the target path.
    QVERIFY(!view()->printFieldReporting(printer));
    QCOMPARE(modalLog().size(), 1);
    QCOMPARE(modalLog().value(0), QStringLiteral("Error !!!|The wave field could not be printed to\n") + pdf);
}

void ViewRunGlTest::aRunStopsAtTheLongestRunWithCompleteFiles()
{
    view()->slotPlay();
    run_.tick(2);
    QCOMPARE(view()->runner->framesPerTick, 1);
    // As if the run had gone on for a day and more: one step is left.
    view()->runner->runningModel->sampleCounter = static_cast<int>(SimulationModel::kMaxSteps - 1);
    answerNextMessageBox(QStringLiteral("OK"));
    run_.tick(1);
    QCOMPARE(view()->runner->runningModel->sampleCounter, SimulationModel::kMaxSteps);
    QCOMPARE(view()->runner->runState, int(RunController::Stopped));
    QCOMPARE(view()->runner->timerId, 0);
    QVERIFY(modalLog().value(0).startsWith(QStringLiteral("Information|The simulation stopped after 2147483646 steps")));
    // The file is complete: a WAV header and the three samples.
    QFile wav(run_.outputFile());
    QVERIFY(wav.open(QIODevice::ReadOnly));
    // Only three samples were really written (two ticks, then one), so the file is the 44-byte WAV
    // header plus three 2-byte samples.
    QCOMPARE(wav.size(), qint64(44 + 3 * 2));
}

void ViewRunGlTest::aNewDocumentStopsTheRunAndFinishesItsFiles()
{
    view()->slotPlay();
    run_.tick(10);
    QCOMPARE(view()->labelTime->text(), QStringLiteral(" 0.000 sec. "));
    // The label is overwritten first, so the check below proves that the reset itself rewrote it.
    view()->labelTime->setText(QStringLiteral("the old run's time"));
    run_.doc->reset();
    QCOMPARE(view()->runner->runState, int(RunController::Stopped));
    QCOMPARE(view()->runner->timerId, 0);
    QCOMPARE(view()->labelTime->text(), QStringLiteral(" --- "));
    // The file is complete: a WAV header and the ten samples.
    QFile wav(run_.dir->filePath(QStringLiteral("out.wav")));
    QVERIFY(wav.open(QIODevice::ReadOnly));
    // Resetting the document must close the sound file complete: the header plus ten 2-byte
    // samples, one per tick.
    QCOMPARE(wav.size(), qint64(44 + 10 * 2));
    // After the stop, the last running model and its mesh grid are still kept.
    QVERIFY(view()->runner->runningModel);
    QVERIFY(view()->runner->runningModel->meshGrid);
}

void ViewRunGlTest::aRunThatCannotBePreparedShowsOnlyItsReason_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("message");
    // %1 stands for the scratch directory.
    QTest::newRow("output in a missing directory")
        << "output /no/such/directory/out.wav" << "Error !!!|The sound file /no/such/directory/out.wav could not be created:";
    QTest::newRow("output over a text file")
        << "output %1/notes.txt" << "Error !!!|Output 1 would write its sound file \"%1/notes.txt\" over an existing file";
    QTest::newRow("output named like a directory")
        << "output %1/takes" << "Error !!!|Output 1 would write its sound file \"%1/takes\" over a directory;";
    QTest::newRow("missing wave file")
        << "wave %1/missing.wav"
        << "Error !!!|The wave file of an excitation could not be opened:\n%1/missing.wav\nThe file does not exist.";
}

// A run is first started so that there is a time in the status bar; then a bad output or
// excitation file is set and play is pressed again, which must show one error box only, stop the
// run, clear the time and leave notes.txt untouched.
void ViewRunGlTest::aRunThatCannotBePreparedShowsOnlyItsReason()
{
    QFETCH(QString, setUp);
    QFETCH(QString, message);
    const QString dir = run_.dir->path();
    {
        QFile notes(dir + QStringLiteral("/notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("my notes\n");
    }
    QVERIFY(QDir(dir).mkdir(QStringLiteral("takes")));
    // A run that went on for a while: its time stands in the status bar.
    run_.doc->settings.view.time.unit = 0;
    view()->slotPlay();
    run_.tick(5);
    QCOMPARE(view()->labelTime->text(), QStringLiteral(" sample 5 "));

    // The text after the first space is the target path, with %1 replaced by the scratch
    // directory.
    const QString target = setUp.section(u' ', 1).arg(dir);
    if (setUp.startsWith(u"output")) {
        run_.doc->model->outputs[0].fileName = target.toStdString();
    } else {
        Excitation& excitation = run_.doc->model->excitations[0];
        excitation.file = true;
        excitation.fileName = target.toStdString();
    }
    // Every box that appears is recorded and closed, however many there are.
    QStringList shown;
    QList<QWidget*> windows;
    // slotPlay does not return while a modal box is open, so a timer polls every 20 ms, records
    // each visible box with its parent window, and closes it.
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&shown, &windows] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        shown.append(box->windowTitle() + u'|' + box->text());
        windows.append(box->parentWidget() ? box->parentWidget()->window() : nullptr);
        box->close();
    });
    closer.start(20);
    view()->slotPlay();
    closer.stop();
    QCOMPARE(shown.size(), 1);
    // Only the start is compared, because each message goes on with a reason from the system.
    QVERIFY2(shown.value(0).startsWith(message.arg(dir)), qPrintable(shown.value(0)));
    // On the program's window, not somewhere on the screen.
    QCOMPARE(windows.value(0), run_.top.get());
    QCOMPARE(view()->runner->runState, int(RunController::Stopped));
    // No run: no time.
    QCOMPARE(view()->labelTime->text(), QStringLiteral(" --- "));
    QFile notes(dir + QStringLiteral("/notes.txt"));
    QVERIFY(notes.open(QIODevice::ReadOnly));
    QCOMPARE(notes.readAll(), QByteArray("my notes\n"));
}

QTEST_MAIN(ViewRunGlTest)
#include "ViewRunGlTest.moc"
