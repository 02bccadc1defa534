// Headless geometry of the mesh grid and the table of its colour gradient.

#include "MeshGrid.h"

#include "ModelCodes.h"
#include "ModelValidation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace {

using EngineMath::kRingPi;

// A colour as three 0…255 bytes.
struct Rgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// Takes 0xRRGGBB and ignores any bits above the lowest 24.
Rgb unpack(uint32_t colour)
{
    return {static_cast<uint8_t>((colour >> 16) & 0xff), static_cast<uint8_t>((colour >> 8) & 0xff),
            static_cast<uint8_t>(colour & 0xff)};
}

struct Hsv {
    int hue;        // 0 … 359
    int saturation; // 0 … 255
    int value;      // 0 … 255
};

// Value is the largest component and saturation is the spread scaled to 255. Hue starts at 0, 120
// or 240° depending on which component is largest. Pure green (0,255,0) gives hue 120, saturation
// 255, value 255.
Hsv toHsv(Rgb c)
{
    const int maximum = std::max({c.red, c.green, c.blue});
    const int minimum = std::min({c.red, c.green, c.blue});
    const int delta = maximum - minimum;
    Hsv hsv{0, 0, maximum};
    if (maximum == 0 || delta == 0)
        return hsv; // grey: the hue is meaningless, 0 is as good as any
    hsv.saturation = static_cast<int>(std::lround(255.0 * delta / maximum));
    double hue;
    if (maximum == c.red)
        hue = 60.0 * (c.green - c.blue) / delta;
    else if (maximum == c.green)
        hue = 60.0 * (2.0 + static_cast<double>(c.blue - c.red) / delta);
    else
        hue = 60.0 * (4.0 + static_cast<double>(c.red - c.green) / delta);
    // The red branch can go negative: (255,0,128) gives -30.1, rounded to -30 and moved to 330.
    int h = static_cast<int>(std::lround(hue));
    h %= 360;
    if (h < 0)
        h += 360;
    hsv.hue = h;
    return hsv;
}

// Hue/60 picks one of six sectors, and f is the position within it. p, q and t are the falling,
// low and rising components. Sector 5 falls to the default case.
Rgb toRgb(Hsv c)
{
    const double v = c.value / 255.0;
    const double s = c.saturation / 255.0;
    const double h = (c.hue % 360) / 60.0;
    const int sector = static_cast<int>(h);
    const double f = h - sector;
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    double r = v, g = t, b = p;
    switch (sector) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
    // Clamps to 0…1 and rounds to the nearest byte.
    const auto byte = [](double x) { return static_cast<uint8_t>(std::lround(std::clamp(x, 0.0, 1.0) * 255.0)); };
    return {byte(r), byte(g), byte(b)};
}

// Ring sizes of the circular layout: doubled whenever the ring would
// otherwise get too coarse for its circumference.
std::vector<int> ringSizes(int rings)
{
    // Index 0 is the centre, a single point, and index j is ring j.
    std::vector<int> sizes(static_cast<size_t>(rings) + 1);
    sizes[0] = 1;
    long long m = 8;
    for (int j = 1; j <= rings; ++j) {
        // Ring 1 starts at 16 points, since 8 ≤ 8.4. The sizes run 1, 16, 16, 32, 32, 32, 32, 64:
        // ring 3 doubles at 16 ≤ 16.8 and ring 7 at 32 ≤ 33.6.
        if (m <= (j + 1) * 4.2)
            m *= 2;
        // Stops before four times a ring size could overflow int. An empty vector tells
        // buildCircular to give up.
        if (m > INT_MAX / 4)
            return {};
        sizes[static_cast<size_t>(j)] = static_cast<int>(m);
    }
    return sizes;
}

} // namespace

// Stores the base colour's HSV and the settings in the fields, then fills all 512 table entries.
void GlObject::computeGradient(uint32_t baseColour, int on, int mode, double depth)
{
    const Rgb base = unpack(baseColour);
    const Hsv hsv = toHsv(base);
    hue = hsv.hue;
    saturation = hsv.saturation;
    value = hsv.value;
    gradientOn = on;
    hsvMode = mode;
    gradientDepth = depth;

    // Only a non-zero `on` with mode 1, 2 or 3 shifts the colour. Otherwise every entry is the
    // base colour.
    const bool shifted = on != 0 && mode >= GradientMode::kHue && mode <= GradientMode::kValue;
    for (int i = 0; i < 512; ++i) {
        Rgb entry = base;
        if (shifted) {
            // t runs from 0 to 359 over the table; entry 256 gives t = 180.
            const int t = (i * 360) / 512;
            Hsv shade = hsv;
            // Saturation and value only range over 0 … 255: a shift beyond
            // that wraps round, so the gradient keeps changing instead of
            // holding one colour over a stretch of heights.
            switch (mode) {
            case GradientMode::kHue: shade.hue = (t + hue) % 360; break;
            // Saturation 200 at t = 100 gives 300 mod 360 = 300, then 300 mod 256 = 44.
            case GradientMode::kSaturation: shade.saturation = (t + saturation) % 360 % 256; break;
            default: shade.value = (t + value) % 360 % 256; break;
            }
            entry = toRgb(shade);
        }
        gradientTable[static_cast<size_t>(i)] = {entry.red, entry.green, entry.blue};
    }
}

