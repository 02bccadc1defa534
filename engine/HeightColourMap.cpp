// The diverging height map after K. Moreland, "Diverging Color Maps for
// Scientific Visualization" (ISVC 2009): his colour conversions, his Msh
// interpolation with the unsaturated middle, and his cool–warm end colours.

#include "HeightColourMap.h"

#include "MeshGrid.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace HeightColourMap {

namespace {

constexpr double kPi = 3.14159265358979323846;

// D65 reference white of the conversions, as the paper takes it.
constexpr double kWhite[3] = {0.9505, 1.0, 1.089};

struct Lab {
    double l, a, b;
};

struct Msh {
    double m, s, h;
};

double linearFromSrgb(double c)
{
    return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
}

double srgbFromLinear(double c)
{
    return c > 0.0031308 ? 1.055 * std::pow(c, 1.0 / 2.4) - 0.055 : 12.92 * c;
}

double labF(double t)
{
    return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
}

double labFInverse(double f)
{
    const double t = f * f * f;
    return t > 0.008856 ? t : (f - 16.0 / 116.0) / 7.787;
}

Lab labFromSrgb(const double rgb[3])
{
    const double r = linearFromSrgb(rgb[0]);
    const double g = linearFromSrgb(rgb[1]);
    const double b = linearFromSrgb(rgb[2]);
    const double x = 0.4124 * r + 0.3576 * g + 0.1805 * b;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
    const double fx = labF(x / kWhite[0]);
    const double fy = labF(y / kWhite[1]);
    const double fz = labF(z / kWhite[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

void srgbFromLab(const Lab& lab, double rgb[3])
{
    const double fy = (lab.l + 16.0) / 116.0;
    const double x = kWhite[0] * labFInverse(fy + lab.a / 500.0);
    const double y = kWhite[1] * labFInverse(fy);
    const double z = kWhite[2] * labFInverse(fy - lab.b / 200.0);
    const double r = 3.2406 * x - 1.5372 * y - 0.4986 * z;
    const double g = -0.9689 * x + 1.8758 * y + 0.0415 * z;
    const double b = 0.0557 * x - 0.2040 * y + 1.0570 * z;
    rgb[0] = std::clamp(srgbFromLinear(r), 0.0, 1.0);
    rgb[1] = std::clamp(srgbFromLinear(g), 0.0, 1.0);
    rgb[2] = std::clamp(srgbFromLinear(b), 0.0, 1.0);
}

Msh mshFromLab(const Lab& lab)
{
    const double m = std::sqrt(lab.l * lab.l + lab.a * lab.a + lab.b * lab.b);
    return {m, m > 0.0 ? std::acos(lab.l / m) : 0.0, std::atan2(lab.b, lab.a)};
}

Lab labFromMsh(const Msh& c)
{
    return {c.m * std::cos(c.s), c.m * std::sin(c.s) * std::cos(c.h), c.m * std::sin(c.s) * std::sin(c.h)};
}

// The hue an unsaturated colour of magnitude `mUnsaturated` takes next to a
// saturated one, so that the interpolation does not swing through other hues.
double adjustedHue(const Msh& saturated, double mUnsaturated)
{
    if (saturated.m >= mUnsaturated)
        return saturated.h;
    const double spin = saturated.s * std::sqrt(mUnsaturated * mUnsaturated - saturated.m * saturated.m)
                        / (saturated.m * std::sin(saturated.s));
    return saturated.h > -kPi / 3.0 ? saturated.h + spin : saturated.h - spin;
}

// The paper's interpolation between two colours, `f` from 0 to 1.
Lab interpolate(const double rgb1[3], const double rgb2[3], double f)
{
    Msh a = mshFromLab(labFromSrgb(rgb1));
    Msh b = mshFromLab(labFromSrgb(rgb2));
    // Two distinct saturated hues: pass through an unsaturated middle.
    if (a.s > 0.05 && b.s > 0.05 && std::abs(a.h - b.h) > kPi / 3.0) {
        const double middle = std::max({a.m, b.m, 88.0});
        if (f < 0.5) {
            b = {middle, 0.0, 0.0};
            f *= 2.0;
        } else {
            a = {middle, 0.0, 0.0};
            f = 2.0 * f - 1.0;
        }
    }
    if (a.s < 0.05 && b.s > 0.05)
        a.h = adjustedHue(b, a.m);
    else if (b.s < 0.05 && a.s > 0.05)
        b.h = adjustedHue(a, b.m);
    return labFromMsh({(1.0 - f) * a.m + f * b.m, (1.0 - f) * a.s + f * b.s, (1.0 - f) * a.h + f * b.h});
}

// The paper's cool and warm end colours.
constexpr double kCool[3] = {0.230, 0.299, 0.754};
constexpr double kWarm[3] = {0.706, 0.016, 0.150};

uint8_t byte(double c)
{
    return static_cast<uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255.0));
}

const std::array<Rgb, kEntries>& table()
{
    static const std::array<Rgb, kEntries> entries = [] {
        std::array<Rgb, kEntries> t{};
        for (int i = 0; i < kEntries; ++i) {
            double rgb[3];
            exactColourAt(-1.0 + 2.0 * i / (kEntries - 1), rgb);
            t[static_cast<size_t>(i)] = {byte(rgb[0]), byte(rgb[1]), byte(rgb[2])};
        }
        return t;
    }();
    return entries;
}

int entryOf(double t)
{
    if (!(t == t))
        return kEntries / 2;
    const double position = (std::clamp(t, -1.0, 1.0) + 1.0) * 0.5 * (kEntries - 1);
    return static_cast<int>(position + 0.5);
}

} // namespace

void exactColourAt(double t, double rgb[3])
{
    const double held = t == t ? std::clamp(t, -1.0, 1.0) : 0.0;
    // The paper's map changes lightness slowly near its middle, where small
    // waves would vanish into the grey: the same colours are taken at the
    // point of the path whose lightness lies as far between the end's and
    // the middle's as |t| says. Lightness rises monotonically from either
    // end to the middle, so halving finds that point.
    const double end = interpolate(kCool, kWarm, 0.0).l;
    const double middle = interpolate(kCool, kWarm, 0.5).l;
    const double wanted = middle + (end - middle) * std::abs(held);
    double nearEnd = 0.0;
    double nearMiddle = 0.5;
    for (int i = 0; i < 48; ++i) {
        const double f = 0.5 * (nearEnd + nearMiddle);
        (interpolate(kCool, kWarm, held > 0.0 ? 1.0 - f : f).l < wanted ? nearEnd : nearMiddle) = f;
    }
    const double f = 0.5 * (nearEnd + nearMiddle);
    srgbFromLab(interpolate(kCool, kWarm, held > 0.0 ? 1.0 - f : f), rgb);
}

Rgb colourAt(double t)
{
    return table()[static_cast<size_t>(entryOf(t))];
}

double lightness(Rgb colour)
{
    const double rgb[3] = {colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0};
    return labFromSrgb(rgb).l;
}

} // namespace HeightColourMap

