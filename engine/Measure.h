#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

/// Figures of one recorded signal: its level and, for an impulse response,
/// how long each octave band rings.
namespace Measure {

/// Centre frequencies of the octave bands measured, in Hz.
constexpr std::array<int, 6> kOctaveBands = {125, 250, 500, 1000, 2000, 4000};

/// Reverberation time of one band in seconds, estimated from its energy
/// decay: T20 fits the decay from -5 dB to -25 dB, T30 from -5 dB to -35 dB,
/// both scaled to 60 dB. Empty where the decay does not reach that far
/// within the first 80 % of the decay curve (after that the curve mostly
/// shows where the recording ends), or the band does not fit below half the
/// sample rate.
struct Reverberation {
    std::optional<double> t20;
    std::optional<double> t30;
};

/// The band `centre` of an impulse response: an octave, flat between
/// centre/sqrt(2) and centre*sqrt(2), raised-cosine flanks a sixth of an
/// octave wide, filtered without phase shift in the frequency domain; the
/// energy decay is the backward (Schroeder) integral of the squared band
/// signal from its loudest sample on.
Reverberation reverberation(const std::vector<double>& signal, double sampleRate, double centre);

struct Level {
    double peak = 0.0; // largest magnitude
    double rms = 0.0;  // root mean square over the whole signal
};
Level level(const std::vector<double>& signal);

/// One channel of a sound file, as read by libsndfile (integer samples scaled
/// to +-1). False with `error` set when it cannot be read.
bool readChannel(const std::string& file, int channel, std::vector<double>& signal, double& sampleRate,
                 std::string& error);

} // namespace Measure