// An unknown form builds nothing, and running out of memory clears whatever was half built. Either
// way vertexCount stays 0.
MeshGrid::MeshGrid(int columnCount, int rowCount, int layout)
    : form(layout), columns(columnCount), rows(rowCount)
{
    try {
        switch (form) {
        case RoomShape::kRectangle: buildRectangular(); break;
        case RoomShape::kTriangle: buildTriangular(); break;
        case RoomShape::kCircle: buildCircular(); break;
        default: break;
        }
    } catch (const std::bad_alloc&) {
        clear();
    }
}

std::unique_ptr<MeshGrid> MeshGrid::create(int columns, int rows, int form)
{
    // nothrow new turns a failed allocation of the object itself into nullptr, like a failed
    // build.
    std::unique_ptr<MeshGrid> grid(new (std::nothrow) MeshGrid(columns, rows, form));
    if (!grid || !grid->isValid())
        return nullptr;
    return grid;
}

// The table pointer is null for an empty table. The result is the length of row `rows`: all
// columns for a rectangle, n for the triangle's long row, and the outer ring's size for a circle.
int MeshGrid::rowLengths(const int** table) const
{
    if (table)
        *table = rowLengthTable.empty() ? nullptr : rowLengthTable.data();
    if (rows < 1 || static_cast<size_t>(rows) > rowLengthTable.size())
        return 0;
    return rowLengthTable[static_cast<size_t>(rows) - 1];
}

void MeshGrid::clear()
{
    // Counts to 0 mark the grid invalid, and the assignments release the arrays.
    vertexCount = 0;
    lineCount = 0;
    triangleCount = 0;
    vertices = {};
    lines = {};
    triangles = {};
    rowLengthTable = {};
}

bool MeshGrid::allocate(long long vertexTotal, long long lineTotal, long long triangleTotal)
{
    // Beyond the largest grid a run may have, the arrays alone would take
    // gigabytes.
    if (vertexTotal <= 0 || vertexTotal > RunLimits::kMaxMeshVertices || lineTotal > INT_MAX / 2
        || triangleTotal > INT_MAX / 3)
        return false;
    // Vertices are sized in full and zeroed, so every z and the circle's centre at index 0 start
    // at 0. Lines and triangles are only reserved and filled by push_back. The counts are set from
    // the totals, which must match what the build adds.
    vertices.assign(static_cast<size_t>(vertexTotal) * 3, 0.0f);
    lines.reserve(static_cast<size_t>(lineTotal) * 2);
    triangles.reserve(static_cast<size_t>(triangleTotal) * 3);
    vertexCount = static_cast<int>(vertexTotal);
    lineCount = static_cast<int>(lineTotal);
    triangleCount = static_cast<int>(triangleTotal);
    return true;
}

// Leaves z, the height, untouched.
void MeshGrid::setVertex(int index, double x, double y)
{
    vertices[3 * static_cast<size_t>(index)] = static_cast<float>(x);
    vertices[3 * static_cast<size_t>(index) + 1] = static_cast<float>(y);
}

void MeshGrid::addLine(int a, int b)
{
    lines.push_back(a);
    lines.push_back(b);
}

void MeshGrid::addTriangle(int a, int b, int c)
{
    triangles.push_back(a);
    triangles.push_back(b);
    triangles.push_back(c);
}

void MeshGrid::buildRectangular()
{
    const long long c = columns;
    const long long r = rows;
    if (c < 2 || r < 2)
        return;
    // c·r vertices. Lines are r(c-1) horizontal plus c(r-1) vertical, which is 2cr-c-r. Each cell
    // gives 2 triangles.
    if (!allocate(c * r, 2 * c * r - c - r, 2 * (c - 1) * (r - 1)))
        return;
    rowLengthTable.assign(static_cast<size_t>(rows), columns);

    // The longer side spans -10 to 10 and the shorter side is centred. With 5 columns and 3 rows,
    // d = 5 and y0 = -5, so the rows lie at -5, 0 and 5.
    const double d = 20.0 / (std::max(columns, rows) - 1);
    double x0 = -10.0;
    double y0 = -10.0;
    if (rows < columns)
        y0 = (columns - rows) * d / 2.0 - 10.0;
    else
        x0 = (rows - columns) * d / 2.0 - 10.0;

    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int h = row * columns + column;
            setVertex(h, x0 + column * d, y0 + row * d);
            if (column > 0)
                addLine(h - 1, h);
            if (row > 0)
                addLine(h - columns, h);
            if (row > 0 && column > 0) {
                // Each cell is split along its diagonal from the lower-left point h-columns-1 to
                // h.
                addTriangle(h - columns - 1, h - 1, h);
                addTriangle(h - columns - 1, h, h - columns);
            }
        }
    }
}

