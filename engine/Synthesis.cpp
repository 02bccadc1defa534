// Puts the resonator values back together as the field on the mesh grid:
// a 2-D cosine transform for rectangles and triangles, one DFT per ring for
// circles.

#include "FftwWisdom.h"
#include "ModelCodes.h"
#include "SimulationModel.h"

#include <algorithm>

// Returns −1, with the plan, buffers and tables already released, when there is no grid, it is
// smaller than 2×2, allocation fails or no plan is made.
int SimulationModel::setUpFieldTransform()
{
    if (!meshGrid)
        return -1;
    const int columns = meshGrid->columns;
    const int rows = meshGrid->rows;
    meshColumns = fieldColumns = columns;
    meshRows = fieldRows = rows;

    synthesisTables.clear();
    fieldPlan.reset();
    fieldIn.reset();
    fieldOut.reset();
    if (columns < 2 || rows < 2)
        return -1;

    const size_t size = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    if (!fieldIn.allocate(size) || !fieldOut.allocate(size))
        return -1;
    // Planning sits between loading and saving the stored FFTW wisdom, so a plan measured once can
    // be reused by later preparations.
    FftwWisdom::load();
    fieldPlan = FftwPlan::cosine2d(rows, columns, fieldIn.data(), fieldOut.data());
    if (!fieldPlan)
        return -1;
    FftwWisdom::save();
    // Measuring runs the transform on the buffers: cells no harmonic maps to
    // must read 0.
    std::fill_n(fieldIn.data(), size, 0.0);
    std::fill_n(fieldOut.data(), size, 0.0);
    // synthesizeGrid derives count the same way and draws nothing unless fieldIndex has exactly
    // that size, so the two formulas must stay alike.
    const int count = std::min({harmonicCount, static_cast<int>(harmonics.size()), resonatorCount()});
    synthesisTables.buildGrid(harmonics, count, columns, rows);
    return 0;
}

int SimulationModel::setUpRingTransforms()
{
    synthesisTables.clear();
    ringPlans.clear();
    ringPlanCount = 0;
    ringIn.reset();
    ringOut.reset();
    ringLengths = nullptr;
    if (!meshGrid)
        return -1;

    const int* table = nullptr;
    // Ring p has ringLengths[p] vertices; ring 0 is the centre, so ring 1 gives the shortest
    // length.
    fieldColumns = meshGrid->rowLengths(&table);
    fieldRows = meshGrid->rows;
    if (!table || fieldRows < 2 || fieldColumns < 1 || table[1] < 1)
        return -1;
    ringLengths = table;

    // One plan per doubling from the first ring's length up to fieldColumns, e.g. first ring 6 and
    // 48 columns: quotients 8, 4, 2 give four plans of lengths 6, 12, 24, 48.
    int plans = 1;
    for (int quotient = fieldColumns / ringLengths[1]; quotient > 1; quotient /= 2)
        ++plans;

    const size_t size = static_cast<size_t>(fieldColumns);
    if (!ringIn.allocate(size) || !ringOut.allocate(size))
        return -1;
    ringPlans.reserve(static_cast<size_t>(plans));
    FftwWisdom::load();
    for (int q = 0; q < plans; ++q) {
        const int length = ringLengths[1] << q;
        if (length > fieldColumns)
            return -1;
        FftwPlan plan = FftwPlan::forward1d(length, ringIn.data(), ringOut.data());
        if (!plan)
            return -1;
        ringPlans.push_back(std::move(plan));
        // Counts only plans made, so a failure partway leaves ringPlanCount matching ringPlans.
        ringPlanCount = q + 1;
    }
    FftwWisdom::save();
    for (size_t i = 0; i < size; ++i) {
        ringIn[i][0] = ringIn[i][1] = 0.0;
        ringOut[i][0] = ringOut[i][1] = 0.0;
    }
    const int count = std::min(harmonicCount, static_cast<int>(harmonics.size()));
    synthesisTables.buildRings(harmonics, count, ringLengths[1], ringPlanCount);
    return setUpCircularOutputs();
}

