#pragma once

#include <memory>
#include <string>
#include <vector>

class OutputPoint;
class SimulationRun;
struct SampleTap;

/// A movie's soundtrack: the sound file one output of a run is written to
/// (for an output joined to another's file, that file), every channel,
/// taken sample by sample from the output points while the run steps. The
/// samples are those the file receives before its one gain; gains() gives
/// that gain as the file will get it from the peaks so far.
class MovieSoundtrack {
public:
    MovieSoundtrack();
    ~MovieSoundtrack();
    MovieSoundtrack(const MovieSoundtrack&) = delete;
    MovieSoundtrack& operator=(const MovieSoundtrack&) = delete;

    /// Listens to the file of output `output` (numbered from 0) of the
    /// prepared `run`, taking up to `room` frames between two take() calls.
    /// Empty, or why it cannot (no such output in use, no sound file), with
    /// outputs numbered from `firstNumber`.
    std::string attach(SimulationRun& run, int output, int room, int firstNumber = 0);
    /// Takes the taps off the output points; before the run's model goes.
    void detach();
    bool isAttached() const { return owner_ != nullptr; }

    int channels() const { return static_cast<int>(tapOf_.size()); }
    /// Frames per second of the file.
    double sampleRate() const { return rate_; }
    /// Frames one take() holds at most.
    int room() const { return room_; }

    /// Interleaves what the taps took since the last call into interleaved()
    /// and empties them; returns the frames.
    int take();
    const float* interleaved() const { return frames_.data(); }

    /// The factor of each channel, as the file will be written with it.
    std::vector<double> gains() const;

private:
    OutputPoint* owner_ = nullptr;
    std::vector<OutputPoint*> sources_;          // one per distinct record
    std::vector<std::unique_ptr<SampleTap>> taps_; // one per distinct record
    std::vector<int> tapOf_;                     // per channel: its tap
    std::vector<float> frames_;
    double rate_ = 0.0;
    int room_ = 0;
};