double HeightRange::keepPerFrame()
{
    static const double keep = std::pow(0.5, 1.0 / kHalvingFrames);
    return keep;
}

double HeightRange::observe(double framePeak)
{
    const double now = std::isfinite(framePeak) ? std::abs(framePeak) : 0.0;
    peak_ = std::max(now, peak_ * keepPerFrame());
    return peak_;
}

double largestHeight(const GlObject& mesh)
{
    double largest = 0.0;
    const float* v = mesh.vertices.data();
    const size_t count = std::min(static_cast<size_t>(std::max(mesh.vertexCount, 0)), mesh.vertices.size() / 3);
    for (size_t i = 0; i < count; ++i) {
        const float z = std::abs(v[3 * i + 2]);
        // NaN compares false and infinity is passed over explicitly.
        if (z > largest && std::isfinite(z))
            largest = z;
    }
    return largest;
}

void colourByHeight(const GlObject& mesh, double range, std::vector<uint8_t>& rgba)
{
    using namespace HeightColourMap;
    const size_t count = std::min(static_cast<size_t>(std::max(mesh.vertexCount, 0)), mesh.vertices.size() / 3);
    if (rgba.size() != 4 * count)
        rgba.resize(4 * count);
    const auto& entries = table();
    // Height is minus z; the table runs from −range to +range.
    const double scale = range > 0.0 && std::isfinite(range) ? -0.5 * (kEntries - 1) / range : 0.0;
    constexpr double middle = 0.5 * (kEntries - 1);
    const float* v = mesh.vertices.data();
    uint8_t* out = rgba.data();
    for (size_t i = 0; i < count; ++i) {
        const double position = middle + scale * v[3 * i + 2];
        // NaN fails both comparisons and lands in the middle.
        const int entry = position >= 0.0 ? (position <= kEntries - 1 ? static_cast<int>(position + 0.5) : kEntries - 1)
                                          : (position < 0.0 ? 0 : kEntries / 2);
        const Rgb c = entries[static_cast<size_t>(entry)];
        out[4 * i] = c.red;
        out[4 * i + 1] = c.green;
        out[4 * i + 2] = c.blue;
        out[4 * i + 3] = 255;
    }
}
