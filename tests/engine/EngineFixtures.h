#pragma once

#include "SimulationModel.h"
#include "TestSupport.h"

#include <cmath>
#include <functional>
#include <memory>

namespace enginetest {

constexpr double pi = 3.1415926535;

// The resonator index of harmonic (m, n), or -1 when it was not chosen.
inline int findHarmonic(const SimulationModel& model, int m, int n)
{
    for (int h = 0; h < model.harmonicCount; ++h) {
        if (model.harmonics[static_cast<size_t>(h)].m == m && model.harmonics[static_cast<size_t>(h)].n == n)
            return h;
    }
    return -1;
}

// A small quiet model: no excitation in use, no output, modest cut-off.
inline void makeSmallRectangle(SimulationModel& model)
{
    model.shape = 1;
    model.sizeX = 1.0;
    model.sizeY = 0.7;
    model.sampleRate = 8000.0;
    model.samplePeriod = 1.0 / model.sampleRate;
    model.cutoffFrequency = 1500.0;
    model.excitationCount = 0;
    model.outputCount = 0;
}

inline void makeSmallCircle(SimulationModel& model)
{
    model.shape = 2;
    model.radius = 0.5;
    model.sampleRate = 8000.0;
    model.samplePeriod = 1.0 / model.sampleRate;
    model.cutoffFrequency = 2000.0;
    model.excitationCount = 0;
    model.outputCount = 0;
}

// Prepares `model` on a mesh grid of the given layout; the grid must build.
inline int prepareOn(SimulationModel& model, int columns, int rows)
{
    auto grid = MeshGrid::create(columns, rows, model.shape);
    if (!grid)
        return -100;
    model.meshVertexCount = grid->vertexCount;
    model.setMeshGrid(std::move(grid));
    return model.prepare();
}

// Silences the diagnostics and answers the aliasing question for one test.
struct QuietEngine {
    CapturedDiagnostics diagnostics;
    ScriptedInteraction interaction;
};

} // namespace enginetest
