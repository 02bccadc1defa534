#include "SimulationRun.h"

#include "ModelCodes.h"
#include "ModelValidation.h"
#include "SimulationModel.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

RunFailure failure(RunStage stage, std::string message, int index = -1, std::string fileName = {})
{
    RunFailure result;
    result.stage = stage;
    result.index = index;
    result.fileName = std::move(fileName);
    result.message = std::move(message);
    return result;
}

// One side of a grid that follows the room's proportions; -1 when the room
// gives none (a size that is no positive number).
long long proportionalSide(long long side, double size, double maxSize)
{
    const double points = std::trunc(static_cast<double>(side) * size / maxSize);
    if (!(points >= 0.0 && points <= static_cast<double>(INT_MAX)))
        return -1;
    return static_cast<long long>(points);
}

int bufferLength(long long samples)
{
    return static_cast<int>(std::clamp<long long>(samples, 0, INT_MAX));
}

} // namespace

std::unique_ptr<MeshGrid> buildMeshGrid(const SimulationModel& model, int resolution, int aspectRatio)
{
    if (resolution < 1 || resolution > RunLimits::kMaxResolution)
        return nullptr;
    if (model.shape == RoomShape::kCircle)
        return MeshGrid::create(resolution, resolution, RoomShape::kCircle);

    const long long side = 2LL * resolution;
    long long columns = side;
    long long rows = side;
    if (aspectRatio != 0) {
        if (!(model.maxSize > 0.0) || !(model.sizeX > 0.0) || !(model.sizeY > 0.0))
            return nullptr;
        columns = proportionalSide(side, model.sizeX, model.maxSize);
        rows = proportionalSide(side, model.sizeY, model.maxSize);
    }
    // The grid itself refuses fewer than two points a side and more vertices
    // than RunLimits allows, counting in 64 bits before it allocates.
    if (columns < 0 || rows < 0 || columns > INT_MAX || rows > INT_MAX)
        return nullptr;
    return MeshGrid::create(static_cast<int>(columns), static_cast<int>(rows), model.shape);
}

SimulationRun::SimulationRun(SimulationModel& running) : running_(running) {}

int SimulationRun::excitationsInUse() const
{
    return std::clamp(running_.excitationCount, 0, static_cast<int>(running_.excitations.size()));
}

int SimulationRun::outputsInUse() const
{
    return std::clamp(running_.outputCount, 0, static_cast<int>(running_.outputs.size()));
}

RunFailure SimulationRun::copyAndBuildGrid(const SimulationModel& edited, const RunSettings& settings)
{
    prepared_ = false;
    // The previous run's files get their last buffered block.
    running_.closeOutputs();
    running_.copyFrom(edited);

    std::unique_ptr<MeshGrid> grid = buildMeshGrid(running_, settings.resolution, settings.aspectRatio);
    if (!grid)
        return failure(RunStage::MeshGrid, "Meshgrid could not be generated !");
    running_.meshVertexCount = grid->vertexCount;
    running_.setMeshGrid(std::move(grid));
    return {};
}

RunFailure SimulationRun::rebuild(const SimulationModel& edited, const RunSettings& settings)
{
    return copyAndBuildGrid(edited, settings);
}

RunFailure SimulationRun::prepare(const SimulationModel& edited, const RunSettings& settings)
{
    const std::string problem = runProblem(edited, settings.resolution, settings.aspectRatio,
                                           settings.excitationBufferLength, settings.outputBufferLength);
    if (!problem.empty()) {
        prepared_ = false;
        return failure(RunStage::Settings, problem);
    }

    if (RunFailure grid = copyAndBuildGrid(edited, settings))
        return grid;

    running_.setThreadCount(settings.threads);
    const int prepared = running_.prepare();
    if (prepared != 0) {
        const std::string reason = preparationProblem(running_);
        return failure(RunStage::Prepare, !reason.empty() ? reason
                                          : prepared == -1 ? "The model could not be prepared: out of memory."
                                                           : "The model could not be prepared.");
    }

    // Sized once here so that advance allocates nothing.
    excitations_ = excitationsInUse();
    inputs_.assign(static_cast<size_t>(std::max(excitations_, 1)) * kBlockFrames, 0.0);
    delivering_.assign(kBlockFrames, 0);

    if (RunFailure opened = openExcitations(bufferLength(settings.excitationBufferLength)))
        return opened;
    if (RunFailure opened = openOutputs(bufferLength(settings.outputBufferLength))) {
        suspendSources();
        return opened;
    }
    prepared_ = true;
    return {};
}

