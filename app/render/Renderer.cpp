#include "Renderer.h"

#include "MatlabExport.h"
#include "ModelValidation.h"
#include "SimulationModel.h"
#include "UserInteraction.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

namespace {

// Answers the aliasing question as the command line says and collects the
// messages sources and outputs show, so the run can report them.
class RenderInteraction : public UserInteraction {
public:
    explicit RenderInteraction(bool keepRate) : keepRate_(keepRate) { UserInteraction::install(this); }
    ~RenderInteraction() override { UserInteraction::install(nullptr); }

    Answer question(const std::string&, const std::string&, Answer) override
    {
        asked = true;
        return keepRate_ ? No : Yes;
    }

    void error(const std::string& caption, const std::string& text) override
    {
        if (!messages.empty())
            messages += "\n";
        messages += caption + " " + text;
    }

    bool asked = false;
    std::string messages;

private:
    bool keepRate_;
};

RenderResult failed(int status, std::string message)
{
    RenderResult result;
    result.status = status;
    result.message = std::move(message);
    return result;
}

} // namespace

std::unique_ptr<MeshGrid> buildMeshGrid(const SimulationModel& model, int resolution, int aspectRatio)
{
    if (resolution < 1 || resolution > 4096)
        return nullptr;
    if (model.shape == 2)
        return MeshGrid::create(resolution, resolution, 2);
    int columns = 2 * resolution;
    int rows = 2 * resolution;
    if (aspectRatio != 0) {
        if (!(model.maxSize > 0.0) || !(model.sizeX > 0.0) || !(model.sizeY > 0.0))
            return nullptr;
        columns = static_cast<int>(std::trunc(2.0 * resolution * model.sizeX / model.maxSize));
        rows = static_cast<int>(std::trunc(2.0 * resolution * model.sizeY / model.maxSize));
    }
    return MeshGrid::create(columns, rows, model.shape);
}

RenderResult renderModel(const SimulationModel& edited, const RenderSettings& settings,
                         const RenderProgress& progress)
{
    // Refused before anything is built or any file is touched.
    const std::string problem = runProblem(edited, settings.resolution, settings.aspectRatio,
                                           settings.excitationBufferLength, settings.outputBufferLength);
    if (!problem.empty())
        return failed(RenderNotPrepared, problem);

    RenderInteraction interaction(settings.keepRate);
    SimulationModel running;
    running.copyFrom(edited);

    std::unique_ptr<MeshGrid> grid = buildMeshGrid(running, settings.resolution, settings.aspectRatio);
    if (!grid)
        return failed(RenderNotPrepared, "Meshgrid could not be generated !");
    running.meshVertexCount = grid->vertexCount;
    running.setMeshGrid(std::move(grid));

    const double requestedRate = running.sampleRate;
    running.setThreadCount(settings.threads);
    const auto prepareStart = std::chrono::steady_clock::now();
    const int prepared = running.prepare();
    const double prepareSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - prepareStart).count();
    if (prepared != 0) {
        const std::string reason = preparationProblem(running);
        return failed(RenderNotPrepared, !reason.empty() ? reason
                                         : prepared == -1 ? "The model could not be prepared: out of memory."
                                                          : "The model could not be prepared.");
    }

    RenderResult result;
    result.harmonics = running.harmonicCount;
    result.prepareSeconds = prepareSeconds;
    result.sampleRate = running.sampleRate;
    result.rateChanged = running.sampleRate != requestedRate;

    const int excitationsInUse = std::clamp(running.excitationCount, 0, static_cast<int>(running.excitations.size()));
    const int outputsInUse = std::clamp(running.outputCount, 0, static_cast<int>(running.outputs.size()));
    const int excitationBuffer = static_cast<int>(std::clamp<long long>(settings.excitationBufferLength, 0, INT_MAX));
    const int outputBuffer = static_cast<int>(std::clamp<long long>(settings.outputBufferLength, 0, INT_MAX));

    for (int e = 0; e < excitationsInUse; ++e) {
        if (running.excitations[e].open(excitationBuffer, running.samplePeriod) != 0) {
            return failed(RenderNotPrepared, "Excitation " + std::to_string(e) + " could not be opened."
                              + (interaction.messages.empty() ? "" : "\n" + interaction.messages));
        }
    }
    for (int o = 0; o < outputsInUse; ++o)
        running.outputs[o].setOutputTable(outputsInUse, running.outputs.data());
    for (int o = 0; o < outputsInUse; ++o) {
        if (running.outputs[o].open(outputBuffer, running.samplePeriod) != 0) {
            const std::string name = running.outputs[o].fileName;
            // The files already created would pass for empty recordings.
            for (int k = 0; k < o; ++k)
                running.outputs[k].discard();
            return failed(RenderNotPrepared, "Output " + std::to_string(o) + " could not be opened"
                              + (running.outputs[o].destination == 1 ? " (file \"" + name + "\")" : "") + "."
                              + (interaction.messages.empty() ? "" : "\n" + interaction.messages));
        }
        if (running.outputs[o].destination == 1
            && std::find(result.files.begin(), result.files.end(), running.outputs[o].fileName) == result.files.end())
            result.files.push_back(running.outputs[o].fileName);
    }

    long long frames = settings.frames;
    if (frames < 0) {
        const double wanted = std::round(settings.seconds * running.sampleRate);
        frames = std::isfinite(wanted) && wanted > 0 ? static_cast<long long>(std::min(wanted, 9.0e15)) : 0;
    }

    // The model advances a block of frames at a time; each frame's samples
    // and whether any excitation delivered are gathered first, in step order.
    constexpr int blockFrames = 512;
    const size_t stride = static_cast<size_t>(excitationsInUse);
    std::vector<double> inputs(std::max<size_t>(stride, 1) * blockFrames, 0.0);
    std::vector<unsigned char> delivering(blockFrames, 0);
    const long long reportEvery = std::max<long long>(frames / 200, 1);
    long long nextReport = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long long first = 0; first < frames; first += blockFrames) {
        const int count = static_cast<int>(std::min<long long>(blockFrames, frames - first));
        for (int k = 0; k < count; ++k) {
            bool any = false;
            for (int e = 0; e < excitationsInUse; ++e) {
                inputs[stride * static_cast<size_t>(k) + static_cast<size_t>(e)] = running.excitations[e].nextSample();
                any = any || running.excitations[e].deliveryFlags != 0;
            }
            delivering[static_cast<size_t>(k)] = any ? 1 : 0;
        }
        running.stepBlock(inputs.data(), delivering.data(), count);
        if (progress && first >= nextReport) {
            progress(static_cast<double>(first) / static_cast<double>(frames));
            nextReport = first + reportEvery;
        }
    }
    const auto stop = std::chrono::steady_clock::now();
    if (progress)
        progress(1.0);

    result.steps = frames;
    result.wallSeconds = std::chrono::duration<double>(stop - start).count();
    const double simulated = static_cast<double>(frames) * running.samplePeriod;
    result.realTimeFactor = result.wallSeconds > 0.0 ? simulated / result.wallSeconds : 0.0;

    if (!settings.matlabFile.empty()) {
        running.synthesize();
        if (!writeMatlabScript(running, settings.matlabFile, settings.matlabComments, settings.matlabPlotting)) {
            running.closeOutputs();
            RenderResult failure = failed(RenderWriteFailed, "The Matlab file \"" + settings.matlabFile + "\" could not be written.");
            return failure;
        }
    }

    running.closeOutputs();
    for (int o = 0; o < outputsInUse; ++o) {
        if (running.outputs[o].writeFailed)
            return failed(RenderWriteFailed, interaction.messages);
    }
    return result;
}
