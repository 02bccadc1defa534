/*
 * Collects, while a run steps, the samples that one output's sound file receives on each of its
 * channels. attach() finds the output point holding the file and installs one SampleTap on each
 * distinct record feeding a channel, mapping every channel to its tap or to none. take()
 * interleaves what the taps gathered into one float buffer and resets their counts. detach()
 * removes the taps from the output points. attach() must precede the stepping whose sound is
 * wanted, and detach() must come before the model's output points go.
 */
#include "MovieSoundtrack.h"

#include "OutputPoint.h"
#include "SimulationModel.h"
#include "SimulationRun.h"

#include <algorithm>

MovieSoundtrack::MovieSoundtrack() = default;

MovieSoundtrack::~MovieSoundtrack()
{
    // Detaching here keeps output points from pointing at taps this object is about to destroy.
    detach();
}

std::string MovieSoundtrack::attach(SimulationRun& run, int output, int room, int firstNumber)
{
    // Any earlier attachment is dropped first, so one soundtrack listens to one file at a time.
    detach();
    const int inUse = run.outputsInUse();
    // The name counts from firstNumber: output 0 with firstNumber 1 appears as "output 1".
    const std::string name = "output " + std::to_string(output + firstNumber);
    // The range is checked against the outputs in use before model.outputs is indexed.
    if (output < 0 || output >= inUse)
        return name + " does not exist (the model has " + std::to_string(inUse) + (inUse == 1 ? " output)" : " outputs)");
    SimulationModel& model = run.model();
    OutputPoint* owner = model.outputs[static_cast<size_t>(output)].fileOwner();
    if (!owner || !owner->soundFile.isOpen() || owner->fileChannels() < 1)
        return name + " writes no sound file";
    if (owner->fileChannels() > 8)
        return "the sound file of " + name + " has " + std::to_string(owner->fileChannels())
               + " channels; a movie's soundtrack takes at most 8";

    // room is at least 1, so the buffers below are never empty.
    room_ = std::max(room, 1);
    for (int c = 0; c < owner->fileChannels(); ++c) {
        OutputPoint* record = owner->channelRecord(c);
        // A channel with no record keeps tap -1, and take() fills it with silence.
        int tap = -1;
        if (record) {
            // Channels fed by the same record share a single tap. sources_ and taps_ grow
            // together, so a record's position in sources_ is its tap's index.
            const auto known = std::find(sources_.begin(), sources_.end(), record);
            if (known == sources_.end()) {
                auto made = std::make_unique<SampleTap>();
                // A tap holds room_ samples, the most that MovieRecording::step() advances the run
                // between two take() calls.
                made->samples.assign(static_cast<size_t>(room_), 0.0);
                // This pointer is what detach() later resets on each source.
                record->tap = made.get();
                sources_.push_back(record);
                taps_.push_back(std::move(made));
                tap = static_cast<int>(taps_.size()) - 1;
            } else {
                tap = static_cast<int>(known - sources_.begin());
            }
        }
        tapOf_.push_back(tap);
    }
    // The interleaved buffer holds room_ frames of every channel.
    frames_.assign(static_cast<size_t>(room_) * tapOf_.size(), 0.0f);
    rate_ = owner->soundFile.info().sampleRate;
    // owner_ is set last, so isAttached() turns true only once attach() has succeeded.
    owner_ = owner;
    return {};
}

void MovieSoundtrack::detach()
{
    for (OutputPoint* source : sources_)
        source->tap = nullptr;
    sources_.clear();
    taps_.clear();
    tapOf_.clear();
    owner_ = nullptr;
}

int MovieSoundtrack::take()
{
    // Every record of the file took the same frames.
    size_t frames = 0;
    // The longest count is taken, so a tap that holds fewer samples is padded with zeros up to the
    // others.
    for (const auto& tap : taps_)
        frames = std::max(frames, static_cast<size_t>(tap->count));
    const size_t channels = tapOf_.size();
    for (size_t c = 0; c < channels; ++c) {
        const SampleTap* tap = tapOf_[c] >= 0 ? taps_[static_cast<size_t>(tapOf_[c])].get() : nullptr;
        for (size_t i = 0; i < frames; ++i)
            frames_[i * channels + c] = tap && i < static_cast<size_t>(tap->count) ? static_cast<float>(tap->samples[size_t(i)]) : 0.0f;
    }
    for (const auto& tap : taps_)
        tap->count = 0;
    return static_cast<int>(frames);
}

std::vector<double> MovieSoundtrack::gains() const
{
    std::vector<double> gains;
    // When detached, the loop does not run and the list is empty.
    for (int c = 0; owner_ && c < owner_->fileChannels(); ++c)
        gains.push_back(owner_->channelGain(c));
    return gains;
}
