// A run stepped on a thread of its own at the pace its sound is taken: the
// frames it hands over are the heard outputs' samples, mixed and levelled;
// its sound file is the one an ordinary run writes; it steps only while the
// ring has room, stops at its step limit and holds while parked.

#include "EngineFixtures.h"
#include "ListenStepper.h"
#include "SimulationRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace enginetest;

namespace {

// A small room struck by a pulse train and heard at two points, written as
// the two channels of one file.
void makeStereoRoom(SimulationModel& model, const std::string& fileName)
{
    makeSmallRectangle(model);
    model.reflectionLeft = 0.8;
    model.excitationCount = 1;
    Excitation& hit = model.excitations[0];
    hit.point = true;
    hit.circ = false;
    hit.impulse = true;
    hit.impulseLength = 5;
    hit.trainActive = true;
    hit.trainLength = 700;
    hit.x = 2.5;
    hit.y = 6.5;
    model.outputCount = 2;
    OutputPoint& left = model.outputs[0];
    left.x = 8.5;
    left.y = 1.5;
    left.fileName = fileName;
    left.channelCount = 2;
    left.channels = {-1, 1};
    OutputPoint& right = model.outputs[1];
    right.destination = OutputDestination::kJoined;
    right.output = 0;
    right.x = 1.5;
    right.y = 3.0;
}

RunSettings smallGrid()
{
    RunSettings settings;
    settings.resolution = 4;
    settings.aspectRatio = 0;
    settings.threads = 1;
    return settings;
}

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits (at most 20 s) until `done` holds.
template <typename Condition>
bool waitFor(Condition done)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class ListenStepperRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        edited_ = std::make_unique<SimulationModel>();
        makeStereoRoom(*edited_, dir_.file("heard.wav"));
        running_ = std::make_unique<SimulationModel>();
        run_ = std::make_unique<SimulationRun>(*running_);
        ASSERT_FALSE(run_->prepare(*edited_, smallGrid()));
    }
    void TearDown() override
    {
        stepper_.reset();
        run_->close();
    }

    ListenStepper::Setup setup(long long stepLimit = 0) const
    {
        ListenStepper::Setup s = ListenStepper::Setup::forRate(8000.0);
        s.mix = listenMix(running_->outputs, running_->outputCount, 0);
        s.stepLimit = stepLimit;
        return s;
    }

    // Reads the ring as a sound device would, until the stepper finished.
    std::vector<float> readUntilFinished()
    {
        std::vector<float> heard;
        std::vector<float> chunk(2 * 100);
        const bool finished = waitFor([&] {
            int count = 0;
            while ((count = stepper_->ring().read(chunk.data(), 100)) > 0) {
                heard.insert(heard.end(), chunk.begin(), chunk.begin() + 2 * count);
                stepper_->roomMade();
            }
            return stepper_->finished() && stepper_->ring().available() == 0;
        });
        EXPECT_TRUE(finished);
        return heard;
    }

    QuietEngine quiet_;
    TemporaryDirectory dir_;
    std::unique_ptr<SimulationModel> edited_;
    std::unique_ptr<SimulationModel> running_;
    std::unique_ptr<SimulationRun> run_;
    std::unique_ptr<ListenStepper> stepper_ = std::make_unique<ListenStepper>();
};

