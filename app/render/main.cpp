// mero3k-render: runs a model without any display and writes its output
// points' sound files.

#include "Diagnostics.h"
#include "DocumentRender.h"
#include "Mero3KDoc.h"
#include "MovieEncoder.h"
#include "MovieRender.h"
#include "OffscreenContext.h"
#include "Renderer.h"
#include "SimulationModel.h"

#include <QCommandLineParser>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The text -h or --help prints verbatim to stdout. Nothing builds it from the parser below, so an
// option added to parseArguments or an exit code added to main needs its own line here as well.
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
    "  --movie FILE     also write an MP4 movie of the run: the field as the window\n"
    "                   draws it (H.264) with the sound of an output (AAC); frame k\n"
    "                   shows the field at step round(k * rate / fps * speed)\n"
    "  --movie-audio N  the output whose sound file is the soundtrack (default: the\n"
    "                   document's choice, the first output; a stereo file stays\n"
    "                   stereo)\n"
    "  --fps N          movie frames per second (default: the document's, 25)\n"
    "  --size WxH       movie size in pixels (default: the document's, 720x576)\n"
    "  --movie-speed S  simulated seconds per movie second (default: the document's,\n"
    "                   1); at any other speed the movie has no sound unless\n"
    "                   --movie-audio asks for it, which then plays slowed or sped\n"
    "                   up by the same factor\n"
  "  --strict         refuse a model whose document gives warnings\n"
    "  --quiet          print nothing but errors\n"
    "  --verbose        also print the engine's diagnostic lines\n"
    "  -h, --help       show this text and exit\n"
    "  -v, --version    show the version and exit\n"
    "\n"
    "Excitations and outputs are numbered as the document numbers them, from 0.\n"
    "Ctrl-C (or SIGTERM) stops after the current block and closes the sound\n"
    "files (and the movie) with the frames done.\n"
    "\n"
    "Exit codes: 0 success, 2 bad argument, 3 model not readable (or, with\n"
    "--strict, not free of warnings), 4 run could not be prepared, 5 file could\n"
    "not be written, 6 no OpenGL for the movie, 130 interrupted (SIGINT), 143\n"
    "terminated (SIGTERM).\n";

// Everything the command line asks for. parseArguments fills it and main reads it. The settings
// part is merged with the document by documentRenderSettings and handed to renderModel; the other
// fields steer main's own steps.
struct Options {
    RenderSettings settings;
    std::string model;
    std::string saveAs;
    // main applies these one after another through document.setValue, so when two assignments name
    // the same path, the last one given is applied last.
    QStringList assignments;         // --set, in the order given
    std::string movie;               // --movie
    int movieAudio = -1;             // --movie-audio; -1 not given
    // parseArguments only accepts 1 to 1000, so 0 can only mean that --fps was not given, and
    // prepareMovie then takes the document's rate.
    int fps = 0;                     // --fps; 0 not given
    // --size always sets width and height together, so prepareMovie tests only width > 0 to decide
    // whether the command line or the document gives the size.
    int width = 0;                   // --size; 0 not given
    int height = 0;
    double movieSpeed = 0.0;         // --movie-speed; 0 not given
    bool quiet = false;
    bool noPlot = false;
    bool verbose = false;
    bool strict = false;
};

// Set by the signal handler, read between blocks.
volatile std::sig_atomic_t stopSignal = 0;

// Only stores the signal number. The render loop polls it through the stop callback given to
// renderModel, and main turns it into exit status 128 + signal: 130 for SIGINT, 143 for SIGTERM.
extern "C" void onStopSignal(int signal)
{
    stopSignal = signal;
    // A second signal of the same kind ends the program at once.
    std::signal(signal, SIG_DFL);
}

// main calls this only right before renderModel. Until then, while loading, saving or preparing
// the movie, Ctrl-C still has its default effect and ends the program at once. The empty mask
// blocks no other signal while the handler runs.
void installStopHandlers()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Returns RenderBadArgument (exit 2 in the usage text), so callers can write `return
// badArgument(...)`. The second line points the user to --help.
int badArgument(const std::string& message)
{
    std::fprintf(stderr, "mero3k-render: %s\nTry 'mero3k-render --help'.\n", message.c_str());
    return RenderBadArgument;
}

