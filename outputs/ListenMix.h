#pragma once

#include <vector>

class OutputPoint;

/// What a listener hears of a run: the outputs whose samples make the two
/// channels of the sound card, and how much of each goes left and right.
struct ListenMix {
    std::vector<int> sources;        // output indices, each once, in channel order
    std::vector<double> leftWeight;  // per source
    std::vector<double> rightWeight; // per source
    int channels = 0;                // channels of what is heard: 1 mono, 2 or more a file's

    bool empty() const { return sources.empty(); }

    /// Interleaved left/right frames: `samples[s]` holds `frames` samples of
    /// source s (in the order of `sources`).
    void mix(const double* const* samples, int frames, double* stereo) const;
};

/// Output `number` (from 0) among the first `inUse` records of `outputs`.
/// An output with a sound file of its own is heard as the file holds it:
/// one channel on both sides, two as left and right, more with the
/// even-numbered channels (counted from 0) mixed into the left and the odd
/// ones into the right. An output joined to another's file is heard alone,
/// on both sides. Empty when `number` is not an output in use or its file
/// lists no output in use.
ListenMix listenMix(const std::vector<OutputPoint>& outputs, int inUse, int number);
