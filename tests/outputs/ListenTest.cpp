// Live listening without a sound device: which outputs are heard on which
// side, the level (a limiter that never lets a sample pass the ceiling and
// recovers slowly), the feeding of the device (fades instead of clicks,
// nothing dropped), the pace measured against real time and the ring that
// hands frames from one thread to another.

#include "ListenFeed.h"
#include "ListenLevel.h"
#include "ListenMix.h"
#include "ListenRing.h"
#include "ModelCodes.h"
#include "OutputPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double rate = 22050.0;
constexpr double pi = 3.1415926535;

// ---- Which outputs make the two sides ----

struct MixCase {
    const char* name;
    std::vector<std::vector<int>> files; // per output: its channel list; empty: joined to output 0
    int inUse;
    int number;
    std::vector<int> sources;
    std::vector<double> left;
    std::vector<double> right;
    int channels;
};

std::vector<OutputPoint> outputsOf(const MixCase& c)
{
    std::vector<OutputPoint> outputs(c.files.size());
    for (size_t i = 0; i < c.files.size(); ++i) {
        OutputPoint& o = outputs[i];
        if (c.files[i].empty()) {
            o.destination = OutputDestination::kJoined;
            o.output = 0;
        } else {
            o.destination = OutputDestination::kOwnFile;
            o.channels = c.files[i];
            o.channelCount = static_cast<int>(c.files[i].size());
        }
    }
    return outputs;
}

class ListenMixTable : public ::testing::TestWithParam<MixCase> {};