void SimulationModel::synthesizeGrid()
{
    const int C = fieldColumns;
    const int Rr = fieldRows;
    const int count = std::min({harmonicCount, static_cast<int>(harmonics.size()), resonatorCount()});
    const SynthesisTables& tables = synthesisTables;
    // Any mismatch between grid, tables and buffers, e.g. a mesh resized since
    // setUpFieldTransform, leaves the heights as they were.
    if (!fieldPlan || meshGrid->columns != C || meshGrid->rows != Rr || tables.fieldColumns != C
        || tables.fieldRows != Rr || fieldIn.size() < static_cast<size_t>(C) * static_cast<size_t>(Rr)
        || static_cast<int>(tables.fieldIndex.size()) != count)
        return;

    double* in = fieldIn.data();
    const int* index = tables.fieldIndex.data();
    const double* factor = tables.fieldFactor.data();
    const double* value = state.data();
    // Each frame writes the same cells, so cells no harmonic maps to keep the 0 set at
    // preparation.
    for (int h = 0; h < count; ++h) {
        if (index[h] >= 0)
            in[index[h]] = factor[h] * value[h];
    }
    fieldPlan.execute();

    const double* out = fieldOut.data();
    // The rectangle's vertices follow the output in row-major order; the triangle's row r has r +
    // 1 vertices, columns 0…r, e.g. rows 0–2 give 1 + 2 + 3 = 6 vertices.
    if (shape == RoomShape::kRectangle) {
        const int vertices = std::min({meshVertexCount, meshGrid->vertexCount, C * Rr});
        for (int i = 0; i < vertices; ++i)
            meshGrid->setHeight(i, out[i]);
    } else {
        int vertex = 0;
        const int vertices = meshGrid->vertexCount;
        for (int r = 0; r < Rr; ++r) {
            for (int c = 0; c <= r && c < C && vertex < vertices; ++c, ++vertex)
                meshGrid->setHeight(vertex, out[static_cast<size_t>(r) * C + c]);
        }
    }
}

void SimulationModel::synthesizeRings()
{
    const int P = fieldRows;
    const int count = std::min(harmonicCount, static_cast<int>(harmonics.size()));
    const SynthesisTables& tables = synthesisTables;
    // State holds count values per ring, ring p at p·count, which the size check guards before any
    // ring is read.
    if (!ringLengths || ringPlans.empty() || meshGrid->rows != P || ringIn.size() < static_cast<size_t>(fieldColumns)
        || static_cast<long long>(P) * count > resonatorCount()
        || static_cast<int>(tables.ringBins.size()) != ringPlanCount)
        return;
    for (const std::vector<int>& bins : tables.ringBins) {
        if (static_cast<int>(bins.size()) != count)
            return;
    }

    // The centre is drawn directly. Each ring clears the part of the input
    // its plan reads, and the plan writes all of the output that is drawn.
    double centre = 0.0;
    // The centre vertex takes the plain sum of ring 0's values, without a transform.
    for (int h = 0; h < count; ++h)
        centre += state[static_cast<size_t>(h)];
    meshGrid->setHeight(0, centre);

    FftwComplex* in = ringIn.data();

    const int vertices = meshGrid->vertexCount;
    int vertex = 1;
    int q = 0;
    for (int p = 1; p < P; ++p) {
        const int L = ringLengths[p];
        // Each plan serves the rings of exactly its length.
        if (q >= ringPlanCount || L != (ringLengths[1] << q) || L > fieldColumns)
            return;
        for (int i = 0; i < L; ++i)
            in[i][0] = in[i][1] = 0.0;
        const double* ring = state.data() + static_cast<size_t>(p) * count;
        const int* bin = tables.ringBins[static_cast<size_t>(q)].data();
        // Harmonics sharing a bin add up; with real input, the real part of the forward DFT at j
        // is Σ value·cos(2π·bin·j/L), which becomes vertex j's height.
        for (int h = 0; h < count; ++h)
            in[bin[h]][0] += ring[h];
        ringPlans[static_cast<size_t>(q)].execute();
        for (int j = 0; j < L && vertex < vertices; ++j, ++vertex)
            meshGrid->setHeight(vertex, ringOut[static_cast<size_t>(j)][0]);
        // Moves to the next plan only when the next ring is longer than this one.
        if (p + 1 < P && ringLengths[p + 1] > L)
            ++q;
    }
}

void SimulationModel::synthesize()
{
    if (!meshGrid)
        return;
    // Any other shape leaves the mesh untouched.
    if (shape == RoomShape::kRectangle || shape == RoomShape::kTriangle)
        synthesizeGrid();
    else if (shape == RoomShape::kCircle)
        synthesizeRings();
}
