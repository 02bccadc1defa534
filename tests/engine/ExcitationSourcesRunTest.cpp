// The sources of one excitation in a run: a hit together with a drive
// delivers both for as long as each runs. The engine is linear, so the
// recording of both is the sum of the recordings of each alone.

#include "EngineFixtures.h"
#include "ModelCodes.h"
#include "SimulationRun.h"
#include "SoundFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace enginetest;

namespace {

constexpr int frames = 2400;

enum Source { kImpulse = 1, kGenerator = 2, kFile = 4 };

// A 2 m × 1.5 m room driven at one point by the chosen sources of one
// excitation, heard at another point; the output is written unscaled by the
// peak (normalisation 0) as doubles, so the file is 0.7 × the raw samples.
std::vector<double> record(int sources, const std::string& waveFile, const TemporaryDirectory& dir)
{
    SimulationModel edited;
    makeSmallRectangle(edited);
    edited.sizeX = 2.0;
    edited.sizeY = 1.5;
    edited.cutoffFrequency = 1200.0;
    edited.excitationCount = 1;
    Excitation& e = edited.excitations[0];
    e.point = true;
    e.circ = false;
    e.impulse = (sources & kImpulse) != 0;
    e.generator = (sources & kGenerator) != 0;
    e.file = (sources & kFile) != 0;
    e.frequency = 300.0;
    e.fileName = waveFile;
    e.fileAmplification = 1.0;
    e.x = 3.0;
    e.y = 4.0;
    edited.outputCount = 1;
    OutputPoint& out = edited.outputs[0];
    out.x = 7.5;
    out.y = 6.0;
    out.normalize = 0;
    out.format = SoundFormat::kWavDouble;
    out.fileName = dir.file("out" + std::to_string(sources) + ".wav");

    RunSettings settings;
    settings.resolution = 8;
    settings.aspectRatio = 0;
    settings.outputBufferLength = 500;
    settings.excitationBufferLength = 700;
    SimulationModel running;
    SimulationRun run(running);
    if (run.prepare(edited, settings))
        return {};
    run.advance(frames);
    run.close();

    SoundFile file;
    if (!file.openRead(out.fileName))
        return {};
    std::vector<double> samples(static_cast<size_t>(file.info().frames));
    file.readFrames(samples.data(), file.info().frames);
    return samples;
}

TEST(ExcitationSources, AHitAndADriveOfOneExcitationAddUp)
{
    QuietEngine quiet;
    TemporaryDirectory dir;
    // A wave file of a 170 Hz sine, longer than the run.
    const std::string wave = dir.file("drive.wav");
    {
        SoundFile file;
        ASSERT_TRUE(file.openWrite(wave, 8000, 1, SoundFormat::kWavDouble));
        std::vector<double> sine(frames + 500);
        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] = 0.8 * std::sin(2.0 * pi * 170.0 * static_cast<double>(i) / 8000.0);
        ASSERT_EQ(file.writeFrames(sine.data(), static_cast<int64_t>(sine.size())), static_cast<int64_t>(sine.size()));
    }

    struct Case {
        const char* name;
        int first;
        int second;
    };
    const Case cases[] = {
        {"impulse and generator", kImpulse, kGenerator},
        {"impulse and wave file", kImpulse, kFile},
        {"generator and wave file", kGenerator, kFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> both = record(c.first | c.second, wave, dir);
        const std::vector<double> first = record(c.first, wave, dir);
        const std::vector<double> second = record(c.second, wave, dir);
        ASSERT_EQ(both.size(), static_cast<size_t>(frames));
        ASSERT_EQ(first.size(), both.size());
        ASSERT_EQ(second.size(), both.size());

        double peak = 0.0, lateRms = 0.0;
        for (size_t i = 0; i < both.size(); ++i)
            peak = std::max(peak, std::fabs(first[i]) + std::fabs(second[i]));
        for (size_t i = 0; i < both.size(); ++i)
            ASSERT_NEAR(both[i], first[i] + second[i], 1e-9 * peak) << "frame " << i;
        // Long after the pulse the drive is still heard.
        for (size_t i = both.size() / 2; i < both.size(); ++i)
            lateRms += both[i] * both[i];
        EXPECT_GT(std::sqrt(lateRms / static_cast<double>(both.size() / 2)), 1e-3 * peak);
    }
}

} // namespace
