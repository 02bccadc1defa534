#pragma once

#include "Excitation.h"
#include "FftwBuffer.h"
#include "Harmonic.h"
#include "MeshGrid.h"
#include "ModelCodes.h"
#include "OutputPoint.h"
#include "SynthesisTables.h"
#include "WallAbsorption.h"
#include "WallFeeds.h"

#include <limits>
#include <memory>
#include <vector>

class StepEngine;
struct StepArrays;

/// The engine object: the parameters of one model, its excitation and output
/// records and, once prepared, the harmonics, the resonator bank, the coupling
/// weights, the wall coupling and the transforms that put the field on the
/// mesh grid. Public members are read and written by the dialogs, the
/// document files and the view.
class SimulationModel {
public:
    /// The most steps one run can take: the step counter (an int, read by
    /// the energy schedule) must never pass its range. 2^31 - 2 steps, some
    /// 27 hours of sound at 22050 frames per second.
    static constexpr long long kMaxSteps = std::numeric_limits<int>::max() - 1;

    SimulationModel();
    /// Empty prepared state, then copyFrom(other).
    SimulationModel(const SimulationModel& other);
    SimulationModel& operator=(const SimulationModel&) = delete;
    virtual ~SimulationModel();

    /// Takes over all parameters and both record arrays; drops the prepared state.
    int copyFrom(const SimulationModel& source);

    /// Builds harmonics, resonators, weights and transforms.
    /// 0 success, -1 out of memory, -2 no mesh grid.
    int prepare();

    /// Advances every resonator by one sample; `inputs` holds one value per
    /// excitation in use. Each output in use receives its new sample.
    void step(const double* inputs);

    /// Advances `frames` samples at once. `inputs` holds one value per
    /// excitation in use for each frame, frame after frame; `delivering[k]`
    /// tells whether any excitation in use delivered in frame k (only then
    /// do that frame's values count). Outputs receive their samples and the
    /// energy lines are printed in step order, after the frames are computed.
    /// Null `inputs` or `delivering`: no excitation counts. The arrays of the
    /// bank hold the state after the last frame when it returns. A circle's
    /// block advances the ring-free resonators and writes every ring from
    /// them at the end: values a caller wrote into the rings are replaced.
    /// With wall feedback the fast step advances a copy of the bank kept
    /// between calls and writes it back before it returns; a caller who
    /// writes into the bank between two such calls without stepping
    /// otherwise must prepare again for the values to count.
    void stepBlock(const double* inputs, const unsigned char* delivering, int frames);

    /// The straightforward per-sample step: the oracle of the fast kernels.
    void stepReference(const double* inputs);

    /// Writes the current field as the heights of the mesh grid.
    void synthesize();

    /// Chooses the harmonics (always 0).
    int computeHarmonics();
    /// Frequencies, decays and weights of rectangular and triangular harmonics.
    void computeRectangularFrequencies(int count, Harmonic* list);
    /// Frequencies, decays and weights of circular harmonics.
    void computeCircularFrequencies(int count, Harmonic* list);
    /// What absorbing walls do to a harmonic whose squared wave number is
    /// `k2`: the damping term they add (1/s), and the squared wave number
    /// the wave term then takes (`k2` itself but for the exact rectangle).
    struct WallEffect {
        double damping = 0.0; // 1/s
        double waveK2 = 0.0;  // 1/m²
    };
    WallEffect wallEffect(const Harmonic& harmonic, double k2) const;
    /// The damping term s of a harmonic (1/s) and the D of its frequency
    /// test: D ≥ 0 oscillates with ω = √D/2 and σ = −s/2. Walls included;
    /// a circular harmonic beyond the Bessel tables gives D < 0.
    struct DampingTest {
        double s = 0.0;
        double d = -1.0;
    };
    DampingTest dampingTest(const Harmonic& harmonic) const;

    /// Wall coupling factors from the current harmonics and reflection factors;
    /// callable during a run.
    void computeWallCouplingImpulseInvariant();
    void computeWallCouplingBilinear();
    /// After the reflection factors changed during a run: the wall coupling
    /// again, by the rule prepare used (a triangle always impulse-invariant,
    /// a rectangle by `discretization`). Resonators keep their state. Does
    /// nothing for a circle or before the first prepare; allocates nothing.
    void updateWallCoupling();
    /// Takes over the walls of `other`: reflection factors, their
    /// adjustment, the wall model, the absorption coefficients and accuracy.
    void copyWalls(const SimulationModel& other);
    /// Whether `other` has the same walls, in the sense of copyWalls.
    bool sameWalls(const SimulationModel& other) const;
    /// After the absorption coefficients changed during a run: the decays of
    /// the harmonics and the coefficients of the resonators again, by the
    /// rule prepare used. Resonators keep their state. Does nothing before
    /// the first prepare.
    void updateWallDamping();

