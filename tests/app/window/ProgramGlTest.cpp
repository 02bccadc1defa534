// The program as a whole: started with a command line, run to its frame
// limit, compared with the headless renderer on the same document.

#include "PageListFile.h"
#include "SoundServer.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <algorithm>
#include <csignal>
#include <vector>

namespace {

// The stereo example (two outputs sharing one file), small, its sound file in `dir`.
QString writeSmallDocument(const QTemporaryDir& dir, const QString& name, const QString& outputStem)
{
    // The example is read from the source tree; an empty path is returned when it cannot be opened
    // or the copy cannot be written, which the callers that check `isEmpty()` turn into a failure.
    QFile source(QStringLiteral(MERO3K_SOURCE_DIR "/examples/rectangle-stereo.m3k"));
    if (!source.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = source.readAll();
    // Small and quick: a coarse grid, and the sound files in the temporary directory.
    text.replace("<resolution>128</resolution>", "<resolution>16</resolution>");
    // `QByteArray::replace` changes every occurrence, so both outputs that share the sound file
    // are redirected to one absolute path in the temporary directory. A distinct `outputStem` per
    // document keeps two runs from writing the same file.
    text.replace("rectangle-stereo.wav", dir.filePath(outputStem + ".wav").toUtf8());
    const QString path = dir.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(text);
    return path;
}

// Reads a whole file, giving an empty array when it cannot be opened, so a missing file shows up
// as size 0 in the comparisons.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `mero3k-render --frames N` on `document`; true when it wrote its files.
bool render(const QTemporaryDir& dir, const QString& document, int frames)
{
    QProcess render;
    render.setWorkingDirectory(dir.path());
    render.start(QStringLiteral(MERO3K_RENDER), {"--frames", QString::number(frames), document});
    // False on a timeout of 120 s, a crash, or a nonzero exit code.
    return render.waitForFinished(120000) && render.exitStatus() == QProcess::NormalExit && render.exitCode() == 0;
}

// The streams playing on the sound server of the environment.
int playingStreams()
{
    QProcess list;
    list.start(QStringLiteral("pactl"), {"list", "short", "sink-inputs"});
    list.waitForFinished(30000);
    // `pactl list short` prints one line per sink input, so the newline count is the number of
    // streams; if `pactl` is missing or fails, the output is empty and this gives 0.
    return int(list.readAllStandardOutput().count('\n'));
}

} // namespace

// QTest runs the private slots in the order they are declared, and each `_data` slot supplies the
// rows of the test named before its suffix.
class ProgramGlTest : public QObject {
    Q_OBJECT

private slots:
    void withoutADisplay_data();
    void withoutADisplay();
    void diagnosticsOnlyWhenAskedFor_data();
    void diagnosticsOnlyWhenAskedFor();
    void aFrameLimitEndsTheProgramWithTheSameSoundAsTheRenderer();
    void aStopSignalFinishesTheSoundFiles_data();
    void aStopSignalFinishesTheSoundFiles();
    void shiftF1OpensTheHandbookFromAScratchDirectory();
    void withoutASoundServerTheRunGoesOnSilently();
    void listeningToTheFrameLimitGivesTheRenderersSound();
    void ctrlShiftLListensAndStopsListening();
};

void ProgramGlTest::withoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display"); // empty: none named
    QTest::addColumn<int>("exitCode");
    // Help must succeed with exit code 0 even with no display; the error rows expect exit code 1.
    QTest::newRow("help") << QStringList{"--help", "-s"} << QString() << 0;
    QTest::newRow("help beside a display that is not there") << QStringList{"-h"} << ":4093" << 0;
    QTest::newRow("no display named") << QStringList{"-s"} << QString() << 1;
    QTest::newRow("a display that is not there") << QStringList{} << ":4093" << 1;
}

void ProgramGlTest::withoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(int, exitCode);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Every way the program could find a display is removed from the inherited environment, so
    // only the row's `DISPLAY`, if any, is seen.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(MERO3K_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    const QByteArray out = program.readAllStandardOutput();
    const QByteArray err = program.readAllStandardError();
    // A zero exit means usage text on standard output; otherwise nothing goes to standard output
    // and the reason goes to standard error.
    if (exitCode == 0) {
        QVERIFY(out.startsWith("\n\nMero3K, 0.1:\nusage: mero3k [-options] [mymodel.m3k]\n"));
        QVERIFY(out.contains("-f=X  --frames=X       : simulate X frames and stop program afterwards\n"));
    } else {
        QVERIFY(out.isEmpty());
        // One line, naming the ways to run without a display.
        QCOMPARE(err.count('\n'), 1);
        QVERIFY2(err.contains("mero3k-render") && err.contains("xvfb-run"), err.constData());
    }
}

