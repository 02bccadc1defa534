#pragma once

#include "MeshGrid.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class SimulationModel;

/// What a run takes from the document besides the model.
struct RunSettings {
    int resolution = 128;                     // net/resolution
    int aspectRatio = 1;                      // net/aspectratio
    long long excitationBufferLength = 10000; // samples, general/bufflength/excitation
    long long outputBufferLength = 10000;     // samples, general/bufflength/output
    int threads = 0;                          // threads that step the model; 0: all cores
    /// The document file the model comes from; empty for none. A wave file
    /// named relative to it is found next to it, and it is never overwritten.
    std::string documentPath;
    /// How messages number excitations and outputs: 1 as the dialogs count
    /// them, 0 as the document file's <number> does.
    int firstNumber = 1;
};

/// The step of preparing a run that failed.
enum class RunStage { None, Settings, MeshGrid, Prepare, Excitation, Output };

/// Which step failed and why; stage None is success.
struct RunFailure {
    RunStage stage = RunStage::None;
    int index = -1;           // excitation or output number (from 0), where it applies
    std::string fileName;     // the wave or sound file that could not be opened, if any
    std::string message;      // one line for the user, naming the field or file
    explicit operator bool() const { return stage != RunStage::None; }
};

/// The mesh grid a run of `model` uses: its room form, `resolution` and the
/// aspect setting (0: square, else the room's proportions). nullptr when it
/// cannot be built: a resolution outside 1 … RunLimits::kMaxResolution, a
/// side of fewer than 2 points, more than RunLimits::kMaxMeshVertices
/// vertices, or no memory.
std::unique_ptr<MeshGrid> buildMeshGrid(const SimulationModel& model, int resolution, int aspectRatio);

/// Called after every block that advance() steps, with the frames done so far in that call.
using RunProgress = std::function<void(long long framesDone)>;
/// Asked before every block that advance() steps; true ends the call there.
using RunStop = std::function<bool()>;

/// One run of a model, the same for the view, the renderer, the benchmarks
/// and the fuzz targets: prepare allocates and opens everything, advance
/// steps without allocating, close finishes every file. The running model is
/// borrowed; its owner keeps it between runs.
class SimulationRun {
public:
    /// Frames advance() gathers and steps at a time.
    static constexpr int kBlockFrames = 512;

    explicit SimulationRun(SimulationModel& running);
    SimulationRun(const SimulationRun&) = delete;
    SimulationRun& operator=(const SimulationRun&) = delete;

    /// Checks `edited` and `settings` (runProblem) and refuses before touching
    /// any file. Then finishes the previous run's files, copies `edited`,
    /// builds the mesh grid, finds wave files named relative to the document
    /// next to it when they are not in the working directory, and refuses
    /// (stage Output) an output whose file exists and is neither a sound file
    /// nor empty, or is the document, a wave file of the run or another
    /// output's file. Then prepares (the aliasing question may be asked),
    /// opens every excitation in use and sets up and opens every output in
    /// use. On failure the files of the outputs opened before the failing one
    /// are discarded and wave files are closed again; the failure names the step and file.
    RunFailure prepare(const SimulationModel& edited, const RunSettings& settings);

    /// Finishes the previous run's files, copies `edited` and builds its mesh
    /// grid only: a flat field, no harmonics, no files (a new document).
    RunFailure rebuild(const SimulationModel& edited, const RunSettings& settings);

    /// Ends a prepared run (close()) and gives the running model a mesh grid
    /// of `resolution` and `aspectRatio`, as buildMeshGrid makes it; false,
    /// with the old grid kept, when that grid cannot be built.
    bool changeResolution(int resolution, int aspectRatio);

    /// Steps exactly `frames` frames, but never the step counter past
    /// SimulationModel::kMaxSteps: every frame takes one nextSample() from
    /// each excitation in use, in order, and blocks of kBlockFrames frames go
    /// through stepBlock. Allocates nothing. Does nothing unless prepared.
    /// When `stop` answers true before a block, the call ends there.
    /// Returns the frames stepped.
    long long advance(long long frames, const RunProgress& progress = {}, const RunStop& stop = {});

    /// Puts the current field on the mesh grid.
    void synthesize();

    /// Pause: wave-file sources close their files and remember the position.
    void suspendSources();
    /// Continue: 0, or the first failure code of a source (-2 not reopened, -3 position lost).
    int resumeSources();

    /// Writes what the outputs still buffer and closes their files, and
    /// closes the wave files of the sources; the run is over (advance does
    /// nothing until the next prepare). closeOutputs' result.
    int close();

    /// True from a successful prepare until rebuild, close or a failed prepare.
    bool isPrepared() const { return prepared_; }

    SimulationModel& model() { return running_; }
    const SimulationModel& model() const { return running_; }

    /// Excitations and outputs of the prepared run (the counts, held to the records).
    int excitationsInUse() const;
    int outputsInUse() const;

private:
    RunFailure copyAndBuildGrid(const SimulationModel& edited, const RunSettings& settings);
    RunFailure openExcitations(int bufferLength);
    RunFailure openOutputs(int bufferLength);
    void findWaveFiles(const std::string& documentPath);
    RunFailure checkOutputFiles(const std::string& documentPath) const;

    SimulationModel& running_;
    bool prepared_ = false;
    int firstNumber_ = 1;
    int excitations_ = 0;                 // excitations stepped, fixed by prepare
    std::vector<double> inputs_;          // kBlockFrames × excitations samples
    std::vector<unsigned char> delivering_; // per frame: any excitation delivering
};