    /// Per-shape initialisers: coefficients, initial state and weights.
    void initRectangularImpulseInvariant();
    void initRectangularBilinear();
    void initTriangular();
    /// Fills resonators block*N … block*N+N-1 for the ring at radius `ringRadius` (0 … 10); returns N.
    int initCircularRing(double ringRadius, int block);

    /// Closes the sound file of each output in use; -1 when there is none.
    int closeOutputs();

    /// Threads that step and stepBlock use; 0 (the default) means all cores.
    /// Results do not depend on it. Threads are started here or by prepare,
    /// never while stepping.
    void setThreadCount(int threads);
    int threadCount() const;

    /// Hands over a freshly built mesh grid (the view builds it before prepare).
    void setMeshGrid(std::unique_ptr<MeshGrid> grid);

    // ---- Model parameters (stored in document files) ----
    int shape = RoomShape::kRectangle; // RoomShape
    bool waveActive = true;
    double wave = 126573.98;         // c², m²/s²
    bool dispersionActive = false;
    double dispersion = 0.0087;      // m⁴/s²
    bool damping1Active = false;
    double damping1 = 2.5;           // 1/s
    bool damping3Active = false;
    double damping3 = 0.01;          // m²/s
    double sizeX = 6.0;              // m
    double sizeY = 6.0;              // m
    double radius = 0.5;             // m
    int minOrderX = 0;
    int maxOrderX = 512;
    int minOrderY = 0;
    int maxOrderY = 512;
    int maxHarmonics = 999999;
    int harmonicsChoice = HarmonicsChoice::kByFrequency;
    double sampleRate = 22050.0;     // calculated frames per second
    double cutoffFrequency = 0.4999 * 22050.0; // Hz
    int downsample = 1;              // calculated frames per displayed frame
    double amplification = 1.0;
    int discretization = Discretization::kImpulseInvariant;
    int excitationCount = 1;
    int excitationCapacity = 50;
    int outputCount = 0;
    int outputCapacity = 150;
    double reflectionLeft = 1.0;     // wall x1 = 0
    double reflectionRight = 1.0;    // wall x1 = sizeX
    double reflectionTop = 1.0;      // wall x2 = 0
    double reflectionBottom = 1.0;   // wall x2 = sizeY
    double adjust = 0.5;             // bilinear wall coupling parameter
    /// WallModel: reflection factors fed back from the walls, or absorption
    /// coefficients as extra decay of each harmonic (the reflection factors
    /// are then not used, nor the absorption coefficients otherwise).
    int wallModel = WallModel::kReflection;
    WallAbsorption absorptionLeft;       // wall x1 = 0 (a leg of the triangle)
    WallAbsorption absorptionRight;      // wall x1 = sizeX
    WallAbsorption absorptionTop;        // wall x2 = 0
    WallAbsorption absorptionBottom;     // wall x2 = sizeY (a leg of the triangle)
    WallAbsorption absorptionHypotenuse; // the triangle's wall x1/sizeX = x2/sizeY
    WallAbsorption absorptionRim;        // the circle's wall
    int absorptionAccuracy = AbsorptionAccuracy::kFirstOrder;
    int orderLimitX = 1000;
    int orderLimitY = 1000;
    int meshVertexCount = 1;

    // ---- Derived and diagnostic fields ----
    double maxSize = 6.0;            // m
    double samplePeriod = 1.0 / 22050.0; // s
    int harmonicCount = 0;
    double lowestFrequency = 1e30;   // Hz
    double highestFrequency = 0.0;   // Hz
    double weightSum = 0.0;
    double excitationScale = 0.0;
    /// Steps of the current run; a run never takes more than kMaxSteps.
    int sampleCounter = 0;
    bool excitationActive = false;
    bool wallFeedback = false;
    int meshColumns = 0;
    int meshRows = 0;
    int fieldColumns = 0;
    int fieldRows = 0;

    // ---- Prepared state ----
    std::vector<Harmonic> harmonics;
    std::vector<double> state;
    std::vector<double> previousState;
    std::vector<double> coefA1;
    std::vector<double> coefA2;
    std::vector<double> coefB;
    std::vector<double> input;
    std::vector<double> previousInput;
    std::vector<std::vector<double>> excitationWeights; // one per excitation in use
    std::vector<std::vector<double>> outputWeights;     // one per output in use

