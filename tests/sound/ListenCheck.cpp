// Compares what a sound server played while the program listened (a
// recording of its monitor) with the sound file the renderer wrote for the
// same document:
//
//   mero3k_listen_check CAPTURE.wav REFERENCE.wav WALL_SECONDS [--behind]
//
// The played stretch is the recording from its first to its last sample
// that is not silent. It must last WALL_SECONDS within 5 % (real-time
// pace) and hold no silence longer than 5 ms (no gap). Its sound, aligned
// with the reference by cross-correlation, must match it with a normalised
// correlation of at least 0.95 once the live gain is divided out. The live
// gain changes slowly (and drops at once on a peak), so it is divided out
// window by window: in each 20 ms window the reference is scaled by the gain
// that fits the recording best. 15 ms at either end are left out.
//
// A run that fell behind real time plays its sound whole, with silences
// where it came late. Each stretch between two silences is aligned on its
// own, where the frames before it end (none may be skipped), and each
// silence must begin with a fade out and end with a fade in, not a click.
// With --behind (the run was known to be behind real time) silences over
// 5 ms are expected and the played stretch may be shorter than the wall
// time: when all else holds the exit code is 3.
//
// Prints the figures; exit 0 when all holds, 1 when something does not, 2
// when the files cannot be read.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Channel c of frame i (mono counts on both sides).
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