void ProgramGlTest::diagnosticsOnlyWhenAskedFor_data()
{
    QTest::addColumn<bool>("verbose");
    QTest::newRow("quiet") << false;
    QTest::newRow("--verbose") << true;
}

void ProgramGlTest::diagnosticsOnlyWhenAskedFor()
{
    QFETCH(bool, verbose);
    QTemporaryDir dir;
    const QString document = writeSmallDocument(dir, QStringLiteral("run.m3k"), QStringLiteral("run"));
    QStringList arguments{"-s", "-f=120", document};
    if (verbose)
        arguments.prepend(QStringLiteral("--verbose"));
    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(MERO3K_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(120000));
    QCOMPARE(program.exitCode(), 0);
    const QByteArray err = program.readAllStandardError();
    // Each diagnostic line must appear exactly when `--verbose` was given; the failing line is
    // printed as the message.
    for (const char* line : {"Direct Rendering: ", "Total number of Harmonics: ", "Maximum achieved frequency: ",
                             "Restenergie E100 = "})
        QVERIFY2(err.contains(line) == verbose, line);
}

void ProgramGlTest::aFrameLimitEndsTheProgramWithTheSameSoundAsTheRenderer()
{
    QTemporaryDir dir;
    // Two copies of the same document with different stems give `gui.wav` and `headless.wav`, so
    // neither run overwrites the other's output.
    const QString gui = writeSmallDocument(dir, QStringLiteral("gui.m3k"), QStringLiteral("gui"));
    const QString headless = writeSmallDocument(dir, QStringLiteral("headless.m3k"), QStringLiteral("headless"));
    QVERIFY(!gui.isEmpty() && !headless.isEmpty());

    QProcess program;
    program.setWorkingDirectory(dir.path());
    // The windowed program runs to its limit of 100 frames before the renderer starts; the two
    // runs never overlap.
    program.start(QStringLiteral(MERO3K_PROGRAM), {"-f=100", "-s", gui});
    QVERIFY(program.waitForFinished(120000));
    QCOMPARE(program.exitCode(), 0);

    QProcess render;
    render.setWorkingDirectory(dir.path());
    render.start(QStringLiteral(MERO3K_RENDER), {"--frames", "100", headless});
    QVERIFY(render.waitForFinished(120000));
    QCOMPARE(render.exitCode(), 0);

    // The window may step a few frames beyond the limit within its last
    // tick; with all frames drawn a tick is one step, so both stop at 100.
    const QByteArray a = fileBytes(dir.filePath(QStringLiteral("gui.wav")));
    const QByteArray b = fileBytes(dir.filePath(QStringLiteral("headless.wav")));
    // 44 bytes is the size of a canonical PCM WAV header, so a larger file holds at least some
    // samples.
    QVERIFY2(a.size() > 44, "the program's sound file is missing or empty");
    // Comparing sizes first gives a readable failure before the byte-for-byte check.
    QCOMPARE(a.size(), b.size());
    QVERIFY(a == b);
}

