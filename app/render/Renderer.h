#pragma once

#include "MeshGrid.h"

#include <functional>
#include <memory>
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
/// buffer settings and the run's length.
struct RenderSettings {
    int resolution = 128;            // net/resolution
    int aspectRatio = 1;             // net/aspectratio
    long long excitationBufferLength = 10000; // samples
    long long outputBufferLength = 10000;     // samples
    long long frames = -1;           // steps; negative: use seconds
    double seconds = 1.0;            // simulated time when frames < 0
    bool keepRate = false;           // answer the aliasing question "NO"
    int threads = 0;                 // threads that step the model; 0: all cores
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
    double prepareSeconds = 0.0;     // time prepare took
    double wallSeconds = 0.0;        // stepping time only
    double realTimeFactor = 0.0;     // simulated seconds per wall second
    bool rateChanged = false;
    std::vector<std::string> files;  // sound files written
};

/// The mesh grid a run of `model` uses (the model's room and the document's
/// resolution and aspect-ratio setting); nullptr when it cannot be built.
std::unique_ptr<MeshGrid> buildMeshGrid(const SimulationModel& model, int resolution, int aspectRatio);

/// Called now and then with the fraction done (0 … 1).
using RenderProgress = std::function<void(double fraction)>;

/// Copies `edited` into a running model, prepares it, opens its sources and
/// outputs, runs it and closes the output files.
RenderResult renderModel(const SimulationModel& edited, const RenderSettings& settings,
                         const RenderProgress& progress = {});
