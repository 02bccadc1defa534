// The program as a whole: started with a command line, run to its frame
// limit, compared with the headless renderer on the same document.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The stereo example (two outputs sharing one file), small, its sound file in `dir`.
QString writeSmallDocument(const QTemporaryDir& dir, const QString& name, const QString& outputStem)
{
    QFile source(QStringLiteral(MERO3K_SOURCE_DIR "/examples/rectangle-stereo.m3k"));
    if (!source.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = source.readAll();
    // Small and quick: a coarse grid, and the sound files in the temporary directory.
    text.replace("<resolution>128</resolution>", "<resolution>16</resolution>");
    text.replace("rectangle-stereo.wav", dir.filePath(outputStem + ".wav").toUtf8());
    const QString path = dir.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(text);
    return path;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ProgramGlTest : public QObject {
    Q_OBJECT

private slots:
    void helpIsPrintedAndTheWindowStillOpens();
    void diagnosticsOnlyWhenAskedFor_data();
    void diagnosticsOnlyWhenAskedFor();
    void aFrameLimitEndsTheProgramWithTheSameSoundAsTheRenderer();
};

void ProgramGlTest::helpIsPrintedAndTheWindowStillOpens()
{
    QProcess program;
    // The frame limit ends the program: it went on after the help.
    program.start(QStringLiteral(MERO3K_PROGRAM), {"--help", "-s", "-f=3"});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QByteArray out = program.readAllStandardOutput();
    QVERIFY(out.startsWith("\n\nMero3K, 0.1:\nusage: mero3k [-options] [mymodel.m3k]\n"));
    QVERIFY(out.contains("-f=X  --frames=X       : simulate X frames and stop program afterwards\n"));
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
    for (const char* line : {"Direct Rendering: ", "Total number of Harmonics: ", "Maximum achieved frequency: ",
                             "Restenergie E100 = "})
        QVERIFY2(err.contains(line) == verbose, line);
}

void ProgramGlTest::aFrameLimitEndsTheProgramWithTheSameSoundAsTheRenderer()
{
    QTemporaryDir dir;
    const QString gui = writeSmallDocument(dir, QStringLiteral("gui.m3k"), QStringLiteral("gui"));
    const QString headless = writeSmallDocument(dir, QStringLiteral("headless.m3k"), QStringLiteral("headless"));
    QVERIFY(!gui.isEmpty() && !headless.isEmpty());

    QProcess program;
    program.setWorkingDirectory(dir.path());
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
    QVERIFY2(a.size() > 44, "the program's sound file is missing or empty");
    QCOMPARE(a.size(), b.size());
    QVERIFY(a == b);
}

QTEST_MAIN(ProgramGlTest)
#include "ProgramGlTest.moc"
