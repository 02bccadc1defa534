/*
 * Tests the Excitation record: its defaults, copyFrom, and the samples nextSample yields after
 * open, for impulse pulses and for the generator. Helpers render a number of samples in order,
 * collect the indices of non-zero samples, and build an excitation with only its pulse settings
 * changed. Each test sets fields, calls open with a buffer length and a sample period, then pulls
 * samples, so open has to come after the settings and before the first sample; a second open
 * starts the generator from time 0 again. Cases check pulse shapes, normalisation to an energy of
 * A squared, delay and train spacing, delivery flags, finite output under impossible settings and
 * the refusal of bad periods.
 */
#include "Excitation.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

// Sample rate for every open; the period passed is its inverse, 1/22050 s.
constexpr double rate = 22050.0;

// Pulls count samples in order; each call advances the excitation, so a later render of the same
// excitation goes on where this one stopped.
std::vector<double> render(Excitation& excitation, int count)
{
    std::vector<double> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back(excitation.nextSample());
    return samples;
}

// An exact comparison with 0.0: any sample not exactly zero counts as sounding.
std::set<int> nonZeroSamples(const std::vector<double>& samples)
{
    std::set<int> indices;
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != 0.0)
            indices.insert(static_cast<int>(i));
    return indices;
}

// Only the pulse settings change; every other field keeps its default, so the circle and the
// impulse stay on and the generator off.
Excitation impulseOnly(int form, int length, double amplitude, bool normalize)
{
    Excitation excitation;
    excitation.impulseForm = form;
    excitation.impulseLength = length;
    excitation.impulseAmplitude = amplitude;
    excitation.normalize = normalize;
    return excitation;
}

} // namespace

// Pins every default, one expectation per field, so that a change to any default shows here.
TEST(ExcitationRecord, DefaultsDescribeAnImpulseOnASmallCircleInTheMiddle)
{
    const Excitation e;
    EXPECT_EQ(e.tag, 0);
    EXPECT_FALSE(e.point);
    EXPECT_TRUE(e.circ);
    EXPECT_FALSE(e.area);
    EXPECT_FALSE(e.initial);
    EXPECT_FALSE(e.file);
    EXPECT_TRUE(e.impulse);
    EXPECT_FALSE(e.generator);
    EXPECT_EQ(e.impulseForm, 3);
    EXPECT_EQ(e.impulseLength, 10);
    EXPECT_EQ(e.impulseDelay, 0);
    EXPECT_DOUBLE_EQ(e.impulseAmplitude, -13.0);
    EXPECT_TRUE(e.normalize);
    EXPECT_FALSE(e.trainActive);
    EXPECT_EQ(e.trainLength, 4000);
    EXPECT_EQ(e.samplePeriodType, 0);
    EXPECT_DOUBLE_EQ(e.filePeriod, 1.0 / 44100);
    EXPECT_EQ(e.channel, 0);
    EXPECT_DOUBLE_EQ(e.fileAmplification, -5.0);
    EXPECT_DOUBLE_EQ(e.radius, 0.0);
    EXPECT_DOUBLE_EQ(e.phase, 0.0);
    EXPECT_DOUBLE_EQ(e.x, 5.0);
    EXPECT_DOUBLE_EQ(e.y, 5.0);
    EXPECT_DOUBLE_EQ(e.circRadius, 0.05);
    EXPECT_EQ(e.circType, 1);
    EXPECT_EQ(e.generatorForm, 0);
    EXPECT_DOUBLE_EQ(e.frequency, 440.0);
    EXPECT_DOUBLE_EQ(e.generatorPhase, 0.0);
    EXPECT_DOUBLE_EQ(e.generatorDelay, 0.0);
    EXPECT_DOUBLE_EQ(e.generatorAmplitude, 1.0);
    EXPECT_TRUE(e.fileName.empty());
    EXPECT_EQ(e.bufferLength, 10000);
}