// Takes a base-10 whole number that fills the whole text and is 0 or more. Empty text (end stays
// at the start), trailing characters as in "12x", overflow (errno set) and negatives are refused,
// and value is left untouched then. Leading blanks and a '+' pass, since strtoll skips them.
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

// Like parseCount but for decimals, so "1e3" gives 1000. strtod also reads "inf" and "nan", which
// the isfinite test refuses, as it refuses negatives; value is only written on success.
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

// Turns text into the local 8-bit file-name encoding. It is used both for names passed to POSIX
// calls and for text given to printf.
std::string local(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

// Returns -1 to go on, else the exit code.
int parseArguments(int argc, char** argv, Options& options)
{
    // QFile::decodeName is the inverse of local(), so a file name with non-UTF-8 bytes comes back
    // out unchanged for open and stat.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);

    QCommandLineParser parser;
    // Lets "-seconds 2" mean the same as "--seconds 2"; the one-letter -h and -v stay short
    // options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption frames(QStringLiteral("frames"), QString(), QStringLiteral("N"));
    const QCommandLineOption seconds(QStringLiteral("seconds"), QString(), QStringLiteral("S"));
    const QCommandLineOption threads(QStringLiteral("threads"), QString(), QStringLiteral("N"));
    const QCommandLineOption keepRate(QStringLiteral("keep-rate"));
    const QCommandLineOption set(QStringLiteral("set"), QString(), QStringLiteral("PATH=VALUE"));
    const QCommandLineOption saveAs(QStringLiteral("save-as"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption matlab(QStringLiteral("matlab"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption noPlot(QStringLiteral("no-plot"));
    const QCommandLineOption movie(QStringLiteral("movie"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption movieAudio(QStringLiteral("movie-audio"), QString(), QStringLiteral("N"));
    const QCommandLineOption fps(QStringLiteral("fps"), QString(), QStringLiteral("N"));
    const QCommandLineOption size(QStringLiteral("size"), QString(), QStringLiteral("WxH"));
    const QCommandLineOption movieSpeed(QStringLiteral("movie-speed"), QString(), QStringLiteral("S"));
    const QCommandLineOption strict(QStringLiteral("strict"));
    const QCommandLineOption quiet(QStringLiteral("quiet"));
    const QCommandLineOption verbose(QStringLiteral("verbose"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOptions({frames, seconds, threads, keepRate, set, saveAs, matlab, noPlot, movie, movieAudio, fps, size,
                       movieSpeed, strict, quiet, verbose, help, version});
    parser.addPositionalArgument(QStringLiteral("model"), QString());

    // An unknown option or a missing value ends with exit 2 and the parser's own message.
    if (!parser.parse(arguments))
        return badArgument(local(parser.errorText()));
    // Help and version are answered before any value is checked, so they work even beside a
    // malformed option.
    if (parser.isSet(help)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("mero3k-render %s\n", MERO3K_VERSION);
        return 0;
    }

    // When --frames is not given, settings.frames keeps its default; main later reads a negative
    // frames value as "use --seconds".
    if (parser.isSet(frames) && !parseCount(local(parser.value(frames)), options.settings.frames))
        return badArgument("--frames needs a whole number of frames, 0 or more");
    // Runs whether or not --frames was given, so it compares the default too. Only a value above
    // kMaxSteps fails.
    if (options.settings.frames > SimulationModel::kMaxSteps)
        return badArgument("--frames " + std::to_string(options.settings.frames) + " is longer than the longest run, "
                           + std::to_string(SimulationModel::kMaxSteps) + " frames");
    if (parser.isSet(seconds) && !parseSeconds(local(parser.value(seconds)), options.settings.seconds))
        return badArgument("--seconds needs a number of seconds, 0 or more");
    // Out-of-range counts are refused before the cast to int. Without --threads, settings.threads
    // keeps its default.
    if (parser.isSet(threads)) {
        long long count = 0;
        if (!parseCount(local(parser.value(threads)), count) || count < 1 || count > 1024)
            return badArgument("--threads needs a number of threads from 1 to 1024");
        options.settings.threads = static_cast<int>(count);
    }
    options.settings.keepRate = parser.isSet(keepRate);
    // "--save-as=" gives an empty value, which would otherwise read as "not given" further on.
    if (parser.isSet(saveAs)) {
        options.saveAs = local(parser.value(saveAs));
        if (options.saveAs.empty())
            return badArgument("--save-as needs a file name");
    }
    // values() returns every --set in command-line order, and an empty list when none is given.
    options.assignments = parser.values(set);
    if (parser.isSet(matlab)) {
        options.settings.matlabFile = local(parser.value(matlab));
        if (options.settings.matlabFile.empty())
            return badArgument("--matlab needs a file name");
    }
    options.noPlot = parser.isSet(noPlot);
    // --no-plot only changes the Matlab script, so on its own it is a mistake rather than a no-op.
    if (options.noPlot && !parser.isSet(matlab))
        return badArgument("--no-plot goes with --matlab FILE");
    if (parser.isSet(movie)) {
        options.movie = local(parser.value(movie));
        if (options.movie.empty())
            return badArgument("--movie needs a file name");
        // main returns right after --save-as without running, so a movie could never be made.
        if (parser.isSet(saveAs))
            return badArgument("--movie needs a run; --save-as writes the document and runs nothing");
    }
    // The four movie-only options are refused without --movie. The message uses the option's first
    // name, as in "--fps goes with --movie FILE".
    for (const QCommandLineOption* part : {&movieAudio, &fps, &size, &movieSpeed}) {
        if (parser.isSet(*part) && !parser.isSet(movie))
            return badArgument("--" + local(part->names().first()) + " goes with --movie FILE");
    }
    if (parser.isSet(movieAudio)) {
        long long number = 0;
        // The upper bound keeps the cast to int in range. Whether the output exists is only known
        // once the model is loaded, and prepareMovie checks it then.
        if (!parseCount(local(parser.value(movieAudio)), number) || number > 1000000)
            return badArgument("--movie-audio needs an output number, 0 or more");
        options.movieAudio = static_cast<int>(number);
    }
    if (parser.isSet(fps)) {
        long long count = 0;
        if (!parseCount(local(parser.value(fps)), count) || count < 1 || count > 1000)
            return badArgument("--fps needs a whole number of frames per second from 1 to 1000");
        options.fps = static_cast<int>(count);
    }
    if (parser.isSet(size)) {
        // Lower-casing lets "720X576" pass. Exactly two parts are needed, so "720x576x2" or "720"
        // fail, and toInt fails on an empty or non-numeric side, which leaves wide or high false.
        const QStringList sides = parser.value(size).toLower().split(u'x');
        bool wide = false;
        bool high = false;
        const int width = sides.size() == 2 ? sides[0].toInt(&wide) : 0;
        const int height = sides.size() == 2 ? sides[1].toInt(&high) : 0;
        if (!wide || !high || width < 2 || height < 2)
            return badArgument("--size needs a width and a height in pixels, 2 or more each, as 720x576");
        options.width = width;
        options.height = height;
    }
    // Reuses parseSeconds, then refuses 0 (the "not given" value of movieSpeed) and anything above
    // a million.
    if (parser.isSet(movieSpeed) && (!parseSeconds(local(parser.value(movieSpeed)), options.movieSpeed)
                                     || options.movieSpeed <= 0.0 || options.movieSpeed > 1.0e6))
        return badArgument("--movie-speed needs a number of simulated seconds per movie second above 0");
    options.strict = parser.isSet(strict);
    options.quiet = parser.isSet(quiet);
    options.verbose = parser.isSet(verbose);

    // With no positional argument, model stays empty and main runs the document that reset()
    // leaves.
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return badArgument("only one model can be run at a time");
    if (!positional.isEmpty())
        options.model = local(positional.first());

    // The two conflicts are checked last, so a malformed value above is reported before them.
    if (parser.isSet(frames) && parser.isSet(seconds))
        return badArgument("give either --frames or --seconds, not both");
    if (options.quiet && options.verbose)
        return badArgument("--quiet and --verbose exclude each other");
    // -1 tells main to go on; every other return is an exit code, 0 for help and version.
    return -1;
}

// Why `name` cannot be written, or empty when it can. A missing file is
// created and removed again; an existing one is opened for appending and
// closed untouched, so the check leaves no trace.
std::string unwritable(const std::string& name)
{
    struct stat status {};
    if (stat(name.c_str(), &status) == 0) {
        // A directory or a device is refused even if it could be opened.
        if (!S_ISREG(status.st_mode))
            return "it is not a regular file";
        // O_APPEND without O_TRUNC opens the file without changing its contents.
        const int fd = open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0)
            return std::strerror(errno);
        close(fd);
        return {};
    }
    // A stat failure other than "no such file" is reported as it stands, for example a parent
    // folder that cannot be searched.
    if (errno != ENOENT)
        return std::strerror(errno);
    // O_EXCL makes the open fail if the file appears after stat, so the unlink below only ever
    // removes a file this check created.
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::strerror(errno);
    close(fd);
    unlink(name.c_str());
    return {};
}

// Draws a 40-column bar on stderr and rewrites it in place with '\r'. fraction is expected in
// 0..1; for example 0.5 gives 20 '#', 20 '.' and " 50%". At 1.0 the line is ended, so later output
// starts on a new line.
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

// Joins the written file names with ", ", or gives "none". Used in the summary line and in the
// interrupt message.
std::string joinedFiles(const RenderResult& result)
{
    std::string files;
    for (const std::string& file : result.files)
        files += (files.empty() ? "" : ", ") + file;
    return files.empty() ? "none" : files;
}

// For example "output 2 ("left.wav")", or for an output without its own file, "output 3 (a channel
// of output 2's file)".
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
    // main calls this only without --quiet. The no-output warning goes to stderr, the notes to
    // stdout.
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

// The movie of --movie: its settings from the options and the document,
// its sound as the options ask, and an OpenGL context without a display.
// Returns -1 to go on, else the exit code.
int prepareMovie(const Options& options, const Mero3KDoc& document, std::unique_ptr<OffscreenContext>& context,
                 std::unique_ptr<MovieStepper>& movie)
{
    // Settings come from the command line where given and from the document's movie settings
    // otherwise.
    MovieSettings settings;
    settings.fileName = options.movie;
    // Width alone decides, because --size sets both sides or neither.
    const bool sized = options.width > 0;
    settings.width = sized ? options.width : document.settings.movie.size.x;
    settings.height = sized ? options.height : document.settings.movie.size.y;
    // The document's movie settings stand in for what the command line leaves out.
    const auto& video = document.settings.movie.video;
    settings.fps = options.fps > 0 ? options.fps : video.fps;
    settings.speed = options.movieSpeed > 0.0 ? options.movieSpeed : video.speed;
    const SimulationModel& model = *document.model;
    // Bounds the count to the outputs actually stored. For example an outputCount of 3 with two
    // stored outputs allows numbers 0 and 1 only.
    const int outputs = std::clamp(model.outputCount, 0, static_cast<int>(model.outputs.size()));
    // movieAudio is -1 when not given, and outputs is never negative, so only a given number can
    // fail here.
    if (options.movieAudio >= outputs)
        return badArgument("--movie-audio " + std::to_string(options.movieAudio) + ": there is no such output; "
                           + (outputs == 0 ? std::string("the model has none")
                                           : "the model's outputs are numbered 0 to " + std::to_string(outputs - 1)));
    // A soundtrack at another pace than the sound's is only made when asked for.
    const bool asked = options.movieAudio >= 0;
    // Without --movie-audio the document's soundtrack output is used only at speed 1 and only when
    // it exists. For example at speed 2 the result is -1, meaning no sound.
    settings.soundOutput = asked ? options.movieAudio
                                 : (settings.speed == 1.0 && video.audio >= 0 && video.audio < outputs ? video.audio : -1);
    // problem() returns an empty text when the settings can be recorded; otherwise its reason is
    // reported as a bad argument.
    const std::string problem = MovieRecording::problem(settings);
    if (!problem.empty())
        return badArgument("the movie settings (from the options or the document): " + problem);

    // The context is made only after the settings pass, so a bad size or rate exits with 2 rather
    // than with the drawing error.
    context = std::make_unique<OffscreenContext>();
    if (!context->isValid()) {
        std::fprintf(stderr, "mero3k-render: the movie cannot be drawn: %s\n", context->errorText().c_str());
        // RenderNoDrawing is exit 6 in the usage text.
        return RenderNoDrawing;
    }
    // The side limit of this OpenGL is only known from a live context, so it is checked here
    // rather than in parseArguments.
    const int largest = context->maxPictureSide();
    if (settings.width > largest || settings.height > largest)
        return badArgument(std::string(sized ? "--size " : "the document's movie size ") + std::to_string(settings.width)
                           + "x" + std::to_string(settings.height) + " is larger than the OpenGL here draws, "
                           + std::to_string(largest) + " pixels a side");
    // asked tells the stepper that the soundtrack was requested explicitly, which is what allows
    // sound at a speed other than 1.
    movie = std::make_unique<MovieStepper>(*context, document.settings, settings, asked);
    return -1;
}

// "2 times", "1.5 times"
std::string factorText(double factor)
{
    // %g drops trailing zeros, so 2.0 gives "2 times" and 1.5 gives "1.5 times". Callers pass the
    // factor as 1 or more.
    char text[64];
    std::snprintf(text, sizeof text, "%g times", factor);
    return text;
}

// Reports the movie after a run that was not interrupted. Frame counts and size come from the
// stepper, which holds what was actually recorded.
void printMovie(const MovieStepper& movie)
{
    const MovieSettings& settings = movie.settings();
    std::printf("mero3k-render: movie written: %s, %lld frames at %d frames per second, %d x %d pixels, ",
                settings.fileName.c_str(), movie.pictures(), settings.fps, movie.width(), movie.height());
    if (movie.hasSound())
        std::printf("the sound of output %d (%d channel%s)\n", movie.soundOutput(), movie.soundChannels(),
                    movie.soundChannels() == 1 ? "" : "s");
    else
        std::printf("no sound\n");
    if (!movie.soundNote().empty())
        std::printf("mero3k-render: %s\n", movie.soundNote().c_str());
    // At speed 1 the soundtrack and the picture keep the simulation's pace, so there is nothing
    // more to explain.
    const double speed = settings.speed;
    if (speed == 1.0)
        return;
    // The pitch shift is log2 of the speed. Speed 2 gives 1 octave, and speed 0.25 gives 2 octaves
    // lower.
    const double octaves = std::abs(std::log2(speed));
    if (!movie.hasSound()) {
        std::printf("mero3k-render: the movie runs %s %s than the simulation, so it has no sound; "
                    "--movie-audio N adds the sound of output N at the movie's pace\n",
                    factorText(speed < 1.0 ? 1.0 / speed : speed).c_str(), speed < 1.0 ? "slower" : "faster");
        return;
    }
    std::printf("mero3k-render: the soundtrack is %s by the movie's factor: it plays %s %s and %.2f octaves %s "
                "than the sound files\n",
                speed < 1.0 ? "slowed" : "sped up", factorText(speed < 1.0 ? 1.0 / speed : speed).c_str(),
                speed < 1.0 ? "as long" : "as fast", octaves, speed < 1.0 ? "lower" : "higher");
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    // parseArguments returns -1 to go on, and an exit code (0 for help or version) otherwise.
    const int parsed = parseArguments(argc, argv, options);
    if (parsed >= 0)
        return parsed;

    // Destinations named on the command line are checked before anything runs.
    for (const std::string* destination : {&options.saveAs, &options.settings.matlabFile, &options.movie}) {
        if (destination->empty())
            continue;
        const std::string why = unwritable(*destination);
        if (!why.empty()) {
            std::fprintf(stderr, "mero3k-render: cannot write '%s': %s\n", destination->c_str(), why.c_str());
            return RenderWriteFailed;
        }
    }

    // The empty sink drops the engine's diagnostic lines unless --verbose asks for them.
    if (!options.verbose)
        Diagnostics::setSink([](std::string_view) {});
    MovieEncoder::showLibraryMessages(options.verbose);

    Mero3KDoc document;
    // reset() comes first so that, with no model named, the default document is what runs.
    document.reset();
    if (!options.model.empty() && !document.load(QFile::decodeName(options.model.c_str()))) {
        std::fprintf(stderr, "mero3k-render: cannot read the model '%s': %s\n", options.model.c_str(),
                     local(document.lastError().text()).c_str());
        return RenderUnreadableModel;
    }
    // With --strict the warnings are printed even under --quiet, so the refusal that follows can
    // be understood.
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

    // The saved document includes the --set values. The program returns before the run-length
    // check and before any movie or run is prepared.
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

    // The explicit options are merged with what the document and its path give. From here on,
    // options.settings is the full description of the run.
    options.settings = documentRenderSettings(document, options.model, options.settings);
    // --no-plot can only switch plotting off, never on.
    options.settings.matlabPlotting = options.settings.matlabPlotting && !options.noPlot;

    // The movie's settings and its drawing are checked before anything runs.
    std::unique_ptr<OffscreenContext> context;
    std::unique_ptr<MovieStepper> movie;
    if (!options.movie.empty()) {
        const int parsed = prepareMovie(options, document, context, movie);
        if (parsed >= 0)
            return parsed;
    }

    // Only from here does Ctrl-C stop the run after the current block instead of ending the
    // process at once.
    installStopHandlers();
    // The bar is drawn only when stderr is a terminal, so logs and pipes do not fill with '\r'
    // lines.
    const bool progress = !options.quiet && isatty(STDERR_FILENO);
    // movie.get() is null when no movie was asked for.
    const RenderResult result = renderModel(*document.model, options.settings,
                                            progress ? RenderProgress(showProgress) : RenderProgress(),
                                            [] { return stopSignal != 0; }, movie.get());
    // A run that could not be prepared or written returns its own status, for example 4 or 5.
    if (result.status != RenderOk) {
        std::fprintf(stderr, "mero3k-render: %s\n", result.message.c_str());
        return result.status;
    }

    if (result.interrupted) {
        // Falls back to SIGINT when the renderer stopped without a recorded signal. The exit code
        // is 128 + that signal.
        const int caught = stopSignal != 0 ? static_cast<int>(stopSignal) : SIGINT;
        // The progress bar stopped short of 100%, so its line is still open.
        if (progress)
            std::fputc('\n', stderr);
        std::fprintf(stderr,
                     "mero3k-render: %s after %lld of %lld frames; the sound files hold those frames: %s\n",
                     caught == SIGTERM ? "terminated" : "interrupted", result.steps, result.framesWanted,
                     joinedFiles(result).c_str());
        if (movie)
            std::fprintf(stderr, "mero3k-render: the movie '%s' holds %lld of %lld frames\n", options.movie.c_str(),
                         movie->pictures(), movie->framesWanted());
        // The Matlab file is written only after the last step, so an interrupted run leaves none.
        if (!options.settings.matlabFile.empty())
            std::fprintf(stderr, "mero3k-render: the Matlab file '%s' was not written\n",
                         options.settings.matlabFile.c_str());
        return 128 + caught;
    }

    // The summary and notes go to stdout, and only without --quiet. Errors above go to stderr in
    // every case.
    if (!options.quiet) {
        std::printf("mero3k-render: %d harmonics, %lld steps, %.3f s preparation, %.3f s wall time, "
                    "real-time factor %.3f, files written: %s\n",
                    result.harmonics, result.steps, result.prepareSeconds, result.wallSeconds,
                    result.realTimeFactor, joinedFiles(result).c_str());
        printNotes(result);
        if (movie)
            printMovie(*movie);
    }
    return RenderOk;
}
