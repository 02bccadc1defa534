// Engine benchmarks. Every case runs the straightforward per-sample code (the
// reference, also the tests' oracle) and the fast kernels on the same model
// in one run; a table of their ratios closes the output.
//
// Throughput is counted in the reference's resonator updates (a circle's
// rings included), so the ratio of two rates is the ratio of their times.

#include "Diagnostics.h"
#include "FftwWisdom.h"
#include "SimulationModel.h"
#include "SimulationRun.h"
#include "UserInteraction.h"
#include "WorkerPool.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int resolution = 128;   // net/resolution of the default document
int kernelLevel = -1;             // --kernel-level: instruction set of the fast kernels
constexpr int blockFrames = 512;  // frames per iteration of the step cases

enum class Room { Free, WallImpulseInvariant, WallBilinear, Circle, Triangle, WallAround, SmallWallAround, Absorbing };

const char* roomName(Room room)
{
    switch (room) {
    case Room::Free: return "room";
    case Room::WallImpulseInvariant: return "room_wall";
    case Room::WallBilinear: return "room_wall_bilinear";
    case Room::Circle: return "circle";
    case Room::Triangle: return "triangle";
    case Room::WallAround: return "room_walls_around";
    case Room::SmallWallAround: return "room_4x3_walls_around";
    case Room::Absorbing: return "room_absorbing";
    }
    return "?";
}

// The default room of its form with one impulse excitation (repeated as a
// train, so excitation and free ringing alternate) and one pressure output.
void configure(SimulationModel& model, Room room)
{
    model.shape = room == Room::Circle ? RoomShape::kCircle
        : room == Room::Triangle       ? RoomShape::kTriangle
                                       : RoomShape::kRectangle;
    if (room == Room::WallImpulseInvariant || room == Room::WallBilinear)
        model.reflectionLeft = 0.9;
    if (room == Room::WallBilinear)
        model.discretization = Discretization::kBilinear;
    // The common acoustic room: every wall absorbs a tenth.
    if (room == Room::WallAround || room == Room::SmallWallAround) {
        model.reflectionLeft = 0.9;
        model.reflectionRight = 0.9;
        model.reflectionTop = 0.9;
        model.reflectionBottom = 0.9;
    }
    if (room == Room::SmallWallAround) {
        model.sizeX = 4.0;
        model.sizeY = 3.0;
    }
    // The same room with absorbing walls: their decay is in the harmonics'
    // coefficients, so it should step as the rigid room does.
    if (room == Room::Absorbing) {
        model.wallModel = WallModel::kAbsorption;
        for (WallAbsorption* wall : {&model.absorptionLeft, &model.absorptionRight, &model.absorptionTop,
                                     &model.absorptionBottom})
            wall->setUniform(0.3);
    }
    model.excitationCount = 1;
    Excitation& e = model.excitations[0];
    e.point = true;
    e.circ = false;
    e.impulse = true;
    e.trainActive = true;
    e.trainLength = 4000;
    e.x = 2.3;
    e.y = 3.1;
    e.radius = 4.0;
    e.phase = 1.0;
    model.outputCount = 1;
    OutputPoint& o = model.outputs[0];
    o.physics = OutputPhysics::kPressure;
    o.x = 7.7;
    o.y = 1.9;
    o.radius = 6.0;
    o.phase = 2.0;
}

std::unique_ptr<MeshGrid> gridFor(const SimulationModel& model)
{
    return buildMeshGrid(model, resolution, 1);
}

// One prepared model per room, shared by its cases.
SimulationModel& prepared(Room room)
{
    static std::map<Room, std::unique_ptr<SimulationModel>> models;
    std::unique_ptr<SimulationModel>& slot = models[room];
    if (!slot) {
        slot = std::make_unique<SimulationModel>();
        configure(*slot, room);
        slot->kernelLevel = kernelLevel;
        auto grid = gridFor(*slot);
        slot->meshVertexCount = grid->vertexCount;
        slot->setMeshGrid(std::move(grid));
        if (slot->prepare() != 0)
            std::fprintf(stderr, "%s could not be prepared\n", roomName(room));
        slot->excitations[0].open(10000, slot->samplePeriod);
    }
    return *slot;
}

