/*
 * Builds and applies the stereo mix for listening to one output. listenMix resolves which outputs
 * feed the heard channels and weights each one per side, and mix sums every source's sample with
 * those weights into interleaved frames.
 */
#include "ListenMix.h"

#include "ModelCodes.h"
#include "OutputPoint.h"

#include <algorithm>

void ListenMix::mix(const double* const* samples, int frames, double* stereo) const
{
    const size_t count = sources.size();
    for (int i = 0; i < frames; ++i) {
        double left = 0.0;
        double right = 0.0;
        for (size_t s = 0; s < count; ++s) {
            const double v = samples[s][i];
            left += leftWeight[s] * v;
            right += rightWeight[s] * v;
        }
        stereo[2 * i] = left;
        stereo[2 * i + 1] = right;
    }
}

ListenMix listenMix(const std::vector<OutputPoint>& outputs, int inUse, int number)
{
    ListenMix mix;
    // A count beyond the table is cut to its size, so every index below inUse is valid.
    inUse = std::clamp(inUse, 0, static_cast<int>(outputs.size()));
    if (number < 0 || number >= inUse)
        return mix;
    const OutputPoint& heard = outputs[static_cast<size_t>(number)];

    // The file's channels, each named by the output it comes from.
    std::vector<int> channelSources;
    if (heard.writesOwnFile()) {
        const int listed = std::min(heard.channelCount, static_cast<int>(heard.channels.size()));
        for (int c = 0; c < listed; ++c) {
            const int entry = heard.channels[static_cast<size_t>(c)];
            // An entry below 0 stands for the heard output itself.
            const int source = entry < 0 ? number : entry;
            // Channels naming outputs not in use are dropped, so a file may be heard with fewer
            // channels than it has.
            if (source < inUse)
                channelSources.push_back(source);
        }
    } else {
        channelSources.push_back(number);
    }
    if (channelSources.empty())
        return mix;

    mix.channels = static_cast<int>(channelSources.size());
    if (mix.channels == 1) {
        mix.sources = channelSources;
        mix.leftWeight = {1.0};
        mix.rightWeight = {1.0};
        return mix;
    }
    // Even channels to the left, odd ones to the right, each side the mean
    // of its channels, so a side never sums louder than its loudest channel.
    const int leftCount = (mix.channels + 1) / 2;
    // With three channels, leftCount is 2 and rightCount is 1, so channels 0 and 2 go left at 0.5
    // each and channel 1 goes right at 1.0.
    const int rightCount = mix.channels / 2;
    for (int c = 0; c < mix.channels; ++c) {
        const int source = channelSources[static_cast<size_t>(c)];
        auto at = std::find(mix.sources.begin(), mix.sources.end(), source);
        size_t s = static_cast<size_t>(at - mix.sources.begin());
        // A source listed twice keeps one slot and its weights add; s, taken before the push, is
        // the new slot's index.
        if (at == mix.sources.end()) {
            mix.sources.push_back(source);
            mix.leftWeight.push_back(0.0);
            mix.rightWeight.push_back(0.0);
        }
        if (c % 2 == 0)
            mix.leftWeight[s] += 1.0 / leftCount;
        else
            mix.rightWeight[s] += 1.0 / rightCount;
    }
    return mix;
}