TEST_P(ListenMixTable, HearsWhatTheOutputsFileHolds)
{
    const MixCase& c = GetParam();
    const ListenMix mix = listenMix(outputsOf(c), c.inUse, c.number);
    EXPECT_EQ(mix.sources, c.sources);
    EXPECT_EQ(mix.leftWeight, c.left);
    EXPECT_EQ(mix.rightWeight, c.right);
    EXPECT_EQ(mix.channels, c.channels);
    EXPECT_EQ(mix.empty(), c.sources.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ListenMixTable,
    ::testing::Values(
        MixCase{"mono_file", {{-1}}, 1, 0, {0}, {1.0}, {1.0}, 1},
        MixCase{"stereo_file", {{-1, 1}, {}}, 2, 0, {0, 1}, {1.0, 0.0}, {0.0, 1.0}, 2},
        MixCase{"stereo_file_listed_backwards", {{1, -1}, {}}, 2, 0, {1, 0}, {1.0, 0.0}, {0.0, 1.0}, 2},
        MixCase{"joined_output_alone", {{-1, 1}, {}}, 2, 1, {1}, {1.0}, {1.0}, 1},
        MixCase{"second_output_own_mono_file", {{-1}, {-1}}, 2, 1, {1}, {1.0}, {1.0}, 1},
        MixCase{"three_channels_even_left_odd_right", {{-1, 1, 2}, {}, {}}, 3, 0, {0, 1, 2},
                {0.5, 0.0, 0.5}, {0.0, 1.0, 0.0}, 3},
        MixCase{"four_channels", {{-1, 1, 2, 3}, {}, {}, {}}, 4, 0, {0, 1, 2, 3},
                {0.5, 0.0, 0.5, 0.0}, {0.0, 0.5, 0.0, 0.5}, 4},
        MixCase{"one_source_on_both_channels", {{-1, -1}}, 1, 0, {0}, {1.0}, {1.0}, 2},
        MixCase{"channel_of_an_output_not_in_use_left_out", {{-1, 1}, {}}, 1, 0, {0}, {1.0}, {1.0}, 1},
        MixCase{"number_beyond_the_outputs_in_use", {{-1}, {-1}}, 1, 1, {}, {}, {}, 0},
        MixCase{"negative_number", {{-1}}, 1, -1, {}, {}, {}, 0},
        MixCase{"no_outputs_in_use", {{-1}}, 0, 0, {}, {}, {}, 0}),
    [](const ::testing::TestParamInfo<MixCase>& info) { return std::string(info.param.name); });

TEST(ListenMix, FileWithoutChannelsIsHeardAlone)
{
    std::vector<OutputPoint> outputs(1);
    outputs[0].channelCount = 0;
    const ListenMix mix = listenMix(outputs, 1, 0);
    EXPECT_EQ(mix.sources, std::vector<int>{0});
    EXPECT_EQ(mix.channels, 1);
}

TEST(ListenMix, MixesFramesByTheWeights)
{
    ListenMix mix;
    mix.sources = {0, 1, 2};
    mix.leftWeight = {0.5, 0.0, 0.5};
    mix.rightWeight = {0.0, 1.0, 0.0};
    const std::vector<double> a{1.0, -2.0, 0.25};
    const std::vector<double> b{0.5, 0.0, -1.0};
    const std::vector<double> c{3.0, 2.0, 0.75};
    const double* samples[] = {a.data(), b.data(), c.data()};
    std::vector<double> stereo(6, -99.0);
    mix.mix(samples, 3, stereo.data());
    EXPECT_EQ(stereo, (std::vector<double>{2.0, 0.5, 0.0, 0.0, 0.5, -1.0}));
}

// ---- The level ----

ListenLevelSettings levelAt()
{
    ListenLevelSettings settings;
    settings.sampleRate = rate;
    return settings;
}

// Interleaved frames: the same value on both sides.
std::vector<double> both(const std::vector<double>& mono)
{
    std::vector<double> stereo;
    for (double v : mono) {
        stereo.push_back(v);
        stereo.push_back(v);
    }
    return stereo;
}

std::vector<double> sine(int frames, double amplitude, double frequency = 440.0, double phase = 0.0)
{
    std::vector<double> values;
    for (int i = 0; i < frames; ++i)
        values.push_back(amplitude * std::sin(2.0 * pi * frequency * i / rate + phase));
    return values;
}

std::vector<double> concat(std::vector<double> a, const std::vector<double>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

double peak(const std::vector<double>& values, size_t from = 0, size_t to = SIZE_MAX)
{
    double largest = 0.0;
    for (size_t i = from; i < std::min(to, values.size()); ++i)
        largest = std::max(largest, std::fabs(values[i]));
    return largest;
}

// Runs `mono` through a level in blocks of `block` frames, as the stepper
// does; returns the left side.
std::vector<double> levelled(ListenLevel& level, const std::vector<double>& mono, int block = 220)
{
    std::vector<double> stereo = both(mono);
    const int frames = static_cast<int>(mono.size());
    for (int at = 0; at < frames; at += block)
        level.process(stereo.data() + 2 * at, std::min(block, frames - at));
    std::vector<double> left;
    for (int i = 0; i < frames; ++i)
        left.push_back(stereo[2 * static_cast<size_t>(i)]);
    return left;
}

struct LoudCase {
    const char* name;
    std::vector<double> signal;
    double expectedPeak;
};

std::vector<double> noiseRisingTo(double top)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> values;
    const int frames = int(rate);
    for (int i = 0; i < frames; ++i)
        values.push_back(uniform(random) * top * std::pow(10.0, 4.0 * (double(i) / frames - 1.0)));
    return values;
}

std::vector<double> impulses(int frames, int every, double height)
{
    std::vector<double> values(static_cast<size_t>(frames), 0.0);
    for (int i = 0; i < frames; i += every)
        values[static_cast<size_t>(i)] = height * (1.0 + i / double(every));
    return values;
}

class ListenLevelLoud : public ::testing::TestWithParam<LoudCase> {};

TEST_P(ListenLevelLoud, NeverPassesTheCeiling)
{
    const LoudCase& c = GetParam();
    ListenLevel level(levelAt());
    level.start(c.expectedPeak);
    const std::vector<double> out = levelled(level, c.signal);
    EXPECT_LE(peak(out), levelAt().ceiling + 1e-12);
    EXPECT_GT(peak(out), 0.1) << "the sound must be heard";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ListenLevelLoud,
    ::testing::Values(LoudCase{"sine_at_the_expected_level", sine(22050, 1.0), 1.0},
                      LoudCase{"sine_far_above_the_expected_level", sine(22050, 1000.0), 1.0},
                      LoudCase{"step_up_by_a_hundred", concat(sine(11025, 0.01), sine(11025, 1.0)), 0.0},
                      LoudCase{"noise_rising_by_80_dB", noiseRisingTo(50.0), 0.0},
                      LoudCase{"growing_single_sample_impulses", impulses(22050, 1000, 3.0), 0.0},
                      LoudCase{"tiny_numbers", sine(22050, 1e-12), 0.0},
                      LoudCase{"huge_numbers", sine(22050, 1e12), 1e-3}),
    [](const ::testing::TestParamInfo<LoudCase>& info) { return std::string(info.param.name); });

TEST(ListenLevel, StartsFromTheExpectedPeakAtTheTargetLevel)
{
    for (const double expected : {0.001, 1.0, 250.0}) {
        ListenLevel level(levelAt());
        level.start(expected);
        EXPECT_DOUBLE_EQ(level.gain(), levelAt().target / expected);
        const std::vector<double> out = levelled(level, sine(2205, expected));
        // Between two crests the envelope falls a little and the gain follows.
        EXPECT_NEAR(peak(out), levelAt().target, 0.01 * levelAt().target) << expected;
    }
}

TEST(ListenLevel, WithoutAnExpectationTheFirstSoundSetsTheStart)
{
    ListenLevel level(levelAt());
    level.start(0.0);
    EXPECT_EQ(level.gain(), 0.0);
    // Silence passes as silence and sets nothing.
    EXPECT_EQ(peak(levelled(level, std::vector<double>(1000, 0.0))), 0.0);
    EXPECT_EQ(level.gain(), 0.0);
    // The first block with sound: its peak is brought to the target.
    const std::vector<double> out = levelled(level, sine(220, 3.0, 400.0, 0.3), 220);
    EXPECT_NEAR(peak(out), levelAt().target, 0.01 * levelAt().target);
}

TEST(ListenLevel, DropsAtOnceOnAPeakAndRecoversSlowly)
{
    const ListenLevelSettings settings = levelAt();
    ListenLevel level(settings);
    level.start(0.1);
    // A quiet second, one loud sample, eight quiet seconds again, levelled
    // block by block so that the gain can be followed.
    std::vector<double> signal = sine(22050, 0.1);
    signal.push_back(10.0);
    const std::vector<double> quiet = sine(22050 * 8, 0.1);
    signal.insert(signal.end(), quiet.begin(), quiet.end());
    std::vector<double> stereo = both(signal);
    const int frames = static_cast<int>(signal.size());
    const int block = 441; // 20 ms
    const double allowedRise = std::pow(10.0, settings.riseDbPerSecond / 20.0 * block / rate) * (1.0 + 1e-9);
    double largestRise = 0.0;
    double previous = 0.0;
    for (int at = 0; at < frames; at += block) {
        level.process(stereo.data() + 2 * at, std::min(block, frames - at));
        if (previous > 0.0)
            largestRise = std::max(largestRise, level.gain() / previous);
        previous = level.gain();
    }
    // The loud sample itself leaves at the ceiling: the drop is instant,
    // and the quiet sound right after it is quiet.
    EXPECT_NEAR(stereo[2 * 22050], settings.ceiling, 1e-12);
    std::vector<double> left;
    for (int i = 0; i < frames; ++i)
        left.push_back(stereo[2 * static_cast<size_t>(i)]);
    EXPECT_LT(peak(left, 22051, 22051 + 220), 0.1 * settings.ceiling / 10.0 * 1.01);
    // The gain never rose faster than riseDbPerSecond, and in the end the
    // quiet sound is back at the target.
    EXPECT_LE(largestRise, allowedRise);
    EXPECT_GT(largestRise, 1.0);
    EXPECT_NEAR(peak(left, left.size() - 2205), settings.target, 0.01 * settings.target);
}

TEST(ListenLevel, QuietSoundIsBroughtUpButNeverBeyondTheBoost)
{
    const ListenLevelSettings settings = levelAt();
    ListenLevel level(settings);
    level.start(1.0);
    // 60 dB quieter than expected, for long enough to reach the boost limit.
    const std::vector<double> out = levelled(level, sine(22050 * 8, 0.001));
    const double boost = std::pow(10.0, settings.maxBoostDb / 20.0);
    EXPECT_NEAR(level.gain(), settings.target * boost, 1e-9);
    EXPECT_NEAR(peak(out, out.size() - 2205), 0.001 * settings.target * boost, 1e-6);
    // The first moments are still at the starting gain: no jump.
    EXPECT_NEAR(peak(out, 0, 220), 0.001 * settings.target, 1e-5);
}

TEST(ListenLevel, SettlesAtTheTargetForASteadySound)
{
    ListenLevel level(levelAt());
    level.start(0.0);
    // The first block is a quiet onset; the sound then stays 20 dB louder.
    const std::vector<double> out = levelled(level, concat(sine(220, 0.1), sine(22050 * 3, 1.0)));
    EXPECT_NEAR(peak(out, out.size() - 2205), levelAt().target, 0.01);
}

TEST(ListenLevel, NumbersThatAreNoNumbersAreHeardAsSilence)
{
    ListenLevel level(levelAt());
    level.start(1.0);
    std::vector<double> signal = sine(1000, 1.0);
    signal[500] = std::nan("");
    signal[501] = INFINITY;
    const std::vector<double> out = levelled(level, signal);
    EXPECT_EQ(out[500], 0.0);
    EXPECT_EQ(out[501], 0.0);
    EXPECT_TRUE(std::isfinite(level.gain()));
    EXPECT_NEAR(out[999], signal[999] * level.gain(), 1e-12);
}

// ---- Feeding the device ----

// A sound device as the feed sees it: it holds up to `capacity` frames and
// plays `perFeed` of them between two feedings, taking them `burst`
// feedings' worth at a time (a server that mixes in blocks). It records
// every frame it plays (0 while dry) and whether it ever ran dry right
// after a frame that was not the end of a fade out: a click.
struct Device {
    int capacity;
    int perFeed;
    int burst = 1;
    int feeding = 0;
    std::vector<float> queue;
    std::vector<float> played;
    int dryRuns = 0;
    int clicks = 0;
    bool lastEndedFaded = true;

    void write(const std::vector<float>& frames, const FeedPlan& plan)
    {
        queue.insert(queue.end(), frames.begin(), frames.end());
        if (plan.frames > 0)
            lastEndedFaded = plan.fadeOut > 0;
        // Silence right after sound that did not fade out is a click too.
        if (plan.silence > 0 && !lastEndedFaded)
            ++clicks;
        queue.insert(queue.end(), static_cast<size_t>(plan.silence), 0.0f);
        silenceWritten += plan.silence;
    }
    long long silenceWritten = 0;
    void play()
    {
        if (++feeding % burst != 0)
            return;
        for (int i = 0; i < perFeed * burst; ++i) {
            if (queue.empty()) {
                if (playing) {
                    ++dryRuns;
                    if (!lastEndedFaded)
                        ++clicks;
                }
                playing = false;
                played.push_back(0.0f);
                continue;
            }
            playing = true;
            played.push_back(queue.front());
            queue.erase(queue.begin());
        }
    }
    bool playing = false;
};

// Frames of a run: 1, 2, 3, … so that order and completeness can be seen.
struct Producer {
    double perFeed;
    double due = 0.0;
    float next = 1.0f;
    std::vector<float> ring;

    void produce(int room)
    {
        due += perFeed;
        while (due >= 1.0 && int(ring.size()) < room) {
            ring.push_back(next);
            next += 1.0f;
            due -= 1.0;
        }
        if (due >= 1.0)
            due = 0.0; // the ring was full: the run waits
    }
};

// Applies the plan's fades to the frames as the device feeder does.
std::vector<float> faded(std::vector<float> frames, const FeedPlan& plan)
{
    for (int i = 0; i < plan.fadeIn; ++i)
        frames[static_cast<size_t>(i)] *= float(i) / float(plan.fadeIn);
    for (int i = 0; i < plan.fadeOut; ++i)
        frames[frames.size() - 1 - static_cast<size_t>(i)] *= float(i) / float(plan.fadeOut);
    return frames;
}

struct FeedRun {
    Device device;
    long long taken = 0;     // frames the feed took from the ring
    std::vector<float> written; // unfaded, in order
    long long gaps = 0;
};

FeedRun runFeed(double producerPerFeed, int feeds, int stopProducingAfter = -1, bool fadeIn = false, int burst = 1)
{
    const ListenFeedSettings settings = ListenFeedSettings::forRate(rate);
    ListenFeed feed(settings);
    feed.restart(fadeIn);
    FeedRun run{Device{826, 110, burst, 0, {}, {}, 0, 0, true}, 0, {}, 0};
    Producer producer{producerPerFeed, 0.0, 1.0f, {}};
    const int ringCapacity = 882;
    for (int f = 0; f < feeds; ++f) {
        if (stopProducingAfter < 0 || f < stopProducingAfter)
            producer.produce(ringCapacity);
        const int queued = int(run.device.queue.size());
        const FeedPlan plan = feed.plan(int(producer.ring.size()), run.device.capacity - queued, queued);
        EXPECT_LE(plan.frames, int(producer.ring.size()));
        EXPECT_LE(plan.silence + plan.frames, run.device.capacity - queued);
        EXPECT_LE(plan.fadeIn + plan.fadeOut, plan.frames);
        std::vector<float> frames(producer.ring.begin(), producer.ring.begin() + plan.frames);
        producer.ring.erase(producer.ring.begin(), producer.ring.begin() + plan.frames);
        run.written.insert(run.written.end(), frames.begin(), frames.end());
        run.taken += plan.frames;
        run.device.write(faded(frames, plan), plan);
        run.device.play();
    }
    run.gaps = feed.gaps();
    return run;
}

// Every frame the run delivered was written, in order, none twice.
void expectWholeAndInOrder(const FeedRun& run)
{
    for (size_t i = 0; i < run.written.size(); ++i)
        ASSERT_EQ(run.written[i], float(i + 1)) << "frame " << i;
}

struct PaceCase {
    const char* name;
    double speed; // of the run against real time
    bool gapsExpected;
    int burst = 1; // feedings' worth the device takes at once
};

class ListenFeedPace : public ::testing::TestWithParam<PaceCase> {};

TEST_P(ListenFeedPace, NeverClicksAndPlaysEveryFrame)
{
    const PaceCase& c = GetParam();
    const FeedRun run = runFeed(110.0 * c.speed, 2000, -1, false, c.burst);
    expectWholeAndInOrder(run);
    EXPECT_EQ(run.device.clicks, 0);
    EXPECT_EQ(run.gaps > 0, c.gapsExpected);
    // Silence fills the gaps: once sound played, the device never runs dry.
    EXPECT_EQ(run.device.dryRuns, 0);
    EXPECT_EQ(run.device.silenceWritten > 0, c.gapsExpected);
    // All the run made was written but what waits in the ring: at most a
    // full ring while the device is full, or a start's worth in a gap.
    EXPECT_GE(run.taken, static_cast<long long>(std::min(c.speed, 1.0) * 110.0 * 2000) - 882 - 826);
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, ListenFeedPace,
    ::testing::Values(PaceCase{"much_faster_than_real_time", 17.0, false},
                      PaceCase{"a_little_faster", 1.2, false},
                      PaceCase{"a_little_slower", 0.95, true},
                      PaceCase{"behind_at_0_7", 0.7, true},
                      PaceCase{"far_behind", 0.2, true},
                      PaceCase{"keeping_up_with_a_device_taking_20_ms_at_once", 1.2, false, 4},
                      PaceCase{"behind_with_a_device_taking_20_ms_at_once", 0.7, true, 4},
                      PaceCase{"far_behind_with_a_device_taking_20_ms_at_once", 0.2, true, 4}),
    [](const ::testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.name); });