// The excitation samples and delivery of a block, gathered as a run's advance does.
struct Feed {
    std::vector<double> inputs;
    std::vector<unsigned char> delivering;

    void gather(SimulationModel& model, int frames)
    {
        const int E = model.excitationCount;
        inputs.resize(static_cast<size_t>(frames * E));
        delivering.resize(static_cast<size_t>(frames));
        for (int k = 0; k < frames; ++k) {
            bool any = false;
            for (int e = 0; e < E; ++e) {
                inputs[static_cast<size_t>(k * E + e)] = model.excitations[static_cast<size_t>(e)].nextSample();
                any = any || model.excitations[static_cast<size_t>(e)].deliveryFlags != 0;
            }
            delivering[static_cast<size_t>(k)] = any ? 1 : 0;
        }
    }
};

enum class Mode { Reference, FastStep, FastBlock };

void setRates(benchmark::State& state, const SimulationModel& model, long long frames)
{
    const double updates = static_cast<double>(model.resonatorCount()) * static_cast<double>(frames);
    state.counters["updates/s"] = benchmark::Counter(updates, benchmark::Counter::kIsRate);
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(frames) * model.samplePeriod,
                                                     benchmark::Counter::kIsRate);
}

void stepCase(benchmark::State& state, Room room, Mode mode, int threads)
{
    SimulationModel& model = prepared(room);
    model.referenceKernels = mode == Mode::Reference;
    model.setThreadCount(threads);
    Feed feed;
    long long frames = 0;
    for (auto _ : state) {
        feed.gather(model, blockFrames);
        if (mode == Mode::FastStep) {
            const int E = model.excitationCount;
            for (int k = 0; k < blockFrames; ++k)
                model.step(feed.inputs.data() + k * E);
        } else {
            model.stepBlock(feed.inputs.data(), feed.delivering.data(), blockFrames);
        }
        frames += blockFrames;
    }
    benchmark::DoNotOptimize(model.state.data());
    setRates(state, model, frames);
    model.referenceKernels = false;
}

// The plain streaming pass over the default bank: state, previousState,
// coefA1 and coefA2 read, state and previousState written, nothing else. No
// step that reads and writes these arrays can be faster: the memory limit the
// wall cases are measured against, on the same threads.
struct Stream {
    double* state;
    double* previous;
    const double* a1;
    const double* a2;
    int resonators;
    std::atomic<int> next{0};
};

__attribute__((target_clones("avx512f", "avx2", "default"))) void streamRange(const Stream& s, int begin, int end)
{
    double* __restrict state = s.state;
    double* __restrict previous = s.previous;
    const double* __restrict a1 = s.a1;
    const double* __restrict a2 = s.a2;
    for (int i = begin; i < end; ++i) {
        const double held = state[i];
        state[i] = a1[i] * held + a2[i] * previous[i];
        previous[i] = held;
    }
}

// Pieces handed out as the wall step hands out its segments.
constexpr int streamPieces = 4;

void streamJob(void* context, int, int)
{
    Stream& s = *static_cast<Stream*>(context);
    const long long length = s.resonators;
    for (int p = s.next.fetch_add(1); p < streamPieces; p = s.next.fetch_add(1))
        streamRange(s, static_cast<int>(length * p / streamPieces), static_cast<int>(length * (p + 1) / streamPieces));
}

void streamCase(benchmark::State& state, int threads)
{
    SimulationModel& model = prepared(Room::Free);
    // Copies, so the shared model's state is left as the step cases expect.
    std::vector<double> bank = model.state;
    std::vector<double> previous = model.previousState;
    Stream s{bank.data(), previous.data(), model.coefA1.data(), model.coefA2.data(), model.resonatorCount()};
    WorkerPool pool(threads);
    long long frames = 0;
    for (auto _ : state) {
        for (int k = 0; k < blockFrames; ++k) {
            s.next.store(0, std::memory_order_relaxed);
            pool.runShared(&streamJob, &s);
        }
        frames += blockFrames;
    }
    benchmark::DoNotOptimize(bank.data());
    setRates(state, model, frames);
}