void ProgramGlTest::aStopSignalFinishesTheSoundFiles_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void ProgramGlTest::aStopSignalFinishesTheSoundFiles()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QString document = writeSmallDocument(dir, QStringLiteral("run.m3k"), QStringLiteral("run"));
    QVERIFY(!document.isEmpty());
    const QString wav = dir.filePath(QStringLiteral("run.wav"));

    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(MERO3K_PROGRAM), {"-s", document});
    QVERIFY(program.waitForStarted());
    // The run is under way once its file exists; let it write some blocks.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(wav), 60000);
    QTest::qWait(1500);
    // `::kill` returns 0 when the signal was delivered.
    QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signal), 0);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // A normal exit with code 128 plus the signal number means the program handled the signal and
    // ended itself rather than being killed by it.
    QCOMPARE(program.exitCode(), 128 + signal);

    // The header gives the frames the file holds, as a player reads them.
    SF_INFO info{};
    // libsndfile reads the header, so `info.frames` is the count a player would trust.
    SNDFILE* file = sf_open(QFile::encodeName(wav).constData(), SFM_READ, &info);
    QVERIFY2(file, sf_strerror(nullptr));
    const sf_count_t frames = info.frames;
    // The buffer is sized for at least one frame, so `data()` is valid even when the header
    // reports 0 frames.
    std::vector<short> samples(static_cast<size_t>(std::max<sf_count_t>(frames, 1) * info.channels));
    const sf_count_t read = sf_readf_short(file, samples.data(), frames);
    sf_close(file);
    QVERIFY2(frames > 0, "the file's header says it holds no sound");
    QCOMPARE(read, frames);
    // The file must be exactly a 44-byte header plus frames × channels × 2 bytes of 16-bit
    // samples. For example, 1000 stereo frames give 44 + 4000 bytes, so the header agrees with the
    // data written.
    QCOMPARE(QFileInfo(wav).size(), qint64(44) + frames * info.channels * 2);
}

void ProgramGlTest::shiftF1OpensTheHandbookFromAScratchDirectory()
{
    // The key presses need xdotool; without it the test is skipped, not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool, which presses the keys, is not installed");
    const auto xdotool = [](const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), arguments);
        tool.waitForFinished(30000);
        // Only the first line of the trimmed output is kept, so a search that matches several
        // windows yields one window id, and no match yields an empty string.
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed().section(u'\n', 0, 0);
    };
    // A directory without any handbook of its own.
    QTemporaryDir dir;
    QProcess program;
    program.setWorkingDirectory(dir.path());
    // No document argument: the program starts in the scratch directory.
    program.start(QStringLiteral(MERO3K_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    // The window exists a moment before it takes keys: pressed again until
    // the help window is there (a second press only raises it).
    const auto helpShown = [&] {
        // The title search is a regular expression, hence the escaped dot.
        const QString window = xdotool({"search", "--name", "^Mero3K 0\\.1"});
        if (!window.isEmpty()) {
            xdotool({"windowfocus", "--sync", window});
            xdotool({"key", "shift+F1"});
        }
        // The index page's own title, not the caption of a page that is missing.
        return !xdotool({"search", "--name", "^The Mero3K Handbook$"}).isEmpty();
    };
    // QTRY calls `helpShown` repeatedly for up to 60 s, re-pressing Shift+F1 each time until the
    // handbook window's title is found.
    QTRY_VERIFY_WITH_TIMEOUT(helpShown(), 60000);
    // No error window may have opened alongside the handbook.
    QVERIFY(xdotool({"search", "--name", "^Error !!!$"}).isEmpty());

    QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), 128 + SIGTERM);
    // The page shown is the build tree's handbook, kept in the history.
    QStringList history;
    // The help history is written to `.history` in the working directory; one entry means exactly
    // one page was visited.
    PageListFile(dir.filePath(QStringLiteral(".history"))).read(history);
    QCOMPARE(history.size(), 1);
    // Only the ending is checked, because the absolute prefix depends on where the build tree
    // lies.
    QVERIFY2(history[0].endsWith(QStringLiteral("/share/mero3k/docs/en/index.html")), qPrintable(history[0]));
}

void ProgramGlTest::withoutASoundServerTheRunGoesOnSilently()
{
    QTemporaryDir dir;
    const QString gui = writeSmallDocument(dir, QStringLiteral("gui.m3k"), QStringLiteral("gui"));
    const QString headless = writeSmallDocument(dir, QStringLiteral("headless.m3k"), QStringLiteral("headless"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A server nobody runs: the sound system finds no output at once.
    environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + dir.filePath(QStringLiteral("none")));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(MERO3K_PROGRAM), {"-s", "--listen", "-f=100", gui});
    QVERIFY(program.waitForFinished(120000));
    QCOMPARE(program.exitCode(), 0);
    const QByteArray err = program.readAllStandardError();
    // Said once, in the program's words.
    QCOMPARE(err.count("cannot listen"), 1);
    QVERIFY2(err.contains("mero3k: cannot listen: no sound output was found (no audio server is running); "
                          "the simulation runs without sound.\n"),
             err.constData());
    // No internal class name may leak into the message.
    QVERIFY2(!err.contains("PulseAudioService"), err.constData());
    // Without sound output, the file written must still match the renderer's byte for byte.
    QVERIFY(render(dir, headless, 100));
    const QByteArray a = fileBytes(dir.filePath(QStringLiteral("gui.wav")));
    QVERIFY2(a.size() > 44, "the program's sound file is missing or empty");
    QVERIFY(a == fileBytes(dir.filePath(QStringLiteral("headless.wav"))));
}

