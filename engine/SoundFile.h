#pragma once

#include <cstdint>
#include <string>

/// The facts libsndfile reports about an open file.
struct SoundFileInfo {
    int64_t frames = 0;
    int sampleRate = 0;
    int channels = 0;
    int format = 0;
    int sections = 0;
    int seekable = 0;
};

/// An open sound file (libsndfile) that closes itself. The only place that
/// sees libsndfile; everything else talks to this class.
class SoundFile {
public:
    SoundFile() = default;
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;
    SoundFile(SoundFile&& other) noexcept;
    SoundFile& operator=(SoundFile&& other) noexcept;
    ~SoundFile();

    /// Opens `path` for reading; fills info(). False on failure, and for
    /// anything but a regular file.
    bool openRead(const std::string& path);
    /// Creates `path` for writing with the given rate, channels and format
    /// code; a WAV code with signed 8-bit samples is written unsigned. A pipe
    /// or socket is refused.
    bool openWrite(const std::string& path, int sampleRate, int channels, int format);
    /// Opens a finished file of `path` to change its samples in place.
    /// Integer samples are read and written as the stored integers, not
    /// scaled to ±1, so a change that keeps a value writes its bytes back.
    bool openUpdate(const std::string& path);
    /// False when the library could not finish the file (its header, say).
    bool close();

    /// The format code a file is actually written with for `format`.
    static int writableFormat(int format);
    /// Whether `format` stores floating-point samples, which keep values beyond ±1.
    static bool isFloatFormat(int format);

    bool isOpen() const { return handle_ != nullptr; }
    /// The path last opened, kept after close.
    const std::string& path() const { return path_; }
    const SoundFileInfo& info() const { return info_; }
    /// libsndfile's text for the last failure, a short write included.
    const std::string& errorText() const { return error_; }

    /// Seeks to an absolute frame; the new position or -1.
    int64_t seek(int64_t frame);
    /// The current frame position or -1.
    int64_t tell();
    /// Reads up to `frames` interleaved frames; the number read.
    int64_t readFrames(double* buffer, int64_t frames);
    /// Writes `frames` interleaved frames; the number written.
    int64_t writeFrames(const double* buffer, int64_t frames);

private:
    void* handle_ = nullptr; // SNDFILE*
    SoundFileInfo info_;
    std::string error_;
    std::string path_;
};
