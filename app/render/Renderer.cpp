/*
 * Runs a model headlessly from preparation to closed files and reports the outcome in a
 * RenderResult. renderModel installs a RenderInteraction for the whole run and prepares a fresh
 * SimulationModel from the edited one. It then works out the length in frames and steps the run
 * itself or through a RenderStepper, exporting to Matlab when asked. Finally it closes the run and
 * gathers figures for each output. Every failure after preparation closes the run before
 * returning.
 */
#include "Renderer.h"

#include "MatlabExport.h"
#include "ModelCodes.h"
#include "SimulationModel.h"
#include "UserInteraction.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Answers the aliasing question as the command line says and collects the
// messages sources and outputs show, so the run can report them.
class RenderInteraction : public UserInteraction {
public:
    // Installs itself as the UserInteraction for its lifetime and removes itself on destruction,
    // so it must live as long as the run that may call it.
    explicit RenderInteraction(bool keepRate) : keepRate_(keepRate) { UserInteraction::install(this); }
    ~RenderInteraction() override { UserInteraction::install(nullptr); }

    Answer question(const std::string&, const std::string&, Answer) override
    {
        asked = true;
        // keepRate answers No and otherwise Yes, whatever default is offered; `asked` records that
        // the question came at all.
        return keepRate_ ? No : Yes;
    }

    void error(const std::string& caption, const std::string& text) override
    {
        // Messages are joined one per line, each as "caption text".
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

RenderResult renderModel(const SimulationModel& edited, const RenderSettings& settings,
                         const RenderProgress& progress, const RenderStop& stop, RenderStepper* stepper)
{
    RenderInteraction interaction(settings.keepRate);
    // prepare() fills `running` from `edited`, and the rate, harmonics and outputs reported later
    // are read from `running`.
    SimulationModel running;
    SimulationRun run(running);

    // The renderer's user reads the document, which counts from 0.
    RunSettings runSettings = settings;
    runSettings.firstNumber = 0;
    const auto prepareStart = std::chrono::steady_clock::now();
    // Preparation is timed on its own and reported as prepareSeconds, apart from the stepping
    // time.
    const RunFailure failure = run.prepare(edited, runSettings);
    const double prepareSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - prepareStart).count();
    if (failure) {
        // What the sources and outputs said themselves comes first, then the
        // line that names the excitation or output and its file.
        const std::string shown = interaction.messages.empty() ? "" : interaction.messages + "\n";
        return failed(RenderNotPrepared, shown + failure.message);
    }

    RenderResult result;
    result.harmonics = running.harmonicCount;
    result.prepareSeconds = prepareSeconds;
    result.sampleRate = running.sampleRate;
    result.documentRate = edited.sampleRate;
    // The two rates differ when preparation changed the running rate, for example after the
    // aliasing question.
    result.rateChanged = running.sampleRate != edited.sampleRate;

    const int outputsInUse = run.outputsInUse();
    // Each distinct file name of an output writing its own file is listed once, in output order,
    // even when several outputs share it.
    for (int o = 0; o < outputsInUse; ++o) {
        const OutputPoint& output = running.outputs[static_cast<size_t>(o)];
        // An own-file output without channels writes no file.
        if (output.writesOwnFile()
            && std::find(result.files.begin(), result.files.end(), output.fileName) == result.files.end())
            result.files.push_back(output.fileName);
    }

    long long frames = settings.frames;
    if (frames < 0) {
        // A negative frame count means seconds times rate, rounded: 1.5 s at 44100 Hz gives 66150.
        // A non-finite or non-positive product gives 0, and the cap at 9e15 keeps the cast to long
        // long in range.
        const double wanted = std::round(settings.seconds * running.sampleRate);
        frames = std::isfinite(wanted) && wanted > 0 ? static_cast<long long>(std::min(wanted, 9.0e15)) : 0;
    }
    // The model's rate may have been raised against aliasing since the
    // command line was checked.
    if (frames > SimulationModel::kMaxSteps) {
        run.close();
        return failed(RenderBadArgument, "The run of " + std::to_string(frames)
                                             + " frames is longer than the longest run, "
                                             + std::to_string(SimulationModel::kMaxSteps) + " frames.");
    }
    result.framesWanted = frames;
    if (stepper) {
        const std::string refused = stepper->begin(run, frames);
        if (!refused.empty()) {
            run.close();
            return failed(RenderWriteFailed, refused);
        }
    }

    // Progress goes out about 200 times, every frames/200 steps and at least every step; 66150
    // frames reports every 330 steps.
    const long long reportEvery = std::max<long long>(frames / 200, 1);
    long long nextReport = 0;
    const auto report = [&](long long done) {
        // Values at or past the end are skipped, so 1.0 is sent only by the caller after a
        // complete run.
        if (done >= nextReport && done < frames) {
            progress(static_cast<double>(done) / static_cast<double>(frames));
            nextReport = done + reportEvery;
        }
    };
    if (progress)
        progress(0.0);
    const auto start = std::chrono::steady_clock::now();
    const RunProgress reporting = progress ? RunProgress(report) : RunProgress();
    // Either way `done` is the number of steps taken; fewer than `frames` means `stop` ended the
    // run early.
    const long long done = stepper ? stepper->advance(run, frames, reporting, stop) : run.advance(frames, reporting, stop);
    const auto end = std::chrono::steady_clock::now();
    result.interrupted = done < frames;
    if (progress && !result.interrupted)
        progress(1.0);

    result.steps = done;
    result.wallSeconds = std::chrono::duration<double>(end - start).count();
    const double simulated = static_cast<double>(done) * running.samplePeriod;
    // For example, 44100 steps at a period of 1/44100 s simulate 1 s, and doing them in 0.5 s
    // gives a factor of 2; zero wall time gives 0.
    result.realTimeFactor = result.wallSeconds > 0.0 ? simulated / result.wallSeconds : 0.0;

    // The export runs only after a complete run, on a field synthesized just before it.
    if (!settings.matlabFile.empty() && !result.interrupted) {
        run.synthesize();
        if (!writeMatlabScript(running, settings.matlabFile, settings.matlabComments, settings.matlabPlotting)) {
            run.close();
            return failed(RenderWriteFailed, "The Matlab file \"" + settings.matlabFile + "\" could not be written.");
        }
    }

    // end() is called while the run's files are still open, as RenderStepper requires. Its failure
    // is returned only after run.close() has run.
    const std::string stepperFailure = stepper ? stepper->end(run, done) : std::string();
    run.close();
    if (!stepperFailure.empty())
        return failed(RenderWriteFailed, stepperFailure);
    for (int o = 0; o < outputsInUse; ++o) {
        const OutputPoint& output = running.outputs[static_cast<size_t>(o)];
        // The first output whose write failed ends the result, with the collected messages as its
        // text.
        if (output.writeFailed)
            return failed(RenderWriteFailed, interaction.messages);
        RenderedOutput rendered;
        rendered.number = o;
        if (output.writesOwnFile())
            rendered.fileName = output.fileName;
        else if (output.destination == OutputDestination::kJoined)
            rendered.joinedTo = output.output;
        // Silent means both recorded extremes are exactly 0.
        rendered.silent = output.maxValue == 0.0 && output.minValue == 0.0;
        rendered.clippedSamples = output.clippedSamples;
        result.outputs.push_back(rendered);
    }
    return result;
}
