#include "SimulationRun.h"

#include "ModelCodes.h"
#include "ModelValidation.h"
#include "SimulationModel.h"
#include "SoundFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <system_error>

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

namespace fs = std::filesystem;

// A name as the file system resolves it, symbolic links and ".." included as
// far as the path exists, so that two spellings of one file compare equal.
fs::path resolved(const std::string& name)
{
    std::error_code error;
    fs::path path = fs::weakly_canonical(fs::path(name), error);
    if (error)
        path = fs::absolute(fs::path(name), error).lexically_normal();
    return path;
}

// The same file under two names, hard links included.
bool sameFile(const fs::path& a, const fs::path& b)
{
    if (a == b)
        return true;
    std::error_code error;
    return fs::equivalent(a, b, error) && !error;
}

// Whether a run may write over the existing file at `path`: a sound file (the
// previous run's recording, say) or an empty file. Anything else holds data
// the run knows nothing about.
bool mayReplace(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status))
        return true;
    if (!fs::is_regular_file(status))
        return false;
    if (fs::file_size(path, error) == 0 && !error)
        return true;
    SoundFile probe;
    return probe.openRead(path.string());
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

bool SimulationRun::changeResolution(int resolution, int aspectRatio)
{
    // The run is stopped whether or not the grid can be built: its files
    // get their last block now.
    if (prepared_)
        close();
    // The grid is built before the old one is given up, so a layout the
    // engine refuses keeps the old resolution and grid.
    std::unique_ptr<MeshGrid> grid = buildMeshGrid(running_, resolution, aspectRatio);
    if (!grid)
        return false;
    running_.meshVertexCount = grid->vertexCount;
    running_.setMeshGrid(std::move(grid));
    return true;
}

RunFailure SimulationRun::prepare(const SimulationModel& edited, const RunSettings& settings)
{
    firstNumber_ = settings.firstNumber;
    const std::string problem = runProblem(edited, settings.resolution, settings.aspectRatio,
                                           settings.excitationBufferLength, settings.outputBufferLength,
                                           settings.firstNumber);
    if (!problem.empty()) {
        prepared_ = false;
        return failure(RunStage::Settings, problem);
    }

    if (RunFailure grid = copyAndBuildGrid(edited, settings))
        return grid;
    findWaveFiles(settings.documentPath);
    // Before anything is opened: a refused file must keep every byte.
    if (RunFailure files = checkOutputFiles(settings.documentPath))
        return files;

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

void SimulationRun::findWaveFiles(const std::string& documentPath)
{
    if (documentPath.empty())
        return;
    const fs::path folder = fs::path(documentPath).parent_path();
    const int excitations = excitationsInUse();
    for (int e = 0; e < excitations; ++e) {
        Excitation& excitation = running_.excitations[static_cast<size_t>(e)];
        if (!excitation.file || excitation.fileName.empty())
            continue;
        const fs::path name(excitation.fileName);
        std::error_code error;
        if (name.is_absolute() || fs::exists(name, error))
            continue;
        const fs::path nextToDocument = folder / name;
        if (fs::exists(nextToDocument, error))
            excitation.fileName = nextToDocument.string();
    }
}

RunFailure SimulationRun::checkOutputFiles(const std::string& documentPath) const
{
    const int excitations = excitationsInUse();
    const int outputs = outputsInUse();
    const auto number = [&](int index) { return std::to_string(index + firstNumber_); };
    std::error_code error;
    // A new document that was never saved has a name but no file.
    const fs::path document =
        !documentPath.empty() && fs::exists(documentPath, error) ? resolved(documentPath) : fs::path();
    for (int o = 0; o < outputs; ++o) {
        const OutputPoint& output = running_.outputs[static_cast<size_t>(o)];
        if (!output.writesOwnFile())
            continue;
        const std::string& name = output.fileName;
        const fs::path target = resolved(name);
        const auto refuse = [&](const std::string& why) {
            return failure(RunStage::Output, "Output " + number(o) + " would write its sound file \"" + name
                                                 + "\" over " + why + "; the run does not start.",
                           o, name);
        };
        if (!document.empty() && sameFile(target, document))
            return refuse("the document being run");
        for (int e = 0; e < excitations; ++e) {
            const Excitation& excitation = running_.excitations[static_cast<size_t>(e)];
            if (excitation.file && !excitation.fileName.empty() && sameFile(target, resolved(excitation.fileName)))
                return refuse("the wave file \"" + excitation.fileName + "\" that excitation " + number(e) + " plays");
        }
        for (int k = 0; k < o; ++k) {
            const OutputPoint& earlier = running_.outputs[static_cast<size_t>(k)];
            if (earlier.writesOwnFile() && sameFile(target, resolved(earlier.fileName)))
                return refuse("the sound file of output " + number(k) + ", \"" + earlier.fileName + "\"");
        }
        if (fs::is_directory(target, error))
            return refuse("a directory");
        if (!mayReplace(target))
            return refuse("an existing file that is neither a sound file nor empty");
    }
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
                       "Excitation " + std::to_string(e + firstNumber_) + " could not be opened"
                           + (file.empty() ? std::string() : " (wave file \"" + file + "\")") + ".",
                       e, file);
    }
    return {};
}

RunFailure SimulationRun::openOutputs(int length)
{
    const int outputs = outputsInUse();
    // Each output learns the others first: shared files are checked against them.
    for (int o = 0; o < outputs; ++o) {
        running_.outputs[static_cast<size_t>(o)].setOutputTable(outputs, running_.outputs.data());
        running_.outputs[static_cast<size_t>(o)].firstNumber = firstNumber_;
    }
    for (int o = 0; o < outputs; ++o) {
        OutputPoint& output = running_.outputs[static_cast<size_t>(o)];
        if (output.open(length, running_.samplePeriod) == 0)
            continue;
        // The files already created would pass for empty recordings.
        for (int k = 0; k < o; ++k)
            running_.outputs[static_cast<size_t>(k)].discard();
        const std::string file = output.writesOwnFile() ? output.fileName : std::string();
        return failure(RunStage::Output,
                       "Output " + std::to_string(o + firstNumber_) + " could not be opened"
                           + (file.empty() ? std::string() : " (file \"" + file + "\")") + ".",
                       o, file);
    }
    return {};
}

long long SimulationRun::advance(long long frames, const RunProgress& progress, const RunStop& stop)
{
    if (!prepared_ || frames <= 0)
        return 0;
    // The step counter's range ends every run, however many frames are asked for.
    frames = std::min(frames, SimulationModel::kMaxSteps - running_.sampleCounter);
    const size_t stride = static_cast<size_t>(excitations_);
    long long done = 0;
    while (done < frames) {
        if (stop && stop())
            break;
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
    return done;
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
    // A stopped run keeps no wave file open either.
    suspendSources();
    return running_.closeOutputs();
}
