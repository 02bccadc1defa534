// Compares what a sound server played while the program listened (a
// recording of its monitor) with the sound file the renderer wrote for the
// same document:
//
//   mero3k_listen_check CAPTURE.wav REFERENCE.wav WALL_SECONDS
//
// The played stretch is the recording from its first to its last sample
// that is not silent. It must last WALL_SECONDS within 5 % (real-time
// pace), hold no silence longer than 5 ms (no gap), and, aligned with the
// reference by cross-correlation, match it with a normalised correlation of
// at least 0.95 once the live gain is divided out. The live gain changes
// slowly (and drops at once on a peak), so it is divided out window by
// window: in each 20 ms window the reference is scaled by the gain that
// fits the recording best. 15 ms at either end are left out, where the
// server's resampler loses some sound. Prints the figures; exit 0 when all
// hold, 1 when one does not, 2 when the files cannot be read.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Sound {
    int rate = 0;
    int channels = 0;
    std::vector<double> samples; // interleaved
    long long frames() const { return channels > 0 ? static_cast<long long>(samples.size()) / channels : 0; }
};

bool readSound(const char* path, Sound& sound)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file) {
        std::fprintf(stderr, "listen-check: %s: %s\n", path, sf_strerror(nullptr));
        return false;
    }
    sound.rate = info.samplerate;
    sound.channels = info.channels;
    sound.samples.assign(static_cast<size_t>(info.frames * info.channels), 0.0);
    const sf_count_t read = sf_readf_double(file, sound.samples.data(), info.frames);
    sf_close(file);
    sound.samples.resize(static_cast<size_t>(read * info.channels));
    return true;
}

// Both channels of frame i of `s` (mono counts on both sides).
double at(const Sound& s, long long frame, int channel)
{
    const int c = std::min(channel, s.channels - 1);
    return s.samples[static_cast<size_t>(frame * s.channels + c)];
}

bool silent(const Sound& s, long long frame)
{
    for (int c = 0; c < s.channels; ++c) {
        if (at(s, frame, c) != 0.0)
            return false;
    }
    return true;
}

