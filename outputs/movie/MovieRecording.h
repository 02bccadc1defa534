#pragma once

#include "MovieEncoder.h"
#include "MovieSoundtrack.h"
#include "SimulationRun.h"

#include <cstdint>
#include <string>

/// What a movie of a run is made of.
struct MovieSettings {
    std::string fileName;
    int width = 720;                  // pixels; an odd side loses its last pixel
    int height = 576;                 // pixels
    int fps = 25;                     // movie frames per second
    double speed = 1.0;               // simulated seconds per movie second
    int soundOutput = 0;              // output (from 0) whose sound file is the soundtrack; -1 none
    std::string preset = "veryfast";  // the H.264 encoder's speed
    int firstNumber = 0;              // messages number outputs from it (1 as the dialogs count)
};

/// A movie of a run, frame-exact: frame k shows the field after
/// round(k·fs/fps·speed) steps from the start of the movie, however long
/// drawing and encoding take; the soundtrack is the sound file of one output
/// over the same steps, played at fs·speed frames per second (slowed or
/// sped with the picture when speed is not 1). The caller draws: it asks
/// stepToNextFrame(), synthesizes and draws the field, and hands the
/// picture to addPicture(); the first picture shows the field at the start.
class MovieRecording {
public:
    /// What is wrong with `settings` before any run (fps, size, speed);
    /// empty when nothing.
    static std::string problem(const MovieSettings& settings);
    /// The movie's size: each side made even (H.264's 4:2:0 pictures),
    /// losing its last pixel when odd.
    static int evenSide(int side) { return side - side % 2; }

    /// Opens the movie of the prepared `run` from its current step (its
    /// sample rate is final by now): the encoder, and the soundtrack's taps
    /// unless `soundOutput` is -1. False with `error` set when that fails.
    bool open(SimulationRun& run, const MovieSettings& settings, std::string& error);
    bool isOpen() const { return run_ != nullptr; }
    const MovieSettings& settings() const { return settings_; }
    bool hasSound() const { return sound_.isAttached(); }
    int soundChannels() const { return sound_.channels(); }

    /// Steps since the start of the movie that frame `k` shows.
    long long frameStep(long long k) const;
    /// Frames a movie of `steps` steps holds: those whose step lies before
    /// its end (at least 1).
    long long framesOf(long long steps) const;
    /// Steps since the start of the movie.
    long long steps() const;

    /// Steps the run on to the step of the next frame (the one the next
    /// addPicture() takes), taking the soundtrack; the frames stepped,
    /// fewer when `stop` ended it first.
    long long stepToNextFrame(const RunStop& stop = {});
    /// Steps `frames` more frames, taking the soundtrack (the sound after
    /// the last picture).
    long long step(long long frames, const RunStop& stop = {});
    /// The next frame's picture: rows of blue, green, red, alpha bytes
    /// `stride` apart, the bottom row first when `bottomUp`.
    bool addPicture(const uint8_t* bgra, int stride, bool bottomUp);
    long long pictures() const { return encoder_.pictures(); }

    /// Writes the movie: its pictures and the soundtrack up to the end of
    /// the last picture (or the last step, when that comes first), at the
    /// gain its sound file gets. Takes the taps off; closed afterwards.
    /// A movie without a picture writes no file.
    bool finish(std::string& error);
    /// Ends without writing.
    void abandon();

private:
    SimulationRun* run_ = nullptr;
    MovieSettings settings_;
    MovieSoundtrack sound_;
    MovieEncoder encoder_;
    long long start_ = 0;             // the run's step counter at open
    double stepsPerFrame_ = 1.0;
};
