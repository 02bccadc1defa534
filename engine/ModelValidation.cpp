// The values a run accepts. Each rule names the document element of the
// field, so the user can find what to change.

#include "ModelValidation.h"

#include "ModelCodes.h"
#include "SimulationModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

// Rooms from a micrometre to a thousand kilometres: below, the squared
// wave numbers of the harmonics overflow; above, the area of the room does,
// with modes far below one hertz. Amplitudes above a million only overflow
// the field, as sound files are normalised.
constexpr double kMinRoomLength = 1e-6; // m
// Largest length in metres of room sides and of an excitation area's radius.
constexpr double kMaxLength = 1e6;      // m
// Bound on the magnitude of every impulse, generator and file amplitude.
constexpr double kMaxAmplitude = 1e6;

// %g gives six significant digits, so 1e-7 prints as 1e-07 and 0.5 as 0.5.
std::string number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string number(long long value)
{
    return std::to_string(value);
}

// Appended to a rule to report the value found, as "; it is 3.".
std::string is(double value)
{
    return "; it is " + number(value) + ".";
}

std::string is(long long value)
{
    return "; it is " + number(value) + ".";
}

// Sends int through long long; otherwise an int argument would be ambiguous between the double and
// long long versions.
std::string is(int value)
{
    return is(static_cast<long long>(value));
}

bool finite(double value)
{
    return std::isfinite(value);
}

// Excludes 0 but accepts any smaller positive length, unlike roomLength. NaN fails both
// comparisons.
bool length(double metres)
{
    return metres > 0.0 && metres <= kMaxLength;
}

bool roomLength(double metres)
{
    return metres >= kMinRoomLength && metres <= kMaxLength;
}

// NaN and infinities are refused, since fabs keeps them and the comparison fails.
bool amplitude(double value)
{
    return std::fabs(value) <= kMaxAmplitude;
}

// Positions are tenths of the room: 0 is one wall, 10 the other.
bool inRoom(double position)
{
    // NaN is refused.
    return position >= 0.0 && position <= 10.0;
}

// Checks in a fixed order and returns only the first problem; an empty string means none.
std::string physicsProblem(const SimulationModel& m)
{
    if (m.shape != RoomShape::kRectangle && m.shape != RoomShape::kCircle && m.shape != RoomShape::kTriangle)
        return "The room form (model/physics/shape) must be 1 (rectangle), 2 (circle) or 3 (triangle)"
            + is(m.shape);

    // The order matters: a NaN or negative speed is reported before the check that some wave
    // travels.
    if (!finite(m.wave) || m.wave < 0.0)
        return "The square of the speed of sound (model/physics/wave/value) must be 0 or more" + is(m.wave);
    if (m.dispersionActive && (!finite(m.dispersion) || m.dispersion < 0.0))
        return "The dispersion (model/physics/dispersion/value) must be 0 or more" + is(m.dispersion);
    // Wave 0 with dispersion inactive, or with dispersion 0, is refused.
    if (!(m.wave > 0.0) && !(m.dispersionActive && m.dispersion > 0.0))
        return "Neither the speed of sound (model/physics/wave/value) nor an active dispersion "
               "(model/physics/dispersion) lets a wave travel: one of them must be above 0.";
    // Negative damping makes every harmonic grow without bound.
    if (m.damping1Active && (!finite(m.damping1) || m.damping1 < 0.0))
        return "The damping (model/physics/damping1/value) must be 0 or more" + is(m.damping1);
    if (m.damping3Active && (!finite(m.damping3) || m.damping3 < 0.0))
        return "The frequency-dependent damping (model/physics/damping3/value) must be 0 or more" + is(m.damping3);

    // A circle is checked on its radius only. sizeX and sizeY are checked only for the other two
    // forms.
    if (m.shape == RoomShape::kCircle) {
        if (!roomLength(m.radius))
            return "The radius of the room (model/physics/size/radius) must lie in 1e-06 to 1e+06 m" + is(m.radius);
    } else {
        if (!roomLength(m.sizeX))
            return "The length of the room in x1 (model/physics/size/x) must lie in 1e-06 to 1e+06 m" + is(m.sizeX);
        if (!roomLength(m.sizeY))
            return "The length of the room in x2 (model/physics/size/y) must lie in 1e-06 to 1e+06 m" + is(m.sizeY);
    }
    return {};
}