RunFailure SimulationRun::openExcitations(int length)
{
    for (int e = 0; e < excitations_; ++e) {
        Excitation& excitation = running_.excitations[static_cast<size_t>(e)];
        if (excitation.open(length, running_.samplePeriod) == 0)
            continue;
        suspendSources();
        const std::string file = excitation.file ? excitation.fileName : std::string();
        return failure(RunStage::Excitation,
                       "Excitation " + std::to_string(e + 1) + " could not be opened"
                           + (file.empty() ? std::string() : " (wave file \"" + file + "\")") + ".",
                       e, file);
    }
    return {};
}

RunFailure SimulationRun::openOutputs(int length)
{
    const int outputs = outputsInUse();
    // Each output learns the others first: shared files are checked against them.
    for (int o = 0; o < outputs; ++o)
        running_.outputs[static_cast<size_t>(o)].setOutputTable(outputs, running_.outputs.data());
    for (int o = 0; o < outputs; ++o) {
        OutputPoint& output = running_.outputs[static_cast<size_t>(o)];
        if (output.open(length, running_.samplePeriod) == 0)
            continue;
        // The files already created would pass for empty recordings.
        for (int k = 0; k < o; ++k)
            running_.outputs[static_cast<size_t>(k)].discard();
        const bool ownFile = output.destination != OutputDestination::kJoined && output.channelCount > 0;
        const std::string file = ownFile ? output.fileName : std::string();
        return failure(RunStage::Output,
                       "Output " + std::to_string(o + 1) + " could not be opened"
                           + (file.empty() ? std::string() : " (file \"" + file + "\")") + ".",
                       o, file);
    }
    return {};
}

void SimulationRun::advance(long long frames, const RunProgress& progress)
{
    if (!prepared_ || frames <= 0)
        return;
    const size_t stride = static_cast<size_t>(excitations_);
    long long done = 0;
    while (done < frames) {
        const int count = static_cast<int>(std::min<long long>(kBlockFrames, frames - done));
        // Each frame's samples and whether any excitation delivered are
        // gathered first, in step order.
        for (int k = 0; k < count; ++k) {
            bool any = false;
            for (int e = 0; e < excitations_; ++e) {
                Excitation& excitation = running_.excitations[static_cast<size_t>(e)];
                inputs_[stride * static_cast<size_t>(k) + static_cast<size_t>(e)] = excitation.nextSample();
                any = any || excitation.deliveryFlags != 0;
            }
            delivering_[static_cast<size_t>(k)] = any ? 1 : 0;
        }
        running_.stepBlock(inputs_.data(), delivering_.data(), count);
        done += count;
        if (progress)
            progress(done);
    }
}

void SimulationRun::synthesize()
{
    running_.synthesize();
}

void SimulationRun::suspendSources()
{
    const int excitations = excitationsInUse();
    for (int e = 0; e < excitations; ++e)
        running_.excitations[static_cast<size_t>(e)].suspend();
}

int SimulationRun::resumeSources()
{
    int result = 0;
    const int excitations = excitationsInUse();
    for (int e = 0; e < excitations; ++e) {
        const int resumed = running_.excitations[static_cast<size_t>(e)].resume();
        if (resumed != 0 && result == 0)
            result = resumed;
    }
    return result;
}

int SimulationRun::close()
{
    prepared_ = false;
    return running_.closeOutputs();
}