TEST_F(ListenStepperRun, HandsOverTheHeardOutputsLevelledAndWritesTheFileOfAnOrdinaryRun)
{
    constexpr long long frames = 3001; // not a whole number of chunks
    ListenStepper::Setup s = setup(frames);
    s.expectedPeak = 0.02;
    stepper_->attach(*run_, s);
    stepper_->resume();
    const std::vector<float> heard = readUntilFinished();
    stepper_->detach();
    ASSERT_EQ(heard.size(), 2 * static_cast<size_t>(frames));
    EXPECT_EQ(running_->sampleCounter, frames);
    ASSERT_EQ(run_->close(), 0);

    // The same run stepped at once, its outputs' samples gathered by taps.
    SimulationModel plainModel;
    SimulationRun plain(plainModel);
    edited_->outputs[0].fileName = dir_.file("plain.wav");
    ASSERT_FALSE(plain.prepare(*edited_, smallGrid()));
    std::vector<SampleTap> taps(2);
    for (int o = 0; o < 2; ++o) {
        taps[size_t(o)].samples.assign(size_t(frames), 0.0);
        plainModel.outputs[size_t(o)].tap = &taps[size_t(o)];
    }
    ASSERT_EQ(plain.advance(frames), frames);
    for (int o = 0; o < 2; ++o)
        plainModel.outputs[size_t(o)].tap = nullptr;
    ASSERT_EQ(plain.close(), 0);

    // Left is output 0, right output 1, one gain for both, as a level
    // started at the expected peak makes it.
    const double* samples[] = {taps[0].samples.data(), taps[1].samples.data()};
    std::vector<double> expected(2 * size_t(frames));
    listenMix(plainModel.outputs, 2, 0).mix(samples, int(frames), expected.data());
    ListenLevel level(s.level);
    level.start(s.expectedPeak);
    level.process(expected.data(), int(frames));
    size_t differing = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        differing += heard[i] != static_cast<float>(expected[i]) ? 1 : 0;
    EXPECT_EQ(differing, 0u);
    for (const SampleTap& tap : taps) {
        double largest = 0.0;
        for (double v : tap.samples)
            largest = std::max(largest, std::fabs(v));
        EXPECT_GT(largest, 0.0) << "both outputs are heard";
    }
    EXPECT_EQ(bytesOf(dir_.file("heard.wav")), bytesOf(dir_.file("plain.wav")));
    EXPECT_GT(bytesOf(dir_.file("heard.wav")).size(), 44u + 4u * size_t(frames) - 1u);
}