// The target is opened and stepped first so that its run state is not fresh; after copyFrom every
// setting must match the source, while the run fields hold their start values and the delivery
// flags stay the target's own.
TEST(ExcitationRecord, CopyTakesEverySettingAndStartsFromAFreshRunState)
{
    Excitation source;
    source.tag = 7;
    source.point = true;
    source.circ = false;
    source.area = true;
    source.initial = true;
    source.file = true;
    source.impulse = false;
    source.generator = true;
    source.impulseForm = 5;
    source.impulseLength = 33;
    source.impulseDelay = 4;
    source.impulseAmplitude = 2.5;
    source.normalize = false;
    source.trainActive = true;
    source.trainLength = 77;
    source.samplePeriodType = 2;
    source.filePeriod = 0.002;
    source.channel = 1;
    source.fileAmplification = 0.25;
    source.radius = 3.0;
    source.phase = 1.5;
    source.x = 1.0;
    source.y = 9.0;
    source.circRadius = 0.2;
    source.circType = 0;
    source.generatorForm = 1;
    source.frequency = 100.0;
    source.generatorPhase = 0.3;
    source.generatorDelay = 12.0;
    source.generatorAmplitude = 4.0;
    source.fileName = "drum.wav";
    source.bufferLength = 512;
    source.samplePeriod = 1.0 / 8000;
    // Set on the source only so that the test can see that they are not taken over.
    source.deliveryFlags = 7;

    Excitation copy = impulseOnly(1, 4, 1.0, false);
    ASSERT_EQ(copy.open(64, 1.0 / rate), 0);
    copy.nextSample();
    copy.nextSample();
    // The flags after two samples of the opened target; copyFrom must leave these rather than take
    // the source's 7.
    const int flagsBefore = copy.deliveryFlags;

    copy.copyFrom(source);

    EXPECT_EQ(copy.tag, 7);
    EXPECT_TRUE(copy.point);
    EXPECT_FALSE(copy.circ);
    EXPECT_TRUE(copy.area);
    EXPECT_TRUE(copy.initial);
    EXPECT_TRUE(copy.file);
    EXPECT_FALSE(copy.impulse);
    EXPECT_TRUE(copy.generator);
    EXPECT_EQ(copy.impulseForm, 5);
    EXPECT_EQ(copy.impulseLength, 33);
    EXPECT_EQ(copy.impulseDelay, 4);
    EXPECT_DOUBLE_EQ(copy.impulseAmplitude, 2.5);
    EXPECT_FALSE(copy.normalize);
    EXPECT_TRUE(copy.trainActive);
    EXPECT_EQ(copy.trainLength, 77);
    EXPECT_EQ(copy.samplePeriodType, 2);
    EXPECT_DOUBLE_EQ(copy.filePeriod, 0.002);
    EXPECT_EQ(copy.channel, 1);
    EXPECT_DOUBLE_EQ(copy.fileAmplification, 0.25);
    EXPECT_DOUBLE_EQ(copy.radius, 3.0);
    EXPECT_DOUBLE_EQ(copy.phase, 1.5);
    EXPECT_DOUBLE_EQ(copy.x, 1.0);
    EXPECT_DOUBLE_EQ(copy.y, 9.0);
    EXPECT_DOUBLE_EQ(copy.circRadius, 0.2);
    EXPECT_EQ(copy.circType, 0);
    EXPECT_EQ(copy.generatorForm, 1);
    EXPECT_DOUBLE_EQ(copy.frequency, 100.0);
    EXPECT_DOUBLE_EQ(copy.generatorPhase, 0.3);
    EXPECT_DOUBLE_EQ(copy.generatorDelay, 12.0);
    EXPECT_DOUBLE_EQ(copy.generatorAmplitude, 4.0);
    EXPECT_EQ(copy.fileName, "drum.wav");
    EXPECT_EQ(copy.bufferLength, 512);
    EXPECT_DOUBLE_EQ(copy.samplePeriod, 1.0 / 8000);

    EXPECT_EQ(copy.deliveryFlags, flagsBefore) << "delivery flags are not copied";
    EXPECT_EQ(copy.filePosition, 0);
    EXPECT_DOUBLE_EQ(copy.frameStep, 1.0);
    EXPECT_EQ(copy.bufferFill, 0);
    EXPECT_EQ(copy.bufferPos, 0);
    EXPECT_DOUBLE_EQ(copy.phaseAccumulator, 1.0);
    // framePos takes the copied bufferLength, 512, not the target's earlier 64.
    EXPECT_EQ(copy.framePos, 512);
    EXPECT_DOUBLE_EQ(copy.effectiveAmplitude, 1.0);
    EXPECT_EQ(copy.halfLength, 0);
    EXPECT_EQ(copy.impulseCounter, 0);
    EXPECT_DOUBLE_EQ(copy.generatorTime, 0.0);
    EXPECT_TRUE(copy.sampleBuffer.empty());
    EXPECT_TRUE(copy.frameBuffer.empty());
}

