// Level and reverberation figures of recordings, as the sweep summaries give them.

#include "Measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Noise decaying by 60 dB in `t60` seconds: a diffuse room's impulse response.
std::vector<double> decayingNoise(double t60, double rate, double seconds)
{
    // Seeded linear congruential noise: the unsigned multiply and add wrap modulo 2^32, and
    // dividing by 2^32 and then scaling maps each value into [-1, 1), so every call gives the same
    // signal.
    std::vector<double> signal(static_cast<size_t>(seconds * rate));
    uint32_t state = 12345;
    for (size_t i = 0; i < signal.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = static_cast<double>(state) / 4294967296.0 * 2.0 - 1.0;
        // The envelope 10^(-3 i / rate / t60) reaches 10^-3, which is -60 dB, when i / rate equals
        // t60.
        signal[i] = noise * std::pow(10.0, -3.0 * static_cast<double>(i) / rate / t60);
    }
    return signal;
}

TEST(MeasureTest, ReverberationOfEachBandIsTheDecayBuiltIn)
{
    struct Case {
        double t60;
        double rate;
        double seconds;
        bool measurable;   // the decay reaches -35 dB inside the signal
    };
    // Measurable cases decay past -35 dB in time: with t60 0.3 that happens after 0.175 s of 1 s,
    // while t60 2.5 reaches only -24 dB and t60 4.0 only -15 dB by the end of one second.
    const std::vector<Case> cases = {
        {0.3, 16000, 1.0, true},
        {0.8, 22050, 2.0, true},
        {4.0, 16000, 1.0, false},   // rings far longer than recorded
        {2.5, 16000, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t60);
        const std::vector<double> signal = decayingNoise(c.t60, c.rate, c.seconds);
        for (const int band : Measure::kOctaveBands) {
            SCOPED_TRACE(band);
            const Measure::Reverberation r = Measure::reverberation(signal, c.rate, band);
            ASSERT_EQ(r.t30.has_value(), c.measurable);
            if (c.measurable) {
                // T30 and T20 must both come within 15 percent of the decay built into the noise.
                EXPECT_NEAR(*r.t30, c.t60, 0.15 * c.t60);
                ASSERT_TRUE(r.t20.has_value());
                EXPECT_NEAR(*r.t20, c.t60, 0.15 * c.t60);
            }
        }
    }
}

TEST(MeasureTest, BandsAboveHalfTheRateAndSilenceGiveNothing)
{
    const std::vector<double> signal = decayingNoise(0.3, 8000, 1.0);
    // A 4000 Hz band at an 8000 Hz rate gives no T30 while a 1000 Hz band does, and a silent
    // signal gives none either.
    EXPECT_FALSE(Measure::reverberation(signal, 8000, 4000).t30.has_value());
    EXPECT_TRUE(Measure::reverberation(signal, 8000, 1000).t30.has_value());
    const std::vector<double> silence(8000, 0.0);
    EXPECT_FALSE(Measure::reverberation(silence, 8000, 1000).t30.has_value());
}

TEST(MeasureTest, LevelIsPeakMagnitudeAndRms)
{
    const Measure::Level level = Measure::level({0.5, -1.0, 0.5, 0.0});
    EXPECT_DOUBLE_EQ(level.peak, 1.0);
    // Worked: the peak is the largest magnitude, 1.0, and the RMS is sqrt((0.25 + 1 + 0.25 + 0) /
    // 4); an empty recording has an RMS of 0.
    EXPECT_DOUBLE_EQ(level.rms, std::sqrt(1.5 / 4.0));
    EXPECT_EQ(Measure::level({}).rms, 0.0);
}

} // namespace
