/*
 * Turns a prepared run into a movie by pairing a MovieRecording with a Scene drawn into an
 * off-screen SceneFramebuffer. begin() checks the context, makes the framebuffer, opens the
 * recording and sets up the scene. If the soundtrack was not asked for and the open fails, it
 * retries once without it. advance() alternates stepping to each frame's step with takePicture(),
 * which synthesizes, draws, reads back and encodes one picture, and end() finishes or abandons the
 * recording. A failed picture is kept in error_ until end() reports it, and each phase's wall time
 * is added into timing_.
 */
#include "MovieRender.h"

#include "DocumentSettings.h"
#include "OffscreenContext.h"
#include "SceneFramebuffer.h"
#include "SimulationModel.h"

#include <GL/gl.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Wall seconds from `start` to now as a double, so 1500 ms gives 1.5.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

MovieStepper::MovieStepper(OffscreenContext& context, const DocumentSettings& settings, const MovieSettings& movie,
                           bool soundAsked)
    : context_(context), settings_(settings), movieSettings_(movie), soundAsked_(soundAsked)
{
}

MovieStepper::~MovieStepper()
{
    // The GL objects go while the context is still there.
    framebuffer_.reset();
    // The scene is released only when begin() got far enough to initialize it; an early return
    // from begin() leaves it untouched.
    if (sceneReady_)
        scene_.release();
}

int MovieStepper::width() const
{
    // Both sides pass through MovieRecording::evenSide, so the framebuffer, the scene and the
    // recording all use the same size.
    return MovieRecording::evenSide(movieSettings_.width);
}

int MovieStepper::height() const
{
    return MovieRecording::evenSide(movieSettings_.height);
}

std::string MovieStepper::begin(SimulationRun& run, long long frames)
{
    if (!context_.isValid())
        return "no OpenGL context for the movie: " + context_.errorText();
    framebuffer_ = std::make_unique<SceneFramebuffer>(width(), height());
    if (!framebuffer_->isValid())
        return "no off-screen picture of " + std::to_string(width()) + " x " + std::to_string(height())
               + " pixels could be made for the movie";
    std::string error;
    bool opened = movie_.open(run, movieSettings_, error);
    // The silent retry happens only when sound was not asked for and an output was chosen
    // (soundOutput 0 or more). The first error becomes soundNote_. If the retry fails as well, the
    // message returned below still carries that first error.
    if (!opened && !soundAsked_ && movieSettings_.soundOutput >= 0) {
        MovieSettings silent = movieSettings_;
        silent.soundOutput = -1;
        soundNote_ = "the movie has no sound: " + error;
        std::string silentError;
        opened = movie_.open(run, silent, silentError);
        if (opened)
            movieSettings_ = silent;
    }
    if (!opened)
        return "the movie '" + movieSettings_.fileName + "' cannot be made: " + error;
    // The recording's frame count and sound figures are read only after a successful open;
    // framesOf maps the run's step count to the movie's frames.
    framesWanted_ = movie_.framesOf(frames);
    hasSound_ = movie_.hasSound();
    soundChannels_ = movie_.soundChannels();

    // Bound before scene_ is initialized; sceneReady_ then tells the destructor that the scene
    // needs releasing.
    framebuffer_->bind();
    scene_.initialize(settings_, width(), height());
    sceneReady_ = true;
    scene_.computeRodOctagon(settings_.view.marker.radius);
    Scene::applyColours(settings_, run.model());
    return {};
}

bool MovieStepper::takePicture(SimulationRun& run)
{
    auto start = Clock::now();
    run.synthesize();
    timing_.synthesis += secondsSince(start);

    start = Clock::now();
    scene_.draw(settings_, &run.model(), width(), height());
    // glFinish makes the drawing time include all queued GL work before the pixels are read back.
    glFinish();
    timing_.drawing += secondsSince(start);

    start = Clock::now();
    const uint8_t* pixels = framebuffer_->read();
    timing_.reading += secondsSince(start);

    start = Clock::now();
    // A null read-back or a failed addPicture is kept in error_ for end(), and the frame is not
    // counted in pictures_.
    const bool added = pixels && movie_.addPicture(pixels, framebuffer_->stride(), true);
    timing_.encoding += secondsSince(start);
    if (!added) {
        error_ = "the movie '" + movieSettings_.fileName + "' could not be written: "
                 + (pixels ? std::string("the encoder failed") : std::string("no picture was read back"));
        return false;
    }
    ++pictures_;
    return true;
}

long long MovieStepper::advance(SimulationRun& run, long long frames, const RunProgress& progress, const RunStop& stop)
{
    // Frame 0 is taken at the run's current step without stepping; each later frame first steps up
    // to movie_.frameStep(k).
    for (long long k = 0; k < framesWanted_; ++k) {
        if (k > 0) {
            const auto start = Clock::now();
            movie_.stepToNextFrame(stop);
            timing_.stepping += secondsSince(start);
            // Stopped before the frame's step: the movie ends with the last whole frame.
            if (movie_.steps() < movie_.frameStep(k))
                return movie_.steps();
        }
        if (!takePicture(run))
            return movie_.steps();
        if (progress)
            progress(movie_.steps());
    }
    // The steps the last frame stands for, and any the movie has no frame for.
    const auto start = Clock::now();
    // The steps after the last frame are taken without pictures, so with 1000 steps and the last
    // frame at step 960, 40 more are run. A stop during these leaves steps() below `frames`.
    movie_.step(frames - movie_.steps(), stop);
    timing_.stepping += secondsSince(start);
    return movie_.steps();
}

std::string MovieStepper::end(SimulationRun&, long long)
{
    // After a picture failed, the recording is abandoned instead of finished, and that first
    // failure is the one returned.
    if (!error_.empty()) {
        movie_.abandon();
        return error_;
    }
    std::string error;
    if (!movie_.finish(error))
        return "the movie '" + movieSettings_.fileName + "' could not be written: " + error;
    return {};
}