// With the defaults (form 3, length 10, amplitude -13, normalised) the pulse has halfLength 5 and
// its peak at sample 5.
TEST(ExcitationImpulse, DefaultSincPulsePeaksInItsMiddle)
{
    Excitation excitation;
    ASSERT_EQ(excitation.open(10000, 1.0 / rate), 0);
    // 169 is the default amplitude -13 squared and 10 the default length; the root is negated to
    // keep the amplitude's sign, giving about -4.327.
    const double peak = -std::sqrt(169.0 / 10.0 / 0.902823);
    EXPECT_EQ(excitation.halfLength, 5);
    EXPECT_NEAR(excitation.effectiveAmplitude, peak, 1e-12);
    EXPECT_NEAR(peak, -4.327, 5e-4);

    const std::vector<double> pulse = render(excitation, 30);
    EXPECT_NEAR(pulse[0], 0.0, 1e-9);
    EXPECT_NEAR(pulse[5], peak, 1e-12);
    // Samples 1 to 4 mirror samples 9 to 6 around the peak, and each is smaller in magnitude than
    // the peak.
    for (int j = 1; j < 5; ++j) {
        EXPECT_NEAR(pulse[5 - j], pulse[5 + j], 1e-9) << "symmetric about the peak, j = " << j;
        EXPECT_LT(std::abs(pulse[5 + j]), std::abs(peak));
    }
    // A pulse of length 10 occupies samples 0 to 9, so everything from 10 on is exactly zero.
    for (int k = 10; k < 30; ++k)
        EXPECT_EQ(pulse[k], 0.0) << "after the pulse, k = " << k;
}

// Each case renders length + 6 samples, so six samples past the pulse must be zero. Raw pulses
// scale the shape by A, with the top at L/2: triangular of length 4 gives 0, 0.5, 1, 0.5 and of
// length 5 with A = 2 gives 0, 1, 2, 1, 0. Normalised rectangular of length 4 with A = 2 gives
// four samples of 1, energy 4 = A squared. Form 6 is silent.
TEST(ExcitationImpulse, PulseFormsGiveTheirShapes)
{
    struct Case {
        const char* name;
        int form;
        int length;
        double amplitude;
        bool normalize;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"delta, normalised to A squared", 0, 10, 2.0, true, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"rectangular, normalised", 1, 4, 2.0, true, {1, 1, 1, 1}},
        {"rectangular, negative, raw", 1, 3, -1.5, false, {-1.5, -1.5, -1.5}},
        {"triangular, raw", 2, 4, 1.0, false, {0, 0.5, 1, 0.5}},
        {"triangular of odd length, raw", 2, 5, 2.0, false, {0, 1, 2, 1, 0}},
        {"sine squared, raw", 4, 4, 1.0, false, {0, 0.5, 1, 0.5}},
        {"one sine period, raw", 5, 4, 1.0, false, {0, 1, 0, -1}},
        {"unknown form", 6, 3, 5.0, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Excitation excitation = impulseOnly(c.form, c.length, c.amplitude, c.normalize);
        ASSERT_EQ(excitation.open(100, 1.0 / rate), 0);
        const std::vector<double> samples = render(excitation, c.length + 6);
        for (size_t k = 0; k < samples.size(); ++k) {
            const double expected = k < c.expected.size() ? c.expected[k] : 0.0;
            EXPECT_NEAR(samples[k], expected, 1e-9) << "k = " << k;
        }
    }
}