void prepareCase(benchmark::State& state, Room room, bool reference, bool wisdom)
{
    for (auto _ : state) {
        state.PauseTiming();
        SimulationModel model;
        configure(model, room);
        model.referenceKernels = reference;
        model.kernelLevel = kernelLevel;
        auto grid = gridFor(model);
        model.meshVertexCount = grid->vertexCount;
        model.setMeshGrid(std::move(grid));
        if (!wisdom) {
            FftwWisdom::setEnabled(false);
            FftwWisdom::forget();
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(model.prepare());
        state.PauseTiming();
        if (!wisdom)
            FftwWisdom::setEnabled(true);
        state.ResumeTiming();
    }
    if (!wisdom) {
        // Later cases plan with what the file holds again.
        FftwWisdom::forget();
        FftwWisdom::load();
    }
}

void choiceCase(benchmark::State& state, Room room, bool reference)
{
    SimulationModel model;
    configure(model, room);
    model.referenceKernels = reference;
    for (auto _ : state)
        benchmark::DoNotOptimize(model.computeHarmonics());
    state.counters["harmonics"] = model.harmonicCount;
}

// Synthesis has one code path, through the tables prepare made.
void synthesizeCase(benchmark::State& state, Room room)
{
    SimulationModel& model = prepared(room);
    for (auto _ : state)
        model.synthesize();
}

// A whole run, as mero3k-render makes it: the default room with one output
// point written to a file, prepared, two simulated seconds advanced in blocks,
// and the file closed.
void renderCase(benchmark::State& state, int threads)
{
    SimulationModel model;
    configure(model, Room::Free);
    model.outputs[0].fileName = (std::filesystem::temp_directory_path() / "mero3k-bench.wav").string();
    RunSettings settings;
    settings.resolution = resolution;
    settings.threads = threads;
    double factor = 0.0;
    double prepare = 0.0;
    for (auto _ : state) {
        SimulationModel running;
        SimulationRun run(running);
        const auto started = std::chrono::steady_clock::now();
        if (const RunFailure failure = run.prepare(model, settings)) {
            state.SkipWithError(failure.message.c_str());
            break;
        }
        const auto prepared = std::chrono::steady_clock::now();
        const long long frames = static_cast<long long>(2.0 * running.sampleRate + 0.5);
        run.advance(frames);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - prepared).count();
        run.close();
        prepare = std::chrono::duration<double>(prepared - started).count();
        factor = seconds > 0.0 ? static_cast<double>(frames) * running.samplePeriod / seconds : 0.0;
    }
    std::filesystem::remove(model.outputs[0].fileName);
    state.counters["realtime_factor"] = factor;
    state.counters["prepare_s"] = prepare;
}

// Collects the runs to print the ratios of the fast cases to the reference.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            std::string name = run.benchmark_name();
            const std::string suffix = "/real_time";
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                name.resize(name.size() - suffix.size());
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds_[name] = run.GetAdjustedRealTime();
            if (run.counters.count("realtime_factor"))
                factors_[name] = run.counters.at("realtime_factor").value;
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.counters.count("updates/s"))
                updates_[name] = run.counters.at("updates/s").value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nRatios (reference time / fast time, measured in this run):\n");
        for (const auto& [name, seconds] : seconds_) {
            const size_t slash = name.find('/');
            if (slash == std::string::npos || name.compare(slash + 1, std::string::npos, "reference") == 0)
                continue;
            const auto reference = seconds_.find(name.substr(0, slash) + "/reference");
            if (reference == seconds_.end() || seconds <= 0.0)
                continue;
            std::printf("  %-44s %8.2f x\n", name.c_str(), reference->second / seconds);
        }
        // Wall steps' resonator updates per second against the streaming pass
        // on as many threads (a free block keeps its resonators in registers
        // for many frames and is not bound by it).
        bool header = false;
        for (const auto& [name, rate] : updates_) {
            const size_t at = name.find("/threads:");
            if (name.rfind("step_", 0) != 0 || name.find("wall") == std::string::npos || at == std::string::npos)
                continue;
            const auto limit = updates_.find("stream_limit" + name.substr(at));
            if (limit == updates_.end() || limit->second <= 0.0)
                continue;
            if (!header)
                std::printf("\nWall steps' share of the memory limit (updates/s over stream_limit's on as many "
                            "threads):\n");
            header = true;
            std::printf("  %-44s %8.2f\n", name.c_str(), rate / limit->second);
        }
        if (!factors_.empty()) {
            std::printf("\nReal-time factor of the renderer's loop (simulated seconds per second):\n");
            for (const auto& [name, factor] : factors_)
                std::printf("  %-44s %8.2f\n", name.c_str(), factor);
        }
    }

