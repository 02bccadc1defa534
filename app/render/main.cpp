// mero3k-render: runs a model without any display and writes its output
// points' sound files.

#include "Diagnostics.h"
#include "DocumentRender.h"
#include "Mero3KDoc.h"
#include "Renderer.h"
#include "SimulationModel.h"

#include <QCommandLineParser>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const usage =
    "Usage: mero3k-render [options] [MODEL]\n"
    "Runs a Mero3K model (.m3k document or legacy .mbr model; the default\n"
    "document when none is named) without a display and writes the sound\n"
    "files of its output points. Options take their value as --seconds 2 or\n"
    "--seconds=2.\n"
    "\n"
    "Options:\n"
    "  --frames N       run N calculated frames (time steps)\n"
    "  --seconds S      run S seconds of simulated time (default 1)\n"
    "  --threads N      step the model on N threads (default: all cores)\n"
    "  --keep-rate      keep the sample rate when it is too low for the highest\n"
    "                   frequency (by default it is raised to avoid aliasing)\n"
    "  --set PATH=VALUE set one value of the document by its element path, as the\n"
    "                   file-format page names it (model/boundary/left=0.7; an\n"
    "                   excitation or output by its number: model/output/0/point/x=2.5);\n"
    "                   may be given several times, applied in order\n"
    "  --save-as FILE   write the model as a document to FILE and exit\n"
    "  --matlab FILE    write the field after the last step as a Matlab script\n"
    "  --no-plot        with --matlab: the script holds the data only, no plotting\n"
    "                   commands, so Octave loads it without a display:\n"
    "                   octave-cli --no-window-system --eval \"source('FILE')\"\n"
    "  --strict         refuse a model whose document gives warnings\n"
    "  --quiet          print nothing but errors\n"
    "  --verbose        also print the engine's diagnostic lines\n"
    "  -h, --help       show this text and exit\n"
    "  -v, --version    show the version and exit\n"
    "\n"
    "Excitations and outputs are numbered as the document numbers them, from 0.\n"
    "Ctrl-C (or SIGTERM) stops after the current block and closes the sound\n"
    "files with the frames done.\n"
    "\n"
    "Exit codes: 0 success, 2 bad argument, 3 model not readable (or, with\n"
    "--strict, not free of warnings), 4 run could not be prepared, 5 file could\n"
    "not be written, 130 interrupted (SIGINT), 143 terminated (SIGTERM).\n";

struct Options {
    RenderSettings settings;
    std::string model;
    std::string saveAs;
    QStringList assignments;         // --set, in the order given
    bool quiet = false;
    bool noPlot = false;
    bool verbose = false;
    bool strict = false;
};

// Set by the signal handler, read between blocks.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal(int signal)
{
    stopSignal = signal;
    // A second signal of the same kind ends the program at once.
    std::signal(signal, SIG_DFL);
}

void installStopHandlers()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int badArgument(const std::string& message)
{
    std::fprintf(stderr, "mero3k-render: %s\nTry 'mero3k-render --help'.\n", message.c_str());
    return RenderBadArgument;
}

bool parseCount(const std::string& text, long long& value)
{
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || parsed < 0)
        return false;
    value = parsed;
    return true;
}

bool parseSeconds(const std::string& text, double& value)
{
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(parsed) || parsed < 0.0)
        return false;
    value = parsed;
    return true;
}