TEST(ExcitationImpulse, NormalisationGivesThePulseTheEnergyOfAmplitudeSquared)
{
    struct Case {
        const char* name;
        int form;
        int length;
        double tolerance;
    };
    const Case cases[] = {
        {"rectangular", 1, 16, 1e-9},
        {"sine squared", 4, 16, 1e-9},
        {"one sine period", 5, 16, 1e-9},
        {"triangular, long", 2, 1000, 1e-3},
    };
    // A negative and a fractional amplitude, so that both the sign and a scale below 1 are
    // checked.
    for (const double amplitude : {-3.0, 0.5}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", A = " + std::to_string(amplitude));
            Excitation excitation = impulseOnly(c.form, c.length, amplitude, true);
            ASSERT_EQ(excitation.open(100, 1.0 / rate), 0);
            double energy = 0.0;
            double largest = 0.0;
            for (const double v : render(excitation, c.length)) {
                energy += v * v;
                if (std::abs(v) > std::abs(largest))
                    largest = v;
            }
            // The tolerance is relative to A squared; the long triangular case gets a looser 1e-3
            // instead of 1e-9.
            EXPECT_NEAR(energy, amplitude * amplitude, c.tolerance * amplitude * amplitude);
            EXPECT_EQ(std::signbit(largest), std::signbit(amplitude)) << "the pulse keeps the sign of A";
        }
    }
}

