/*
 * Excitation produces one input value per simulation step through nextSample(), adding up to three
 * sources: a pulse or train of pulses, a sine or cosine generator, and a sound file resampled into
 * sampleBuffer. open() must run before nextSample(): it stores the buffer length and sample
 * period, opens and pre-reads the file, scales the pulse amplitude and sets one deliveryFlags bit
 * per active source. As nextSample() consumes sampleBuffer, fillBuffer() refills it from
 * frameBuffer, which holds raw frames read from the file. suspend() and resume() close and reopen
 * the file across a pause at the saved frame position. Copies take only settings and sizes, while
 * moves also carry the run state and the open file.
 */
#include "Excitation.h"

#include "ModelCodes.h"
#include "ModelValidation.h"
#include "UserInteraction.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <new>
#include <utility>

namespace {

using EngineMath::kPi;
using EngineMath::kTwoPi;

// Ratio of the energy of the sampled sin(x)/x pulse to that of a rectangle
// of the same length and height.
constexpr double sincEnergy = 0.902823;

// Caption shared by every error message this file passes to UserInteraction.
const char* const errorCaption = "Error !!!";

// Why `file` could not be opened for reading, in words for the user.
std::string openFailureReason(const std::string& path, const SoundFile& file)
{
    // Passing an error_code keeps exists() from throwing; a path that cannot be checked is
    // reported as missing.
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored))
        return "The file does not exist.";
    // A path that is not a regular file is recognised only by this exact error text from the sound
    // file.
    if (file.errorText() == "not a regular file")
        return "It is not a regular file.";
    std::string reason = "It is not a sound file that can be read";
    if (!file.errorText().empty())
        reason += " (" + file.errorText() + ")";
    return reason + ".";
}

// Saturates at INT_MAX, so a very long delay or train can never overflow the counter.
void advance(int& counter)
{
    if (counter < INT_MAX)
        ++counter;
}

} // namespace

Excitation::Excitation() = default;

Excitation::Excitation(const Excitation& other)
{
    copyFrom(other);
}

Excitation& Excitation::operator=(const Excitation& other)
{
    copyFrom(other);
    return *this;
}

Excitation::Excitation(Excitation&& other) noexcept
{
    *this = std::move(other);
}

Excitation& Excitation::operator=(Excitation&& other) noexcept
{
    if (this == &other)
        return *this;
    // Copies the settings through the base class, then takes over the file and buffers. The source
    // is then closed and emptied below, so it neither reads nor delivers.
    static_cast<ExcitationSettings&>(*this) = other;
    soundFile = std::move(other.soundFile);
    fileInfo = other.fileInfo;
    filePosition = other.filePosition;
    bufferFill = other.bufferFill;
    bufferPos = other.bufferPos;
    framePos = other.framePos;
    frameFill = other.frameFill;
    dataEnded = other.dataEnded;
    phaseAccumulator = other.phaseAccumulator;
    frameStep = other.frameStep;
    effectiveAmplitude = other.effectiveAmplitude;
    halfLength = other.halfLength;
    impulseCounter = other.impulseCounter;
    generatorTime = other.generatorTime;
    bufferLength = other.bufferLength;
    frameBuffer = std::move(other.frameBuffer);
    sampleBuffer = std::move(other.sampleBuffer);
    samplePeriod = other.samplePeriod;
    deliveryFlags = other.deliveryFlags;
    // The source left behind must not believe it still holds data.
    other.soundFile.close();
    other.releaseBuffers();
    other.resetRunState();
    other.deliveryFlags = 0;
    return *this;
}

Excitation::~Excitation() = default;

// Setting framePos to bufferLength makes the next fillBuffer() read new frames first, since it is
// clamped to the frame count. A phaseAccumulator of 1.0 makes the first output take a fresh frame.
void Excitation::resetRunState()
{
    fileInfo = {};
    filePosition = 0;
    frameStep = 1.0;
    bufferFill = 0;
    bufferPos = 0;
    phaseAccumulator = 1.0;
    framePos = bufferLength;
    frameFill = 0;
    dataEnded = false;
    effectiveAmplitude = 1.0;
    halfLength = 0;
    impulseCounter = 0;
    generatorTime = 0.0;
}

void Excitation::releaseBuffers()
{
    // Swapping with an empty vector releases the capacity, which clear() would keep.
    std::vector<double>().swap(frameBuffer);
    std::vector<double>().swap(sampleBuffer);
}

// A copy gets the settings and sizes but no open file, no buffers and a fresh run state. open()
// must be called on it before it can deliver.
void Excitation::copyFrom(const Excitation& other)
{
    if (this == &other)
        return;
    static_cast<ExcitationSettings&>(*this) = other;
    bufferLength = other.bufferLength;
    samplePeriod = other.samplePeriod;
    soundFile.close();
    releaseBuffers();
    resetRunState();
}

