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
    std::vector<std::string> files;  // sound files written
};

/// Called now and then with the fraction done (0 … 1).
using RenderProgress = std::function<void(double fraction)>;

/// Runs `edited` through a SimulationRun of its own model: prepares it,
/// steps it, exports the field if asked and closes the output files.
RenderResult renderModel(const SimulationModel& edited, const RenderSettings& settings,
                         const RenderProgress& progress = {});