void ProgramGlTest::listeningToTheFrameLimitGivesTheRenderersSound()
{
    // Without a running sound server the test is skipped, with the server's reason as the message.
    SoundServer server;
    if (!server.isRunning())
        QSKIP(qPrintable(server.whyNot()));
    QTemporaryDir dir;
    const QString gui = writeSmallDocument(dir, QStringLiteral("gui.m3k"), QStringLiteral("gui"));
    const QString headless = writeSmallDocument(dir, QStringLiteral("headless.m3k"), QStringLiteral("headless"));
    // A second of sound, at the pace of the sound card: not 1103 s of ticks.
    QProcess program;
    program.setWorkingDirectory(dir.path());
    // 22050 frames with `-l=1`; the expected size below is 44 + 22050 frames × 2 channels × 2
    // bytes.
    program.start(QStringLiteral(MERO3K_PROGRAM), {"-s", "-l=1", "-f=22050", gui});
    QVERIFY(program.waitForFinished(120000));
    QCOMPARE(program.exitCode(), 0);
    const QByteArray err = program.readAllStandardError();
    // No message mentioning listening means the sound output was opened.
    QVERIFY2(!err.contains("listen"), err.constData());
    QVERIFY(render(dir, headless, 22050));
    const QByteArray a = fileBytes(dir.filePath(QStringLiteral("gui.wav")));
    QCOMPARE(a.size(), 44 + 22050 * 2 * 2);
    QVERIFY(a == fileBytes(dir.filePath(QStringLiteral("headless.wav"))));
}

void ProgramGlTest::ctrlShiftLListensAndStopsListening()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool, which presses the keys, is not installed");
    SoundServer server;
    if (!server.isRunning())
        QSKIP(qPrintable(server.whyNot()));
    const auto xdotool = [](const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), arguments);
        tool.waitForFinished(30000);
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed().section(u'\n', 0, 0);
    };
    QTemporaryDir dir;
    const QString document = writeSmallDocument(dir, QStringLiteral("run.m3k"), QStringLiteral("run"));
    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.start(QStringLiteral(MERO3K_PROGRAM), {"-s", document});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(QStringLiteral("run.wav"))), 60000);
    // Before any key is pressed, nothing plays.
    QCOMPARE(playingStreams(), 0);
    // The window exists a moment before it takes keys: the key is pressed
    // again until a stream plays (it toggles, so only after a wait).
    const auto press = [&] {
        const QString window = xdotool({"search", "--name", "^Mero3K 0\\.1"});
        if (window.isEmpty())
            return false;
        xdotool({"windowfocus", "--sync", window});
        xdotool({"key", "ctrl+shift+l"});
        return true;
    };
    bool listening = false;
    // Up to 20 attempts. When the window is not found yet, it waits 500 ms; after a press it waits
    // up to 3 s for one stream before pressing again, since an early second press would toggle
    // listening back off.
    for (int attempt = 0; attempt < 20 && !listening; ++attempt) {
        if (!press())
            QTest::qWait(500);
        else
            listening = QTest::qWaitFor([] { return playingStreams() == 1; }, 3000);
    }
    QVERIFY(listening);
    // A second press toggles listening off, and the stream must disappear within 10 s.
    QVERIFY(press());
    QTRY_COMPARE_WITH_TIMEOUT(playingStreams(), 0, 10000);

    QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    QVERIFY(program.waitForFinished(60000));
    // As with the other stop signals, SIGTERM ends the program with code 128 plus the signal
    // number.
    QCOMPARE(program.exitCode(), 128 + SIGTERM);
}

// `QTEST_MAIN` creates the application object and runs the slots. The `.moc` include is needed
// because the `Q_OBJECT` class is declared in this source file.
QTEST_MAIN(ProgramGlTest)
#include "ProgramGlTest.moc"
