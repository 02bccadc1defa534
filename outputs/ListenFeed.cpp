#include "ListenFeed.h"

#include <algorithm>
#include <cmath>

ListenFeedSettings ListenFeedSettings::forRate(double sampleRate)
{
    const auto frames = [sampleRate](double seconds) { return std::max(1, static_cast<int>(std::lround(sampleRate * seconds))); };
    ListenFeedSettings settings;
    settings.fadeFrames = frames(0.005);
    settings.startFrames = std::max(frames(0.030), 2 * settings.fadeFrames);
    settings.lowFrames = frames(0.025);
    return settings;
}

ListenFeed::ListenFeed(const ListenFeedSettings& settings) : settings_(settings)
{
    settings_.fadeFrames = std::max(settings_.fadeFrames, 1);
    // A start leaves room for its fade in and a fade out.
    settings_.startFrames = std::max(settings_.startFrames, 2 * settings_.fadeFrames + 1);
    restart(false);
}

void ListenFeed::restart(bool fadeIn)
{
    silent_ = true;
    fadeNext_ = fadeIn;
    started_ = false;
    gaps_ = 0;
    underruns_ = 0;
}

FeedPlan ListenFeed::plan(int available, int room, int queued)
{
    FeedPlan plan;
    if (!silent_ && queued <= 0) {
        // The device ran dry before this feeding: whatever comes next
        // starts anew, fading in.
        silent_ = true;
        fadeNext_ = true;
        ++underruns_;
    }
    if (room <= 0)
        return plan;
    const int fade = settings_.fadeFrames;
    if (silent_) {
        if (available < settings_.startFrames) {
            if (started_)
                plan.silence = std::clamp(settings_.lowFrames - queued, 0, room);
            return plan;
        }
        silent_ = false;
        started_ = true;
        plan.fadeIn = fadeNext_ ? fade : 0;
        // After a first start, every start follows a fade out.
        fadeNext_ = true;
    }
    // One fade is held back, to end the sound with if nothing follows.
    plan.frames = std::min(room, std::max(0, available - fade));
    const int held = available - plan.frames;
    if (queued + plan.frames < settings_.lowFrames && held <= fade) {
        plan.frames += std::min(held, room - plan.frames);
        plan.fadeOut = std::min(fade, plan.frames - plan.fadeIn);
        // Silence follows at once: the device may take its next block
        // before the next feeding.
        plan.silence = std::clamp(settings_.lowFrames - queued - plan.frames, 0, room - plan.frames);
        silent_ = true;
        ++gaps_;
    }
    plan.fadeIn = std::min(plan.fadeIn, plan.frames);
    return plan;
}

ListenPace::ListenPace(double sampleRate, double windowSeconds)
    : sampleRate_(std::max(sampleRate, 1.0)), window_(std::max(windowSeconds, 1e-3))
{
}

void ListenPace::reset()
{
    frames_ = 0;
    seconds_ = 0.0;
    gap_ = false;
}

bool ListenPace::add(long long frames, double seconds, bool gap)
{
    frames_ += frames;
    seconds_ += seconds;
    gap_ = gap_ || gap;
    if (seconds_ < window_)
        return false;
    factor_ = static_cast<double>(frames_) / (sampleRate_ * seconds_);
    behind_ = gap_ && factor_ < 1.0;
    reset();
    return true;
}