// The largest magnitude in frames [from, to).
double peakOf(const Sound& s, long long from, long long to)
{
    double peak = 0.0;
    for (long long i = std::max(from, 0LL); i < std::min(to, s.frames()); ++i) {
        for (int c = 0; c < 2; ++c)
            peak = std::max(peak, std::fabs(at(s, i, c)));
    }
    return peak;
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

// The lag in [centre - reach, centre + reach] with the best correlation of
// capture frames [from, from + count).
long long bestLag(const Sound& capture, const Sound& reference, long long from, long long count, long long centre,
                  long long reach, double* best)
{
    long long lag = centre;
    *best = -2.0;
    for (long long l = centre - reach; l <= centre + reach; ++l) {
        const double r = correlation(capture, reference, from, count, l);
        if (r > *best) {
            *best = r;
            lag = l;
        }
    }
    return lag;
}

// A stretch of sound between two silences, with its lag into the reference.
struct Stretch {
    long long first = 0; // capture frames, inclusive
    long long last = 0;
    long long lag = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && !(argc == 5 && std::strcmp(argv[4], "--behind") == 0)) {
        std::fprintf(stderr, "usage: mero3k_listen_check CAPTURE.wav REFERENCE.wav WALL_SECONDS [--behind]\n");
        return 2;
    }
    const bool behind = argc == 5;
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
    const long long gapFrames = static_cast<long long>(std::lround(0.005 * rate));
    bool ok = true;

    // The played stretch, and the stretches between silences over 5 ms.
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
    // Behind real time, the sound starts and ends with the run's waits.
    const double played = double(last + 1 - first) / rate;
    const bool pace = std::fabs(played - wall) <= 0.05 * wall;
    std::printf("listen-check: played %.3f s in %.3f s of wall time (%+.1f %%)%s\n", played, wall,
                100.0 * (played - wall) / wall,
                pace ? "" : behind ? " (the run was behind real time)" : ": not at real-time pace");
    ok = ok && (pace || behind);

    std::vector<Stretch> stretches{{first, first, 0}};
    long long longestGap = 0;
    for (long long i = first, run = 0; i <= last; ++i) {
        if (silent(capture, i)) {
            ++run;
            continue;
        }
        if (run > gapFrames) {
            stretches.push_back({i, i, 0});
            longestGap = std::max(longestGap, run);
        }
        run = 0;
        stretches.back().last = i;
    }
    const long long breaks = static_cast<long long>(stretches.size()) - 1;
    std::printf("listen-check: %lld silences longer than 5 ms, the longest %.1f ms%s\n", breaks,
                1000.0 * double(longestGap) / rate,
                breaks == 0 ? "" : behind ? " (the run was behind real time)" : ": the sound broke off");
    ok = ok && (breaks == 0 || behind);

    // Every break fades out and in: the last and first millisecond of sound
    // at it are quiet against the 5 ms beside them.
    const long long ms = std::max(1LL, static_cast<long long>(std::lround(0.001 * rate)));
    long long clicks = 0;
    for (size_t k = 1; k < stretches.size(); ++k) {
        const long long end = stretches[k - 1].last + 1;
        const long long start = stretches[k].first;
        const bool fadedOut = peakOf(capture, end - ms, end) <= 0.3 * peakOf(capture, end - 10 * ms, end - 5 * ms);
        const bool fadedIn = peakOf(capture, start, start + ms) <= 0.3 * peakOf(capture, start + 5 * ms, start + 10 * ms);
        clicks += (fadedOut ? 0 : 1) + (fadedIn ? 0 : 1);
    }
    if (breaks > 0)
        std::printf("listen-check: %lld of the %lld silences' edges click%s\n", clicks, 2 * breaks,
                    clicks == 0 ? " (none: each fades)" : "");
    ok = ok && clicks == 0;

    // Alignment: the first stretch against the reference's first sound, the
    // best lag within 0.1 s after it; every later one where the frames of
    // the one before end, within 2 ms.
    const long long edge = static_cast<long long>(std::lround(0.015 * rate));
    long long referenceFirst = 0;
    while (referenceFirst < reference.frames() && silent(reference, referenceFirst))
        ++referenceFirst;
    const long long reach = static_cast<long long>(std::lround(0.05 * rate));
    long long skipped = 0;
    for (size_t k = 0; k < stretches.size(); ++k) {
        Stretch& s = stretches[k];
        const long long length = s.last + 1 - s.first;
        const long long probe = std::min<long long>(length, static_cast<long long>(rate));
        double best = 0.0;
        if (k == 0) {
            // The run is heard from its start: its first sound is within
            // the first 0.1 s of the reference's (a quiet onset plays as
            // zeros). A short first stretch is too short to look further.
            s.lag = bestLag(capture, reference, s.first, probe, referenceFirst - s.first + reach,
                            reach, &best);
            std::printf("listen-check: the first frame played is reference frame %lld (correlation %.4f on the "
                        "first %.2f s)\n",
                        s.first + s.lag, best, double(probe) / rate);
            continue;
        }
        const Stretch& before = stretches[k - 1];
        const long long expected = before.last + 1 + before.lag - s.first;
        // A fade's edge leaves a frame or two at zero; a server that ran dry
        // drops some 10 ms of what comes next, which is caught here.
        const long long slack = 2 * ms;
        s.lag = bestLag(capture, reference, s.first, probe, expected, slack, &best);
        if (std::llabs(s.lag - expected) >= slack)
            ++skipped;
    }
    if (breaks > 0)
        std::printf("listen-check: %lld stretches do not go on where the one before ended%s\n", skipped,
                    skipped == 0 ? " (no frame skipped)" : "");
    ok = ok && skipped == 0;

    // The gain, window by window, then the correlation over the whole.
    const long long window = static_cast<long long>(std::lround(0.020 * rate));
    double cr = 0.0;
    double cc = 0.0;
    double gg = 0.0;
    double smallestGain = INFINITY;
    double largestGain = 0.0;
    long long beyond = 0;
    for (const Stretch& s : stretches) {
        const long long from = s.first == first ? first + edge : s.first;
        const long long to = s.last == last ? last + 1 - edge : s.last + 1;
        for (long long w = from; w < to; w += window) {
            const long long end = std::min(w + window, to);
            double xy = 0.0;
            double yy = 0.0;
            for (long long i = w; i < end; ++i) {
                const long long j = i + s.lag;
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
                const long long j = i + s.lag;
                for (int c = 0; c < 2; ++c) {
                    const double x = at(capture, i, c);
                    const double y = j >= 0 && j < reference.frames() ? gain * at(reference, j, c) : 0.0;
                    cr += x * y;
                    cc += x * x;
                    gg += y * y;
                }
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
    if (!ok)
        return 1;
    return behind && (breaks > 0 || !pace) ? 3 : 0;
}
