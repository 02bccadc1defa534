// The running engine must not allocate: every array is sized by prepare.
// The global allocation functions of this test program count their calls
// while a test asks them to.

#include "EngineFixtures.h"
#include "HeightColourMap.h"
#include "MeshGrid.h"
#include "SimulationRun.h"
#include "SurfaceNormals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

namespace {

bool counting = false;
long allocations = 0;

void* allocate(std::size_t size)
{
    if (counting)
        ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The nothrow forms too, or their blocks would reach the delete above from
// an allocator it does not match (the address sanitizer reports that).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting)
        ++allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

using namespace enginetest;

namespace {

struct Scenario {
    const char* name;
    int shape;
    int discretization;
    int columns;
    int rows;
};

class RunningEngine : public ::testing::TestWithParam<Scenario> {};

TEST_P(RunningEngine, StepAndSynthesizeAllocateNothing)
{
    const Scenario s = GetParam();
    QuietEngine quiet;
    SimulationModel model;
    if (s.shape == 2)
        makeSmallCircle(model);
    else
        makeSmallRectangle(model);
    model.shape = s.shape;
    model.discretization = s.discretization;
    model.reflectionLeft = 0.4; // wall feedback on
    model.excitationCount = 2;
    model.outputCount = 3;
    for (int o = 0; o < 3; ++o) {
        model.outputs[o].physics = o;
        model.outputs[o].radius = 4.0;
    }
    ASSERT_EQ(prepareOn(model, s.columns, s.rows), 0);
    ASSERT_GT(model.harmonicCount, 10);
    model.excitations[0].deliveryFlags = Excitation::DeliveringGenerator;

    const double inputs[2] = {0.3, -0.2};
    // The energy line of every 100th step is text and may allocate; the
    // steps in between must not.
    model.step(inputs);
    allocations = 0;
    counting = true;
    for (int k = 1; k < 100; ++k) {
        model.step(inputs);
        if (k % 10 == 0)
            model.synthesize();
    }
    counting = false;
    EXPECT_EQ(allocations, 0) << s.name;
    EXPECT_EQ(model.sampleCounter, 100);

    // Blocks on two threads: the threads are started before, here by
    // setThreadCount, and the blocks themselves allocate nothing.
    model.setThreadCount(2);
    model.minimumParallelWork = 0;
    const std::vector<double> blockInputs(2 * 99, 0.25);
    const std::vector<unsigned char> delivering(99, 1);
    model.step(inputs);
    allocations = 0;
    counting = true;
    model.stepBlock(blockInputs.data(), delivering.data(), 99);
    model.synthesize();
    counting = false;
    EXPECT_EQ(allocations, 0) << s.name << " in blocks";
    EXPECT_EQ(model.sampleCounter, 200);
}

// What the view does every tick and when the walls are changed in a dialog:
// the run's advance and synthesis, and the wall coupling recomputed.
TEST_P(RunningEngine, RunAdvancesAndTakesNewWallsWithoutAllocating)
{
    const Scenario s = GetParam();
    QuietEngine quiet;
    TemporaryDirectory dir;
    SimulationModel edited;
    if (s.shape == 2)
        makeSmallCircle(edited);
    else
        makeSmallRectangle(edited);
    edited.shape = s.shape;
    edited.discretization = s.discretization;
    edited.reflectionLeft = 0.4;
    edited.excitationCount = 2;
    edited.excitations[1].impulse = false;
    edited.excitations[1].generator = true;
    edited.outputCount = 2;
    for (int o = 0; o < 2; ++o) {
        edited.outputs[o].physics = o;
        edited.outputs[o].radius = 4.0;
        edited.outputs[o].fileName = dir.file("out" + std::to_string(o) + ".wav");
    }
    RunSettings settings;
    settings.resolution = 4;
    settings.aspectRatio = 0;
    settings.threads = 2;
    SimulationModel running;
    SimulationRun run(running);
    ASSERT_FALSE(run.prepare(edited, settings)) << s.name;
    running.minimumParallelWork = 0;

    // The energy line of step 0 is text and may allocate; steps 1 to 99 print none.
    run.advance(1);
    allocations = 0;
    counting = true;
    run.advance(60);
    run.synthesize();
    running.reflectionLeft = 0.9;
    running.reflectionTop = 0.5;
    running.updateWallCoupling();
    run.advance(39);
    run.synthesize();
    counting = false;
    EXPECT_EQ(allocations, 0) << s.name;
    EXPECT_EQ(running.sampleCounter, 100);
}

INSTANTIATE_TEST_SUITE_P(Forms, RunningEngine,
                         ::testing::Values(Scenario{"rectangle", 1, 1, 8, 6}, Scenario{"bilinear", 1, 2, 8, 6},
                                           Scenario{"triangle", 3, 1, 8, 8}, Scenario{"circle", 2, 1, 5, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The drawing colours and lights every frame of a run from buffers kept from
// the frame before: after the first frame on a grid, nothing is allocated.
TEST(ShadingFrames, ColoursNormalsAndRangeAllocateNothingAfterTheFirstFrame)
{
    for (const int form : {1, 2, 3}) {
        MeshGrid grid(24, 24, form);
        ASSERT_TRUE(grid.isValid());
        std::vector<uint8_t> colours;
        std::vector<float> normals;
        HeightRange range;
        colourByHeight(grid, 1.0, colours);
        surfaceNormals(grid, 1.0, normals);
        HeightColourMap::colourAt(0.0); // the map's table is built once
        allocations = 0;
        counting = true;
        for (int frame = 1; frame < 5; ++frame) {
            for (int i = 0; i < grid.vertexCount; ++i)
                grid.setHeight(i, 0.1 * frame * grid.vertices[3 * i]);
            const double peak = range.observe(largestHeight(grid));
            colourByHeight(grid, peak, colours);
            surfaceNormals(grid, 2.0 / peak, normals, -1.0);
        }
        counting = false;
        EXPECT_EQ(allocations, 0) << "form " << form;
    }
}
