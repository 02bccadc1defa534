// mero3k-sweep on this machine: points through GNU parallel, a failing point
// resumed, the summary against separate renderer runs, refused sweep files.

#include "Measure.h"
#include "Mero3KDoc.h"
#include "RenderProgram.h"
#include "SimulationModel.h"
#include "Sweep.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// runIn works like runRenderer but takes any program and no shell prefix, with a 300 s default.
// The exit code is −1 whenever the shell does not exit normally.
CommandRun runIn(const TemporaryDirectory& dir, const std::string& program, const std::string& arguments,
                 int seconds = 300)
{
    const std::string out = dir.file("stdout.txt");
    const std::string err = dir.file("stderr.txt");
    const std::string command = "cd '" + dir.path().string() + "' && timeout " + std::to_string(seconds) + " '"
        + program + "' " + arguments + " >'" + out + "' 2>'" + err + "' </dev/null";
    const int status = std::system(command.c_str());
    CommandRun result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readFile(out);
    result.err = readFile(err);
    return result;
}

// Blank lines are dropped and each line is split on every comma. For points.tsv a tab-separated
// line stays whole in the first field, which the test then splits by tab.
std::vector<QStringList> csvRows(const std::string& text)
{
    std::vector<QStringList> rows;
    for (const QString& line : QString::fromStdString(text).split(u'\n', Qt::SkipEmptyParts))
        rows.push_back(line.split(u','));
    return rows;
}

// Only newline characters are counted, so a last line without a newline is not counted.
size_t lineCount(const std::string& text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A small room driven by one impulse, heard at one point: quick to run.
void writeRoom(const std::string& path)
{
    // An ASSERT inside this void helper ends only the helper on failure; SetUp then goes on to
    // write sweep.txt.
    Mero3KDoc doc;
    doc.reset();
    doc.settings.net.resolution = 8;
    SimulationModel& m = *doc.model;
    m.sizeX = 4;
    m.sizeY = 3;
    m.sampleRate = 8000;
    m.cutoffFrequency = 1500;
    m.excitationCount = 1;
    m.excitations[0].point = true;
    m.excitations[0].circ = false;
    m.excitations[0].impulse = true;
    m.excitations[0].x = 2.3;
    m.excitations[0].y = 3.1;
    m.outputCount = 1;
    m.outputs[0].fileName = "out.wav";
    // outputs[0].x is left as reset() set it, because the sweep and the hand runs both set it.
    m.outputs[0].y = 6.7;
    ASSERT_TRUE(doc.saveAs(QString::fromStdString(path))) << doc.lastError().text().toStdString();
}

// One shared run length lets the sweep's sound files be compared byte for byte with renderer runs
// of the same length. The sweep also records it, which the --frames 800 run checks.
constexpr const char* kLength = "--frames 1600";

class SweepCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeRoom(dir.file("room.m3k"));
        // Three x values times the four values of 0.5:0.8:4 give 12 points. The zip line pairs
        // each right value with a left value instead of multiplying again. The comment line and
        // the blank line are skipped.
        writeBytes(dir.file("sweep.txt"),
                   "# listener across the room, walls from soft to hard\n"
                   "model/output/0/point/x = 2, 5, 8\n"
                   "\n"
                   "model/boundary/left = 0.5:0.8:4\n"
                   "zip model/boundary/right = 0.5, 0.6, 0.7, 0.8   # with the left wall\n");
    }

    CommandRun sweep(const std::string& arguments) { return runIn(dir, MERO3K_SWEEP, arguments); }

    static void writeBytes(const std::string& path, const std::string& text)
    {
        // The temporary stream is flushed and closed at the end of the statement, before the sweep
        // reads the file.
        std::ofstream(path, std::ios::binary) << text;
    }

    TemporaryDirectory dir;
};

