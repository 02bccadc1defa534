#pragma once

#include <string>

class SimulationModel;

/// The current field of a prepared model as a Matlab/Octave script that
/// rebuilds the grid in metres and the matrix of (negated) field values.
/// Rectangles give the full matrix; triangles the same matrix with NaN
/// outside the room; circles the vertex positions and values as vectors.
std::string matlabScript(const SimulationModel& model, bool comments, bool plotting);

/// Writes matlabScript() to `path`; false when the file cannot be written,
/// and then no incomplete file is left behind.
bool writeMatlabScript(const SimulationModel& model, const std::string& path, bool comments,
                       bool plotting);
