// Movie benchmark: mero3k-render --movie's path without the program around
// it, on the default room at resolution 128, 720 x 576 pictures, x264
// "veryfast": movie frames per second, and where a frame's time goes
// (stepping, synthesis, drawing, reading back, encoding; the rest is
// writing the file at the end and closing the sound files), as shares of
// one run. A run of the same room without a movie gives the ratio the
// movie costs. Needs no display: `mero3k_movie_bench`.
//
// The goal is 20 movie frames per second or more on two cores.

#include "Diagnostics.h"
#include "DocumentRender.h"
#include "Mero3KDoc.h"
#include "MovieRender.h"
#include "OffscreenContext.h"
#include "SimulationModel.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int kResolution = 128;
constexpr double kSeconds = 2.0;       // simulated: 50 frames at 25 per second

struct Room {
    QTemporaryDir dir;
    Mero3KDoc doc;
    RenderSettings settings;

    explicit Room(int threads)
    {
        doc.reset();
        doc.settings.net.resolution = kResolution;
        SimulationModel& model = *doc.model;
        model.outputCount = 1;
        model.outputs[0].fileName = dir.filePath(QStringLiteral("out.wav")).toStdString();
        model.outputs[0].x = 3.0;
        model.outputs[0].y = 4.0;
        RenderSettings base;
        base.seconds = kSeconds;
        base.threads = threads;
        settings = documentRenderSettings(doc, {}, base);
    }
};

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void movieFrames(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    OffscreenContext context;
    if (!context.isValid()) {
        state.SkipWithError(context.errorText().c_str());
        return;
    }
    Room room(threads);
    MovieSettings movie;
    movie.width = 720;
    movie.height = 576;
    movie.fps = 25;
    movie.preset = "veryfast";
    movie.fileName = room.dir.filePath(QStringLiteral("m.mp4")).toStdString();

    double frames = 0.0;
    double total = 0.0;
    double soundOnly = 0.0;
    MovieStepper::Timing shares;
    for (auto _ : state) {
        // The same room without a movie, for the ratio.
        auto start = std::chrono::steady_clock::now();
        const RenderResult plain = renderModel(*room.doc.model, room.settings);
        soundOnly += seconds(start) - plain.prepareSeconds;

        MovieStepper stepper(context, room.doc.settings, movie, true);
        start = std::chrono::steady_clock::now();
        const RenderResult result = renderModel(*room.doc.model, room.settings, {}, {}, &stepper);
        const double elapsed = seconds(start) - result.prepareSeconds;
        if (result.status != RenderOk) {
            state.SkipWithError(result.message.c_str());
            return;
        }
        state.SetIterationTime(elapsed);
        total += elapsed;
        frames += static_cast<double>(stepper.pictures());
        const MovieStepper::Timing& t = stepper.timing();
        shares.stepping += t.stepping;
        shares.synthesis += t.synthesis;
        shares.drawing += t.drawing;
        shares.reading += t.reading;
        shares.encoding += t.encoding;
    }
    state.counters["frames_per_s"] = frames / total;
    state.counters["stepping"] = shares.stepping / total;
    state.counters["synthesis"] = shares.synthesis / total;
    state.counters["drawing"] = shares.drawing / total;
    state.counters["reading"] = shares.reading / total;
    state.counters["encoding"] = shares.encoding / total;
    state.counters["rest"] = 1.0 - (shares.stepping + shares.synthesis + shares.drawing + shares.reading
                                    + shares.encoding) / total;
    state.counters["vs_sound_only"] = total / soundOnly;
    state.SetLabel(context.renderer());
}

} // namespace

// Threads that step the model: 0 every core (the renderer's default), 1.
BENCHMARK(movieFrames)->Name("movie/720x576/128")->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    Diagnostics::setSink([](std::string_view) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