std::string algorithmProblem(const SimulationModel& m)
{
    // Every rule here is checked whatever the room form, except the minimum orders.
    if (m.maxHarmonics < 1)
        return "The maximum number of harmonics (model/algorithm/harmonics/maximum) must be at least 1"
            + is(m.maxHarmonics);
    if (m.harmonicsChoice < HarmonicsChoice::kByFrequency || m.harmonicsChoice > HarmonicsChoice::kByOrder)
        return "The choice of harmonics (model/algorithm/harmonics/choice) must be 0 (by frequency), "
               "1 (by amplitude) or 2 (by order)"
            + is(m.harmonicsChoice);
    // The orders only choose harmonics by order; larger ones are held to
    // the largest the room has.
    if (m.harmonicsChoice == HarmonicsChoice::kByOrder) {
        // The orders are checked only when choosing by order. A circle has no minimum orders to
        // check.
        if (m.maxOrderX < 0)
            return "The highest order in x1 (model/algorithm/harmonics/x/maximum) must be 0 or more"
                + is(m.maxOrderX);
        if (m.maxOrderY < 0)
            return "The highest order in x2 (model/algorithm/harmonics/y/maximum) must be 0 or more"
                + is(m.maxOrderY);
        if (m.shape != RoomShape::kCircle && m.minOrderX < 0)
            return "The lowest order in x1 (model/algorithm/harmonics/x/minimum) must be 0 or more"
                + is(m.minOrderX);
        if (m.shape != RoomShape::kCircle && m.minOrderY < 0)
            return "The lowest order in x2 (model/algorithm/harmonics/y/minimum) must be 0 or more"
                + is(m.minOrderY);
    }
    if (!finite(m.sampleRate) || !(m.sampleRate > 0.0))
        return "The number of frames per second (model/algorithm/samplerate) must be above 0" + is(m.sampleRate);
    if (!finite(m.cutoffFrequency) || m.cutoffFrequency < 0.0)
        return "The highest frequency (model/algorithm/cutofffrequency) must be 0 Hz or more" + is(m.cutoffFrequency);
    // An upper limit keeps a display frame from needing an unbounded number of calculated frames.
    if (m.downsample < 1 || m.downsample > RunLimits::kMaxDownsample)
        return "The calculated frames per displayed frame (model/algorithm/downsample) must lie in 1 to "
            + number(static_cast<long long>(RunLimits::kMaxDownsample)) + is(m.downsample);
    // Any finite amplification passes, including 0 and negative values.
    if (!finite(m.amplification))
        return "The amplification (model/algorithm/amplification) must be a number" + is(m.amplification);
    if (m.discretization != Discretization::kImpulseInvariant && m.discretization != Discretization::kBilinear)
        return "The discretization must be 1 (impulse-invariant) or 2 (bilinear)"
            + is(m.discretization);
    return {};
}

std::string absorptionProblem(const SimulationModel& m)
{
    // All six walls are checked whatever the room form, so an unused wall with a bad value still
    // stops the run.
    const struct {
        const WallAbsorption& wall;
        const char* element;
    } walls[] = {{m.absorptionLeft, "left"}, {m.absorptionRight, "right"}, {m.absorptionTop, "top"},
                 {m.absorptionBottom, "bottom"}, {m.absorptionHypotenuse, "hypotenuse"}, {m.absorptionRim, "rim"}};
    // At α = 1 the wall's admittance is infinite; beyond 0.95 the first-order
    // decay no longer describes the room.
    for (const auto& w : walls) {
        // A banded wall checks every band, and an unbanded one only its first entry.
        for (int b = 0; b < (w.wall.banded ? WallAbsorption::kBands : 1); ++b) {
            const double alpha = w.wall.alpha[static_cast<size_t>(b)];
            // Written as a negated range so that NaN is refused too.
            if (!(alpha >= 0.0 && alpha <= WallAbsorption::kMaxAlpha))
                return std::string("The absorption coefficient model/boundary/absorption/") + w.element
                    + " must lie in 0 to 0.95" + is(alpha);
        }
    }
    return {};
}

