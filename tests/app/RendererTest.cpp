// Headless runs end to end: a model is rendered to WAV files, which are read
// back and checked against the room's analytic mode frequencies.

#include "BesselTables.h"
#include "Renderer.h"
#include "SimulationModel.h"
#include "SoundFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

// All frames are read, interleaved, into frames × channels doubles. The callers' check of 16000
// samples for 16000 frames therefore also checks for one channel. A failed open is reported and
// reading still goes on, so the size checks fail next.
std::vector<double> readMono(const std::string& path, int& sampleRate)
{
    SoundFile file;
    EXPECT_TRUE(file.openRead(path)) << path;
    sampleRate = file.info().sampleRate;
    std::vector<double> samples(static_cast<size_t>(file.info().frames) * file.info().channels);
    file.readFrames(samples.data(), file.info().frames);
    return samples;
}

// Magnitude spectrum of the Hann-windowed signal at `step` Hz spacing.
std::vector<double> spectrum(const std::vector<double>& signal, int sampleRate, double step, double highest)
{
    // One complex sum per probe frequency, from 0 to highest in `step` increments. For example,
    // step 0.25 up to 600 gives about 2401 bins, and bin i is the frequency i × step that peaks()
    // returns.
    std::vector<double> magnitudes;
    const size_t n = signal.size();
    for (double f = 0; f <= highest; f += step) {
        std::complex<double> sum = 0;
        // Rather than calling cos/sin per sample, a unit phasor is advanced by this fixed rotation
        // for each sample.
        const std::complex<double> rotation = std::polar(1.0, -2 * pi * f / sampleRate);
        std::complex<double> phasor = 1;
        for (size_t i = 0; i < n; ++i) {
            // The Hann window divides by n − 1, so the signal needs at least two samples.
            const double window = 0.5 - 0.5 * std::cos(2 * pi * i / (n - 1));
            sum += signal[i] * window * phasor;
            phasor *= rotation;
            // Repeated multiplication lets the phasor's length drift from 1. Renormalising every
            // 1024 samples keeps the sum's scale steady over the 16000 samples.
            if (i % 1024 == 0)
                phasor /= std::abs(phasor);
        }
        magnitudes.push_back(std::abs(sum));
    }
    return magnitudes;
}

// Frequencies of the local maxima that rise above `fraction` of the largest.
std::vector<double> peaks(const std::vector<double>& magnitudes, double step, double from, double fraction)
{
    // The largest value is taken only from bin from/step onward, so strong content below `from`
    // does not raise the threshold for the peaks above it.
    const double top = *std::max_element(magnitudes.begin() + static_cast<long>(from / step), magnitudes.end());
    std::vector<double> found;
    // A strict rise on the left and >= on the right mean a flat top of two equal bins counts once,
    // at its first bin. The first and last bins can never be peaks.
    for (size_t i = static_cast<size_t>(from / step) + 1; i + 1 < magnitudes.size(); ++i)
        if (magnitudes[i] > magnitudes[i - 1] && magnitudes[i] >= magnitudes[i + 1] && magnitudes[i] > fraction * top)
            found.push_back(i * step);
    return found;
}

// When values is empty the result stays 1e300, so EXPECT_NEAR fails visibly instead of passing on
// a default.
double nearest(const std::vector<double>& values, double target)
{
    double best = 1e300;
    for (double v : values)
        if (std::fabs(v - target) < std::fabs(best - target))
            best = v;
    return best;
}

class RenderEndToEnd : public ::testing::Test {
protected:
    // One point impulse and one pressure output, written as 32-bit float.
    void configure(SimulationModel& model, const std::string& wav)
    {
        model.sampleRate = 8000;
        model.cutoffFrequency = 1200;
        model.excitations[0].point = true;
        model.excitations[0].circ = false;
        model.excitations[0].impulseForm = 0;
        model.outputCount = 1;
        model.outputs[0].fileName = wav;
        model.outputs[0].format = 0x10006;
        model.outputs[0].normalize = 1;
    }

