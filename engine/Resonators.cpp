// PLACEHOLDER: replaced by the real implementation.
#include "SimulationModel.h"
void SimulationModel::step(const double*) { ++sampleCounter; }
void SimulationModel::computeWallCouplingImpulseInvariant() {}
void SimulationModel::computeWallCouplingBilinear() {}
