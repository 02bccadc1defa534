// mero3k-render: runs a model without any display and writes its output
// points' sound files.

#include "Diagnostics.h"
#include "Mero3KDoc.h"
#include "Renderer.h"
#include "SimulationModel.h"

#include <QString>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

const char* const usage =
    "Usage: mero3k-render [options] [MODEL]\n"
    "Runs a Mero3K model (.m3k document or legacy .mbr model; the default\n"
    "document when none is named) without a display and writes the sound\n"
    "files of its output points.\n"
    "\n"
    "Options:\n"
    "  --frames N       run N calculated frames (time steps)\n"
    "  --seconds S      run S seconds of simulated time (default 1)\n"
    "  --threads N      step the model on N threads (default: all cores)\n"
    "  --keep-rate      keep the sample rate when it is too low for the highest\n"
    "                   frequency (by default it is raised to avoid aliasing)\n"
    "  --save-as FILE   write the model as a document to FILE and exit\n"
    "  --matlab FILE    write the field after the last step as a Matlab script\n"
    "  --quiet          print nothing but errors\n"
    "  --verbose        also print the engine's diagnostic lines\n"
    "  --help           show this text and exit\n"
    "  --version        show the version and exit\n"
    "\n"
    "Exit codes: 0 success, 2 bad argument, 3 model not readable,\n"
    "4 run could not be prepared, 5 file could not be written.\n";

struct Options {
    RenderSettings settings;
    bool framesGiven = false;
    bool secondsGiven = false;
    std::string model;
    std::string saveAs;
    bool quiet = false;
    bool verbose = false;
};

int badArgument(const std::string& message)
{
    std::fprintf(stderr, "mero3k-render: %s\nTry 'mero3k-render --help'.\n", message.c_str());
    return RenderBadArgument;
}

bool parseCount(const char* text, long long& value)
{
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || parsed < 0)
        return false;
    value = parsed;
    return true;
}

bool parseSeconds(const char* text, double& value)
{
    errno = 0;
    char* end = nullptr;
    const double parsed = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(parsed) || parsed < 0.0)
        return false;
    value = parsed;
    return true;
}

// Returns -1 to go on, else the exit code.
int parseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (argument == "--help" || argument == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("mero3k-render %s\n", MERO3K_VERSION);
            return 0;
        }
        if (argument == "--frames") {
            const char* text = value();
            if (!text || !parseCount(text, options.settings.frames))
                return badArgument("--frames needs a whole number of frames, 0 or more");
            options.framesGiven = true;
        } else if (argument == "--seconds") {
            const char* text = value();
            if (!text || !parseSeconds(text, options.settings.seconds))
                return badArgument("--seconds needs a number of seconds, 0 or more");
            options.secondsGiven = true;
        } else if (argument == "--threads") {
            const char* text = value();
            long long threads = 0;
            if (!text || !parseCount(text, threads) || threads < 1 || threads > 1024)
                return badArgument("--threads needs a number of threads from 1 to 1024");
            options.settings.threads = static_cast<int>(threads);
        } else if (argument == "--keep-rate") {
            options.settings.keepRate = true;
        } else if (argument == "--save-as") {
            const char* text = value();
            if (!text || !*text)
                return badArgument("--save-as needs a file name");
            options.saveAs = text;
        } else if (argument == "--matlab") {
            const char* text = value();
            if (!text || !*text)
                return badArgument("--matlab needs a file name");
            options.settings.matlabFile = text;
        } else if (argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "--verbose") {
            options.verbose = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return badArgument("unknown option '" + argument + "'");
        } else if (options.model.empty()) {
            options.model = argument;
        } else {
            return badArgument("only one model can be run at a time");
        }
    }
    if (options.framesGiven && options.secondsGiven)
        return badArgument("give either --frames or --seconds, not both");
    if (options.quiet && options.verbose)
        return badArgument("--quiet and --verbose exclude each other");
    return -1;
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

} // namespace

int main(int argc, char** argv)
{
    Options options;
    const int parsed = parseArguments(argc, argv, options);
    if (parsed >= 0)
        return parsed;

    if (!options.verbose)
        Diagnostics::setSink([](std::string_view) {});

    Mero3KDoc document;
    document.reset();
    if (!options.model.empty() && !document.load(QString::fromLocal8Bit(options.model.c_str()))) {
        std::fprintf(stderr, "mero3k-render: cannot read the model '%s': %s\n", options.model.c_str(),
                     document.lastError().text().toLocal8Bit().constData());
        return RenderUnreadableModel;
    }

    if (!options.saveAs.empty()) {
        if (!document.saveAs(QString::fromLocal8Bit(options.saveAs.c_str()))) {
            std::fprintf(stderr, "mero3k-render: cannot write '%s': %s\n", options.saveAs.c_str(),
                         document.lastError().text().toLocal8Bit().constData());
            return RenderWriteFailed;
        }
        if (!options.quiet)
            std::printf("mero3k-render: wrote %s\n", options.saveAs.c_str());
        return RenderOk;
    }

    const DocumentSettings& settings = document.settings;
    options.settings.resolution = settings.net.resolution;
    options.settings.aspectRatio = settings.net.aspectratio;
    options.settings.excitationBufferLength = settings.general.bufflength.excitation;
    options.settings.outputBufferLength = settings.general.bufflength.output;
    options.settings.matlabComments = settings.exportfile.comments;
    options.settings.matlabPlotting = settings.exportfile.plotting;

    const bool progress = !options.quiet && isatty(STDERR_FILENO);
    const RenderResult result = renderModel(*document.model, options.settings,
                                            progress ? RenderProgress(showProgress) : RenderProgress());
    if (result.status != RenderOk) {
        std::fprintf(stderr, "mero3k-render: %s\n", result.message.c_str());
        return result.status;
    }
    if (result.rateChanged && !options.quiet)
        std::fprintf(stderr, "mero3k-render: the sample rate was raised to %g frames per second to avoid aliasing\n",
                     result.sampleRate);

    if (!options.quiet) {
        std::string files;
        for (const std::string& file : result.files)
            files += (files.empty() ? "" : ", ") + file;
        std::printf("mero3k-render: %d harmonics, %lld steps, %.3f s wall time, real-time factor %.3f, files written: %s\n",
                    result.harmonics, result.steps, result.wallSeconds, result.realTimeFactor,
                    files.empty() ? "none" : files.c_str());
    }
    return RenderOk;
}