TEST(ListenFeed, WaitsForEnoughFramesBeforeTheSoundStarts)
{
    const ListenFeedSettings settings = ListenFeedSettings::forRate(rate);
    ListenFeed feed(settings);
    feed.restart(false);
    const FeedPlan waiting = feed.plan(settings.startFrames - 1, 826, 0);
    EXPECT_EQ(waiting.frames, 0);
    EXPECT_EQ(waiting.silence, 0) << "no silence before the first sound: it would only come later";
    EXPECT_TRUE(feed.silent());
    const FeedPlan plan = feed.plan(settings.startFrames, 826, 0);
    EXPECT_EQ(plan.frames, settings.startFrames - settings.fadeFrames);
    EXPECT_EQ(plan.fadeIn, 0) << "a run heard from its start begins at rest";
    EXPECT_FALSE(feed.silent());
}

TEST(ListenFeed, ARunHeardFromItsMiddleFadesIn)
{
    const ListenFeedSettings settings = ListenFeedSettings::forRate(rate);
    ListenFeed feed(settings);
    feed.restart(true);
    EXPECT_EQ(feed.plan(settings.startFrames, 826, 0).fadeIn, settings.fadeFrames);
}

TEST(ListenFeed, ARunThatStopsDeliveringEndsWithAFadeOut)
{
    // The run stops (paused, or a dialog holds it) while the sound plays.
    const FeedRun run = runFeed(300.0, 400, 200);
    expectWholeAndInOrder(run);
    EXPECT_EQ(run.device.clicks, 0);
    EXPECT_EQ(run.gaps, 1);
    // Then silence, so the device never runs dry.
    EXPECT_EQ(run.device.dryRuns, 0);
    EXPECT_GT(run.device.silenceWritten, 0);
    EXPECT_EQ(run.device.played.back(), 0.0f);
}

