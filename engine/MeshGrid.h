#pragma once

#include "ModelCodes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

/// A drawable set of vertices with line and triangle lists and a colour
/// gradient. Geometry and gradient table only: the GL upload and drawing
/// live in the view, so the engine and its tests use this headless.
class GlObject {
public:
    virtual ~GlObject() = default;

    int hue = 120;               // 0 … 359
    int saturation = 255;        // 0 … 255
    int value = 255;             // 0 … 255
    int gradientOn = 1;
    int hsvMode = GradientMode::kHue;
    double gradientDepth = 100.0; // texture coordinate per unit of height
    std::array<std::array<uint8_t, 3>, 512> gradientTable{}; // red, green, blue

    int vertexCount = 0;
    int lineCount = 0;
    int triangleCount = 0;
    std::vector<float> vertices; // vertexCount × (x, y, z)
    std::vector<int> lines;      // lineCount × 2 vertex indices
    std::vector<int> triangles;  // triangleCount × 3 vertex indices

    /// Stores `height` as the z of vertex `index`.
    void setHeight(int index, double height) { vertices[3 * index + 2] = static_cast<float>(height); }

    /// Recomputes the 512-entry gradient from a packed 0xRRGGBB base colour.
    /// In modes 2 and 3 the shifted saturation or value, (t + base) mod 360,
    /// wraps round at 256.
    void computeGradient(uint32_t baseColour, int on, int mode, double depth);
};

/// The mesh grid on which the field is evaluated and drawn: rectangular,
/// circular rings around a centre or triangular (`form`, a RoomShape code).
class MeshGrid : public GlObject {
public:
    /// Builds a grid of the given layout. A layout that cannot be built (fewer
    /// than 2 columns or rows, no ring, unknown form, more vertices than
    /// RunLimits::kMaxMeshVertices, out of memory) leaves vertexCount 0: use
    /// create() to get nullptr instead.
    MeshGrid(int columns, int rows, int form);

    /// The grid, or nullptr when the layout cannot be built.
    static std::unique_ptr<MeshGrid> create(int columns, int rows, int form);

    int form = RoomShape::kRectangle;
    int columns = 0;
    int rows = 0;
    std::vector<int> rowLengthTable; // vertices per row, triangle row or ring

    /// Hands out the row-length table; returns the length of the last row or ring.
    int rowLengths(const int** table = nullptr) const;

    bool isValid() const { return vertexCount > 0; }

private:
    void buildRectangular();
    void buildTriangular();
    void buildCircular();
    // Sizes the arrays to the exact counts; false when they cannot be held.
    bool allocate(long long vertexTotal, long long lineTotal, long long triangleTotal);
    void clear();
    void setVertex(int index, double x, double y);
    void addLine(int a, int b);
    void addTriangle(int a, int b, int c);
};
