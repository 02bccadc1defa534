// Compiled, not run: the view includes the engine's public headers without
// FFTW or libsndfile on its include path, so none of them may pull in their
// headers (only FftwBuffer.cpp, FftwWisdom.cpp and SoundFile.cpp do).

#include "Excitation.h"
#include "FftwBuffer.h"
#include "ListenStepper.h"
#include "MeshGrid.h"
#include "ModelCodes.h"
#include "OutputPoint.h"
#include "SimulationModel.h"
#include "SimulationRun.h"

#ifdef FFTW3_H
#error "a public engine header includes fftw3.h"
#endif
#ifdef SNDFILE_H
#error "a public engine header includes sndfile.h"
#endif