TEST(ListenFeed, ADeviceFoundEmptyIsABreakAfterWhichTheSoundFadesIn)
{
    const ListenFeedSettings settings = ListenFeedSettings::forRate(rate);
    ListenFeed feed(settings);
    feed.restart(false);
    ASSERT_GT(feed.plan(2 * settings.startFrames, 826, 0).frames, 0);
    EXPECT_EQ(feed.underruns(), 0);
    // The feeding came too late: the device holds nothing, though sound played.
    const FeedPlan late = feed.plan(2 * settings.startFrames, 826, 0);
    EXPECT_EQ(feed.underruns(), 1);
    EXPECT_EQ(late.fadeIn, settings.fadeFrames);
    EXPECT_EQ(feed.gaps(), 0) << "not a gap of the run's own";
}

TEST(ListenFeed, EverySoundAfterAGapFadesIn)
{
    const ListenFeedSettings settings = ListenFeedSettings::forRate(rate);
    ListenFeed feed(settings);
    feed.restart(false);
    int starts = 0;
    int fadedStarts = 0;
    int queued = 0;
    int ring = 0;
    for (int f = 0; f < 400; ++f) {
        // A run at half real time: 55 frames per feeding, the device plays 110.
        ring += 55;
        const bool wasSilent = feed.silent();
        const FeedPlan plan = feed.plan(ring, 826 - queued, queued);
        ring -= plan.frames;
        if (wasSilent && plan.frames > 0) {
            ++starts;
            fadedStarts += plan.fadeIn > 0 ? 1 : 0;
        }
        queued = std::max(0, queued + plan.frames - 110);
    }
    EXPECT_GT(starts, 5);
    EXPECT_EQ(fadedStarts, starts - 1) << "all but the very first start fade in";
    EXPECT_EQ(feed.gaps(), starts - (feed.silent() ? 0 : 1));
}

