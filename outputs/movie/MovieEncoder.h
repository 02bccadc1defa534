#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// What a movie file holds: its picture and, optionally, a soundtrack.
struct MovieFormat {
    std::string fileName;
    int width = 720;                  // pixels, even
    int height = 576;                 // pixels, even
    int fps = 25;                     // pictures per second
    int audioChannels = 0;            // 0: no soundtrack
    double audioRate = 44100.0;       // Hz the soundtrack's samples play at
    std::string preset = "veryfast";  // the H.264 encoder's speed
    int quality = 18;                 // the H.264 encoder's constant rate factor
};

/// Writes one MP4 file: H.264 pictures and an AAC soundtrack. Pictures are
/// encoded as they come; they and the soundtrack's samples wait in spool
/// files beside the movie, because the soundtrack's level is known only at
/// the end (the gain its sound file gets then). finish() encodes the sound
/// and interleaves both streams into the file. No toolkit.
class MovieEncoder {
public:
    MovieEncoder();
    ~MovieEncoder();
    MovieEncoder(const MovieEncoder&) = delete;
    MovieEncoder& operator=(const MovieEncoder&) = delete;

    /// Sets up the encoders and the spool files; nothing is written to the
    /// movie file yet. False with `error` set when that fails.
    bool open(const MovieFormat& format, std::string& error);
    bool isOpen() const;
    const MovieFormat& format() const;

    /// Encodes the next picture: rows of blue, green, red, alpha bytes
    /// (alpha ignored), `stride` bytes apart, the bottom row first when
    /// `bottomUp` (as OpenGL reads a framebuffer back). False once writing failed.
    bool addPicture(const uint8_t* bgra, int stride, bool bottomUp);
    /// Appends `frames` frames of interleaved, unscaled soundtrack samples.
    bool addSamples(const float* interleaved, int frames);

    /// Pictures and soundtrack frames so far.
    long long pictures() const;
    long long soundFrames() const;

    /// Writes the movie: every picture, and the first `soundFrames` frames
    /// of the soundtrack (fewer when fewer came), channel c multiplied by
    /// gains[c] (missing gains count as 1) and held to full scale. Removes
    /// the spools; the encoder is closed afterwards, whether or not it worked.
    bool finish(const std::vector<double>& gains, long long soundFrames, std::string& error);
    /// Closes without writing the movie.
    void abandon();

    /// Why the last operation failed.
    const std::string& errorText() const;

    /// Whether FFmpeg's own messages (encoder statistics and the like) go to
    /// the standard error stream; by default only its errors do.
    static void showLibraryMessages(bool show);

private:
    struct State;
    std::unique_ptr<State> state_;
};
