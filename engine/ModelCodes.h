#pragma once

// The integer codes of the model, its records and the mesh grid, named. The
// fields keep `int` storage and these values, which are the ones document
// files hold; a value outside a list is stored as read and refused by the
// run checks (ModelValidation.h).

/// Room form of the model (`shape`) and layout of the mesh grid (`form`).
namespace RoomShape {
constexpr int kRectangle = 1;
constexpr int kCircle = 2;
constexpr int kTriangle = 3;
} // namespace RoomShape

/// `SimulationModel::discretization`: how the resonators are discretised.
namespace Discretization {
constexpr int kImpulseInvariant = 1;
constexpr int kBilinear = 2;
} // namespace Discretization

/// `SimulationModel::wallModel`: how the walls take energy out of the room.
namespace WallModel {
/// Reflection factors fed back from the field on the walls (every document
/// written before absorption coefficients existed means this).
constexpr int kReflection = 0;
/// Absorption coefficients acting as extra decay of each harmonic.
constexpr int kAbsorption = 1;
} // namespace WallModel

/// `SimulationModel::absorptionAccuracy`: how absorbing walls set the decay.
namespace AbsorptionAccuracy {
/// First-order perturbation of each rigid-wall harmonic (every room form).
constexpr int kFirstOrder = 0;
/// The rectangle's exact complex eigenvalues for locally reacting walls
/// (other forms keep the first order).
constexpr int kExact = 1;
} // namespace AbsorptionAccuracy

/// `SimulationModel::harmonicsChoice`: which harmonics a run takes.
namespace HarmonicsChoice {
constexpr int kByFrequency = 0;
constexpr int kByAmplitude = 1;
constexpr int kByOrder = 2;
} // namespace HarmonicsChoice

/// `Excitation::impulseForm`: the shape of the built-in pulse.
namespace ImpulseForm {
constexpr int kDelta = 0;
constexpr int kRectangular = 1;
constexpr int kTriangular = 2;
constexpr int kSinc = 3;           // sin(x)/x
constexpr int kSineSquared = 4;
constexpr int kSinePeriod = 5;     // one period of a sine; only files select it
} // namespace ImpulseForm

/// `Excitation::generatorForm`: the function generator's wave. The last two
/// are offered for choice but produce no signal.
namespace GeneratorForm {
constexpr int kSine = 0;
constexpr int kCosine = 1;
constexpr int kRectangular = 2;
constexpr int kTriangular = 3;
} // namespace GeneratorForm

/// `Excitation::samplePeriodType`: which sample interval a wave file is read with.
namespace SamplePeriodKind {
constexpr int kSimulation = 0;     // one file frame per simulation step
constexpr int kFromFile = 1;       // the file's own sample rate
constexpr int kManual = 2;         // `Excitation::filePeriod`
} // namespace SamplePeriodKind

/// `Excitation::circType`: profile of a circular excitation area.
namespace AreaProfile {
constexpr int kUniform = 0;
constexpr int kParaboloid = 1;
} // namespace AreaProfile

/// Bits of `Excitation::deliveryFlags`: which sources still deliver input.
namespace Delivery {
constexpr int kImpulse = 1;
constexpr int kGenerator = 2;
constexpr int kFile = 4;
} // namespace Delivery

/// `OutputPoint::physics`: the variable an output point records.
namespace OutputPhysics {
constexpr int kPressure = 0;
constexpr int kVelocityX = 1;      // particle velocity in x1
constexpr int kVelocityY = 2;      // particle velocity in x2
} // namespace OutputPhysics

/// `OutputPoint::normalize`: how an output's samples are scaled in its file.
namespace OutputNormalization {
constexpr int kNone = 0;           // a constant factor
constexpr int kThisOutput = 1;     // by this output's peak
constexpr int kAllOutputs = 2;     // by the peak of all channels of the file
} // namespace OutputNormalization

/// `OutputPoint::destination`: whose sound file an output is written to.
namespace OutputDestination {
constexpr int kJoined = 0;         // a channel of output `output`'s file
constexpr int kOwnFile = 1;
} // namespace OutputDestination

/// `OutputPoint::format`: libsndfile format codes, WAV plus the sample type.
namespace SoundFormat {
constexpr int kWav8 = 0x10001;     // signed 8 bit: written as unsigned 8 bit, as WAV requires
constexpr int kWav16 = 0x10002;
constexpr int kWav24 = 0x10003;
constexpr int kWav32 = 0x10004;
constexpr int kWavFloat = 0x10006;
constexpr int kWavDouble = 0x10007;
} // namespace SoundFormat

/// `GlObject::hsvMode`: the colour component the gradient runs through, or
/// the diverging map by signed height (HeightColourMap.h), which colours the
/// vertices instead of a gradient texture. Other codes give one colour.
namespace GradientMode {
constexpr int kHue = 1;
constexpr int kSaturation = 2;
constexpr int kValue = 3;
constexpr int kHeightMap = 4;
} // namespace GradientMode

/// The engine's constants of the circle. Its formulas take these digits, not
/// full precision; results (and the sound files compared against earlier
/// runs) depend on them.
namespace EngineMath {
constexpr double kPi = 3.1415926535;
constexpr double kTwoPi = 6.283185307;
/// 2π as the circle's frequency limit and range take it.
constexpr double kTwoPiShort = 6.2831853;
/// π/10: positions are given in tenths of the room.
constexpr double kTenthPi = 0.314159265;
/// π of the mesh grid's ring angles.
constexpr double kRingPi = 3.14159265;
} // namespace EngineMath
