#pragma once

#include "SimulationRun.h"

#include <functional>
#include <string>
#include <vector>

class SimulationModel;

/// Exit codes of the command-line renderer.
enum RenderStatus {
    RenderOk = 0,
    RenderBadArgument = 2,
    RenderUnreadableModel = 3,
    RenderNotPrepared = 4,
    RenderWriteFailed = 5,
    RenderNoDrawing = 6,             // no OpenGL context for a movie
};

/// What a headless run needs besides the model: the document's mesh and
/// buffer settings (RunSettings) and the run's length.
struct RenderSettings : RunSettings {
    long long frames = -1;           // steps; negative: use seconds
    double seconds = 1.0;            // simulated time when frames < 0
    bool keepRate = false;           // answer the aliasing question "NO"
    std::string matlabFile;          // empty: no export
    bool matlabComments = true;
    bool matlabPlotting = true;
};

/// What one output in use did during the run, numbered as the document numbers it.
struct RenderedOutput {
    int number = 0;                  // position in the model's list, from 0
    std::string fileName;            // its own sound file; empty when joined to another's
    int joinedTo = -1;               // the output whose file it is a channel of, if joined
    bool silent = false;             // every sample it delivered was 0
    long long clippedSamples = 0;    // samples beyond full scale in an integer format
};

/// How a run went.
struct RenderResult {
    int status = RenderOk;
    std::string message;             // why it failed
    int harmonics = 0;
    long long steps = 0;
    double sampleRate = 0.0;         // of the running model, after the aliasing check
    double prepareSeconds = 0.0;     // time the preparation took (model, mesh grid, files)
    double wallSeconds = 0.0;        // stepping time only
    double realTimeFactor = 0.0;     // simulated seconds per wall second
    bool rateChanged = false;
    double documentRate = 0.0;       // the sample rate the document asked for
    bool interrupted = false;        // stopped before `steps` reached the length asked for
    long long framesWanted = 0;      // the run's length in frames
    std::vector<std::string> files;  // sound files written
    std::vector<RenderedOutput> outputs; // every output in use
};

/// Takes over the stepping of a run that writes more than sound (a movie):
/// renderModel calls begin() once the run is prepared, advance() instead of
/// stepping the run itself, and end() before the run's files are closed.
class RenderStepper {
public:
    virtual ~RenderStepper() = default;
    /// The run is prepared; a message stops it before any step.
    virtual std::string begin(SimulationRun& run, long long frames) = 0;
    /// Steps `frames` frames as SimulationRun::advance does (progress with
    /// the frames done so far, `stop` asked between blocks); the frames done.
    virtual long long advance(SimulationRun& run, long long frames, const RunProgress& progress,
                              const RunStop& stop) = 0;
    /// The run ended after `steps` steps (its files still open); a message
    /// when what the stepper writes failed.
    virtual std::string end(SimulationRun& run, long long steps) = 0;
};

/// Called now and then with the fraction done (0 … 1).
using RenderProgress = std::function<void(double fraction)>;
/// Asked between blocks; true stops the run there (an interrupt, say).
using RenderStop = std::function<bool()>;

/// Runs `edited` through a SimulationRun of its own model: prepares it,
/// steps it, exports the field if asked and closes the output files.
/// Excitations and outputs are numbered as the document numbers them, from
/// 0. When `stop` ends the run early, the files are closed with the frames
/// done, nothing is exported and the result is marked interrupted. A
/// `stepper` steps the run instead (and may write a movie on the way).
RenderResult renderModel(const SimulationModel& edited, const RenderSettings& settings,
                         const RenderProgress& progress = {}, const RenderStop& stop = {},
                         RenderStepper* stepper = nullptr);
