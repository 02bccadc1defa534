/*
 * Works out where each harmonic lands in the field transforms: a cell and factor of the 2-D grid,
 * or one bin per ring plan length. Each build starts from clear, so no entries of an earlier
 * preparation remain.
 */
#include "SynthesisTables.h"

#include <cstddef>
#include <utility>

void SynthesisTables::buildGrid(const std::vector<Harmonic>& harmonics, int count, int columns, int rows)
{
    clear();
    fieldColumns = columns;
    fieldRows = rows;
    const size_t n = static_cast<size_t>(count > 0 ? count : 0);
    fieldIndex.assign(n, -1);
    fieldFactor.assign(n, 0.0);
    for (size_t h = 0; h < n && h < harmonics.size(); ++h) {
        const int m = harmonics[h].m;
        const int order = harmonics[h].n;
        // Such a harmonic keeps index −1 and factor 0 and is skipped when drawing.
        if (order >= columns || m >= rows || order < 0 || m < 0)
            continue;
        double factor = 1.0;
        // On an 8-column grid, order 7 gets factor 2, and 4 if m is also rows − 1.
        if (order == columns - 1)
            factor *= 2.0;
        if (m == rows - 1)
            factor *= 2.0;
        fieldIndex[h] = m * columns + order;
        fieldFactor[h] = factor;
    }
}

void SynthesisTables::buildRings(const std::vector<Harmonic>& harmonics, int count, int firstLength, int plans)
{
    clear();
    const size_t n = static_cast<size_t>(count > 0 ? count : 0);
    if (firstLength < 1 || n > harmonics.size())
        return;
    for (int q = 0; q < plans; ++q) {
        // Lengths double per plan, e.g. firstLength 6 gives 6, 12, 24.
        const int L = firstLength << q;
        std::vector<int> bins(n);
        for (size_t h = 0; h < n; ++h) {
            // Angular orders are never negative; a damaged one still lands in the ring.
            const int bin = harmonics[h].m % L;
            // In C++ a negative m gives a negative remainder: −1 % 6 is −1, moved to bin 5.
            bins[h] = bin < 0 ? bin + L : bin;
        }
        ringBins.push_back(std::move(bins));
    }
}

void SynthesisTables::clear()
{
    fieldIndex.clear();
    fieldFactor.clear();
    fieldColumns = 0;
    fieldRows = 0;
    ringBins.clear();
}