    // Wall coupling of rectangle and triangle: 1000 entries each, allocated
    // on first need and kept for the model's life.
    int wallOrdersX = 0;
    int wallOrdersY = 0;
    std::vector<double> wallSumLeft, wallSumRight, wallSumTop, wallSumBottom;
    std::vector<double> wallFeedLeft, wallFeedRight, wallFeedTop, wallFeedBottom;
    std::vector<double> wallCoefLeft, wallCoefRight, wallCoefTop, wallCoefBottom;

    // Transforms (rectangle and triangle: one 2-D plan; circle: ring plans).
    FftwRealBuffer fieldIn;
    FftwRealBuffer fieldOut;
    FftwPlan fieldPlan;
    const int* ringLengths = nullptr; // borrowed from the mesh grid
    int ringPlanCount = 0;
    FftwComplexBuffer ringIn;
    FftwComplexBuffer ringOut;
    std::vector<FftwPlan> ringPlans;

    std::unique_ptr<MeshGrid> meshGrid;

    std::vector<Excitation> excitations; // excitationCapacity records
    std::vector<OutputPoint> outputs;    // outputCapacity records

    // ---- Run options (neither copied nor stored) ----
    /// Run the straightforward code: per-sample step, the harmonics choice
    /// by a scan of all rows.
    bool referenceKernels = false;
    /// Instruction set of the fast kernels: -1 the best the processor has,
    /// 0 baseline x86-64, 1 AVX2 with FMA, 2 AVX-512. Read by prepare.
    int kernelLevel = -1;
    /// Steps (or blocks) with fewer resonator updates than this run on the
    /// calling thread alone.
    long long minimumParallelWork = 1 << 16;

    /// Number of resonators R of the prepared model.
    int resonatorCount() const { return static_cast<int>(state.size()); }

    /// First resonator of the block that output points read: 0, or for a
    /// circle with outputs the extra ring-free block after the P ring blocks.
    int outputBlockStart = 0;

private:
    // ---- Resonators and time step ----
    // The arrays the fast step works on, with the reason when it cannot.
    StepArrays stepArrays();
    bool wallArraysReady() const;
    struct ReflectionFactors {
        double left, right, top, bottom;
    };
    // The factors the wall coupling runs with: all 1 for absorbing walls.
    ReflectionFactors reflectionFactors() const;
    void prepareWallArrays();
    // The wall coupling a rectangle or triangle runs with (prepare's rule).
    void computeWallCoupling();
    int excitationArrayCount(const double* inputs) const;
    bool anyExcitationDelivering(int count) const;
    void addExcitationInputs(const double* inputs, int count, int resonators);
    void accumulateWallSums(int harmonic);
    wallfeeds::Walls wallArrays();
    void computeImpulseInvariantWallFeed();
    void computeBilinearWallFeed();
    void stepReferenceFrame(const double* inputs, bool delivering);
    void feedWallsToInputs(int count);
    void deliverOutputs(int count);

    // ---- Excitation and output coupling ----
    int excitationsInUse() const;
    int outputsInUse() const;
    double pointFactor(const Harmonic& h, double x, double y, bool symmetric) const;
    double rectangularSpatialFactor(const Excitation& e, const Harmonic& h, bool symmetric) const;
    double rectangularOutputWeight(const OutputPoint& o, const Harmonic& h) const;
    double circularOutputWeight(const OutputPoint& o, const Harmonic& h) const;
    void initRectangularBank(bool symmetric);
    // Excitation weights (times inputScale) and output weights of one harmonic.
    void writeRectangularWeights(size_t h, const Harmonic& harmonic, bool symmetric, double inputScale);
    void initCircularResonator(int resonator, const Harmonic& harmonic, double ringFactor);
    // Initial value and excitation weights (one per excitation in use) of a
    // circular resonator whose ring factor is `ringFactor`.
    double circularResonatorValues(const Harmonic& harmonic, double ringFactor, double* weights) const;
    // Jm(k·ringRadius) of a circular harmonic, 0 beyond the Bessel tables.
    static double circularRingFactor(const Harmonic& harmonic, double ringRadius);
    int setUpCircularOutputs();

    // ---- Field synthesis ----
    void synthesizeGrid();
    void synthesizeRings();

    void releasePrepared();
    void releaseResonators();
    int allocateResonators(int resonators);
    // Last part of prepare: transform buffers and plans; -1 when they cannot be made.
    int setUpFieldTransform();
    int setUpRingTransforms();

    // Made with the transforms at the end of prepare.
    SynthesisTables synthesisTables;

    std::unique_ptr<StepEngine> stepEngine;
    int requestedThreads = 0;
};