struct MeterCase {
    const char* name;
    std::vector<long long> frames; // per add
    std::vector<double> seconds;
    std::vector<bool> gaps;
    double factor;
    bool behind;
};

class ListenPaceTable : public ::testing::TestWithParam<MeterCase> {};

TEST_P(ListenPaceTable, MeasuresTheRunAgainstRealTime)
{
    const MeterCase& c = GetParam();
    ListenPace pace(rate, 1.0);
    bool completed = false;
    for (size_t i = 0; i < c.frames.size(); ++i)
        completed = pace.add(c.frames[i], c.seconds[i], c.gaps[i]) || completed;
    EXPECT_TRUE(completed || c.factor == 0.0);
    EXPECT_NEAR(pace.factor(), c.factor, 1e-9);
    EXPECT_EQ(pace.behind(), c.behind);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ListenPaceTable,
    ::testing::Values(
        MeterCase{"keeping_up", {11025, 11025}, {0.5, 0.5}, {false, false}, 1.0, false},
        MeterCase{"behind_at_0_7", {7717, 7718}, {0.5, 0.5}, {false, true}, 15435.0 / 22050.0, true},
        MeterCase{"slow_but_never_waited_for", {7717, 7718}, {0.5, 0.5}, {false, false}, 15435.0 / 22050.0, false},
        MeterCase{"a_gap_while_ahead_is_no_lag", {23000}, {1.0}, {true}, 23000.0 / 22050.0, false},
        MeterCase{"window_not_complete", {7000}, {0.9}, {true}, 0.0, false}),
    [](const ::testing::TestParamInfo<MeterCase>& info) { return std::string(info.param.name); });

