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

/// Called now and then with the fraction done (0 … 1).
using RenderProgress = std::function<void(double fraction)>;
/// Asked between blocks; true stops the run there (an interrupt, say).
using RenderStop = std::function<bool()>;

/// Runs `edited` through a SimulationRun of its own model: prepares it,
/// steps it, exports the field if asked and closes the output files.
/// Excitations and outputs are numbered as the document numbers them, from
/// 0. When `stop` ends the run early, the files are closed with the frames
/// done, nothing is exported and the result is marked interrupted.
RenderResult renderModel(const SimulationModel& edited, const RenderSettings& settings,
                         const RenderProgress& progress = {}, const RenderStop& stop = {});