// Returns 0 or -1; every failure has already been reported to the user. Flags from any earlier run
// are cleared first.
int Excitation::open(int newBufferLength, double newSamplePeriod)
{
    soundFile.close();
    releaseBuffers();
    bufferLength = newBufferLength;
    samplePeriod = newSamplePeriod;
    deliveryFlags = 0;

    // The negated comparison also rejects NaN, which a plain <= test would let through.
    if (!(newSamplePeriod > 0.0) || !std::isfinite(newSamplePeriod)) {
        UserInteraction::current().error(errorCaption, "The sample interval of the simulation is not a positive number.");
        return -1;
    }

    if (file) {
        if (openWaveFile() != 0)
            return -1;
        deliveryFlags |= DeliveringFile;
    }

    if (impulse) {
        // The amplitude is chosen so that the sum of squared pulse samples comes out near
        // impulseAmplitude squared. Rectangular, length 4, amplitude 2: energy 4, amplitude
        // sqrt(4/4) = 1, and four samples of 1 square to 4. The factors 3, 8/3 and 2 are the
        // reciprocals of the mean squares of a triangle, sin^4 and sin^2.
        const double energy = impulseAmplitude * impulseAmplitude;
        const double length = impulseLength;
        double amplitude = 0.0;
        halfLength = 0;
        // A pulse without samples has no amplitude (and must not divide by 0).
        if (impulseLength > 0) {
            switch (impulseForm) {
            case ImpulseForm::kDelta: amplitude = std::sqrt(energy); break;
            case ImpulseForm::kRectangular: amplitude = std::sqrt(energy / length); break;
            case ImpulseForm::kTriangular:
                amplitude = std::sqrt(3.0 * energy / length);
                halfLength = impulseLength / 2;
                break;
            case ImpulseForm::kSinc:
                amplitude = std::sqrt(energy / length / sincEnergy);
                halfLength = impulseLength / 2;
                break;
            case ImpulseForm::kSineSquared:
                amplitude = std::sqrt(2.6666666666666665 * energy / length);
                halfLength = impulseLength / 2;
                break;
            case ImpulseForm::kSinePeriod:
                amplitude = std::sqrt(2.0 * energy / length);
                halfLength = impulseLength / 2;
                break;
            default: amplitude = 0.0; break;
            }
        }
        // The square root loses the sign, so a negative pulse gets it back here.
        if (impulseAmplitude < 0.0)
            amplitude = -amplitude;
        effectiveAmplitude = normalize ? amplitude : impulseAmplitude;
        // An unusable length or form yields a silent pulse, but the impulse flag is still set
        // below.
        if (impulseLength <= 0 || impulseForm < ImpulseForm::kDelta || impulseForm > ImpulseForm::kSinePeriod)
            effectiveAmplitude = 0.0;
        impulseCounter = 0;
        deliveryFlags |= DeliveringImpulse;
    }

    if (generator) {
        generatorTime = 0.0;
        deliveryFlags |= DeliveringGenerator;
    }

    // Without point, circ or area set, no flag stays set, whatever the sources are.
    if (!point && !circ && !area)
        deliveryFlags = 0;
    return 0;
}