TEST_F(SweepCommand, RunsThroughParallelResumesAFailedPointAndMatchesSeparateRuns)
{
    if (QStandardPaths::findExecutable(QStringLiteral("parallel")).isEmpty())
        GTEST_SKIP() << "GNU parallel is not installed (scripts/install-deps.sh installs it)";
    // The same arguments are used by every run below, so each run works on the same results
    // folder.
    const std::string common = std::string(kLength) + " --jobs 2 --out results sweep.txt room.m3k";
    const fs::path results = dir.path() / "results";

    // The documents exist before anything runs; one point is made to fail
    // by a folder where its sound file has to go.
    const CommandRun dry = sweep("--dry-run " + common);
    ASSERT_EQ(dry.exitCode, 0) << dry.err;
    const std::vector<QStringList> listed = csvRows(readFile((results / "points.tsv").string()));
    ASSERT_EQ(listed.size(), 13u);
    const QString failing = listed[6].first().section(u'\t', 1, 1);
    // A directory named out.wav inside that point's folder leaves the renderer no place to write
    // the sound file, so exactly this one point fails.
    fs::create_directories(results / failing.toStdString() / "out.wav");

    const CommandRun first = sweep(common);
    // Exit 1 here means a point failed, unlike exit 2 for input that is refused.
    EXPECT_EQ(first.exitCode, 1) << first.out << first.err;
    std::vector<QStringList> rows = csvRows(readFile((results / "summary.csv").string()));
    ASSERT_EQ(rows.size(), 13u);
    const QStringList header = rows[0];
    const auto column = [&](const char* name) { return static_cast<qsizetype>(header.indexOf(QString::fromLatin1(name))); };
    // column() gives −1 for a missing name, so this ASSERT guards the indexing below and prints
    // the header if the name is absent.
    ASSERT_GE(column("out0_t30_4000"), 0) << header.join(u',').toStdString();
    for (size_t r = 1; r < rows.size(); ++r)
        EXPECT_EQ(rows[r][column("status")] == u"0", rows[r][column("hash")] != failing) << r;
    const std::string log = readFile((results / "sweep.joblog").string());
    EXPECT_EQ(lineCount(log), 12u); // one attempt per point

    // Without --resume the failed point stays failed and nothing runs.
    const CommandRun again = sweep(common);
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.out.find("0 to run"), std::string::npos) << again.out;
    // An unchanged joblog shows that the second run started no job at all.
    EXPECT_EQ(readFile((results / "sweep.joblog").string()), log);

    // --resume runs exactly the failed point.
    std::map<QString, std::string> before;
    for (size_t r = 1; r < rows.size(); ++r)
        before[rows[r][column("hash")]] = readFile((results / rows[r][column("hash")].toStdString() / "result.json").string());
    // Removing the blocking directory lets the resumed point succeed this time.
    fs::remove_all(results / failing.toStdString() / "out.wav");
    const CommandRun resumed = sweep("--resume " + common);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.out << resumed.err;
    const std::string resumedLog = readFile((results / "sweep.joblog").string());
    EXPECT_EQ(lineCount(resumedLog), 13u);
    // Only the part of the log appended by --resume is searched: the single new line must name the
    // failing point.
    EXPECT_NE(resumedLog.substr(log.size()).find(failing.toStdString()), std::string::npos);
    for (const auto& [hash, json] : before) {
        if (hash != failing) {
            EXPECT_EQ(readFile((results / hash.toStdString() / "result.json").string()), json) << hash.toStdString();
        }
    }

    // Done is done: a rerun, --resume or not, runs nothing.
    const CommandRun idle = sweep("--resume " + common);
    EXPECT_EQ(idle.exitCode, 0);
    EXPECT_NE(idle.out.find("0 to run"), std::string::npos) << idle.out;
    EXPECT_EQ(readFile((results / "sweep.joblog").string()), resumedLog);

    // Every row against the renderer run by hand on the same values.
    rows = csvRows(readFile((results / "summary.csv").string()));
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(header.mid(0, 4), (QStringList{"point", "model/output/0/point/x", "model/boundary/left", "model/boundary/right"}));
    std::set<std::pair<QString, QString>> combinations;
    for (size_t r = 1; r < rows.size(); ++r) {
        combinations.insert({rows[r][1], rows[r][2]});
        EXPECT_EQ(rows[r][3], rows[r][2]) << "the zip line goes with the line before it";
    }
    // Twelve distinct (x, left) pairs show the full 3 × 4 cross product with no duplicates.
    EXPECT_EQ(combinations.size(), 12u);
    // The order puts x outer and left inner: rows 1 and 2 share x = 2 with left 0.5 and 0.6, and
    // row 12 is the last pair, x = 8 with left 0.8.
    EXPECT_EQ(rows[1].mid(1, 3), (QStringList{"2", "0.5", "0.5"}));
    EXPECT_EQ(rows[2].mid(1, 3), (QStringList{"2", "0.6", "0.6"}));
    EXPECT_EQ(rows[12].mid(1, 3), (QStringList{"8", "0.8", "0.8"}));
    for (size_t r = 1; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        const QStringList& row = rows[r];
        EXPECT_EQ(row[column("status")], u"0");
        // A fresh directory per row keeps the hand runs from seeing the sweep's files or each
        // other's out.wav.
        TemporaryDirectory by;
        const std::string set = " --set model/output/0/point/x=" + row[1].toStdString() + " --set model/boundary/left="
            + row[2].toStdString() + " --set model/boundary/right=" + row[3].toStdString();
        // The renderer saves this row's values as a document. Its short hash must equal the row's
        // hash, and its bytes must equal results/<hash>.m3k, so a sweep point is exactly the
        // document that --set would produce.
        const CommandRun saved = runIn(by, MERO3K_RENDER, "--quiet" + set + " --save-as point.m3k '" + dir.file("room.m3k") + "'");
        ASSERT_EQ(saved.exitCode, 0) << saved.err;
        const std::string document = readFile(by.file("point.m3k"));
        EXPECT_EQ(Sweep::shortHash(QByteArray::fromStdString(document)), row[column("hash")]);
        EXPECT_EQ(document, readFile((results / (row[column("hash")].toStdString() + ".m3k")).string()));
        // The run uses the same kLength as the sweep. The output's relative out.wav lands in `by`,
        // the working directory.
        const CommandRun rendered = runIn(by, MERO3K_RENDER, std::string("--quiet ") + kLength + " point.m3k");
        ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
        const std::string wav = readFile(by.file("out.wav"));
        ASSERT_FALSE(wav.empty());
        EXPECT_EQ(wav, readFile((results / row[column("hash")].toStdString() / "out.wav").string()));

        std::vector<double> signal;
        double rate = 0;
        std::string error;
        ASSERT_TRUE(Measure::readChannel(by.file("out.wav"), 0, signal, rate, error)) << error;
        const Measure::Level level = Measure::level(signal);
        // The measurements are formatted with 9 significant digits in 'g' form, the text the
        // summary is compared against. The 500 Hz T30 must be an empty field when Measure finds
        // none.
        EXPECT_EQ(row[column("out0_peak")], QString::number(level.peak, 'g', 9));
        EXPECT_EQ(row[column("out0_rms")], QString::number(level.rms, 'g', 9));
        const auto t30 = Measure::reverberation(signal, rate, 500).t30;
        EXPECT_EQ(row[column("out0_t30_500")], t30 ? QString::number(*t30, 'g', 9) : QString());
    }

    // Results of one run length are not mixed with another's.
    const CommandRun longer = sweep("--frames 800 --out results sweep.txt room.m3k");
    EXPECT_EQ(longer.exitCode, 2);
    EXPECT_NE(longer.err.find("--frames=1600"), std::string::npos) << longer.err;
}