TEST_F(ListenStepperRun, StepsOnlyWhileTheRingHasRoom)
{
    stepper_->attach(*run_, setup());
    stepper_->resume();
    const int capacity = stepper_->ring().capacity();
    // Nobody reads: the run stops once the ring is full.
    ASSERT_TRUE(waitFor([&] { return stepper_->ring().room() < setup().chunkFrames; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    stepper_->park();
    EXPECT_EQ(stepper_->framesStepped(), stepper_->ring().available());
    EXPECT_LE(stepper_->framesStepped(), capacity);
    EXPECT_EQ(running_->sampleCounter, stepper_->framesStepped());
    // Frames taken out make room, and the run goes on by as many.
    const int taken = capacity / 2 + 7;
    std::vector<float> chunk(2 * size_t(taken));
    ASSERT_EQ(stepper_->ring().read(chunk.data(), taken), taken);
    const long long before = stepper_->framesStepped();
    stepper_->resume();
    stepper_->roomMade();
    ASSERT_TRUE(waitFor([&] { return stepper_->framesStepped() > before + taken - setup().chunkFrames; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    stepper_->park();
    EXPECT_LE(stepper_->framesStepped(), before + taken);
}

TEST_F(ListenStepperRun, HoldsWhileParked)
{
    stepper_->attach(*run_, setup());
    std::atomic<bool> reading{true};
    std::thread device([&] {
        std::vector<float> chunk(2 * 64);
        while (reading) {
            if (stepper_->ring().read(chunk.data(), 64) > 0)
                stepper_->roomMade();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    stepper_->resume();
    ASSERT_TRUE(waitFor([&] { return stepper_->framesStepped() > 2000; }));
    stepper_->park();
    const int counter = running_->sampleCounter;
    // The device keeps taking frames, but the run does not step.
    ASSERT_TRUE(waitFor([&] { return stepper_->ring().available() == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(running_->sampleCounter, counter);
    // Meanwhile the run is the caller's: its field can be synthesised.
    run_->synthesize();
    stepper_->resume();
    EXPECT_TRUE(waitFor([&] { return stepper_->framesStepped() > counter + 1000; }));
    stepper_->park();
    reading = false;
    device.join();
}

TEST_F(ListenStepperRun, PutsTheFieldOnTheGridWhenAskedAndTheGridIsFree)
{
    std::atomic<bool> reading{true};
    std::thread device([&] {
        std::vector<float> chunk(2 * 64);
        while (reading) {
            if (stepper_->ring().read(chunk.data(), 64) > 0)
                stepper_->roomMade();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    stepper_->attach(*run_, setup());
    EXPECT_EQ(stepper_->fieldCount(), 0);
    stepper_->resume();
    ASSERT_TRUE(waitFor([&] { return stepper_->framesStepped() > 1500; }));
    {
        // The grid is being drawn: the field waits, the steps do not.
        std::lock_guard<std::timed_mutex> drawing(stepper_->fieldMutex());
        stepper_->requestField();
        const long long before = stepper_->framesStepped();
        ASSERT_TRUE(waitFor([&] { return stepper_->framesStepped() > before + 1000; }));
        EXPECT_EQ(stepper_->fieldCount(), 0);
    }
    ASSERT_TRUE(waitFor([&] { return stepper_->fieldCount() == 1; }));
    stepper_->park();
    const long long shownAt = stepper_->fieldFrame();
    EXPECT_GT(shownAt, 1500);
    EXPECT_LE(shownAt, running_->sampleCounter);
    // The grid holds the field of that step: the same run synthesised there
    // gives the same heights.
    const std::vector<float> shown = running_->meshGrid->vertices;
    SimulationModel plainModel;
    SimulationRun plain(plainModel);
    edited_->outputs[0].fileName = dir_.file("plain.wav");
    ASSERT_FALSE(plain.prepare(*edited_, smallGrid()));
    ASSERT_EQ(plain.advance(shownAt), shownAt);
    plain.synthesize();
    EXPECT_EQ(plainModel.meshGrid->vertices, shown);
    plain.close();
    reading = false;
    device.join();
}

TEST_F(ListenStepperRun, LetsGoOfTheRunsOutputs)
{
    stepper_->attach(*run_, setup());
    EXPECT_NE(running_->outputs[0].tap, nullptr);
    EXPECT_NE(running_->outputs[1].tap, nullptr);
    EXPECT_TRUE(stepper_->attached());
    stepper_->detach();
    EXPECT_EQ(running_->outputs[0].tap, nullptr);
    EXPECT_EQ(running_->outputs[1].tap, nullptr);
    EXPECT_FALSE(stepper_->attached());
    // Resuming a stepper without a run does nothing.
    stepper_->resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(running_->sampleCounter, 0);
}

TEST(ListenStepper, RunsWorkOnItsOwnThreadAtStartAndWhenHanded)
{
    std::promise<std::thread::id> atStart;
    ListenStepper stepper([&atStart] { atStart.set_value(std::this_thread::get_id()); });
    std::future<std::thread::id> started = atStart.get_future();
    ASSERT_EQ(started.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const std::thread::id own = started.get();
    EXPECT_NE(own, std::this_thread::get_id());
    // Handed work runs there too, once, also with no run attached.
    std::promise<std::thread::id> handed;
    std::atomic<int> runs{0};
    stepper.runOnThread([&] {
        ++runs;
        handed.set_value(std::this_thread::get_id());
    });
    std::future<std::thread::id> ran = handed.get_future();
    ASSERT_EQ(ran.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(ran.get(), own);
    EXPECT_EQ(runs.load(), 1);
}

TEST_F(ListenStepperRun, ALimitAlreadyReachedStepsNothing)
{
    ASSERT_EQ(run_->advance(500), 500);
    stepper_->attach(*run_, setup(500));
    stepper_->resume();
    ASSERT_TRUE(waitFor([&] { return stepper_->finished(); }));
    EXPECT_EQ(running_->sampleCounter, 500);
    EXPECT_EQ(stepper_->ring().available(), 0);
}

} // namespace
