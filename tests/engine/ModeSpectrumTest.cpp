// End to end: a room struck once rings at its eigenfrequencies. The signal an
// output point records is analysed by a DFT and its peaks are compared with
// the analytic mode frequencies of the room.

#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace enginetest;

namespace {

constexpr double exactPi = std::numbers::pi;
constexpr int sampleCount = 8192;

// What output `o` must receive after a step: its weights times the bank.
double recorded(const SimulationModel& model, int o)
{
    double value = 0.0;
    for (int r = 0; r < model.resonatorCount(); ++r)
        value += model.outputWeights[o][r] * model.state[r];
    return value;
}

// Strikes the room once through excitation 0 and returns what output 0
// received; its buffer holds every sample, so nothing reaches the file.
std::vector<double> strikeAndRecord(SimulationModel& model)
{
    TemporaryDirectory directory;
    OutputPoint& output = model.outputs[0];
    output.fileName = directory.file("recorded.wav");
    EXPECT_EQ(output.open(sampleCount + 1, model.samplePeriod), 0);
    EXPECT_EQ(output.sampleBuffer.size(), static_cast<size_t>(sampleCount + 1));

    Excitation& e = model.excitations[0];
    const double one = 1.0;
    for (int k = 0; k < sampleCount; ++k) {
        e.deliveryFlags = k == 0 ? Excitation::DeliveringImpulse : 0;
        model.step(&one);
        EXPECT_EQ(output.bufferCount, k + 1);
        if (output.bufferCount != k + 1)
            break;
        const double expected = recorded(model, 0);
        EXPECT_NEAR(output.sampleBuffer[k], expected, 1e-12 * (1.0 + std::fabs(expected))) << "sample " << k;
    }
    std::vector<double> signal(output.sampleBuffer.begin(), output.sampleBuffer.begin() + output.bufferCount);
    signal.resize(sampleCount, 0.0);
    output.bufferCount = 0; // nothing of this run is to be written
    output.close();
    return signal;
}

// Magnitude spectrum of the Hann-windowed signal, bins of rate/sampleCount.
std::vector<double> spectrum(const std::vector<double>& signal)
{
    const int n = static_cast<int>(signal.size());
    std::vector<double> windowed(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        windowed[i] = signal[i] * 0.5 * (1.0 - std::cos(2.0 * exactPi * i / n));
    std::vector<fftw_complex> out(static_cast<size_t>(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, windowed.data(), out.data(), FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::vector<double> magnitude(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        magnitude[i] = std::hypot(out[i][0], out[i][1]);
    return magnitude;
}

struct Mode {
    double frequency; // Hz
    double amplitude; // expected amplitude of the cosine the output records
    int m;
};

// The strongest local maxima of the spectrum, as bin indices.
std::vector<int> strongestPeaks(const std::vector<double>& magnitude, int count, int firstBin)
{
    std::vector<int> peaks;
    for (int i = std::max(firstBin, 1); i + 1 < static_cast<int>(magnitude.size()); ++i) {
        if (magnitude[i] > magnitude[i - 1] && magnitude[i] >= magnitude[i + 1])
            peaks.push_back(i);
    }
    std::sort(peaks.begin(), peaks.end(), [&](int a, int b) { return magnitude[a] > magnitude[b]; });
    if (static_cast<int>(peaks.size()) > count)
        peaks.resize(static_cast<size_t>(count));
    return peaks;
}

bool isolated(const std::vector<Mode>& modes, size_t i, double spacing)
{
    for (size_t j = 0; j < modes.size(); ++j) {
        if (j != i && std::fabs(modes[j].frequency - modes[i].frequency) < spacing
            && std::fabs(modes[j].amplitude) > 0.05 * std::fabs(modes[i].amplitude))
            return false;
    }
    return true;
}

// Every strong peak is a mode, and every well excited, isolated mode shows up
// as a peak; returns the modes found.
std::vector<Mode> matchPeaks(const std::vector<double>& magnitude, const std::vector<Mode>& modes, double binWidth)
{
    double strongest = 0.0;
    for (const Mode& mode : modes)
        strongest = std::max(strongest, std::fabs(mode.amplitude));

    for (int peak : strongestPeaks(magnitude, 20, static_cast<int>(20.0 / binWidth))) {
        const double f = peak * binWidth;
        double nearest = 1e9;
        for (const Mode& mode : modes)
            nearest = std::min(nearest, std::fabs(mode.frequency - f));
        EXPECT_LE(nearest, 1.5 * binWidth) << "peak at " << f << " Hz is no mode";
    }

    std::vector<Mode> found;
    for (size_t i = 0; i < modes.size(); ++i) {
        const Mode& mode = modes[i];
        if (mode.frequency < 20.0 || std::fabs(mode.amplitude) < 0.1 * strongest || !isolated(modes, i, 6.0))
            continue;
        const int centre = static_cast<int>(std::lround(mode.frequency / binWidth));
        int best = centre;
        for (int b = centre - 2; b <= centre + 2; ++b)
            best = magnitude[b] > magnitude[best] ? b : best;
        EXPECT_LE(std::fabs(best * binWidth - mode.frequency), 1.0 * binWidth) << "mode at " << mode.frequency << " Hz";
        EXPECT_TRUE(magnitude[best] > magnitude[best - 1] && magnitude[best] >= magnitude[best + 1])
            << "no peak at the mode at " << mode.frequency << " Hz";
        found.push_back(mode);
    }
    return found;
}

TEST(ModeSpectrum, StruckRectangleRingsAtItsModes)
{
    QuietEngine quiet;
    SimulationModel model;
    makeSmallRectangle(model);
    model.excitationCount = 1;
    Excitation& e = model.excitations[0];
    e.point = true;
    e.circ = e.area = e.initial = false;
    e.impulse = true;
    e.x = 2.3;
    e.y = 3.1;
    model.outputCount = 1;
    OutputPoint& out = model.outputs[0];
    out.physics = 0;
    out.x = 7.1;
    out.y = 5.9;
    ASSERT_EQ(prepareOn(model, 16, 12), 0);
    ASSERT_TRUE(quiet.interaction.questions.empty());
    ASSERT_GT(model.harmonicCount, 40);

    const std::vector<double> magnitude = spectrum(strikeAndRecord(model));

    // Modes of the rigid rectangle: f = c/2·sqrt((n/sizeX)² + (m/sizeY)²); a
    // unit strike at the excitation sets each ringing with the product of the
    // mode shape at both points (orders above 0 counting twice at the output).
    const double c = std::sqrt(model.wave);
    std::vector<Mode> modes;
    for (int m = 0; m <= 12; ++m) {
        for (int n = 0; n <= 12; ++n) {
            const double f = c / 2.0 * std::hypot(n / model.sizeX, m / model.sizeY);
            if (f > model.cutoffFrequency)
                continue;
            const auto shape = [&](double x, double y) { return std::cos(n * exactPi * x / 10.0) * std::cos(m * exactPi * y / 10.0); };
            const double twice = (n ? 2.0 : 1.0) * (m ? 2.0 : 1.0);
            modes.push_back({f, model.excitationScale * shape(e.x, e.y) * twice * shape(out.x, out.y), m});
        }
    }
    EXPECT_EQ(static_cast<int>(modes.size()), model.harmonicCount);

    const double binWidth = model.sampleRate / sampleCount;
    const std::vector<Mode> found = matchPeaks(magnitude, modes, binWidth);
    EXPECT_GE(found.size(), 15u);

    // The height of each peak is the amplitude of the mode's cosine (a Hann
    // window shows a cosine of amplitude A as A·samples/4, less at most 15 %
    // between bins).
    for (const Mode& mode : found) {
        const int centre = static_cast<int>(std::lround(mode.frequency / binWidth));
        const double peak = *std::max_element(magnitude.begin() + centre - 2, magnitude.begin() + centre + 3);
        const double ratio = peak / (std::fabs(mode.amplitude) * sampleCount / 4.0);
        EXPECT_GT(ratio, 0.8) << "mode at " << mode.frequency << " Hz";
        EXPECT_LT(ratio, 1.1) << "mode at " << mode.frequency << " Hz";
    }
}

// Zero number `index` of J_m, by bracketing sign changes and bisection.
double besselZero(int m, int index)
{
    int seen = -1;
    double a = m == 0 ? 0.5 : m * 1.0;
    double fa = std::cyl_bessel_j(m, a);
    for (double b = a + 0.01; b < 200.0; b += 0.01) {
        const double fb = std::cyl_bessel_j(m, b);
        if ((fa < 0.0) != (fb < 0.0) && ++seen == index) {
            double lo = a, hi = b;
            for (int i = 0; i < 60; ++i) {
                const double mid = 0.5 * (lo + hi);
                if ((std::cyl_bessel_j(m, mid) < 0.0) == (std::cyl_bessel_j(m, lo) < 0.0))
                    lo = mid;
                else
                    hi = mid;
            }
            return 0.5 * (lo + hi);
        }
        a = b;
        fa = fb;
    }
    return 1e9;
}

TEST(ModeSpectrum, StruckMembraneRingsAtItsBesselModes)
{
    QuietEngine quiet;
    SimulationModel model;
    makeSmallCircle(model);
    model.excitationCount = 1;
    Excitation& e = model.excitations[0];
    e.impulse = true;
    e.initial = e.area = false;
    e.radius = 3.7;
    e.phase = 0.4;
    model.outputCount = 1;
    OutputPoint& out = model.outputs[0];
    out.physics = 0;
    out.radius = 6.2;
    out.phase = 1.9;
    ASSERT_EQ(prepareOn(model, 3, 3), 0);
    ASSERT_TRUE(quiet.interaction.questions.empty());
    ASSERT_GT(model.harmonicCount, 20);

    const std::vector<double> magnitude = spectrum(strikeAndRecord(model));

    // Modes of the membrane fixed at its rim: f = c·j_mn/(2·pi·radius); the
    // strike and the output see J_m(j_mn·r/10)·cos(m·phi) of their positions.
    const double c = std::sqrt(model.wave);
    std::vector<Mode> modes;
    for (int m = 0; m < 20; ++m) {
        for (int n = 0;; ++n) {
            const double zero = besselZero(m, n);
            const double f = c * zero / (2.0 * exactPi * model.radius);
            if (f > model.cutoffFrequency)
                break;
            const auto shape = [&](double r, double phi) { return std::cyl_bessel_j(m, zero * r / 10.0) * std::cos(m * phi); };
            // Modal weight 1/(omega·norm), norm the integral of the squared
            // mode over the unit disc; only relative strengths matter here.
            const double edge = std::cyl_bessel_j(m + 1, zero);
            const double norm = (m == 0 ? exactPi : exactPi / 2.0) * edge * edge;
            modes.push_back({f, shape(e.radius, e.phase) * shape(out.radius, out.phase) / (zero * norm), m});
        }
    }
    EXPECT_EQ(static_cast<int>(modes.size()), model.harmonicCount);

    const double binWidth = model.sampleRate / sampleCount;
    const std::vector<Mode> found = matchPeaks(magnitude, modes, binWidth);
    EXPECT_GE(found.size(), 8u);
    const auto angular = std::count_if(found.begin(), found.end(), [](const Mode& mode) { return mode.m >= 1; });
    EXPECT_GE(angular, 5);
}

} // namespace