// Returns 0 or -1. On every failure path after allocation, the buffers are released and the file
// is closed again.
int Excitation::openWaveFile()
{
    if (bufferLength < 1) {
        UserInteraction::current().error(errorCaption,
            "The buffer length for excitation wave files must be at least one sample.");
        return -1;
    }
    if (bufferLength > RunLimits::kMaxBufferLength) {
        UserInteraction::current().error(errorCaption,
            "The buffer length for excitation wave files must be at most "
                + std::to_string(RunLimits::kMaxBufferLength) + " samples.");
        return -1;
    }
    try {
        sampleBuffer.assign(static_cast<size_t>(bufferLength), 0.0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    phaseAccumulator = 1.0;

    if (!soundFile.openRead(fileName)) {
        UserInteraction::current().error(errorCaption, "The wave file of an excitation could not be opened:\n"
                                                           + fileName + "\n" + openFailureReason(fileName, soundFile));
        releaseBuffers();
        return -1;
    }
    fileInfo = soundFile.info();
    // The channel is forced into the file's range; for a file reporting no channels it ends at 0.
    if (channel >= fileInfo.channels)
        channel = fileInfo.channels - 1;
    if (channel < 0)
        channel = 0;

    // A file of many channels is read in shorter blocks.
    const long long frames = std::clamp<long long>(RunLimits::kMaxFrameValues / fileInfo.channels, 1, bufferLength);
    // An allocation failure returns -1 with no message, unlike the other failures.
    try {
        frameBuffer.assign(static_cast<size_t>(frames) * static_cast<size_t>(fileInfo.channels), 0.0);
    } catch (const std::bad_alloc&) {
        soundFile.close();
        releaseBuffers();
        return -1;
    }

    // frameStep is the number of file frames per simulation sample. A 48000 Hz file with a 1/24000
    // s sample period gives 2, so every second frame is used.
    switch (samplePeriodType) {
    case SamplePeriodKind::kSimulation: frameStep = 1.0; break;
    case SamplePeriodKind::kFromFile: frameStep = fileInfo.sampleRate * samplePeriod; break;
    case SamplePeriodKind::kManual: frameStep = samplePeriod / filePeriod; break;
    default: break;
    }
    // A step that is not a positive number would hold one frame forever or
    // never leave the resampling loop.
    if (!(frameStep > 0.0) || !std::isfinite(frameStep)) {
        UserInteraction::current().error(errorCaption,
            "The sample interval of the excitation wave file " + fileName + " is not a positive number.");
        soundFile.close();
        releaseBuffers();
        return -1;
    }

    // The sound file is rewound and the first buffer filled at once, so the first nextSample()
    // call already has data.
    framePos = bufferLength;
    frameFill = 0;
    dataEnded = false;
    bufferPos = 0;
    soundFile.seek(0);
    filePosition = 0;
    bufferFill = fillBuffer();
    return 0;
}

// k counts samples from the start of the pulse; nextSample() passes only 0 <= k < impulseLength.
double Excitation::pulseSample(long long k) const
{
    const double amplitude = effectiveAmplitude;
    const double h = halfLength;
    const double length = impulseLength;
    switch (impulseForm) {
    case ImpulseForm::kDelta:
        return k == 0 ? amplitude : 0.0;
    case ImpulseForm::kRectangular:
        return amplitude;
    case ImpulseForm::kTriangular:
        // The triangle rises linearly to its peak at halfLength and falls back. With length 4 and
        // halfLength 2, k = 0, 1, 2, 3 gives 0, a/2, a, a/2.
        if (k == halfLength || h <= 0.0)
            return k == halfLength ? amplitude : 0.0;
        if (k < halfLength)
            return static_cast<double>(k) * amplitude / h;
        return (1.0 - (static_cast<double>(k) - h) / h) * amplitude;
    case ImpulseForm::kSinc: {
        if (k == halfLength || h <= 0.0)
            return k == halfLength ? amplitude : 0.0;
        // The sinc is centred on halfLength, with its zeros at k = 0 and k = 2h. The factor
        // h/(distance*pi) makes it approach amplitude at the centre, which is handled separately
        // above to avoid dividing by 0.
        const double distance = h - static_cast<double>(k);
        return std::sin(distance * kPi / h) * amplitude * h / (distance * kPi);
    }
    case ImpulseForm::kSineSquared: {
        const double s = std::sin(kPi * static_cast<double>(k) / length);
        return amplitude * s * s;
    }
    case ImpulseForm::kSinePeriod:
        return amplitude * std::sin(kTwoPi * static_cast<double>(k) / length);
    default:
        return 0.0;
    }
}

double Excitation::nextSample()
{
    double value = 0.0;

    // Each source clears and sets only its own flag: a hit and a drive of
    // one excitation deliver for as long as each of them runs.
    if (impulse) {
        deliveryFlags &= ~DeliveringImpulse;
        // k is negative while the delay runs, so the counter only advances then.
        const long long k = static_cast<long long>(impulseCounter) - impulseDelay;
        if (k < 0) {
            advance(impulseCounter);
        } else if (k < impulseLength) {
            value += pulseSample(k);
            advance(impulseCounter);
            deliveryFlags |= DeliveringImpulse;
        } else if (trainActive) {
            if (k < trainLength)
                advance(impulseCounter);
            else
                impulseCounter = impulseDelay;
        }
    }

    if (generator) {
        // generatorDelay is compared with generatorTime times 1000. The time advances during the
        // delay too, so the phase counts from open(), not from the end of the delay.
        if (generatorDelay <= generatorTime * 1000.0) {
            const double argument = frequency * kTwoPi * generatorTime + generatorPhase;
            if (generatorForm == GeneratorForm::kSine)
                value += generatorAmplitude * std::sin(argument);
            else if (generatorForm == GeneratorForm::kCosine)
                value += generatorAmplitude * std::cos(argument);
        }
        generatorTime += samplePeriod;
    }

    if (file) {
        // After the closing 0 nothing is read again, even when that last
        // block happened to fill the whole buffer.
        if (bufferPos >= bufferLength && !dataEnded)
            bufferFill = fillBuffer();
        // Past bufferFill (the data has ended, or a fill returned 0), nothing is added and the
        // file flag clears.
        if (bufferPos >= 0 && bufferPos < bufferFill && static_cast<size_t>(bufferPos) < sampleBuffer.size()) {
            value += fileAmplification * sampleBuffer[static_cast<size_t>(bufferPos)];
            ++bufferPos;
        } else {
            deliveryFlags &= ~DeliveringFile;
        }
    }

    // One non-finite input would spoil every resonator for the rest of the run.
    return std::isfinite(value) ? value : 0.0;
}

// Resamples by holding values. Each output sample adds frameStep to phaseAccumulator, and each
// whole unit consumes one frame of the chosen channel. Returns the number of samples written. When
// the file runs out, a closing 0 is written and counted, and dataEnded is set.
int Excitation::fillBuffer()
{
    const int length = bufferLength;
    const int channels = std::max(fileInfo.channels, 1);
    // Frames one read delivers: bufferLength, or fewer for many channels.
    const int frames = static_cast<int>(frameBuffer.size() / static_cast<size_t>(channels));
    if (length < 1 || frames < 1 || sampleBuffer.size() != static_cast<size_t>(length)
        || frameBuffer.size() != static_cast<size_t>(frames) * static_cast<size_t>(channels))
        return 0;
    const size_t column = static_cast<size_t>(std::clamp(channel, 0, channels - 1));

    framePos = std::clamp(framePos, 0, frames);
    frameFill = std::clamp(frameFill, 0, frames);
    // Starting from the last value of the previous buffer lets a held frame continue across a
    // refill.
    double held = sampleBuffer[static_cast<size_t>(length - 1)];
    // Only the frames of the last read count: after a short read the rest
    // of frameBuffer still holds frames that were used already.
    int remaining = std::max(frameFill - framePos, 0);
    int i = 0;
    while (i < length) {
        if (framePos >= frames) {
            remaining = 0;
            if (soundFile.isOpen()) {
                // A short or failed read is clamped to 0..frames; a read of 0 closes the file so
                // no further read is tried.
                remaining = static_cast<int>(std::clamp<int64_t>(soundFile.readFrames(frameBuffer.data(), frames), 0, frames));
                if (remaining == 0) {
                    soundFile.close();
                    frameBuffer[0] = 0.0;
                    sampleBuffer[static_cast<size_t>(length - 1)] = 0.0;
                }
            }
            frameFill = remaining;
            framePos = 0;
        }
        // With frameStep 0.5, a frame is taken when the accumulator reaches 1 and written twice
        // (accumulator 0, then 0.5), doubling the rate.
        while (phaseAccumulator >= 1.0 && framePos < frames) {
            if (remaining < 1) {
                sampleBuffer[static_cast<size_t>(i)] = 0.0;
                ++i;
                dataEnded = true;
                bufferPos = 0;
                return i;
            }
            held = frameBuffer[static_cast<size_t>(framePos) * static_cast<size_t>(channels) + column];
            --remaining;
            ++framePos;
            phaseAccumulator -= 1.0;
        }
        if (phaseAccumulator < 1.0) {
            sampleBuffer[static_cast<size_t>(i)] = held;
            phaseAccumulator += frameStep;
            ++i;
        } else if (!(phaseAccumulator >= 1.0)) {
            phaseAccumulator = 1.0; // not a number: start again from a whole frame
        }
    }
    bufferPos = 0;
    return i;
}

// Keeps the frame position and closes the file during a pause; resume() reopens it there.
void Excitation::suspend()
{
    if (!soundFile.isOpen())
        return;
    filePosition = soundFile.tell();
    soundFile.close();
}

// Returns 0 when there is nothing to do or the file is reopened, -2 when it cannot be opened and
// -3 when the saved position cannot be reached.
int Excitation::resume()
{
    if (!file)
        return 0;
    // Nothing to reopen: not prepared for a run, not suspended, or the data
    // has ended.
    if (sampleBuffer.empty() || soundFile.isOpen() || dataEnded)
        return 0;
    if (!soundFile.openRead(fileName)) {
        UserInteraction::current().error(errorCaption, "The wave file of an excitation could not be opened again "
                                                       "to go on after the pause:\n"
                                                           + fileName + "\n" + openFailureReason(fileName, soundFile));
        return -2;
    }
    if (soundFile.seek(filePosition) == -1) {
        // Reading from anywhere else would play the wrong part of the file;
        // what the buffers hold is played and the source ends.
        soundFile.close();
        UserInteraction::current().error(errorCaption, "The wave file of an excitation could not be continued:\n"
                                                           + fileName + "\nIt no longer reaches frame "
                                                           + std::to_string(filePosition)
                                                           + ", where the pause left it; it has been changed.");
        return -3;
    }
    return 0;
}