// Under absorption, only the coefficients are checked, and the reflection factors and the
// adjustment are not. The accuracy code is only checked under absorption.
std::string boundaryProblem(const SimulationModel& m)
{
    if (m.wallModel != WallModel::kReflection && m.wallModel != WallModel::kAbsorption)
        return "The wall model (model/boundary/wallmodel) must be 0 (reflection factors) or 1 (absorption "
               "coefficients)"
            + is(m.wallModel);
    if (m.wallModel == WallModel::kAbsorption && m.absorptionAccuracy != AbsorptionAccuracy::kFirstOrder
        && m.absorptionAccuracy != AbsorptionAccuracy::kExact)
        return "The accuracy of absorbing walls (model/boundary/accuracy) must be 0 (first order) or 1 (exact)"
            + is(m.absorptionAccuracy);
    if (m.wallModel == WallModel::kAbsorption)
        return absorptionProblem(m);
    if (m.shape == RoomShape::kCircle)
        return {}; // a circle has no reflecting walls
    // Beyond 1 a wall feeds energy back and the field grows without bound.
    const struct {
        double value;
        const char* element;
    } walls[] = {{m.reflectionLeft, "left"}, {m.reflectionRight, "right"},
                 {m.reflectionTop, "top"}, {m.reflectionBottom, "bottom"}};
    for (const auto& wall : walls) {
        // Both -1 and 1 are accepted; NaN is refused.
        if (!(wall.value >= -1.0 && wall.value <= 1.0))
            return std::string("The reflection factor model/boundary/") + wall.element + " must lie in -1 to 1"
                + is(wall.value);
    }
    // Only the bilinear rectangle uses the adjustment; below 0 it turns the
    // absorption into amplification.
    if (m.shape == RoomShape::kRectangle && m.discretization == Discretization::kBilinear && (!finite(m.adjust) || m.adjust < 0.0))
        return "The wall adjustment (model/boundary/adjust) must be 0 or more" + is(m.adjust);
    return {};
}

// Capacities may not exceed the records held, and counts may not exceed capacities. This keeps
// every index below a count inside its vector for the later per-record checks.
std::string countProblem(const SimulationModel& m)
{
    const long long excitationRecords = static_cast<long long>(m.excitations.size());
    const long long outputRecords = static_cast<long long>(m.outputs.size());
    if (m.excitationCapacity < 0 || m.excitationCapacity > excitationRecords)
        return "The number of excitation records (model/excitation/general/maximum) must lie in 0 to "
            + number(excitationRecords) + is(m.excitationCapacity);
    if (m.excitationCount < 0 || m.excitationCount > m.excitationCapacity)
        return "The number of excitations (model/excitation/general/number) must lie in 0 to "
            + number(static_cast<long long>(m.excitationCapacity)) + is(m.excitationCount);
    if (m.outputCapacity < 0 || m.outputCapacity > outputRecords)
        return "The number of output records (model/output/general/maximum) must lie in 0 to "
            + number(outputRecords) + is(m.outputCapacity);
    if (m.outputCount < 0 || m.outputCount > m.outputCapacity)
        return "The number of outputs (model/output/general/number) must lie in 0 to "
            + number(static_cast<long long>(m.outputCapacity)) + is(m.outputCount);
    return {};
}

// Only the sources switched on are checked. `number` is the number shown to the user, not the
// index.
std::string excitationProblem(const SimulationModel& m, const Excitation& e, int number)
{
    const std::string who = "Excitation " + std::to_string(number) + ": ";
    // A circle checks the polar position, while other forms check x and y and the size of a
    // circular area.
    if (m.shape == RoomShape::kCircle) {
        if (!inRoom(e.radius))
            return who + "the radius of its position (point/radius) must lie in 0 to 10" + is(e.radius);
        if (!finite(e.phase))
            return who + "the angle of its position (point/phase) must be a number" + is(e.phase);
    } else {
        if (!inRoom(e.x))
            return who + "its position x (point/x) must lie in 0 to 10" + is(e.x);
        if (!inRoom(e.y))
            return who + "its position y (point/y) must lie in 0 to 10" + is(e.y);
        if (e.circ && !length(e.circRadius))
            return who + "the radius of its circular area (type/radius/value) must lie above 0 m and at most 1e+06 m"
                + is(e.circRadius);
    }

    if (e.impulse) {
        if (e.impulseLength < 1)
            return who + "the impulse length (impulse/length) must be at least 1 sample"
                + is(e.impulseLength);
        // A delay of 0 samples is accepted.
        if (e.impulseDelay < 0)
            return who + "the impulse delay (impulse/delay) must be 0 or more samples"
                + is(e.impulseDelay);
        if (e.trainActive && e.trainLength < 1)
            return who + "the impulse repetition (impulse/train/length) must be at least 1 sample"
                + is(e.trainLength);
        if (!amplitude(e.impulseAmplitude))
            return who + "the impulse amplitude (impulse/amplification) must lie in -1e+06 to 1e+06"
                + is(e.impulseAmplitude);
    }
    if (e.generator) {
        if (!finite(e.frequency))
            return who + "the generator frequency (generator/frequency) must be a number" + is(e.frequency);
        if (!amplitude(e.generatorAmplitude))
            return who + "the generator amplitude (generator/amplitude) must lie in -1e+06 to 1e+06"
                + is(e.generatorAmplitude);
        if (!finite(e.generatorPhase))
            return who + "the generator phase (generator/phase) must be a number" + is(e.generatorPhase);
        if (!finite(e.generatorDelay))
            return who + "the generator delay (generator/delay) must be a number" + is(e.generatorDelay);
    }
    if (e.file) {
        if (e.fileName.empty())
            return who + "it plays a wave file but names none (file/filename).";
        // Only a manual sample interval needs a value; the other kinds take it from the simulation
        // or the file.
        if (e.samplePeriodType == SamplePeriodKind::kManual && (!finite(e.filePeriod) || !(e.filePeriod > 0.0)))
            return who + "the sample interval of its wave file (file/sampleperiod/value) must be above 0 s"
                + is(e.filePeriod);
        if (!amplitude(e.fileAmplification))
            return who + "the amplification of its wave file (file/amplification) must lie in -1e+06 to 1e+06"
                + is(e.fileAmplification);
    }
    return {};
}

