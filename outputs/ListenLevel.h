#pragma once

/// How loud live sound is made. Levels are of full scale (1.0).
struct ListenLevelSettings {
    double sampleRate = 22050.0;
    double target = 0.5;        // the level the gain brings the sound to
    double ceiling = 0.9;       // no sample leaves louder than this
    double riseDbPerSecond = 6.0; // how fast the gain moves, up or down, but for a peak
    double maxBoostDb = 40.0;   // how far above its starting value the gain may rise
};

/// The gain of live sound: it starts from the level the output is expected
/// at, drops at once when a sample would pass the ceiling (a limiter), and
/// otherwise moves slowly (riseDbPerSecond) towards the gain that brings the
/// recent peak to the target level, never more than maxBoostDb above where
/// it started. So the sound never clips and a quiet passage stays audible;
/// silence stays silence.
class ListenLevel {
public:
    explicit ListenLevel(const ListenLevelSettings& settings = {});

    /// Starts again from the peak the output is expected to reach (its peak
    /// so far, say); 0 or less: the first block with sound sets the start.
    void start(double expectedPeak);

    /// Scales `frames` interleaved left/right frames in place.
    void process(double* stereo, int frames);

    /// The gain of the last frame; 0 before any sound set it.
    double gain() const { return gain_; }

private:
    void startFrom(double peak);

    ListenLevelSettings settings_;
    double rise_ = 1.0;       // gain factor per frame while recovering
    double envelopeFall_ = 1.0; // the envelope's factor per frame
    double gain_ = 0.0;
    double maxGain_ = 0.0;
    double envelope_ = 0.0;   // the recent peak, falling as fast as the gain rises
};
