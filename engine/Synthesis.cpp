// PLACEHOLDER: replaced by the real implementation.
#include "SimulationModel.h"
void SimulationModel::synthesize() {}
int SimulationModel::setUpFieldTransform() { return 0; }
int SimulationModel::setUpRingTransforms() { return 0; }