TEST_F(SweepCommand, AnInterruptStopsTheRunningPointsAndLeavesThemForResume)
{
    if (QStandardPaths::findExecutable(QStringLiteral("parallel")).isEmpty())
        GTEST_SKIP() << "GNU parallel is not installed (scripts/install-deps.sh installs it)";
    // Points far longer than the wait for the first sound file.
    writeBytes(dir.file("sweep.txt"), "model/output/0/point/x = 2, 4, 6, 8\n");
    // The sweep is forked and exec'd directly, not through a shell, so the pid that receives
    // SIGINT is the sweep itself. _exit(127) on a failed chdir or exec keeps the child from
    // running the rest of the test.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(dir.path().c_str()) != 0)
            _exit(127);
        std::freopen("stdout.txt", "w", stdout);
        std::freopen("stderr.txt", "w", stderr);
        execl(MERO3K_SWEEP, MERO3K_SWEEP, "--seconds", "600", "--jobs", "2", "--out", "results", "sweep.txt", "room.m3k",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // Every out.wav under results is counted. The exists check covers the time before the sweep
    // has created the folder.
    const auto soundFiles = [&] {
        int found = 0;
        if (fs::exists(dir.path() / "results"))
            for (const auto& entry : fs::recursive_directory_iterator(dir.path() / "results"))
                found += entry.path().filename() == "out.wav";
        return found;
    };
    // Polling every 0.1 s for up to 600 tries, about 60 s, until both running points have begun
    // writing sound.
    for (int i = 0; i < 600 && soundFiles() < 2; ++i)
        usleep(100000);
    ASSERT_EQ(soundFiles(), 2) << readFile(dir.file("stderr.txt"));
    kill(child, SIGINT);
    int status = 0;
    pid_t ended = 0;
    // The wait uses WNOHANG polling for about 60 s. If the sweep has not exited, it is killed and
    // reaped so no process outlives the test.
    for (int i = 0; i < 600 && ended == 0; ++i) {
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0)
            usleep(100000);
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the sweep did not stop after SIGINT";
    }
    ASSERT_TRUE(WIFEXITED(status));
    // 130 is 128 plus SIGINT's number 2, the usual status for a program ending on that signal.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_NE(readFile(dir.file("stderr.txt")).find("--resume"), std::string::npos);

    // The two stopped points say so; the summary lists all four.
    const std::vector<QStringList> rows = csvRows(readFile((dir.path() / "results" / "summary.csv").string()));
    // One header row plus all four points, including the two that never started.
    ASSERT_EQ(rows.size(), 5u);
    int stopped = 0, notRun = 0;
    const auto statusColumn = rows[0].indexOf(QStringLiteral("status"));
    ASSERT_GE(statusColumn, 0);
    for (size_t r = 1; r < rows.size(); ++r) {
        const QString status = rows[r][statusColumn];
        // Stopped points carry status 143; points that never started have an empty status.
        stopped += status == u"143";
        notRun += status.isEmpty();
    }
    EXPECT_EQ(stopped, 2);
    EXPECT_EQ(notRun, 2);

    // A plain run would take the two that never ran, --resume all four.
    const std::string common = " --seconds 600 --out results sweep.txt room.m3k";
    // Each dry run prints one line more than the points it would take: 2 + 1 for a plain run, and
    // 4 + 1 with --resume, which retakes the stopped points.
    EXPECT_EQ(lineCount(sweep("--dry-run" + common).out), 3u);
    EXPECT_EQ(lineCount(sweep("--dry-run --resume" + common).out), 5u);
}

