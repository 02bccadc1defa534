/*
 * Measures a recorded signal: its peak and RMS level, the reverberation time of one octave band,
 * and one channel read from a sound file. reverberation() band-passes the signal by weighting FFT
 * bins with real gains. It then takes the Schroeder backward integral of the squared band from its
 * loudest sample and turns it into dB below the total energy. fitted() fits a least-squares line
 * to that curve between two levels. The slope of the line gives T20 and T30.
 */
#include "Measure.h"

#include "FftwBuffer.h"
#include "SoundFile.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace Measure {

namespace {

// Least-squares line through the decay between `top` and `bottom` dB, as
// seconds per 60 dB; empty when the decay does not reach `bottom` or leaves
// too few samples for a line.
std::optional<double> fitted(const std::vector<double>& level, double sampleRate, double top, double bottom)
{
    // The level curve never rises, since each entry is the energy left from that sample on. So the
    // first sample at or below a level marks where the decay crosses it.
    const auto first = std::find_if(level.begin(), level.end(), [&](double l) { return l <= top; });
    const auto last = std::find_if(level.begin(), level.end(), [&](double l) { return l <= bottom; });
    // At least 10 sample steps between the two crossings, or the line rests on too few points.
    if (first == level.end() || last == level.end() || last - first < 10)
        return std::nullopt;
    // The integral's end bends the curve down; a decay that reaches the
    // bottom only there would pass a far too short time for a long one.
    if (static_cast<double>(last - level.begin()) > 0.8 * static_cast<double>(level.size()))
        return std::nullopt;
    const auto begin = static_cast<size_t>(first - level.begin());
    const auto end = static_cast<size_t>(last - level.begin());
    double st = 0, sl = 0, stt = 0, stl = 0;
    // Inclusive count of the samples fitted, from the -5 dB crossing to the lower one.
    const double n = static_cast<double>(end - begin + 1);
    for (size_t i = begin; i <= end; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        st += t;
        sl += level[i];
        stt += t * t;
        stl += t * level[i];
    }
    // Ordinary least-squares slope in dB per second. A slope of -60 dB/s gives 1 s, and -120 dB/s
    // gives 0.5 s.
    const double slope = (n * stl - st * sl) / (n * stt - st * st);
    // A flat or rising fit, or a NaN from a zero denominator, has no decay time.
    if (!(slope < 0.0))
        return std::nullopt;
    return -60.0 / slope;
}

} // namespace