std::string outputProblem(const SimulationModel& m, const OutputPoint& o, int number)
{
    // Output positions follow the same rules as excitation positions, but with no area.
    const std::string who = "Output " + std::to_string(number) + ": ";
    if (m.shape == RoomShape::kCircle) {
        if (!inRoom(o.radius))
            return who + "the radius of its position (point/radius) must lie in 0 to 10" + is(o.radius);
        if (!finite(o.phase))
            return who + "the angle of its position (point/phase) must be a number" + is(o.phase);
    } else {
        if (!inRoom(o.x))
            return who + "its position x (point/x) must lie in 0 to 10" + is(o.x);
        if (!inRoom(o.y))
            return who + "its position y (point/y) must lie in 0 to 10" + is(o.y);
    }
    // An output joined to another's file needs no name of its own.
    if (o.writesOwnFile() && o.fileName.empty())
        return who + "it writes its own sound file but names none (destination/filename).";
    return {};
}

// Compares spelling only, with no file system access. "out/./a.wav" and "out/a.wav" match, but a
// relative and an absolute path to one file do not.
std::filesystem::path comparable(const std::string& name)
{
    return std::filesystem::path(name).lexically_normal();
}

// Two writers of one file, or a writer of the file an excitation reads,
// would leave a file that is neither recording.
std::string sharedFileProblem(const SimulationModel& m, int first)
{
    // Outputs that write their own file, with their indices. Every new name is compared against
    // all earlier ones.
    std::vector<std::pair<std::filesystem::path, int>> written;
    for (int o = 0; o < m.outputCount; ++o) {
        const OutputPoint& output = m.outputs[static_cast<size_t>(o)];
        if (!output.writesOwnFile())
            continue;
        const std::filesystem::path name = comparable(output.fileName);
        for (const auto& [other, index] : written) {
            // The first repeat found is reported, numbered from `first`. With first = 1, indices 0
            // and 2 print as outputs 1 and 3.
            if (other == name)
                return "Outputs " + std::to_string(index + first) + " and " + std::to_string(o + first)
                    + " both write the sound file " + output.fileName
                    + ": join one to the other's file or give it another name.";
        }
        written.emplace_back(name, o);
    }
    for (int e = 0; e < m.excitationCount; ++e) {
        const Excitation& excitation = m.excitations[static_cast<size_t>(e)];
        // Only excitations that play a file can clash with an output.
        if (!excitation.file)
            continue;
        const std::filesystem::path name = comparable(excitation.fileName);
        for (const auto& [other, index] : written) {
            if (other == name)
                return "Output " + std::to_string(index + first) + " would overwrite the wave file "
                    + excitation.fileName + " that excitation " + std::to_string(e + first) + " plays.";
        }
    }
    return {};
}

long long bankBytesPerResonator(const SimulationModel& m)
{
    // state, previousState, three coefficients, input, previousInput, and
    // one weight array per excitation and per output in use.
    const long long excitations = std::clamp<long long>(m.excitationCount, 0, static_cast<long long>(m.excitations.size()));
    const long long outputs = std::clamp<long long>(m.outputCount, 0, static_cast<long long>(m.outputs.size()));
    return static_cast<long long>(sizeof(double)) * (7 + excitations + outputs);
}

} // namespace