void MeshGrid::buildTriangular()
{
    // Both sides of the right triangle have the same number of points.
    if (columns < 2 || rows < 2)
        return;
    const int n = std::max(columns, rows);
    columns = n;
    rows = n;
    const long long side = n;
    // Row r has r+1 points, so there are n(n+1)/2 vertices. With n = 2 that gives 3 points, 3
    // lines and 1 triangle.
    if (!allocate(side * (side + 1) / 2, side * side - 1, (side - 1) * (side - 1)))
        return;
    rowLengthTable.resize(static_cast<size_t>(n));

    const double d = 20.0 / (n - 1);
    int k = 0;
    // Row r starts at index r(r+1)/2, so k-r is the point in the same column one row down and
    // k-r-1 the one diagonally below. The legs lie on x = -10 and y = 10.
    for (int r = 0; r < n; ++r) {
        rowLengthTable[static_cast<size_t>(r)] = r + 1;
        for (int c = 0; c <= r; ++c, ++k) {
            setVertex(k, c * d - 10.0, r * d - 10.0);
            if (r > 0 && c < r) {
                // Joins the point below, then the next point in the row.
                addLine(k - r, k);
                addLine(k, k + 1);
            }
            if (r > 0 && c == r)
                addLine(k - r - 1, k);
            if (r > 0 && c > 0) {
                addTriangle(k - r - 1, k, k - 1);
                if (c < r)
                    addTriangle(k - r - 1, k - r, k);
            }
        }
    }
}

void MeshGrid::buildCircular()
{
    const int ringCount = rows;
    // Rows counts rings here.
    if (ringCount < 1 || ringCount > INT_MAX - 1)
        return;
    std::vector<int> sizes = ringSizes(ringCount);
    if (sizes.empty())
        return;

    long long vertexTotal = 1;
    long long lineTotal = 0;
    long long triangleTotal = 0;
    for (int j = 1; j <= ringCount; ++j) {
        // Ring 1 joins only its 8 even points to the centre. A doubled ring also joins half its
        // points, which equals the inner ring's size, and an equal ring joins all of them. So
        // inner is the spoke count, and also the number of extra triangles from ring 2 on.
        const long long inner = j == 1 ? 8 : sizes[static_cast<size_t>(j) - 1];
        vertexTotal += sizes[static_cast<size_t>(j)];
        lineTotal += inner + sizes[static_cast<size_t>(j)];
        triangleTotal += sizes[static_cast<size_t>(j)] + (j >= 2 ? inner : 0);
        if (vertexTotal > INT_MAX)
            return;
    }
    if (!allocate(vertexTotal, lineTotal, triangleTotal))
        return;
    // Counts the centre as a row, so the table matches the ring sizes with 1 at index 0.
    rows = ringCount + 1;
    rowLengthTable = std::move(sizes);

    // The outer ring lies at radius 10.
    const double step = 10.0 / ringCount;
    int idx = 0;
    // p is the size of the previous ring: 1 for the centre, then each ring's size.
    int p = 1;
    for (int j = 1; j <= ringCount; ++j) {
        const int m = rowLengthTable[static_cast<size_t>(j)];
        const double ringRadius = j * step;
        for (int k = 0; k < m; ++k) {
            ++idx;
            const double angle = 2.0 * k * kRingPi / m;
            setVertex(idx, std::cos(angle) * ringRadius, std::sin(angle) * ringRadius);
            // A doubled ring joins only its even points to the inner ring.
            if (p == m || k % 2 == 0) {
                // The current ring starts at idx-k and the previous one at idx-k-p. Even point k
                // of a doubled ring joins inner point k/2, at idx-p-k/2. An equal ring joins the
                // point idx-m directly inside.
                const int a = j == 1 ? 0 : (p == m ? idx - m : idx - p - k / 2);
                addLine(a, idx);
            }
            // Point 0 links to the ring's last point, whose index is already known even though its
            // position is set later.
            addLine(k == 0 ? idx + m - 1 : idx - 1, idx);
            if (k >= 1) {
                if (j == 1) {
                    addTriangle(0, idx - 1, idx);
                } else if (p == m) {
                    addTriangle(idx - 1 - m, idx - 1, idx);
                    addTriangle(idx - m, idx - 1 - m, idx);
                } else {
                    addTriangle(idx - 1 - p - k / 2, idx - 1, idx);
                    if (k % 2 == 0)
                        addTriangle(idx - 1 - p - k / 2, idx, idx - p - k / 2);
                }
            }
        }
        // Close the gap between the last and the first point of the ring.
        addTriangle(idx - m - p + 1, idx, idx - m + 1);
        // From ring 2 on, idx-m is the last point of the previous ring.
        if (j > 1)
            addTriangle(idx - m - p + 1, idx - m, idx);
        p = m;
    }
}
