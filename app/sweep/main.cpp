// mero3k-sweep: runs a document over a sweep of its values, on this machine
// through GNU parallel or on a cluster as a Slurm job array.

#include "Diagnostics.h"
#include "DocumentRender.h"
#include "Measure.h"
#include "Mero3KDoc.h"
#include "Renderer.h"
#include "Sweep.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The process environment, handed to posix_spawn so that GNU parallel and the points it starts see
// the same variables as this program.
extern char** environ;

namespace {

// The text --help prints to stdout. The "Steps the written scripts use" part documents the --point
// and --measure modes that runLocal and runSlurm build into commands.
const char* const usage =
    "Usage: mero3k-sweep [options] SWEEP DOCUMENT\n"
    "Runs DOCUMENT once for every point of the sweep file SWEEP and writes\n"
    "each point's derived document (named by a short hash of its contents),\n"
    "its sound files and a JSON line of results into a results folder, and\n"
    "summary.csv with one row per point.\n"
    "\n"
    "A sweep file has one line per value, PATH = v1, v2, v3 or\n"
    "PATH = start:stop:count, the path as in mero3k-render --set; the lines\n"
    "combine as a Cartesian product, a line starting with \"zip\" varies\n"
    "together with the line before it. # starts a comment.\n"
    "\n"
    "Options:\n"
    "  --local          run the points on this machine through GNU parallel (default)\n"
    "  --jobs N         points run at once (default: one per core)\n"
    "  --resume         also run again the points that failed or were stopped\n"
    "  --slurm          write a Slurm job-array script and a collect script\n"
    "  --submit         with --slurm: submit both with sbatch\n"
    "  --partition P, --time T, --mem M\n"
    "                   with --slurm: passed on to sbatch\n"
    "  --out DIR        results folder (default: SWEEP's name without extension\n"
    "                   and \"-results\", next to it)\n"
    "  --seconds S      length of every run in simulated seconds (default 1)\n"
    "  --frames N       length of every run in frames\n"
    "  --threads N      threads per run (default: cores / jobs; 1 with --slurm)\n"
    "  --dry-run        write the derived documents and list the points; run nothing\n"
    "  --collect        run nothing; write summary.csv from the results there are\n"
    "  -h, --help       show this text and exit\n"
    "\n"
    "A point whose results exist under its hash is never run again; a point\n"
    "that failed runs again only with --resume. Ctrl-C stops the running\n"
    "points; --resume goes on from there.\n"
    "\n"
    "Steps the written scripts use:\n"
    "  mero3k-sweep --point DIR/HASH.m3k [--seconds S | --frames N] [--threads N]\n"
    "                   run one derived document, results into DIR/HASH/\n"
    "  mero3k-sweep --measure FILE.wav\n"
    "                   print T20 and T30 per octave band of the file's first channel\n"
    "\n"
    "Exit codes: 0 every point done, 1 a point failed or did not run, 2 bad\n"
    "argument or sweep file, 3 document not readable, 4 GNU parallel or sbatch\n"
    "missing or failing, 5 results folder not writable, 130 interrupted.\n";

// The exit codes listed in the usage text. runPoint returns a point's own status instead, which
// can be 128 + signal, such as 143.
enum Exit { ExitOk = 0, ExitPointsFailed = 1, ExitBadArgument = 2, ExitUnreadable = 3, ExitTool = 4,
            ExitWrite = 5, ExitInterrupted = 130 };

volatile std::sig_atomic_t stopSignal = 0;

// Only records the signal and does not restore the default action, so a second Ctrl-C does not end
// the program at once. Each loop that waits checks the flag.
extern "C" void onStopSignal(int signal)
{
    stopSignal = signal;
}

// Installed in runPoint before the render and in runLocal before spawning parallel. A point or the
// sweep therefore ends in order instead of at once.
void installStopHandlers()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

std::string local(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

// Prints the message with the program's prefix and hands back the code, so callers can write
// `return fail(...)`.
int fail(int code, const QString& message)
{
    std::fprintf(stderr, "mero3k-sweep: %s\n", local(message).c_str());
    return code;
}

// Wraps text in single quotes for sh and turns each ' into '\''. For example it's becomes
// 'it'\''s'. Used for the commands given to parallel, written into the Slurm scripts and run
// through popen.
QString shellQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

// Reads a regular file of at most 1 MiB. A missing, special or larger file gives ok false and
// empty bytes. runSweep relies on the empty result to tell a missing derived document from one
// with other contents.
QByteArray readSmallFile(const QString& name, bool& ok)
{
    QFile file(name);
    ok = QFileInfo(name).isFile() && QFileInfo(name).size() <= (qint64(1) << 20) && file.open(QIODevice::ReadOnly);
    return ok ? file.readAll() : QByteArray();
}

// QSaveFile writes a temporary file and renames it on commit. A reader such as the progress loop
// in runLocal therefore sees either the old result.json or the whole new one, never a partial one.
bool writeFile(const QString& name, const QByteArray& bytes)
{
    QSaveFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Filled by parseArguments. sweep, document and out are set only for a sweep; point or measure
// chooses one of the single-step modes instead.
struct Options {
    QString sweep;
    QString document;
    QString out;
    QString point;
    QString measure;
    bool slurm = false;
    bool submit = false;
    bool resume = false;
    bool dryRun = false;
    bool collect = false;
    int jobs = 0;
    int threads = 0;
    // The exact option text handed to every point. It is also what run-length.txt stores to
    // compare runs.
    QString length = QStringLiteral("--seconds=1"); // as handed to each point
    // Only seconds and frames are set here. runPoint uses them as the base of each point's render
    // settings.
    RenderSettings render;
    // Each entry is written as an "#SBATCH --name=value" line into both scripts.
    QStringList sbatch;                               // #SBATCH lines
};

// Both bounds are inclusive. value is only written when the text is a whole number within them.
bool readCount(const QString& text, int low, int high, int& value)
{
    bool ok = false;
    const int parsed = text.toInt(&ok);
    if (!ok || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

// Returns -1 to go on, else the exit code.
int parseArguments(const QStringList& arguments, Options& options)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption localRun(QStringLiteral("local"));
    const QCommandLineOption jobs(QStringLiteral("jobs"), QString(), QStringLiteral("N"));
    const QCommandLineOption resume(QStringLiteral("resume"));
    const QCommandLineOption slurm(QStringLiteral("slurm"));
    const QCommandLineOption submit(QStringLiteral("submit"));
    const QCommandLineOption partition(QStringLiteral("partition"), QString(), QStringLiteral("P"));
    const QCommandLineOption time(QStringLiteral("time"), QString(), QStringLiteral("T"));
    const QCommandLineOption mem(QStringLiteral("mem"), QString(), QStringLiteral("M"));
    const QCommandLineOption out(QStringLiteral("out"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QString(), QStringLiteral("S"));
    const QCommandLineOption frames(QStringLiteral("frames"), QString(), QStringLiteral("N"));
    const QCommandLineOption threads(QStringLiteral("threads"), QString(), QStringLiteral("N"));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"));
    const QCommandLineOption collect(QStringLiteral("collect"));
    const QCommandLineOption point(QStringLiteral("point"), QString(), QStringLiteral("DOC"));
    const QCommandLineOption measure(QStringLiteral("measure"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({localRun, jobs, resume, slurm, submit, partition, time, mem, out, seconds, frames, threads,
                       dryRun, collect, point, measure, help});
    parser.addPositionalArgument(QStringLiteral("sweep"), QString());
    parser.addPositionalArgument(QStringLiteral("document"), QString());

    if (!parser.parse(arguments))
        return fail(ExitBadArgument, parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(usage, stdout);
        return ExitOk;
    }
    // --local is the default and is only checked here for its conflict with --slurm.
    if (parser.isSet(localRun) && parser.isSet(slurm))
        return fail(ExitBadArgument, QStringLiteral("give either --local or --slurm, not both"));
    options.slurm = parser.isSet(slurm);
    options.submit = parser.isSet(submit);
    if (options.submit && !options.slurm)
        return fail(ExitBadArgument, QStringLiteral("--submit goes with --slurm"));
    // The values end up in #SBATCH lines of shell scripts, so blanks, quotes and backslashes are
    // refused. An accepted value is kept as, for example, "--time=1:00:00".
    for (const QCommandLineOption* passed : {&partition, &time, &mem}) {
        if (!parser.isSet(*passed))
            continue;
        if (!options.slurm)
            return fail(ExitBadArgument, QStringLiteral("--%1 goes with --slurm").arg(passed->names().first()));
        const QString value = parser.value(*passed);
        if (value.isEmpty() || value.contains(QRegularExpression(QStringLiteral("[\\s'\"\\\\]"))))
            return fail(ExitBadArgument, QStringLiteral("--%1 needs a value without blanks or quotes").arg(passed->names().first()));
        options.sbatch << QStringLiteral("--%1=%2").arg(passed->names().first(), value);
    }
    options.resume = parser.isSet(resume);
    options.dryRun = parser.isSet(dryRun);
    options.collect = parser.isSet(collect);
    if (parser.isSet(jobs) && !readCount(parser.value(jobs), 1, 1024, options.jobs))
        return fail(ExitBadArgument, QStringLiteral("--jobs needs a number from 1 to 1024"));
    if (parser.isSet(threads) && !readCount(parser.value(threads), 1, 1024, options.threads))
        return fail(ExitBadArgument, QStringLiteral("--threads needs a number from 1 to 1024"));
    if (parser.isSet(seconds) && parser.isSet(frames))
        return fail(ExitBadArgument, QStringLiteral("give either --frames or --seconds, not both"));
    // The parsed number is checked, but the text as typed is handed on: "--seconds 2.5" gives
    // "--seconds=2.5" for each point.
    if (parser.isSet(seconds)) {
        bool ok = false;
        options.render.seconds = parser.value(seconds).toDouble(&ok);
        if (!ok || !std::isfinite(options.render.seconds) || options.render.seconds < 0)
            return fail(ExitBadArgument, QStringLiteral("--seconds needs a number of seconds, 0 or more"));
        options.length = QStringLiteral("--seconds=") + parser.value(seconds);
    }
    // frames is only checked for being 0 or more here; each point's render checks it against the
    // model's limit.
    if (parser.isSet(frames)) {
        bool ok = false;
        options.render.frames = parser.value(frames).toLongLong(&ok);
        if (!ok || options.render.frames < 0)
            return fail(ExitBadArgument, QStringLiteral("--frames needs a whole number of frames, 0 or more"));
        options.length = QStringLiteral("--frames=") + parser.value(frames);
    }
    options.point = parser.value(point);
    options.measure = parser.value(measure);
    const QStringList positional = parser.positionalArguments();
    // The single-step modes need no sweep or results folder, so the folder default below is
    // skipped.
    if (!options.point.isEmpty() || !options.measure.isEmpty()) {
        if (!positional.isEmpty())
            return fail(ExitBadArgument, QStringLiteral("--point and --measure take no sweep file"));
        return -1;
    }
    if (positional.size() != 2)
        return fail(ExitBadArgument, QStringLiteral("give a sweep file and a document; try 'mero3k-sweep --help'"));
    options.sweep = positional[0];
    options.document = positional[1];
    // By default the folder sits beside the sweep file: "runs/room.sweep" gives
    // "runs/room-results". completeBaseName keeps earlier dots, so "room.v2.sweep" gives
    // "room.v2-results".
    options.out = parser.isSet(out) ? parser.value(out)
                                    : QFileInfo(options.sweep).dir().filePath(QFileInfo(options.sweep).completeBaseName()
                                                                              + QStringLiteral("-results"));
    // Only an explicit "--out=" can leave this empty.
    if (options.out.isEmpty())
        return fail(ExitBadArgument, QStringLiteral("--out needs a folder name"));
    return -1;
}

// ---- One point ------------------------------------------------------------

QString resultFile(const QString& folder)
{
    return folder + QStringLiteral("/result.json");
}

// Gives nullopt when result.json is missing, unreadable, over 1 MiB or refused by fromJson.
// Callers treat every such point as not run.
std::optional<Sweep::PointResult> readResult(const QString& folder)
{
    bool ok = false;
    const QByteArray bytes = readSmallFile(resultFile(folder), ok);
    return ok ? Sweep::fromJson(bytes) : std::nullopt;
}

// Runs DIR/HASH.m3k with its results going to DIR/HASH/.
int runPoint(const Options& options)
{
    // The folder is the document's name without extension next to it: "/r/abc123.m3k" uses
    // "/r/abc123".
    const QFileInfo document(options.point);
    const QString folder = document.absoluteDir().filePath(document.completeBaseName());
    // A point that succeeded before is never run again, whatever calls it. A failed one runs again
    // and its result is overwritten.
    if (const auto done = readResult(folder); done && done->status == 0) {
        std::printf("mero3k-sweep: %s is done already\n", local(document.completeBaseName()).c_str());
        return ExitOk;
    }
    if (!QDir().mkpath(folder))
        return fail(ExitWrite, QStringLiteral("cannot create the folder '%1'").arg(folder));

    QElapsedTimer clock;
    clock.start();
    Sweep::PointResult result;
    result.hash = document.completeBaseName();
    // Diagnostics are dropped; a point's output is only what parallel logs and result.json.
    Diagnostics::setSink([](std::string_view) {});
    Mero3KDoc doc;
    doc.reset();
    // A load failure is recorded in result.json with status 3 rather than ending early, so the
    // summary shows why the point failed.
    if (!doc.load(document.absoluteFilePath())) {
        result.status = ExitUnreadable;
        result.message = doc.lastError().text();
    } else if (!QDir::setCurrent(folder)) {
        result.status = ExitWrite;
        result.message = QStringLiteral("cannot enter the folder '%1'").arg(folder);
    } else {
        installStopHandlers();
        RenderSettings settings = options.render;
        // One thread unless --threads is given; runLocal and runSlurm always pass it.
        settings.threads = options.threads > 0 ? options.threads : 1;
        settings = documentRenderSettings(doc, local(document.absoluteFilePath()), settings);
        // No progress callback: parallel runs many points at once and their output goes to a log.
        const RenderResult run = renderModel(*doc.model, settings, {}, [] { return stopSignal != 0; });
        result.status = run.status;
        result.message = QString::fromStdString(run.message);
        // A stopped run still ends with RenderOk, so it is recorded as 128 + the signal, for
        // example 143 when parallel sends SIGTERM. runSweep then counts it as failed and --resume
        // runs it again.
        if (run.status == RenderOk && run.interrupted) {
            result.status = 128 + (stopSignal != 0 ? static_cast<int>(stopSignal) : SIGINT);
            result.message = QStringLiteral("stopped after %1 of %2 frames").arg(run.steps).arg(run.framesWanted);
        }
        // Only a complete run is measured, so the figures never describe a cut-short recording.
        if (result.status == RenderOk)
            result.outputs = Sweep::measureOutputs(doc);
    }
    // The wall time covers loading, rendering and measuring.
    result.seconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
    // result.json is written last, so its presence marks the point as finished. A point killed
    // before this has no result and runs again without --resume.
    if (!writeFile(resultFile(folder), Sweep::toJson(result)))
        return fail(ExitWrite, QStringLiteral("cannot write '%1'").arg(resultFile(folder)));
    if (result.status != 0)
        std::fprintf(stderr, "mero3k-sweep: point %s failed (%d): %s\n", local(result.hash).c_str(), result.status,
                     local(result.message).c_str());
    // The status becomes the process's exit status, which parallel records in its job log.
    return result.status;
}

// Reads the first channel of the file and prints one row per octave band of Measure::kOctaveBands.
// A value that could not be measured prints as NaN.
int measureFile(const QString& file)
{
    std::vector<double> signal;
    double rate = 0;
    std::string error;
    if (!Measure::readChannel(local(file), 0, signal, rate, error))
        return fail(ExitUnreadable, QString::fromStdString(error));
    const auto shown = [](const std::optional<double>& value) {
        return value ? QString::number(*value, 'f', 3) : QStringLiteral("NaN");
    };
    std::printf("band_hz t20_s t30_s\n");
    for (const int band : Measure::kOctaveBands) {
        const Measure::Reverberation r = Measure::reverberation(signal, rate, band);
        std::printf("%d %s %s\n", band, local(shown(r.t20)).c_str(), local(shown(r.t30)).c_str());
    }
    return ExitOk;
}

// ---- The sweep -------------------------------------------------------------

struct Run {
    Sweep::Plan plan;
    std::vector<Sweep::Point> points;
    // Two points whose values give identical bytes share one hash, so the document is written and
    // run only once.
    QStringList unique;                  // hashes in point order, each once
    // Made absolute in runSweep, so every path built from it stays valid after runPoint changes
    // directory.
    QDir out;
};

QString documentOf(const Run& run, const QString& hash)
{
    return run.out.absoluteFilePath(hash + QStringLiteral(".m3k"));
}

QString folderOf(const Run& run, const QString& hash)
{
    return run.out.absoluteFilePath(hash);
}

// results has one entry per point, so a shared hash repeats its result in each of its rows.
// results.jsonl gets one line per unique hash that has a result. A point without a result counts
// as failed, so the return is 1 until every point succeeded.
int writeSummary(const Run& run)
{
    std::vector<std::optional<Sweep::PointResult>> results;
    QByteArray lines;
    for (const Sweep::Point& point : run.points)
        results.push_back(readResult(folderOf(run, point.hash)));
    for (const QString& hash : run.unique)
        if (const auto result = readResult(folderOf(run, hash)))
            lines += Sweep::toJson(*result);
    if (!writeFile(run.out.filePath(QStringLiteral("summary.csv")), Sweep::summaryCsv(run.plan, run.points, results))
        || !writeFile(run.out.filePath(QStringLiteral("results.jsonl")), lines))
        return fail(ExitWrite, QStringLiteral("cannot write the summary in '%1'").arg(run.out.path()));
    int done = 0, failed = 0;
    for (const auto& result : results)
        (result && result->status == 0 ? done : failed) += 1;
    std::printf("mero3k-sweep: %d of %zu points done, %d failed or not run; summary: %s\n", done, run.points.size(),
                failed, local(run.out.filePath(QStringLiteral("summary.csv"))).c_str());
    return failed == 0 ? ExitOk : ExitPointsFailed;
}

// Minutes and seconds with no hours field: 125.4 s gives "2:05", and 3700 s gives "61:40".
QString timeText(double seconds)
{
    const long long s = std::llround(seconds);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

int runLocal(const Run& run, const QStringList& toRun, const Options& options)
{
    const QString parallel = QStandardPaths::findExecutable(QStringLiteral("parallel"));
    if (parallel.isEmpty())
        return fail(ExitTool, QStringLiteral("GNU parallel is needed to run points here (Debian package \"parallel\")"));
    // hardware_concurrency may return 0, and the max keeps at least one core.
    const int cores = std::max(1U, std::thread::hardware_concurrency());
    const int jobs = options.jobs > 0 ? options.jobs : cores;
    // Spreads the cores over the jobs: 16 cores with 4 jobs gives 4 threads each. With more jobs
    // than cores it gives 1.
    const int threads = options.threads > 0 ? options.threads : std::max(1, cores / jobs);

    // jobs.txt lists the absolute path of each document to run, one per line. "::::" makes
    // parallel read its arguments from that file and put each one where {} stands.
    QByteArray list;
    for (const QString& hash : toRun)
        list += documentOf(run, hash).toUtf8() + '\n';
    const QString jobsFile = run.out.absoluteFilePath(QStringLiteral("jobs.txt"));
    if (!writeFile(jobsFile, list))
        return fail(ExitWrite, QStringLiteral("cannot write '%1'").arg(jobsFile));

    const QString command = shellQuoted(QCoreApplication::applicationFilePath()) + QStringLiteral(" --point {} ")
        + options.length + QStringLiteral(" --threads=%1").arg(threads);
    // The job log keeps every attempt of every run ("+" appends).
    const QStringList arguments = {parallel, QStringLiteral("--jobs"), QString::number(jobs),
                                   QStringLiteral("--joblog"), QStringLiteral("+") + run.out.absoluteFilePath(QStringLiteral("sweep.joblog")),
                                   QStringLiteral("--halt"), QStringLiteral("never"), command,
                                   QStringLiteral("::::"), jobsFile};
    // storage owns the strings, and argv only points into them, so storage must outlive the spawn
    // call.
    std::vector<std::string> storage;
    for (const QString& argument : arguments)
        storage.push_back(local(argument));
    std::vector<char*> argv;
    for (std::string& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    // What the points print goes to a log; the terminal shows progress.
    const std::string log = local(run.out.absoluteFilePath(QStringLiteral("parallel.log")));
    // The child's stdin is /dev/null. Its stdout is appended to parallel.log and stderr is
    // duplicated onto it, so the terminal shows only the progress line.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    // Installed before spawning, so a Ctrl-C that comes while parallel starts is already seen by
    // the loop below.
    installStopHandlers();
    // posix_spawn returns an error number rather than setting errno, which is why that value is
    // passed to strerror.
    const int spawned = posix_spawn(&child, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        return fail(ExitTool, QStringLiteral("cannot start GNU parallel: %1").arg(QString::fromLocal8Bit(std::strerror(spawned))));

    const bool progress = isatty(STDERR_FILENO);
    QElapsedTimer clock;
    clock.start();
    bool forwarded = false;
    int status = 0;
    // Polls every 200 ms without blocking, so the loop can forward a stop and redraw progress. It
    // ends when the child has been collected, or when waitpid fails for a reason other than an
    // interrupted call.
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR))
            break;
        // The signal is forwarded only once, however often Ctrl-C is pressed.
        if (stopSignal != 0 && !forwarded) {
            // Parallel stops its running points with SIGTERM (they close
            // their files after the current block) and starts no more.
            kill(child, SIGINT);
            forwarded = true;
        }
        // Progress counts result files. That only works because runSweep removed the old results
        // of the points in toRun. Estimate: 60 s for 3 of 10 points gives 60 / 3 × 7 = 140 s,
        // shown "2:20".
        if (progress) {
            int done = 0, failed = 0;
            for (const QString& hash : toRun)
                if (const auto result = readResult(folderOf(run, hash)))
                    (result->status == 0 ? done : failed) += 1;
            const int finished = done + failed;
            const double elapsed = static_cast<double>(clock.elapsed()) / 1000.0;
            const QString left = finished > 0 ? timeText(elapsed / finished * (toRun.size() - finished))
                                              : QStringLiteral("?");
            std::fprintf(stderr, "\rmero3k-sweep: %d / %lld points, %d failed, %s left   ", finished,
                         static_cast<long long>(toRun.size()), failed, local(left).c_str());
            std::fflush(stderr);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (progress)
        std::fputc('\n', stderr);
    // Only exit 255 with no stop is treated as parallel itself failing. Other statuses are left to
    // writeSummary, which counts failed points from their result files.
    if (stopSignal == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 255)
        return fail(ExitTool, QStringLiteral("GNU parallel failed; see %1").arg(QString::fromStdString(log)));
    return ExitOk;
}

// The lines both Slurm scripts start with: shell, job name, output file pattern, then the user's
// --partition, --time and --mem lines.
QString sbatchHeader(const Options& options, const QString& name, const QString& outputPattern)
{
    QString text = QStringLiteral("#!/bin/bash\n#SBATCH --job-name=%1\n#SBATCH --output=%2\n").arg(name, outputPattern);
    for (const QString& line : options.sbatch)
        text += QStringLiteral("#SBATCH %1\n").arg(line);
    return text;
}

int runSlurm(const Run& run, const QStringList& toRun, const Options& options)
{
    // With nothing to submit, the summary is written at once from the existing results.
    if (toRun.isEmpty()) {
        std::printf("mero3k-sweep: every point is done already; nothing to submit\n");
        return writeSummary(run);
    }
    const QString slurm = run.out.absoluteFilePath(QStringLiteral("slurm"));
    if (!QDir().mkpath(slurm))
        return fail(ExitWrite, QStringLiteral("cannot create '%1'").arg(slurm));
    QByteArray list;
    for (const QString& hash : toRun)
        list += documentOf(run, hash).toUtf8() + '\n';
    const QString points = slurm + QStringLiteral("/points.txt");
    const QString self = shellQuoted(QCoreApplication::applicationFilePath());
    // One thread per task unless --threads is given. The same number is asked of Slurm as CPUs per
    // task.
    const int threads = options.threads > 0 ? options.threads : 1;

    QString array = sbatchHeader(options, QStringLiteral("mero3k-sweep"), slurm + QStringLiteral("/point-%A_%a.out"));
    array += QStringLiteral("#SBATCH --cpus-per-task=%1\n").arg(threads);
    // One array task per point to run, numbered from 0: ten points give "--array=0-9".
    array += QStringLiteral("#SBATCH --array=0-%1\n").arg(toRun.size() - 1);
    // Task n reads line n + 1 of points.txt, so task 0 runs the first document. exec replaces the
    // shell, so the task's exit status is the point's own.
    array += QStringLiteral("# One point per task: line SLURM_ARRAY_TASK_ID + 1 of points.txt.\nset -eu\n")
        + QStringLiteral("document=$(sed -n \"$((SLURM_ARRAY_TASK_ID + 1))p\" %1)\n").arg(shellQuoted(points))
        + QStringLiteral("exec %1 --point \"$document\" %2 --threads=%3\n").arg(self, options.length).arg(threads);

    QString collect = sbatchHeader(options, QStringLiteral("mero3k-sweep-collect"), slurm + QStringLiteral("/collect-%j.out"));
    // The collect job runs this program again with --collect and absolute paths, so it works from
    // whatever directory Slurm starts it in. --collect also passes the run-length check.
    collect += QStringLiteral("# Writes summary.csv once the array is over.\nexec %1 --collect --out %2 %3 %4\n")
                   .arg(self, shellQuoted(run.out.absolutePath()),
                        shellQuoted(QFileInfo(options.sweep).absoluteFilePath()),
                        shellQuoted(QFileInfo(options.document).absoluteFilePath()));

    const QString arrayFile = slurm + QStringLiteral("/array.sbatch");
    const QString collectFile = slurm + QStringLiteral("/collect.sbatch");
    if (!writeFile(points, list) || !writeFile(arrayFile, array.toUtf8()) || !writeFile(collectFile, collect.toUtf8()))
        return fail(ExitWrite, QStringLiteral("cannot write the scripts in '%1'").arg(slurm));
    // Adds the owner's execute bit to the permissions the files already have.
    QFile::setPermissions(arrayFile, QFile::permissions(arrayFile) | QFileDevice::ExeOwner);
    QFile::setPermissions(collectFile, QFile::permissions(collectFile) | QFileDevice::ExeOwner);
    std::printf("mero3k-sweep: wrote %s (%lld points) and %s\n", local(arrayFile).c_str(),
                static_cast<long long>(toRun.size()), local(collectFile).c_str());
    if (!options.submit) {
        std::printf("mero3k-sweep: submit with: sbatch %s, then sbatch --dependency=afterany:JOB %s\n",
                    local(arrayFile).c_str(), local(collectFile).c_str());
        return ExitOk;
    }
    // Runs sbatch through popen, with each argument quoted, and reads at most 255 bytes. With
    // --parsable, sbatch prints the job id, possibly followed by ";cluster", so the text before
    // ';' is kept. It succeeds only on exit status 0 and a numeric id.
    const auto sbatch = [](const QStringList& arguments, QString& job) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("sbatch"));
        if (program.isEmpty())
            return false;
        QString command = shellQuoted(program);
        for (const QString& argument : arguments)
            command += u' ' + shellQuoted(argument);
        FILE* pipe = popen(local(command).c_str(), "r");
        if (!pipe)
            return false;
        char buffer[256] = {};
        const size_t got = std::fread(buffer, 1, sizeof buffer - 1, pipe);
        const int status = pclose(pipe);
        job = QString::fromLocal8Bit(buffer, static_cast<qsizetype>(got)).trimmed().section(u';', 0, 0);
        bool number = false;
        job.toLongLong(&number);
        return status == 0 && number;
    };
    QString arrayJob, collectJob;
    if (!sbatch({QStringLiteral("--parsable"), arrayFile}, arrayJob))
        return fail(ExitTool, QStringLiteral("sbatch did not take %1").arg(arrayFile));
    // afterany starts the collect job once every array task has ended, failed or not, so the
    // summary also lists the failures.
    if (!sbatch({QStringLiteral("--parsable"), QStringLiteral("--dependency=afterany:") + arrayJob, collectFile}, collectJob))
        return fail(ExitTool, QStringLiteral("sbatch did not take %1").arg(collectFile));
    std::printf("mero3k-sweep: submitted job array %s and collect job %s; the summary will be %s\n",
                local(arrayJob).c_str(), local(collectJob).c_str(),
                local(run.out.absoluteFilePath(QStringLiteral("summary.csv"))).c_str());
    return ExitOk;
}

int runSweep(const Options& options)
{
    bool ok = false;
    const QByteArray sweepText = readSmallFile(options.sweep, ok);
    if (!ok)
        return fail(ExitBadArgument, QStringLiteral("cannot read the sweep file '%1'").arg(options.sweep));
    Run run;
    QString error;
    if (!Sweep::parse(QString::fromUtf8(sweepText), options.sweep, run.plan, error))
        return fail(ExitBadArgument, error);
    {
        Mero3KDoc doc;
        doc.reset();
        if (!doc.load(options.document))
            return fail(ExitUnreadable, QStringLiteral("cannot read the document: ") + doc.lastError().text());
    }
    // derive only reports refused values; the sweep file itself was checked by parse above.
    if (!Sweep::derive(run.plan, options.sweep, options.document, run.points, error))
        return fail(ExitBadArgument, error);

    if (!QDir().mkpath(options.out))
        return fail(ExitWrite, QStringLiteral("cannot create the results folder '%1'").arg(options.out));
    run.out = QDir(QFileInfo(options.out).absoluteFilePath());

    // Results are only comparable at one run length.
    const QString lengthFile = run.out.filePath(QStringLiteral("run-length.txt"));
    const QByteArray length = options.length.toUtf8() + '\n';
    bool lengthKnown = false;
    const QByteArray before = readSmallFile(lengthFile, lengthKnown);
    if (lengthKnown && before != length && !options.collect)
        return fail(ExitBadArgument, QStringLiteral("the results in '%1' were made with %2; give the same or another --out")
                                         .arg(run.out.path(), QString::fromUtf8(before.trimmed())));

    // Each distinct document is written once. readSmallFile gives empty bytes for a missing file,
    // so a document is only written when it is new or its bytes differ, and unchanged files keep
    // their time stamps.
    QSet<QString> seen;
    for (const Sweep::Point& point : run.points) {
        if (seen.contains(point.hash))
            continue;
        seen.insert(point.hash);
        run.unique << point.hash;
        const QString name = documentOf(run, point.hash);
        if (readSmallFile(name, ok) != point.document && !writeFile(name, point.document))
            return fail(ExitWrite, QStringLiteral("cannot write '%1'").arg(name));
    }
    // points.tsv maps each point number to its hash and values, one column per sweep line in file
    // order.
    QByteArray table = "point\thash";
    for (const Sweep::Line& line : run.plan.lines)
        table += '\t' + line.path.toUtf8();
    table += '\n';
    for (size_t p = 0; p < run.points.size(); ++p)
        table += QByteArray::number(static_cast<qulonglong>(p)) + '\t' + run.points[p].hash.toUtf8() + '\t'
            + run.points[p].values.join(u'\t').toUtf8() + '\n';
    if (!writeFile(run.out.filePath(QStringLiteral("points.tsv")), table))
        return fail(ExitWrite, QStringLiteral("cannot write in '%1'").arg(run.out.path()));

    // --collect stops after the documents and points.tsv: it runs nothing and writes no run-length
    // file.
    if (options.collect)
        return writeSummary(run);
    // The run length is recorded only the first time, and not by a dry run, which runs nothing.
    if (!lengthKnown && !options.dryRun && !writeFile(lengthFile, length))
        return fail(ExitWrite, QStringLiteral("cannot write '%1'").arg(lengthFile));

    // A point without a result is run. A failed one runs only with --resume and is otherwise
    // counted. One with status 0 is skipped.
    QStringList toRun;
    int failedBefore = 0;
    for (const QString& hash : run.unique) {
        const auto result = readResult(folderOf(run, hash));
        if (!result) {
            toRun << hash;
        } else if (result->status != 0) {
            if (options.resume)
                toRun << hash;
            else
                ++failedBefore;
        }
    }
    std::printf("mero3k-sweep: %zu points (%lld documents), %lld to run%s\n", run.points.size(),
                static_cast<long long>(run.unique.size()), static_cast<long long>(toRun.size()),
                failedBefore > 0 ? local(QStringLiteral(", %1 failed before (--resume runs them again)").arg(failedBefore)).c_str() : "");
    // The dry run lists the documents that would run, after the documents, points.tsv and counts
    // are written.
    if (options.dryRun) {
        for (const QString& hash : toRun)
            std::printf("%s\n", local(documentOf(run, hash)).c_str());
        return ExitOk;
    }
    // Slurm keeps old results: the summary is written later by the collect job, and runPoint skips
    // points that succeeded.
    if (options.slurm)
        return runSlurm(run, toRun, options);

    // A retried point starts without its old result, so that progress counts it when it ends.
    for (const QString& hash : toRun)
        QFile::remove(resultFile(folderOf(run, hash)));
    // With nothing to run, parallel is not started and the summary is written straight away.
    int code = toRun.isEmpty() ? ExitOk : runLocal(run, toRun, options);
    if (code != ExitOk)
        return code;
    code = writeSummary(run);
    // Once stopped, the exit is 130 even though a summary of the finished points was written.
    if (stopSignal != 0) {
        std::fprintf(stderr, "mero3k-sweep: stopped; run the same command with --resume to go on\n");
        return ExitInterrupted;
    }
    return code;
}

} // namespace

// QCoreApplication supplies the arguments and applicationFilePath, which the written commands use
// to call this program again.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    Options options;
    const int parsed = parseArguments(QCoreApplication::arguments(), options);
    if (parsed >= 0)
        return parsed;
    // --measure is checked before --point, and parseArguments already refused positional arguments
    // with either mode.
    if (!options.measure.isEmpty())
        return measureFile(options.measure);
    if (!options.point.isEmpty())
        return runPoint(options);
    return runSweep(options);
}
