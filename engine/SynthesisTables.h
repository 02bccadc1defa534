#pragma once

#include "Harmonic.h"

#include <vector>

/// Where each harmonic lands in the field transforms, worked out once per
/// preparation so that drawing a frame only scatters values and transforms.
struct SynthesisTables {
    /// Rectangle and triangle: the cell of the 2-D transform of `count`
    /// harmonics on a grid of `columns` × `rows`, and their factors.
    void buildGrid(const std::vector<Harmonic>& harmonics, int count, int columns, int rows);
    /// Circle: the bin of each of `count` harmonics on a ring of every plan
    /// length `firstLength`·2^q, q < `plans`.
    void buildRings(const std::vector<Harmonic>& harmonics, int count, int firstLength, int plans);
    void clear();

    // The cell m·C + n of each harmonic (−1: beyond the grid, not drawn) and
    // its factor: the transform weighs end terms once and inner terms twice,
    // so the highest drawn order counts twice like the other orders above 0.
    std::vector<int> fieldIndex;
    std::vector<double> fieldFactor;
    int fieldColumns = 0;
    int fieldRows = 0;
    // Per ring plan q, the bin m mod L of each harmonic.
    std::vector<std::vector<int>> ringBins;
};
