// PLACEHOLDER: replaced by the real implementation.
#include "SimulationModel.h"
void SimulationModel::initRectangularImpulseInvariant() {}
void SimulationModel::initRectangularBilinear() {}
void SimulationModel::initTriangular() {}
int SimulationModel::initCircularRing(double, int) { return harmonicCount; }