private:
    std::map<std::string, double> seconds_;
    std::map<std::string, double> factors_;
    std::map<std::string, double> updates_;
};

class AlwaysYes : public UserInteraction {
public:
    Answer question(const std::string&, const std::string&, Answer) override { return Yes; }
    void error(const std::string&, const std::string&) override {}
};

void registerCases()
{
    const auto useRealTime = [](benchmark::internal::Benchmark* b) {
        b->UseRealTime()->Unit(benchmark::kMillisecond);
    };
    for (int threads : {1, 2})
        useRealTime(benchmark::RegisterBenchmark(("stream_limit/threads:" + std::to_string(threads)).c_str(),
                                                 streamCase, threads));
    for (Room room : {Room::Free, Room::WallImpulseInvariant, Room::WallBilinear, Room::Circle, Room::Triangle,
                      Room::WallAround, Room::SmallWallAround, Room::Absorbing}) {
        const std::string base = std::string("step_") + roomName(room);
        useRealTime(benchmark::RegisterBenchmark((base + "/reference").c_str(), stepCase, room, Mode::Reference, 1));
        for (int threads : {1, 2}) {
            const std::string suffix = "/threads:" + std::to_string(threads);
            useRealTime(benchmark::RegisterBenchmark((base + "/fast_step" + suffix).c_str(), stepCase, room,
                                                     Mode::FastStep, threads));
            useRealTime(benchmark::RegisterBenchmark((base + "/fast_block" + suffix).c_str(), stepCase, room,
                                                     Mode::FastBlock, threads));
        }
    }
    useRealTime(benchmark::RegisterBenchmark("choice_room/reference", choiceCase, Room::Free, true));
    useRealTime(benchmark::RegisterBenchmark("choice_room/fast", choiceCase, Room::Free, false));
    useRealTime(benchmark::RegisterBenchmark("prepare_room/reference", prepareCase, Room::Free, true, true));
    useRealTime(benchmark::RegisterBenchmark("prepare_room/fast", prepareCase, Room::Free, false, true));
    useRealTime(benchmark::RegisterBenchmark("prepare_room/fast_without_wisdom", prepareCase, Room::Free, false, false));
    for (Room room : {Room::Free, Room::Circle, Room::Triangle}) {
        const std::string name = std::string("synthesize_") + roomName(room);
        useRealTime(benchmark::RegisterBenchmark(name.c_str(), synthesizeCase, room));
    }
    for (int threads : {1, 2})
        useRealTime(benchmark::RegisterBenchmark(("render_room/threads:" + std::to_string(threads)).c_str(),
                                                 renderCase, threads)->Iterations(2));
}

} // namespace

int main(int argc, char** argv)
{
    Diagnostics::setSink([](std::string_view) {});
    AlwaysYes yes;
    UserInteraction::install(&yes);
    // Our own option first: --kernel-level=N (0 baseline, 1 AVX2+FMA, 2 AVX-512).
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--kernel-level=", 0) == 0) {
            kernelLevel = std::atoi(argument.c_str() + 15);
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerCases();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    UserInteraction::install(nullptr);
    return 0;
}
