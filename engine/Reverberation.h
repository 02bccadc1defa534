#pragma once

#include <vector>

/// Reverberation times read from an impulse response, as room acoustics
/// measures them: an octave-band filter, the energy decay curve by
/// backward integration, and a straight line fitted to part of it.
namespace reverberation {

/// The impulse response filtered to the octave band around `centre` (Hz):
/// sixth-order Butterworth high-pass at centre/√2 and low-pass at centre·√2.
std::vector<double> octaveBand(const std::vector<double>& response, double sampleRate, double centre);

/// The energy decay curve in dB (0 at the start): 10·log10 of the energy
/// that remains after each sample, by backward integration.
std::vector<double> decayCurve(const std::vector<double>& response);

/// T30: 60 dB over the slope of the least-squares line through the decay
/// curve from −5 to −35 dB, in seconds. NaN when the curve does not fall
/// to −35 dB (the response is too short or silent).
double t30(const std::vector<double>& response, double sampleRate);

/// t30() of the octave band around `centre`.
double bandT30(const std::vector<double>& response, double sampleRate, double centre);

} // namespace reverberation
