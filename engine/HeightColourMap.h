#pragma once

#include <cstdint>
#include <vector>

class GlObject;

// Colouring the surface by signed height: the diverging map, the running
// range it is scaled to and the per-vertex colours. No GL here, so the
// window and the headless pictures share it and tests run without a display.
//
// The height of a vertex is the field value with the sign of the Matlab
// export: crests positive, that is minus the vertex z (the view draws z
// downwards).

namespace HeightColourMap {

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

/// Entries of the map's table over −1 … +1; odd, so that 0 has its own.
constexpr int kEntries = 1025;

/// The "cool–warm" diverging map of K. Moreland, "Diverging Color Maps for
/// Scientific Visualization", Advances in Visual Computing (ISVC 2009),
/// LNCS 5876, pp. 92–103: blue (59, 76, 192) at −1 through a light grey
/// (221, 221, 221) at 0 to red (180, 4, 38) at +1, interpolated in his Msh
/// space (polar CIELAB), both halves equally light at equal distances from 0.
/// Along that path the colours are spaced so that CIELAB lightness changes
/// in even steps with t (the paper's spacing changes it slowly near 0, where
/// small waves would vanish in the grey). Values beyond ±1 are held to the
/// ends; NaN gives the middle.
Rgb colourAt(double t);

/// The same colour computed directly, without the table, as sRGB 0 … 1.
void exactColourAt(double t, double rgb[3]);

/// CIELAB lightness L* (0 … 100, D65 white) of an sRGB colour.
double lightness(Rgb colour);

} // namespace HeightColourMap

/// The symmetric colour range ±peak of a running field: the largest |height|
/// of the frames seen, taken at once when a frame goes higher and falling
/// slowly otherwise, so that a field that dies away stays in colour instead
/// of fading to the middle of the map.
class HeightRange {
public:
    /// Displayed frames in which the peak falls to half while the field stays
    /// lower: 2 s at 20 frames per second.
    static constexpr int kHalvingFrames = 40;
    /// The fraction of the peak kept per displayed frame when the field is lower.
    static double keepPerFrame();

    /// One displayed frame whose largest |height| is `framePeak`; returns the
    /// new peak. Values that are not finite count as 0.
    double observe(double framePeak);
    double peak() const { return peak_; }
    void reset() { peak_ = 0.0; }

private:
    double peak_ = 0.0;
};

/// The largest |z| of the mesh's vertices; non-finite heights are passed over.
double largestHeight(const GlObject& mesh);

/// The colour of every vertex of `mesh` from the map at height / `range`
/// (all at the middle when `range` is not positive), four bytes per vertex
/// (red, green, blue, 255). `rgba` is resized only when the vertex count
/// changed, so drawing frame after frame allocates nothing.
void colourByHeight(const GlObject& mesh, double range, std::vector<uint8_t>& rgba);
