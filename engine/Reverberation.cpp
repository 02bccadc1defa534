/*
 * Computes a reverberation time from an impulse response in three stages. octaveBand filters a
 * copy through cascaded biquad sections. decayCurve turns the samples into a backward-integrated
 * energy curve in dB, normalised to 0 dB at the start. t30 fits a least-squares line between −5
 * and −35 dB and scales its slope to a 60 dB fall. bandT30 chains filtering and fitting, and no
 * state survives between calls.
 */
#include "Reverberation.h"

#include <cmath>
#include <limits>

namespace reverberation {

namespace {

constexpr double kPi = 3.14159265358979323846;

// One second-order section in direct form I.
struct Biquad {
    double b0, b1, b2, a1, a2; // normalised by a0

    void run(std::vector<double>& signal) const
    {
        // The state is zeroed on every call, so each section filters the whole signal from rest.
        // Running sections one after another cascades them.
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (double& sample : signal) {
            const double x = sample;
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            sample = y;
        }
    }
};

// A Butterworth section by the bilinear transform, corner prewarped.
Biquad section(double corner, double sampleRate, double q, bool highPass)
{
    // w is the corner in radians per sample; for example, 1000 Hz at 44100 Hz gives w ≈ 0.1425.
    const double w = 2.0 * kPi * corner / sampleRate;
    const double cosine = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double edge = highPass ? (1.0 + cosine) / 2.0 : (1.0 - cosine) / 2.0;
    const double middle = highPass ? -(1.0 + cosine) : 1.0 - cosine;
    return {edge / a0, middle / a0, edge / a0, -2.0 * cosine / a0, (1.0 - alpha) / a0};
}

} // namespace

std::vector<double> octaveBand(const std::vector<double>& response, double sampleRate, double centre)
{
    // Pole pairs of a sixth-order Butterworth filter: Q = 1/(2·sin(kπ/12)), k = 1, 3, 5.
    constexpr double qualities[] = {1.9318516525781366, 0.7071067811865476, 0.5176380902050415};
    std::vector<double> band = response;
    const double lower = centre / std::sqrt(2.0);
    const double upper = centre * std::sqrt(2.0);
    for (const double q : qualities)
        section(lower, sampleRate, q, true).run(band);
    // The low-pass is skipped once its corner reaches Nyquist. For example, centre 16000 at 44100
    // Hz gives upper ≈ 22627 ≥ 22050, so that band is high-passed only.
    if (upper < 0.5 * sampleRate) {
        for (const double q : qualities)
            section(upper, sampleRate, q, false).run(band);
    }
    return band;
}

std::vector<double> decayCurve(const std::vector<double>& response)
{
    std::vector<double> curve(response.size(), -std::numeric_limits<double>::infinity());
    double remaining = 0.0;
    // i-- > 0 runs i from size−1 down to 0 without unsigned wraparound, so curve[i] is the energy
    // from sample i to the end.
    for (size_t i = response.size(); i-- > 0;) {
        remaining += response[i] * response[i];
        curve[i] = remaining;
    }
    const double total = curve.empty() ? 0.0 : curve.front();
    // The negated test also catches NaN; an empty or silent response yields all −infinity.
    if (!(total > 0.0))
        return std::vector<double>(response.size(), -std::numeric_limits<double>::infinity());
    for (double& value : curve)
        value = value > 0.0 ? 10.0 * std::log10(value / total) : -std::numeric_limits<double>::infinity();
    return curve;
}

double t30(const std::vector<double>& response, double sampleRate)
{
    const std::vector<double> curve = decayCurve(response);
    size_t first = 0;
    // first becomes the first index at or below −5 dB, and last the first index at or below −35 dB
    // after it.
    while (first < curve.size() && curve[first] > -5.0)
        ++first;
    size_t last = first;
    while (last < curve.size() && curve[last] > -35.0)
        ++last;
    // Needs at least three points in the fit (count = last − first + 1 ≥ 3) and a curve that
    // actually reaches −35 dB.
    if (last >= curve.size() || last - first < 2)
        return std::numeric_limits<double>::quiet_NaN();
    // Least squares over samples first … last, times in samples.
    const double count = static_cast<double>(last - first + 1);
    double meanT = 0.0, meanL = 0.0;
    for (size_t i = first; i <= last; ++i) {
        meanT += static_cast<double>(i);
        meanL += curve[i];
    }
    meanT /= count;
    meanL /= count;
    double covariance = 0.0, variance = 0.0;
    for (size_t i = first; i <= last; ++i) {
        const double t = static_cast<double>(i) - meanT;
        covariance += t * (curve[i] - meanL);
        variance += t * t;
    }
    // The fitted slope is in dB per sample; for example, −0.001 at 48000 Hz gives −48 dB/s, so T30
    // = 60/48 = 1.25 s.
    const double slope = covariance / variance * sampleRate; // dB per second
    // A flat or rising fit has no decay time.
    if (!(slope < 0.0))
        return std::numeric_limits<double>::quiet_NaN();
    return -60.0 / slope;
}

double bandT30(const std::vector<double>& response, double sampleRate, double centre)
{
    return t30(octaveBand(response, sampleRate, centre), sampleRate);
}

} // namespace reverberation
