#pragma once

#include "MovieRecording.h"
#include "Renderer.h"
#include "Scene.h"

#include <memory>
#include <string>

class OffscreenContext;
class SceneFramebuffer;
struct DocumentSettings;

/// Steps a headless run frame by frame and makes its movie: each frame is
/// synthesized, drawn by the window's Scene into an off-screen framebuffer
/// of the given context, read back and encoded; the steps after the last
/// frame are taken too, so the sound files are those of a run without a
/// movie. The context must stay current meanwhile.
class MovieStepper : public RenderStepper {
public:
    /// A soundtrack that was not asked for (`soundAsked` false) is left out,
    /// with a note, when its output writes no sound file.
    MovieStepper(OffscreenContext& context, const DocumentSettings& settings, const MovieSettings& movie,
                 bool soundAsked);
    ~MovieStepper() override;

    std::string begin(SimulationRun& run, long long frames) override;
    long long advance(SimulationRun& run, long long frames, const RunProgress& progress,
                      const RunStop& stop) override;
    std::string end(SimulationRun& run, long long steps) override;

    /// Frames the movie was to have, and has.
    long long framesWanted() const { return framesWanted_; }
    long long pictures() const { return pictures_; }
    bool hasSound() const { return hasSound_; }
    int soundChannels() const { return soundChannels_; }
    int soundOutput() const { return movieSettings_.soundOutput; }
    const MovieSettings& settings() const { return movieSettings_; }
    /// Why a soundtrack that was not asked for is left out; empty for none.
    const std::string& soundNote() const { return soundNote_; }
    int width() const;
    int height() const;

    /// Where the time of the movie's frames went, in seconds.
    struct Timing {
        double stepping = 0.0;       // the run's steps
        double synthesis = 0.0;      // the field put on the mesh grid
        double drawing = 0.0;        // the scene drawn (until the GL is done)
        double reading = 0.0;        // the picture read back
        double encoding = 0.0;       // the picture encoded
    };
    const Timing& timing() const { return timing_; }

private:
    // Synthesizes, draws, reads back and encodes the next frame.
    bool takePicture(SimulationRun& run);

    OffscreenContext& context_;
    const DocumentSettings& settings_;
    MovieSettings movieSettings_;
    MovieRecording movie_;
    Scene scene_;
    std::unique_ptr<SceneFramebuffer> framebuffer_;
    std::string error_;
    std::string soundNote_;
    bool soundAsked_ = false;
    long long framesWanted_ = 0;
    long long pictures_ = 0;
    bool hasSound_ = false;
    int soundChannels_ = 0;
    bool sceneReady_ = false;
    Timing timing_;
};