TEST(ListenPace, AResetForgetsTheWindowSoFar)
{
    ListenPace pace(rate, 1.0);
    pace.add(100, 0.9, true); // a run held on purpose
    pace.reset();
    EXPECT_TRUE(pace.add(22050, 1.0, false));
    EXPECT_NEAR(pace.factor(), 1.0, 1e-12);
    EXPECT_FALSE(pace.behind());
}

// ---- The ring ----

TEST(ListenRing, KeepsFramesInOrderAcrossItsEnd)
{
    ListenRing ring(5);
    EXPECT_EQ(ring.room(), 5);
    const std::vector<float> a{1, -1, 2, -2, 3, -3, 4, -4};
    EXPECT_EQ(ring.write(a.data(), 4), 4);
    std::vector<float> out(10, 0.0f);
    EXPECT_EQ(ring.read(out.data(), 3), 3);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 6), (std::vector<float>{1, -1, 2, -2, 3, -3}));
    const std::vector<float> b{5, -5, 6, -6, 7, -7, 8, -8, 9, -9};
    EXPECT_EQ(ring.write(b.data(), 5), 4) << "only its room goes in";
    EXPECT_EQ(ring.available(), 5);
    EXPECT_EQ(ring.room(), 0);
    EXPECT_EQ(ring.read(out.data(), 10), 5);
    EXPECT_EQ(out, (std::vector<float>{4, -4, 5, -5, 6, -6, 7, -7, 8, -8}));
    EXPECT_EQ(ring.written(), 8);
}

TEST(ListenRing, HandsFramesFromOneThreadToAnother)
{
    ListenRing ring(64);
    constexpr int total = 200000;
    std::thread writer([&ring] {
        std::vector<float> chunk(2 * 37);
        int next = 0;
        while (next < total) {
            const int count = std::min(37, total - next);
            for (int i = 0; i < count; ++i) {
                chunk[2 * static_cast<size_t>(i)] = float(next + i);
                chunk[2 * static_cast<size_t>(i) + 1] = -float(next + i);
            }
            next += ring.write(chunk.data(), count);
        }
    });
    std::vector<float> chunk(2 * 29);
    int expected = 0;
    bool inOrder = true;
    while (expected < total) {
        const int count = ring.read(chunk.data(), 29);
        for (int i = 0; i < count; ++i) {
            inOrder = inOrder && chunk[2 * static_cast<size_t>(i)] == float(expected)
                      && chunk[2 * static_cast<size_t>(i) + 1] == -float(expected);
            ++expected;
        }
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(ring.written(), total);
}

} // namespace
