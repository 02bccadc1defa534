#pragma once

/// What to hand the sound device at one feeding.
struct FeedPlan {
    int frames = 0;  // frames to take from the ring and write
    int fadeIn = 0;  // the first fadeIn of them rise from silence
    int fadeOut = 0; // the last fadeOut of them fall to silence
    int silence = 0; // frames of silence to write after them
};

/// Frame counts of a feed (at the stream's sample rate).
struct ListenFeedSettings {
    int fadeFrames = 110;  // one fade, 5 ms at 22050 Hz
    int startFrames = 662; // frames gathered before the sound (re)starts, 30 ms
    int lowFrames = 551;   // a device holding fewer runs dry soon, 25 ms

    /// The counts for `sampleRate`: 5 ms fades, 30 ms gathered before sound,
    /// the device low below 25 ms. A sound server takes its frames in
    /// blocks (some 10 to 20 ms at once), so "low" is more than a block and
    /// a feeding's interval, and a start gives the device more than that.
    static ListenFeedSettings forRate(double sampleRate);
};

/// Decides at each feeding of the sound device how many frames go to it and
/// where the sound fades, so that it never breaks off or starts with a
/// click. While sound plays, one fade's worth of frames is held back; when
/// the device is about to run dry and the run has delivered nothing more,
/// those frames are played fading out. The sound fades in again once
/// startFrames have gathered. From the fade out on, the device is given
/// silence, so that it never runs dry once sound has played: a sound server
/// whose stream ran dry drops the first frames written after it, which
/// would take the fade in with them. A device found empty while sound played (the
/// feeding came too late) is a break too: the sound fades in after it.
/// Frames are never dropped: the run's sound is played whole, with silences
/// where it came late.
class ListenFeed {
public:
    explicit ListenFeed(const ListenFeedSettings& settings = {});

    /// A new stream: silent until startFrames have gathered. `fadeIn`: its
    /// first sound fades in (a run heard from its middle); a run heard from
    /// its start begins at rest and needs none.
    void restart(bool fadeIn);

    /// `available` frames wait in the ring; the device has room for `room`
    /// frames and still holds `queued`.
    FeedPlan plan(int available, int room, int queued);

    /// The sound has faded out (or not started) and waits for frames.
    bool silent() const { return silent_; }
    /// Times the sound faded out for want of frames since restart().
    long long gaps() const { return gaps_; }
    /// Times the device was found empty while sound played since restart().
    long long underruns() const { return underruns_; }

private:
    ListenFeedSettings settings_;
    bool silent_ = true;
    bool fadeNext_ = false;
    bool started_ = false; // sound has played since restart()
    long long gaps_ = 0;
    long long underruns_ = 0;
};

/// Whether a run keeps pace with its sound: over windows of wall time, the
/// frames the run delivered per second against the sample rate, and whether
/// the sound had to wait for them.
class ListenPace {
public:
    explicit ListenPace(double sampleRate, double windowSeconds = 1.0);

    /// Forgets the window so far (the run was held on purpose).
    void reset();
    /// `frames` arrived over `seconds` of wall time; `gap`: the sound faded
    /// out for want of frames meanwhile. True when a window was completed.
    bool add(long long frames, double seconds, bool gap);

    /// Frames delivered per second over the sample rate, in the last
    /// complete window; 0 before one is complete.
    double factor() const { return factor_; }
    /// The last complete window had a gap and delivered less than real time.
    bool behind() const { return behind_; }

private:
    double sampleRate_;
    double window_;
    long long frames_ = 0;
    double seconds_ = 0.0;
    bool gap_ = false;
    double factor_ = 0.0;
    bool behind_ = false;
};
