/*
 * Sets the gain of live stereo sound frame by frame. A per-frame factor derived from
 * riseDbPerSecond moves the gain towards target over a falling peak envelope, and the ceiling cuts
 * it at once. start, or the first block with sound, fixes the starting gain and the boost limit
 * above it.
 */
#include "ListenLevel.h"

#include <algorithm>
#include <cmath>

ListenLevel::ListenLevel(const ListenLevelSettings& settings) : settings_(settings)
{
    const double rate = std::max(settings_.sampleRate, 1.0);
    // Per-frame factor: at 6 dB/s and 22050 Hz, 22050 frames multiply the gain by 10^(6/20), about
    // 2.
    rise_ = std::pow(10.0, settings_.riseDbPerSecond / 20.0 / rate);
    envelopeFall_ = 1.0 / rise_;
}

void ListenLevel::start(double expectedPeak)
{
    gain_ = 0.0;
    maxGain_ = 0.0;
    envelope_ = 0.0;
    if (expectedPeak > 0.0 && std::isfinite(expectedPeak))
        startFrom(expectedPeak);
}

void ListenLevel::startFrom(double peak)
{
    // A peak of 0.25 with target 0.5 gives gain 2, and 40 dB of boost allows up to 200.
    gain_ = settings_.target / peak;
    maxGain_ = gain_ * std::pow(10.0, settings_.maxBoostDb / 20.0);
    envelope_ = peak;
}

void ListenLevel::process(double* stereo, int frames)
{
    if (gain_ == 0.0) {
        // Nothing heard yet: the block's peak is the expected level, so the
        // first sound starts at the target rather than at the ceiling.
        double peak = 0.0;
        for (int i = 0; i < 2 * frames; ++i)
            peak = std::max(peak, std::fabs(stereo[i]));
        // A silent or non-finite block is zeroed and leaves the gain at 0, so the next block tries
        // again.
        if (peak == 0.0 || !std::isfinite(peak)) {
            std::fill(stereo, stereo + 2 * frames, 0.0);
            return;
        }
        startFrom(peak);
    }
    for (int i = 0; i < frames; ++i) {
        double& left = stereo[2 * i];
        double& right = stereo[2 * i + 1];
        if (!std::isfinite(left) || !std::isfinite(right)) {
            left = right = 0.0;
            continue;
        }
        const double peak = std::max(std::fabs(left), std::fabs(right));
        envelope_ = std::max(peak, envelope_ * envelopeFall_);
        const double wanted = envelope_ > 0.0 ? std::min(maxGain_, settings_.target / envelope_) : maxGain_;
        // Towards the target as fast as the envelope falls, either way.
        if (gain_ < wanted)
            gain_ = std::min(wanted, gain_ * rise_);
        else if (gain_ > wanted)
            gain_ = std::max(wanted, gain_ / rise_);
        if (gain_ * peak > settings_.ceiling)
            gain_ = settings_.ceiling / peak;
        left *= gain_;
        right *= gain_;
    }
}
