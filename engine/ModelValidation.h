#pragma once

#include <string>

class SimulationModel;

/// What a run may ask for, whatever a document says. Beyond these a run
/// would take the machine's memory or freeze the program.
namespace RunLimits {

/// `net/resolution`: 1 ... 1024 (a 2048 x 2048 grid, a few seconds of
/// transform planning).
constexpr int kMaxResolution = 1024;
/// Vertices of a mesh grid: the rectangle at the largest resolution.
constexpr long long kMaxMeshVertices = 4194304;
/// `general/bufflength/excitation` and `general/bufflength/output`: samples
/// per buffer (about 12 s at 22050 frames per second).
constexpr int kMaxBufferLength = 262144;
/// Values a wave-file frame buffer or an output frame block holds at most; a
/// file with many channels is read or written in shorter blocks.
constexpr long long kMaxFrameValues = 1048576;
/// Bytes of the resonator bank and its weight arrays.
constexpr long long kMaxBankBytes = 2LL << 30;
/// `downsample`: calculated frames per displayed frame.
constexpr int kMaxDownsample = 1000000;

} // namespace RunLimits

/// Why `model` cannot be run, as one message for the user that names the
/// field and its value; empty when every value allows a meaningful run.
/// Only the fields a run of the model's room form uses are examined.
/// Excitations and outputs are numbered from `firstNumber` (1 as the
/// dialogs count, 0 as the document file does).
std::string modelProblem(const SimulationModel& model, int firstNumber = 1);

/// modelProblem(), then the document settings a run takes: the mesh-grid
/// resolution and aspect setting, and the two buffer lengths.
std::string runProblem(const SimulationModel& model, long long resolution, int aspectRatio,
                       long long excitationBufferLength, long long outputBufferLength, int firstNumber = 1);

/// The most resonators `prepare` may allocate for `model`, given the weight
/// arrays of its excitations and outputs in use.
long long resonatorLimit(const SimulationModel& model);

/// After a failed `prepare`: why, when the chosen harmonics need a larger
/// bank than resonatorLimit(); empty otherwise.
std::string preparationProblem(const SimulationModel& model);