std::string modelProblem(const SimulationModel& model, int firstNumber)
{
    // countProblem runs before the per-record loops, which index the vectors by count.
    for (const auto check : {physicsProblem, algorithmProblem, boundaryProblem, countProblem}) {
        std::string problem = check(model);
        if (!problem.empty())
            return problem;
    }
    for (int e = 0; e < model.excitationCount; ++e) {
        std::string problem = excitationProblem(model, model.excitations[static_cast<size_t>(e)], e + firstNumber);
        if (!problem.empty())
            return problem;
    }
    for (int o = 0; o < model.outputCount; ++o) {
        std::string problem = outputProblem(model, model.outputs[static_cast<size_t>(o)], o + firstNumber);
        if (!problem.empty())
            return problem;
    }
    return sharedFileProblem(model, firstNumber);
}

// The model is checked first, then the mesh resolution, the room's proportions and the buffer
// lengths that the run needs.
std::string runProblem(const SimulationModel& model, long long resolution, int aspectRatio,
                       long long excitationBufferLength, long long outputBufferLength, int firstNumber)
{
    std::string problem = modelProblem(model, firstNumber);
    if (!problem.empty())
        return problem;

    if (resolution < 1 || resolution > RunLimits::kMaxResolution)
        return "The resolution of the mesh grid (net/resolution) must lie in 1 to "
            + number(static_cast<long long>(RunLimits::kMaxResolution)) + is(resolution);
    // Rooms 10 m by 1 m at resolution 5 give trunc(2·5·0.1) = 1 < 2 and are refused. Resolution 10
    // gives 2 and passes.
    if (model.shape != RoomShape::kCircle && aspectRatio != 0) {
        // The shorter side gets its share of the resolution; it needs two points.
        const double shorter = std::min(model.sizeX, model.sizeY) / std::max(model.sizeX, model.sizeY);
        if (std::trunc(2.0 * static_cast<double>(resolution) * shorter) < 2.0)
            return "The room is too narrow for a mesh grid of resolution " + number(resolution)
                + " that follows its proportions: raise net/resolution or set net/aspectratio to 0.";
    }

    // Looks only at excitations in use, with the count clamped to the records held.
    const bool waveFile = std::any_of(model.excitations.begin(),
                                      model.excitations.begin() + std::clamp<long long>(model.excitationCount, 0, static_cast<long long>(model.excitations.size())),
                                      [](const Excitation& e) { return e.file; });
    // A buffer length is checked only when the run uses it: wave-file excitations, or at least one
    // output.
    if (waveFile && (excitationBufferLength < 1 || excitationBufferLength > RunLimits::kMaxBufferLength))
        return "The buffer length for excitation wave files (general/bufflength/excitation) must lie in 1 to "
            + number(static_cast<long long>(RunLimits::kMaxBufferLength)) + is(excitationBufferLength);
    if (model.outputCount > 0 && (outputBufferLength < 1 || outputBufferLength > RunLimits::kMaxBufferLength))
        return "The buffer length for output sound files (general/bufflength/output) must lie in 1 to "
            + number(static_cast<long long>(RunLimits::kMaxBufferLength)) + is(outputBufferLength);
    return {};
}

long long resonatorLimit(const SimulationModel& model)
{
    // Integer division: the whole number of resonators that fit in the byte budget. The divisor is
    // always at least 56 bytes.
    return RunLimits::kMaxBankBytes / bankBytesPerResonator(model);
}

// Meant for after preparation, since it reads harmonicCount and the mesh grid.
std::string preparationProblem(const SimulationModel& model)
{
    // A negative harmonic count counts as none.
    long long resonators = std::max(model.harmonicCount, 0);
    // A circle has a resonator bank for each row of its grid, counting the centre as a row.
    if (model.shape == RoomShape::kCircle && model.meshGrid)
        resonators *= std::max(model.meshGrid->rows, 1);
    const long long limit = resonatorLimit(model);
    if (resonators <= limit)
        return {};
    // The budget is shown in whole GiB, shifted down by 30 bits.
    return "The model needs " + number(resonators) + " resonators (" + std::to_string(model.harmonicCount)
        + " harmonics" + (model.shape == RoomShape::kCircle ? " on each ring of the mesh grid" : std::string())
        + "), more than the " + number(limit) + " that fit into the "
        + number(static_cast<long long>(RunLimits::kMaxBankBytes >> 30))
        + " GiB a run may use: lower the number of harmonics, the highest frequency"
        + (model.shape == RoomShape::kCircle ? ", the resolution" : "") + " or the number of excitations and outputs.";
}