std::string local(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

// Returns -1 to go on, else the exit code.
int parseArguments(int argc, char** argv, Options& options)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption frames(QStringLiteral("frames"), QString(), QStringLiteral("N"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QString(), QStringLiteral("S"));
    const QCommandLineOption threads(QStringLiteral("threads"), QString(), QStringLiteral("N"));
    const QCommandLineOption keepRate(QStringLiteral("keep-rate"));
    const QCommandLineOption set(QStringLiteral("set"), QString(), QStringLiteral("PATH=VALUE"));
    const QCommandLineOption saveAs(QStringLiteral("save-as"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption matlab(QStringLiteral("matlab"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption noPlot(QStringLiteral("no-plot"));
    const QCommandLineOption strict(QStringLiteral("strict"));
    const QCommandLineOption quiet(QStringLiteral("quiet"));
    const QCommandLineOption verbose(QStringLiteral("verbose"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOptions({frames, seconds, threads, keepRate, set, saveAs, matlab, noPlot, strict, quiet, verbose, help,
                       version});
    parser.addPositionalArgument(QStringLiteral("model"), QString());

    if (!parser.parse(arguments))
        return badArgument(local(parser.errorText()));
    if (parser.isSet(help)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("mero3k-render %s\n", MERO3K_VERSION);
        return 0;
    }

    if (parser.isSet(frames) && !parseCount(local(parser.value(frames)), options.settings.frames))
        return badArgument("--frames needs a whole number of frames, 0 or more");
    if (options.settings.frames > SimulationModel::kMaxSteps)
        return badArgument("--frames " + std::to_string(options.settings.frames) + " is longer than the longest run, "
                           + std::to_string(SimulationModel::kMaxSteps) + " frames");
    if (parser.isSet(seconds) && !parseSeconds(local(parser.value(seconds)), options.settings.seconds))
        return badArgument("--seconds needs a number of seconds, 0 or more");
    if (parser.isSet(threads)) {
        long long count = 0;
        if (!parseCount(local(parser.value(threads)), count) || count < 1 || count > 1024)
            return badArgument("--threads needs a number of threads from 1 to 1024");
        options.settings.threads = static_cast<int>(count);
    }
    options.settings.keepRate = parser.isSet(keepRate);
    if (parser.isSet(saveAs)) {
        options.saveAs = local(parser.value(saveAs));
        if (options.saveAs.empty())
            return badArgument("--save-as needs a file name");
    }
    options.assignments = parser.values(set);
    if (parser.isSet(matlab)) {
        options.settings.matlabFile = local(parser.value(matlab));
        if (options.settings.matlabFile.empty())
            return badArgument("--matlab needs a file name");
    }
    options.noPlot = parser.isSet(noPlot);
    if (options.noPlot && !parser.isSet(matlab))
        return badArgument("--no-plot goes with --matlab FILE");
    options.strict = parser.isSet(strict);
    options.quiet = parser.isSet(quiet);
    options.verbose = parser.isSet(verbose);

    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return badArgument("only one model can be run at a time");
    if (!positional.isEmpty())
        options.model = local(positional.first());

    if (parser.isSet(frames) && parser.isSet(seconds))
        return badArgument("give either --frames or --seconds, not both");
    if (options.quiet && options.verbose)
        return badArgument("--quiet and --verbose exclude each other");
    return -1;
}

// Why `name` cannot be written, or empty when it can. A missing file is
// created and removed again; an existing one is opened for appending and
// closed untouched, so the check leaves no trace.
std::string unwritable(const std::string& name)
{
    struct stat status {};
    if (stat(name.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode))
            return "it is not a regular file";
        const int fd = open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0)
            return std::strerror(errno);
        close(fd);
        return {};
    }
    if (errno != ENOENT)
        return std::strerror(errno);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::strerror(errno);
    close(fd);
    unlink(name.c_str());
    return {};
}

void showProgress(double fraction)
{
    const int width = 40;
    const int filled = static_cast<int>(fraction * width + 0.5);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(width - filled), '.');
    std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), static_cast<int>(fraction * 100 + 0.5));
    if (fraction >= 1.0)
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::string joinedFiles(const RenderResult& result)
{
    std::string files;
    for (const std::string& file : result.files)
        files += (files.empty() ? "" : ", ") + file;
    return files.empty() ? "none" : files;
}

std::string outputName(const RenderedOutput& output)
{
    std::string name = "output " + std::to_string(output.number);
    if (!output.fileName.empty())
        return name + " (\"" + output.fileName + "\")";
    if (output.joinedTo >= 0)
        return name + " (a channel of output " + std::to_string(output.joinedTo) + "'s file)";
    return name;
}

// The lines after the summary: what the run changed or what its files show
// that the user would otherwise only hear.
void printNotes(const RenderResult& result)
{
    if (result.outputs.empty())
        std::fprintf(stderr, "mero3k-render: warning: the model has no output points, so there is nothing to write; "
                             "add one in the Output dialog or in the document's <output> section\n");
    if (result.rateChanged)
        std::printf("mero3k-render: the sample rate was raised from %g to %g frames per second to avoid aliasing\n",
                    result.documentRate, result.sampleRate);
    for (const RenderedOutput& output : result.outputs) {
        if (output.silent)
            std::printf("mero3k-render: %s: every sample is 0\n", outputName(output).c_str());
        if (output.clippedSamples > 0)
            std::printf("mero3k-render: %s: %lld samples clipped at full scale\n", outputName(output).c_str(),
                        output.clippedSamples);
    }
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    const int parsed = parseArguments(argc, argv, options);
    if (parsed >= 0)
        return parsed;

    // Destinations named on the command line are checked before anything runs.
    for (const std::string* destination : {&options.saveAs, &options.settings.matlabFile}) {
        if (destination->empty())
            continue;
        const std::string why = unwritable(*destination);
        if (!why.empty()) {
            std::fprintf(stderr, "mero3k-render: cannot write '%s': %s\n", destination->c_str(), why.c_str());
            return RenderWriteFailed;
        }
    }

    if (!options.verbose)
        Diagnostics::setSink([](std::string_view) {});

    Mero3KDoc document;
    document.reset();
    if (!options.model.empty() && !document.load(QFile::decodeName(options.model.c_str()))) {
        std::fprintf(stderr, "mero3k-render: cannot read the model '%s': %s\n", options.model.c_str(),
                     local(document.lastError().text()).c_str());
        return RenderUnreadableModel;
    }
    if (!options.quiet || options.strict) {
        for (const DocumentWarning& warning : document.warnings())
            std::fprintf(stderr, "mero3k-render: warning: %s\n", local(document.warningText(warning)).c_str());
    }
    if (options.strict && !document.warnings().isEmpty()) {
        std::fprintf(stderr, "mero3k-render: the model '%s' gives %lld warning(s); --strict refuses it\n",
                     options.model.c_str(), static_cast<long long>(document.warnings().size()));
        return RenderUnreadableModel;
    }

    // A value the reader would not take is a wrong argument, not a broken model.
    for (const QString& assignment : options.assignments) {
        const QString why = document.setValue(assignment);
        if (!why.isEmpty())
            return badArgument("--set " + local(why));
    }

    if (!options.saveAs.empty()) {
        if (!document.saveAs(QFile::decodeName(options.saveAs.c_str()))) {
            std::fprintf(stderr, "mero3k-render: cannot write '%s': %s\n", options.saveAs.c_str(),
                         local(document.lastError().text()).c_str());
            return RenderWriteFailed;
        }
        if (!options.quiet)
            std::printf("mero3k-render: wrote %s\n", options.saveAs.c_str());
        return RenderOk;
    }

    // The model's rate gives the frames of --seconds; the longest run is
    // refused before anything is prepared or written.
    if (options.settings.frames < 0) {
        const double rate = document.model->sampleRate;
        const double longest = static_cast<double>(SimulationModel::kMaxSteps) / rate;
        if (std::round(options.settings.seconds * rate) > static_cast<double>(SimulationModel::kMaxSteps)) {
            char message[200];
            std::snprintf(message, sizeof message,
                          "--seconds %g is longer than the longest run, %lld frames: %.0f seconds at this model's "
                          "%g frames per second",
                          options.settings.seconds, SimulationModel::kMaxSteps, std::floor(longest), rate);
            return badArgument(message);
        }
    }

    options.settings = documentRenderSettings(document, options.model, options.settings);
    options.settings.matlabPlotting = options.settings.matlabPlotting && !options.noPlot;

    installStopHandlers();
    const bool progress = !options.quiet && isatty(STDERR_FILENO);
    const RenderResult result = renderModel(*document.model, options.settings,
                                            progress ? RenderProgress(showProgress) : RenderProgress(),
                                            [] { return stopSignal != 0; });
    if (result.status != RenderOk) {
        std::fprintf(stderr, "mero3k-render: %s\n", result.message.c_str());
        return result.status;
    }

    if (result.interrupted) {
        const int caught = stopSignal != 0 ? static_cast<int>(stopSignal) : SIGINT;
        if (progress)
            std::fputc('\n', stderr);
        std::fprintf(stderr,
                     "mero3k-render: %s after %lld of %lld frames; the sound files hold those frames: %s\n",
                     caught == SIGTERM ? "terminated" : "interrupted", result.steps, result.framesWanted,
                     joinedFiles(result).c_str());
        if (!options.settings.matlabFile.empty())
            std::fprintf(stderr, "mero3k-render: the Matlab file '%s' was not written\n",
                         options.settings.matlabFile.c_str());
        return 128 + caught;
    }

    if (!options.quiet) {
        std::printf("mero3k-render: %d harmonics, %lld steps, %.3f s preparation, %.3f s wall time, "
                    "real-time factor %.3f, files written: %s\n",
                    result.harmonics, result.steps, result.prepareSeconds, result.wallSeconds,
                    result.realTimeFactor, joinedFiles(result).c_str());
        printNotes(result);
    }
    return RenderOk;
}