// Pulses are rectangular with amplitude 1, so every sample of a pulse is non-zero and the expected
// set is each start plus its length, cut at 40. The train period is the larger of trainLength and
// the pulse length, plus one: trainLength 5 with length 2 puts starts 6 apart, trainLength 1 with
// length 3 puts them 4 apart, and a negative trainLength acts like one no longer than the pulse.
TEST(ExcitationImpulse, DelayAndTrainPlaceThePulses)
{
    struct Case {
        const char* name;
        int length;
        int delay;
        bool train;
        int trainLength;
        std::vector<int> starts; // first sample of every pulse within 40 samples
    };
    const Case cases[] = {
        {"single pulse", 3, 0, false, 4000, {0}},
        {"single delayed pulse", 3, 5, false, 4000, {5}},
        {"train after a delay", 2, 3, true, 5, {3, 9, 15, 21, 27, 33, 39}},
        {"train shorter than the pulse", 3, 0, true, 1, {0, 4, 8, 12, 16, 20, 24, 28, 32, 36}},
        {"train of negative length", 2, 1, true, -7, {1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 34, 37}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Excitation excitation = impulseOnly(1, c.length, 1.0, false);
        excitation.impulseDelay = c.delay;
        excitation.trainActive = c.train;
        excitation.trainLength = c.trainLength;
        ASSERT_EQ(excitation.open(100, 1.0 / rate), 0);
        std::set<int> expected;
        for (const int start : c.starts)
            for (int k = start; k < start + c.length && k < 40; ++k)
                expected.insert(k);
        EXPECT_EQ(nonZeroSamples(render(excitation, 40)), expected);
    }
}

TEST(ExcitationImpulse, DeliveryFlagsFollowTheSources)
{
    // A rectangular pulse of length 2 and amplitude 1 added to a cosine of amplitude 0.5 gives 1 +
    // 0.5 = 1.5 at the first sample.
    Excitation both = impulseOnly(1, 2, 1.0, false);
    both.generator = true;
    both.generatorForm = 1; // cosine: 0.5 at time 0
    both.generatorAmplitude = 0.5;
    ASSERT_EQ(both.open(100, 1.0 / rate), 0);
    EXPECT_EQ(both.deliveryFlags, Excitation::DeliveringImpulse | Excitation::DeliveringGenerator);

    EXPECT_NEAR(both.nextSample(), 1.5, 1e-12) << "impulse and generator are added";
    EXPECT_EQ(both.deliveryFlags, Excitation::DeliveringImpulse | Excitation::DeliveringGenerator)
        << "the impulse leaves the generator's flag alone";
    // After two samples the pulse of length 2 is over; the third comes from the generator alone,
    // and the impulse flag is cleared.
    both.nextSample();
    const double afterPulse = both.nextSample();
    EXPECT_NE(afterPulse, 0.0) << "the generator goes on";
    EXPECT_EQ(both.deliveryFlags, Excitation::DeliveringGenerator) << "the pulse is over, the generator still delivers";

    Excitation generatorOnly;
    generatorOnly.impulse = false;
    generatorOnly.generator = true;
    ASSERT_EQ(generatorOnly.open(100, 1.0 / rate), 0);
    render(generatorOnly, 50);
    EXPECT_EQ(generatorOnly.deliveryFlags, Excitation::DeliveringGenerator);

    // With a delay of 2 no flag is set at the first sample, and by the third the pulse is
    // sounding.
    Excitation delayed = impulseOnly(1, 2, 1.0, false);
    delayed.impulseDelay = 2;
    ASSERT_EQ(delayed.open(100, 1.0 / rate), 0);
    delayed.nextSample();
    EXPECT_EQ(delayed.deliveryFlags, 0) << "nothing is delivered during the delay";
    delayed.nextSample();
    delayed.nextSample();
    EXPECT_EQ(delayed.deliveryFlags, Excitation::DeliveringImpulse);

    // With the circle off and point and area left at their false defaults, open sets no flag even
    // with the generator on.
    Excitation shapeless;
    shapeless.circ = false;
    shapeless.generator = true;
    ASSERT_EQ(shapeless.open(100, 1.0 / rate), 0);
    EXPECT_EQ(shapeless.deliveryFlags, 0) << "no point, circle or area: nothing is delivered";
}

// Sweeps forms one past each end of the known range, lengths down to negative, huge, infinite and
// NaN amplitudes, both normalisations and three train lengths, all with a train and a delay of 1;
// every sample must be finite, and a length of zero or less must give only zeros.
TEST(ExcitationImpulse, ImpossibleSettingsNeverGiveNonFiniteSamples)
{
    const double amplitudes[] = {-13.0, 1e308, HUGE_VAL, NAN};
    for (int form = -1; form <= 6; ++form) {
        for (const int length : {-5, 0, 1, 2, 3}) {
            for (const double amplitude : amplitudes) {
                for (const bool normalize : {true, false}) {
                    for (const int trainLength : {-3, 0, 6}) {
                        SCOPED_TRACE("form " + std::to_string(form) + ", L " + std::to_string(length) + ", A "
                                     + std::to_string(amplitude) + (normalize ? ", normalised" : "")
                                     + ", train " + std::to_string(trainLength));
                        Excitation excitation = impulseOnly(form, length, amplitude, normalize);
                        excitation.trainActive = true;
                        excitation.trainLength = trainLength;
                        excitation.impulseDelay = 1;
                        ASSERT_EQ(excitation.open(100, 1.0 / rate), 0);
                        const std::vector<double> samples = render(excitation, 25);
                        for (const double v : samples)
                            ASSERT_TRUE(std::isfinite(v));
                        if (length <= 0) {
                            EXPECT_TRUE(nonZeroSamples(samples).empty()) << "a pulse without samples delivers nothing";
                        }
                    }
                }
            }
        }
    }
}

// A pulse of length 1 with A = 2: the normalised triangle expects the root of 3 times 4, and the
// normalised sin(x)/x the root of 4 over the constant shown, where 4 is A squared.
TEST(ExcitationImpulse, PulseOfOneSampleIsItsPeak)
{
    // Shapes with a middle (triangle, sin(x)/x) have it at k = 0 = L/2; the
    // sine shapes are 0 there, so one sample of them is silent.
    const struct {
        int form;
        bool normalize;
        double first;
    } cases[] = {
        {ImpulseForm::kDelta, false, 2.0},
        {ImpulseForm::kRectangular, false, 2.0},
        {ImpulseForm::kTriangular, false, 2.0},
        {ImpulseForm::kSinc, false, 2.0},
        {ImpulseForm::kSineSquared, false, 0.0},
        {ImpulseForm::kSinePeriod, false, 0.0},
        {ImpulseForm::kDelta, true, 2.0},
        {ImpulseForm::kRectangular, true, 2.0},
        {ImpulseForm::kTriangular, true, std::sqrt(3.0 * 4.0)},
        {ImpulseForm::kSinc, true, std::sqrt(4.0 / 0.902823)},
        {ImpulseForm::kSineSquared, true, 0.0},
        {ImpulseForm::kSinePeriod, true, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("form " + std::to_string(c.form) + (c.normalize ? ", normalised" : ", raw"));
        Excitation excitation = impulseOnly(c.form, 1, 2.0, c.normalize);
        ASSERT_EQ(excitation.open(100, 1.0 / rate), 0);
        EXPECT_TRUE(std::isfinite(excitation.effectiveAmplitude));
        const std::vector<double> samples = render(excitation, 5);
        EXPECT_DOUBLE_EQ(samples[0], c.first);
        // Only sample 0 may sound, and a pulse whose first sample is 0 sounds nowhere.
        EXPECT_EQ(nonZeroSamples(samples), c.first != 0.0 ? std::set<int>{0} : std::set<int>{});
    }
}

// Zero, negative, NaN and infinite periods each make open return -1 and report one error to the
// scripted interaction in scope, four in all.
TEST(ExcitationImpulse, OpenRefusesASamplePeriodThatIsNotPositive)
{
    ScriptedInteraction user;
    for (const double period : {0.0, -1.0 / rate, double(NAN), HUGE_VAL}) {
        Excitation excitation;
        EXPECT_EQ(excitation.open(100, period), -1) << period;
    }
    ASSERT_EQ(user.errors.size(), 4u);
    // rfind at position 0 checks that the first message begins with the prefix.
    EXPECT_EQ(user.errors[0].rfind("Error !!!|", 0), 0u);
}

// A 10 ms delay at 22050 samples per second is 220.5 samples, so sample 220, at about 9.977 ms, is
// still before it and sample 221 is the first to sound.
TEST(ExcitationGenerator, StartsWithTheFirstSampleThatReachesTheDelay)
{
    Excitation excitation;
    excitation.impulse = false;
    excitation.generator = true;
    excitation.generatorDelay = 10.0; // ms
    ASSERT_EQ(excitation.open(100, 1.0 / rate), 0);
    const std::vector<double> samples = render(excitation, 240);
    const std::set<int> sounding = nonZeroSamples(samples);
    ASSERT_FALSE(sounding.empty());
    EXPECT_EQ(*sounding.begin(), 221) << "220 T is still below 10 ms";
    // The value is the sine at 221 sample periods counted from time 0, so the delay does not shift
    // the waveform's phase.
    EXPECT_NEAR(samples[221], std::sin(440.0 * 2.0 * std::numbers::pi * 221.0 / rate), 1e-6);
}

// At a quarter of the sample rate each sample advances the phase by pi/2, so a sine of amplitude 2
// gives 0, 2, 0, -2 and a cosine 2, 0, -2, 0, and a phase of pi/2 turns the sine into the cosine;
// the rectangular and triangular forms are expected to be silent.
TEST(ExcitationGenerator, FormsAtAQuarterOfTheSampleRate)
{
    struct Case {
        const char* name;
        int form;
        double phase;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"sine", 0, 0.0, {0, 2, 0, -2, 0, 2, 0, -2}},
        {"cosine", 1, 0.0, {2, 0, -2, 0, 2, 0, -2, 0}},
        {"sine a quarter period ahead", 0, std::numbers::pi / 2, {2, 0, -2, 0, 2, 0, -2, 0}},
        {"rectangular (silent)", 2, 0.0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"triangular (silent)", 3, 0.0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Excitation excitation;
        excitation.impulse = false;
        excitation.generator = true;
        excitation.generatorForm = c.form;
        excitation.generatorPhase = c.phase;
        excitation.generatorAmplitude = 2.0;
        excitation.frequency = rate / 4;
        // A second open starts the generator from time 0 again.
        ASSERT_EQ(excitation.open(100, 1.0 / rate), 0);
        // Three samples are pulled before reopening, so a generator that kept its time would start
        // three quarter periods in and miss every expected value.
        render(excitation, 3);
        ASSERT_EQ(excitation.open(100, 1.0 / rate), 0);
        const std::vector<double> samples = render(excitation, static_cast<int>(c.expected.size()));
        for (size_t k = 0; k < samples.size(); ++k)
            EXPECT_NEAR(samples[k], c.expected[k], 1e-6) << "k = " << k;
    }
}
