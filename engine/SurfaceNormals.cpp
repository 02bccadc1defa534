/*
 * Computes one unit normal per vertex of a height-scaled mesh into the caller's buffer. Each
 * triangle's unnormalised normal is turned to +z and added to its three vertices, so larger
 * triangles weigh more; each sum is then normalised and signed by `towards`. Vertex and triangle
 * counts are clamped to both the declared counts and the stored arrays, and a triangle with an
 * index beyond them is skipped.
 */
#include "SurfaceNormals.h"

#include "MeshGrid.h"

#include <algorithm>
#include <cmath>

void surfaceNormals(const GlObject& mesh, double heightScale, std::vector<float>& normals, double towards)
{
    const float side = towards < 0.0 ? -1.0f : 1.0f;
    // The smaller of the declared count (negative read as 0) and the whole xyz triples stored,
    // e.g. vertexCount 100 with 270 floats gives 90.
    const size_t count = std::min(static_cast<size_t>(std::max(mesh.vertexCount, 0)), mesh.vertices.size() / 3);
    if (normals.size() != 3 * count)
        normals.resize(3 * count);
    // Needed even without a resize, because the sums below accumulate with +=.
    std::fill(normals.begin(), normals.end(), 0.0f);
    // A non-finite scale flattens the surface, so every normal comes out as (0, 0, ±1).
    const float scale = std::isfinite(heightScale) ? static_cast<float>(heightScale) : 0.0f;
    const float* v = mesh.vertices.data();
    float* n = normals.data();
    const size_t triangles = std::min(static_cast<size_t>(std::max(mesh.triangleCount, 0)), mesh.triangles.size() / 3);
    const int* t = mesh.triangles.data();
    for (size_t k = 0; k < triangles; ++k) {
        const size_t a = static_cast<size_t>(t[3 * k]);
        const size_t b = static_cast<size_t>(t[3 * k + 1]);
        const size_t c = static_cast<size_t>(t[3 * k + 2]);
        if (a >= count || b >= count || c >= count)
            continue;
        const float ux = v[3 * b] - v[3 * a];
        const float uy = v[3 * b + 1] - v[3 * a + 1];
        // Only height differences are scaled; x and y are used as stored.
        const float uz = scale * (v[3 * b + 2] - v[3 * a + 2]);
        const float wx = v[3 * c] - v[3 * a];
        const float wy = v[3 * c + 1] - v[3 * a + 1];
        const float wz = scale * (v[3 * c + 2] - v[3 * a + 2]);
        // Twice the triangle's area along its normal; the layouts wind their
        // triangles either way, so each is turned to +z.
        float nx = uy * wz - uz * wy;
        float ny = uz * wx - ux * wz;
        float nz = ux * wy - uy * wx;
        if (nz < 0.0f) {
            nx = -nx;
            ny = -ny;
            nz = -nz;
        }
        for (const size_t i : {a, b, c}) {
            n[3 * i] += nx;
            n[3 * i + 1] += ny;
            n[3 * i + 2] += nz;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        float* p = n + 3 * i;
        const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        // A lone vertex, or heights so wild that the sum is not finite.
        if (!(length > 0.0f) || !std::isfinite(length)) {
            p[0] = 0.0f;
            p[1] = 0.0f;
            p[2] = side;
            continue;
        }
        // Folding `side` into the divisor flips the normal to −z in the same multiply.
        const float scaleBack = side / length;
        p[0] *= scaleBack;
        p[1] *= scaleBack;
        p[2] *= scaleBack;
    }
}
