#pragma once

#include <vector>

class GlObject;

/// The normal of every vertex of the surface whose height over (x, y) is
/// `heightScale` × the vertex z: the sum of the normals of the triangles
/// around it, each as long as its triangle is large and turned to +z,
/// normalised. On a plane this is the plane's normal; at an inner vertex of a
/// grid whose neighbours lie symmetric about it, it is the exact normal of
/// any quadratic surface. Three floats per vertex into `normals`, which is
/// resized only when the vertex count changed, so drawing frame after frame
/// allocates nothing. A vertex without a triangle gets (0, 0, 1). With
/// `towards` negative every normal is turned round, to point to −z.
void surfaceNormals(const GlObject& mesh, double heightScale, std::vector<float>& normals, double towards = 1.0);