TEST_F(SweepCommand, RefusesABadSweepFileBeforeAnyPointRunsNamingTheLine)
{
    struct Case {
        const char* text;
        const char* named;
    };
    // Each case pairs a sweep file with text expected in stderr, starting with file:line. The
    // cases are an unknown path, an empty range, a zero count, a word, an empty value, an output
    // that is not in use, a zip whose count differs, a zip with no line before it, a path swept
    // twice, and a line with no '='.
    const std::vector<Case> cases = {
        {"model/boundary/left = 0.5, 0.6\nmodel/physics/size/z = 1, 2\n", "sweep.txt:2: model/physics/size/z"},
        {"model/boundary/left =\n", "sweep.txt:1: model/boundary/left has an empty range"},
        {"# a comment\nmodel/boundary/left = 0.1:0.9:0\n", "sweep.txt:2: model/boundary/left: the range \"0.1:0.9:0\" has a zero count"},
        {"model/boundary/left = 0.5, soft\n", "sweep.txt:1: model/boundary/left: \"soft\""},
        {"model/boundary/left = 0.5, , 0.7\n", "sweep.txt:1: model/boundary/left has an empty value"},
        {"model/output/3/point/x = 1, 2\n", "sweep.txt:1: model/output/3/point/x"},
        {"model/boundary/left = 0.5, 0.6\nzip model/boundary/right = 0.5\n", "sweep.txt:2: model/boundary/right has 1 values"},
        {"zip model/boundary/right = 0.5\n", "sweep.txt:1: a zip line"},
        {"model/boundary/left = 0.5\nmodel/boundary/left = 0.6\n", "sweep.txt:2: model/boundary/left is swept twice"},
        {"model/boundary/left 0.5\n", "sweep.txt:1: not of the form"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeBytes(dir.file("sweep.txt"), c.text);
        const CommandRun result = sweep("--out refused sweep.txt room.m3k");
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
        // No results folder may exist afterwards, showing the file is refused before any point is
        // written or run.
        EXPECT_FALSE(fs::exists(dir.path() / "refused"));
    }
}

} // namespace