Reverberation reverberation(const std::vector<double>& signal, double sampleRate, double centre)
{
    // Ratio of a sixth of an octave, about 1.1225, the width of each raised-cosine flank.
    const double flank = std::pow(2.0, 1.0 / 6.0);
    // Centre 1000 Hz gives a flat band of 707 to 1414 Hz, with flanks reaching down to 630 Hz and
    // up to 1587 Hz.
    const double lo = centre / std::sqrt(2.0);
    const double hi = centre * std::sqrt(2.0);
    // The upper flank must end below the Nyquist frequency. At 8000 Hz the 4000 Hz band would
    // reach 6350 Hz, above 4000, so it gives an empty result.
    if (signal.size() < 16 || !(sampleRate > 0.0) || hi * flank > sampleRate / 2.0)
        return {};

    // The power of two is at least twice the signal length. This leaves zero padding at least as
    // long as the signal, where the circular filter's ringing falls instead of folding back onto
    // the decay.
    size_t nfft = 1;
    while (nfft < 2 * signal.size())
        nfft *= 2;
    FftwRealBuffer time;
    FftwComplexBuffer spectrum;
    if (!time.allocate(nfft) || !spectrum.allocate(nfft / 2 + 1))
        return {};
    const int size = static_cast<int>(nfft);
    const FftwPlan forward = FftwPlan::realForward1d(size, time.data(), spectrum.data());
    const FftwPlan backward = FftwPlan::realBackward1d(size, spectrum.data(), time.data());
    if (!forward || !backward)
        return {};
    std::copy(signal.begin(), signal.end(), time.data());
    forward.execute();
    // Bin k lies at k·sampleRate/nfft Hz. The gain rises from 0 at lo/flank to 1 at lo and falls
    // from 1 at hi to 0 at hi·flank, as a cosine in log frequency. Bins outside these ranges are
    // zeroed.
    for (size_t k = 0; k <= nfft / 2; ++k) {
        const double f = static_cast<double>(k) * sampleRate / static_cast<double>(nfft);
        double gain = 0.0;
        if (f >= lo && f <= hi)
            gain = 1.0;
        else if (f > lo / flank && f < lo)
            gain = 0.5 - 0.5 * std::cos(M_PI * std::log(f / (lo / flank)) / std::log(flank));
        else if (f > hi && f < hi * flank)
            gain = 0.5 + 0.5 * std::cos(M_PI * std::log(f / hi) / std::log(flank));
        // The same real gain on both parts changes magnitude only, so the band keeps its phase.
        spectrum[k][0] *= gain;
        spectrum[k][1] *= gain;
    }
    backward.execute();

    // Schroeder integral from the strongest sample on; the inverse
    // transform's scale cancels in the ratio.
    const double* band = time.data();
    const size_t n = signal.size();
    // Ties keep the earliest sample, so start is the first sample of greatest magnitude.
    size_t start = 0;
    for (size_t i = 1; i < n; ++i)
        if (std::abs(band[i]) > std::abs(band[start]))
            start = i;
    std::vector<double> decay(n - start);
    double sum = 0.0;
    // Runs i from n-1 down to start. decay[i-start] is the energy from i to the end, so decay[0]
    // is the largest value.
    for (size_t i = n; i-- > start;) {
        sum += band[i] * band[i];
        decay[i - start] = sum;
    }
    // A silent band, or a NaN, has no energy to decay from.
    if (!(decay[0] > 0.0))
        return {};
    std::vector<double> level(decay.size());
    for (size_t i = 0; i < decay.size(); ++i)
        level[i] = decay[i] > 0.0 ? 10.0 * std::log10(decay[i] / decay[0]) : -1000.0;
    return {fitted(level, sampleRate, -5.0, -25.0), fitted(level, sampleRate, -5.0, -35.0)};
}

Level level(const std::vector<double>& signal)
{
    // Peak starts at 0, and an empty signal keeps both figures at 0.
    Level result;
    double energy = 0.0;
    for (const double s : signal) {
        result.peak = std::max(result.peak, std::abs(s));
        energy += s * s;
    }
    result.rms = signal.empty() ? 0.0 : std::sqrt(energy / static_cast<double>(signal.size()));
    return result;
}

bool readChannel(const std::string& file, int channel, std::vector<double>& signal, double& sampleRate,
                 std::string& error)
{
    SoundFile sound;
    if (!sound.openRead(file)) {
        error = "cannot read \"" + file + "\": " + sound.errorText();
        return false;
    }
    const SoundFileInfo info = sound.info();
    // Channels are numbered from 0.
    if (channel < 0 || channel >= info.channels) {
        error = "\"" + file + "\" has no channel " + std::to_string(channel);
        return false;
    }
    // The sample rate is set before any frame is read. The signal is only cleared once the file
    // and channel are accepted.
    sampleRate = info.sampleRate;
    signal.clear();
    // A negative frame count from the file reserves nothing instead of wrapping to a huge size.
    signal.reserve(static_cast<size_t>(std::max<int64_t>(info.frames, 0)));
    // One read fills up to 4096 interleaved frames of all channels.
    std::vector<double> block(static_cast<size_t>(4096 * info.channels));
    for (;;) {
        // Zero or a negative count ends the loop, whether at the end of the file or on a failed
        // read.
        const int64_t got = sound.readFrames(block.data(), 4096);
        if (got <= 0)
            break;
        for (int64_t f = 0; f < got; ++f)
            signal.push_back(block[static_cast<size_t>(f * info.channels + channel)]);
    }
    return true;
}

} // namespace Measure
