/*
 * Records a run as an MP4 movie whose frame k shows a fixed step count after the start, however
 * long drawing and encoding take. open() checks the settings and the run, attaches the soundtrack
 * taps unless soundOutput is negative, opens the encoder, and fixes the steps per frame. The
 * caller then alternates stepToNextFrame() and addPicture(). step() advances the run in chunks no
 * longer than the taps hold and passes each chunk's sound to the encoder. finish() cuts the sound
 * at the last picture's time and passes the file's gains to the encoder; abandon() drops
 * everything.
 */
#include "MovieRecording.h"

#include "SimulationModel.h"

#include <algorithm>
#include <cmath>

namespace {

// Frames the taps hold between two takes: a few of the run's blocks.
constexpr int kSoundRoom = 8 * SimulationRun::kBlockFrames;

} // namespace

std::string MovieRecording::problem(const MovieSettings& s)
{
    if (s.fps < 1 || s.fps > 1000)
        return "the frame rate must be 1 to 1000 frames per second";
    if (s.width < 2 || s.height < 2)
        return "the movie must be at least 2 x 2 pixels";
    // isfinite rejects NaN and infinity. A NaN would otherwise pass both comparisons, since each
    // is false for it.
    if (!std::isfinite(s.speed) || s.speed <= 0.0 || s.speed > 1.0e6)
        return "the movie speed must be a number of simulated seconds per movie second above 0";
    return {};
}

bool MovieRecording::open(SimulationRun& run, const MovieSettings& settings, std::string& error)
{
    // Reopening first drops any earlier recording's taps and encoder.
    abandon();
    error = problem(settings);
    if (!error.empty())
        return false;
    const double rate = run.model().sampleRate;
    // Written as !(rate > 0.0) so that a NaN rate is refused too.
    if (!run.isPrepared() || !(rate > 0.0)) {
        error = "the run is not prepared";
        return false;
    }
    settings_ = settings;
    // With no soundtrack, sound_ stays detached, channels() is 0, and the format asks for no audio
    // stream.
    if (settings.soundOutput >= 0) {
        error = sound_.attach(run, settings.soundOutput, kSoundRoom, settings.firstNumber);
        if (!error.empty())
            return false;
    }
    MovieFormat format;
    format.fileName = settings.fileName;
    format.width = evenSide(settings.width);
    format.height = evenSide(settings.height);
    format.fps = settings.fps;
    format.preset = settings.preset;
    format.audioChannels = sound_.channels();
    // The sound plays as slowly or as fast as the picture.
    format.audioRate = sound_.isAttached() ? sound_.sampleRate() * settings.speed : 1.0;
    // The taps come off again so that no output point keeps one for a recording that never opened.
    if (!encoder_.open(format, error)) {
        sound_.detach();
        return false;
    }
    run_ = &run;
    start_ = run.model().sampleCounter;
    // For example, 44100 Hz at 25 fps and speed 1 gives 1764 steps per frame; speed 0.5 gives 882.
    stepsPerFrame_ = rate / settings.fps * settings.speed;
    return true;
}

long long MovieRecording::frameStep(long long k) const
{
    // Each frame's step is rounded from k itself, not added frame to frame, so rounding never
    // accumulates. With 1764.4 steps per frame, frame 1 is step 1764 and frame 2 is step 3529.
    return std::llround(static_cast<double>(k) * stepsPerFrame_);
}

long long MovieRecording::framesOf(long long stepCount) const
{
    // The first k with frameStep(k) >= stepCount, found from the estimate.
    long long k = std::max(0LL, static_cast<long long>(std::floor(static_cast<double>(stepCount) / stepsPerFrame_)) - 1);
    while (frameStep(k) < stepCount)
        ++k;
    // At least 1, since frame 0 shows step 0 and lies inside even a movie of no steps.
    return std::max(k, 1LL);
}

long long MovieRecording::steps() const
{
    return run_ ? run_->model().sampleCounter - start_ : 0;
}

long long MovieRecording::step(long long frames, const RunStop& stop)
{
    if (!run_)
        return 0;
    long long done = 0;
    while (done < frames) {
        // With a soundtrack, no chunk is longer than the taps' room, so the taps are emptied by
        // take() before they can overflow. Without one, the whole remainder goes in one call.
        const long long chunk = std::min<long long>(frames - done, sound_.isAttached() ? sound_.room() : frames - done);
        const long long stepped = run_->advance(chunk, {}, stop);
        done += stepped;
        if (sound_.isAttached()) {
            const int taken = sound_.take();
            encoder_.addSamples(sound_.interleaved(), taken);
        }
        // A stop ends the loop only after the chunk's sound was taken, so the samples of the steps
        // that did run still reach the encoder.
        if (stepped < chunk)
            break;
    }
    return done;
}

long long MovieRecording::stepToNextFrame(const RunStop& stop)
{
    // The next frame's index equals the pictures already added, since frame 0 is the first
    // picture. If the run is already past that step, nothing is stepped. After 1 picture at 1764
    // per frame and 0 steps, it steps 1764.
    return step(std::max(0LL, frameStep(pictures()) - steps()), stop);
}

bool MovieRecording::addPicture(const uint8_t* bgra, int stride, bool bottomUp)
{
    return run_ && encoder_.addPicture(bgra, stride, bottomUp);
}

bool MovieRecording::finish(std::string& error)
{
    if (!run_) {
        error = "no movie is being recorded";
        return false;
    }
    // A recording ended before its first picture leaves no file.
    if (encoder_.pictures() == 0) {
        abandon();
        return true;
    }
    // The gains are read before detach(), which clears the owner, because gains() would then
    // return none.
    const std::vector<double> gains = sound_.gains();
    // The sound ends with the last picture's time on screen.
    const long long soundFrames = std::min(steps(), frameStep(encoder_.pictures()));
    sound_.detach();
    // The recording counts as closed from here on, whether or not the encoder's finish succeeds.
    run_ = nullptr;
    return encoder_.finish(gains, soundFrames, error);
}

void MovieRecording::abandon()
{
    sound_.detach();
    encoder_.abandon();
    run_ = nullptr;
}