// Normalised correlation of capture frames [from, from + count) with
// reference frames shifted by `lag`, both channels.
double correlation(const Sound& capture, const Sound& reference, long long from, long long count, long long lag)
{
    double cr = 0.0;
    double cc = 0.0;
    double rr = 0.0;
    for (long long i = from; i < from + count; ++i) {
        const long long j = i + lag;
        if (j < 0 || j >= reference.frames())
            continue;
        for (int c = 0; c < 2; ++c) {
            const double x = at(capture, i, c);
            const double y = at(reference, j, c);
            cr += x * y;
            cc += x * x;
            rr += y * y;
        }
    }
    return cc > 0.0 && rr > 0.0 ? cr / std::sqrt(cc * rr) : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: mero3k_listen_check CAPTURE.wav REFERENCE.wav WALL_SECONDS\n");
        return 2;
    }
    Sound capture;
    Sound reference;
    if (!readSound(argv[1], capture) || !readSound(argv[2], reference))
        return 2;
    const double wall = std::atof(argv[3]);
    if (capture.rate != reference.rate || capture.rate <= 0) {
        std::fprintf(stderr, "listen-check: the recording has %d frames per second, the reference %d\n", capture.rate,
                     reference.rate);
        return 2;
    }
    const double rate = capture.rate;
    bool ok = true;

    // The played stretch.
    long long first = 0;
    while (first < capture.frames() && silent(capture, first))
        ++first;
    long long last = capture.frames() - 1;
    while (last > first && silent(capture, last))
        --last;
    if (first >= capture.frames()) {
        std::printf("listen-check: the recording is silent\n");
        return 1;
    }
    const double played = double(last + 1 - first) / rate;
    const bool pace = std::fabs(played - wall) <= 0.05 * wall;
    std::printf("listen-check: played %.3f s in %.3f s of wall time (%+.1f %%)%s\n", played, wall,
                100.0 * (played - wall) / wall, pace ? "" : ": not at real-time pace");
    ok = ok && pace;

    // Silences inside it.
    long long longestGap = 0;
    long long run = 0;
    long long gaps = 0;
    for (long long i = first; i <= last; ++i) {
        if (silent(capture, i)) {
            ++run;
        } else {
            if (run > 0 && double(run) / rate > 0.005)
                ++gaps;
            longestGap = std::max(longestGap, run);
            run = 0;
        }
    }
    const bool noGap = double(longestGap) / rate <= 0.005;
    std::printf("listen-check: longest silence %.1f ms, %lld longer than 5 ms%s\n", 1000.0 * double(longestGap) / rate,
                gaps, noGap ? "" : ": the sound broke off");
    ok = ok && noGap;

    // Alignment: the reference's first sound near the recording's, the
    // best lag within 0.5 s either way, on the first second.
    long long referenceFirst = 0;
    while (referenceFirst < reference.frames() && silent(reference, referenceFirst))
        ++referenceFirst;
    const long long edge = static_cast<long long>(std::lround(0.015 * rate));
    const long long from = first + edge;
    const long long to = last + 1 - edge;
    const long long probe = std::min<long long>(to - from, static_cast<long long>(rate));
    const long long reach = static_cast<long long>(rate / 2);
    long long bestLag = referenceFirst - first;
    double best = -2.0;
    for (long long lag = referenceFirst - first - reach; lag <= referenceFirst - first + reach; ++lag) {
        const double r = correlation(capture, reference, from, probe, lag);
        if (r > best) {
            best = r;
            bestLag = lag;
        }
    }
    std::printf("listen-check: aligned at reference frame %lld for the first one played (correlation %.4f on the "
                "first second)\n",
                first + bestLag, best);

    // The gain, window by window, then the correlation over the whole.
    const long long window = static_cast<long long>(std::lround(0.020 * rate));
    double cr = 0.0;
    double cc = 0.0;
    double gg = 0.0;
    double smallestGain = INFINITY;
    double largestGain = 0.0;
    long long beyond = 0;
    for (long long w = from; w < to; w += window) {
        const long long end = std::min(w + window, to);
        double xy = 0.0;
        double yy = 0.0;
        for (long long i = w; i < end; ++i) {
            const long long j = i + bestLag;
            if (j < 0 || j >= reference.frames()) {
                ++beyond;
                continue;
            }
            for (int c = 0; c < 2; ++c) {
                xy += at(capture, i, c) * at(reference, j, c);
                yy += at(reference, j, c) * at(reference, j, c);
            }
        }
        const double gain = yy > 0.0 ? xy / yy : 0.0;
        if (yy > 0.0) {
            smallestGain = std::min(smallestGain, gain);
            largestGain = std::max(largestGain, gain);
        }
        for (long long i = w; i < end; ++i) {
            const long long j = i + bestLag;
            for (int c = 0; c < 2; ++c) {
                const double x = at(capture, i, c);
                const double y = j >= 0 && j < reference.frames() ? gain * at(reference, j, c) : 0.0;
                cr += x * y;
                cc += x * x;
                gg += y * y;
            }
        }
    }
    const double rho = cc > 0.0 && gg > 0.0 ? cr / std::sqrt(cc * gg) : 0.0;
    const bool match = rho >= 0.95 && beyond == 0;
    std::printf("listen-check: correlation %.4f with the gain divided out (gain %.3g to %.3g of the file's); %lld "
                "frames beyond the reference%s\n",
                rho, smallestGain, largestGain, beyond, match ? "" : ": the sound does not match");
    ok = ok && match;

    double peak = 0.0;
    double energy = 0.0;
    for (long long i = first; i <= last; ++i) {
        for (int c = 0; c < 2; ++c) {
            peak = std::max(peak, std::fabs(at(capture, i, c)));
            energy += at(capture, i, c) * at(capture, i, c);
        }
    }
    std::printf("listen-check: level: peak %.1f dBFS, RMS %.1f dBFS\n", 20.0 * std::log10(peak),
                10.0 * std::log10(energy / double(2 * (last + 1 - first))));
    return ok ? 0 : 1;
}