    RenderResult render(const SimulationModel& model)
    {
        RenderSettings settings;
        // At 8000 samples per second, 16000 frames are 2 s of sound, which gives about 0.5 Hz
        // spectral resolution; the 0.75 Hz tolerance below rests on this.
        settings.resolution = 6;
        settings.frames = 16000;
        const RenderResult result = renderModel(model, settings);
        EXPECT_EQ(result.status, RenderOk) << result.message;
        return result;
    }

    CapturedDiagnostics quiet;
    TemporaryDirectory dir;
};

TEST_F(RenderEndToEnd, RectangleRingsAtItsModeFrequencies)
{
    SimulationModel model;
    model.sizeX = 1.0;
    model.sizeY = 0.7;
    const std::string wav = dir.file("rectangle.wav");
    configure(model, wav);
    // Near opposite corners every low mode is excited and heard.
    model.excitations[0].x = 0.6;
    model.excitations[0].y = 0.8;
    model.outputs[0].x = 9.3;
    model.outputs[0].y = 9.1;
    const RenderResult result = render(model);
    ASSERT_EQ(result.files, std::vector<std::string>{wav});

    int rate = 0;
    const std::vector<double> signal = readMono(wav, rate);
    ASSERT_EQ(rate, 8000);
    ASSERT_EQ(signal.size(), 16000u);

    // The wave speed is taken as the square root of model.wave. Each rectangle mode (m, n) then
    // rings at c/2 · sqrt((n/sizeX)² + (m/sizeY)²); for example m = 0, n = 1 gives c/2 on the 1.0
    // m side.
    const double c = std::sqrt(model.wave);
    const double step = 0.25;
    // Probing up to 600 Hz covers the 500 Hz bound with room to spare. Peaks start at 100 Hz and
    // must pass 5 % of the largest.
    const std::vector<double> found = peaks(spectrum(signal, rate, step, 600), step, 100, 0.05);
    // Every mode below 500 Hz shows up, within the resolution of 2 s of sound.
    int checked = 0;
    for (int m = 0; m < 4; ++m)
        for (int n = 0; n < 4; ++n) {
            const double f = c / 2 * std::hypot(n / model.sizeX, m / model.sizeY);
            // Modes below 100 Hz are skipped because peaks() ignores that range; modes above 500
            // Hz are skipped as well. Mode (0, 0) has f = 0 and is always skipped.
            if (f < 100 || f > 500)
                continue;
            EXPECT_NEAR(nearest(found, f), f, 0.75) << "mode m=" << m << " n=" << n;
            ++checked;
        }
    // At least four modes must fall in range, so the test cannot pass with the loop checking
    // nothing.
    EXPECT_GE(checked, 4);
}

TEST_F(RenderEndToEnd, CircularMembraneRingsAtBesselZerosIncludingAngularModes)
{
    SimulationModel model;
    model.shape = 2;
    model.radius = 0.5;
    const std::string wav = dir.file("circle.wav");
    configure(model, wav);
    // The impulse and the listener sit off the centre at different phases, so modes with angular
    // order m > 0 are both excited and heard.
    model.excitations[0].radius = 3.7;
    model.excitations[0].phase = 1.9;
    model.outputs[0].radius = 6.0;
    model.outputs[0].phase = 0.7;
    render(model);

    int rate = 0;
    const std::vector<double> signal = readMono(wav, rate);
    ASSERT_EQ(signal.size(), 16000u);

    const double c = std::sqrt(model.wave);
    const double step = 0.25;
    // Peaks only need to pass 2 % of the largest here, a lower bar than the rectangle's.
    const std::vector<double> found = peaks(spectrum(signal, rate, step, 900), step, 100, 0.02);
    struct Mode {
        int m, n;
    };
    for (const Mode mode : {Mode{0, 0}, Mode{1, 0}, Mode{2, 0}, Mode{0, 1}, Mode{3, 0}, Mode{1, 1}}) {
        // Each circular mode rings at c · z / (2π · radius), where z is besselZeros[m][n]. Here m
        // is the angular order and n counts zeros from 0, so {0, 0} uses J0's first zero.
        const double f = c * besselZeros[mode.m][mode.n] / (2 * pi * model.radius);
        EXPECT_NEAR(nearest(found, f), f, 0.75) << "mode m=" << mode.m << " n=" << mode.n;
    }
}

} // namespace
