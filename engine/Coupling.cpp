// Coupling of excitations and output points to the resonators: excitation
// weights, initial values of an initial hit, output weights, and the
// resonator coefficients that go with them.

#include "BesselTables.h"
#include "ModelCodes.h"
#include "SimulationModel.h"
#include "StepEngine.h"

#include <algorithm>
#include <cmath>

namespace {

using EngineMath::kPi;
using EngineMath::kTenthPi;

struct ImpulseInvariant {
    double a1;
    double a2;
    double b;
};

ImpulseInvariant impulseInvariant(const Harmonic& h, double T)
{
    const double decay = std::exp(h.sigma * T);
    const double cosine = std::cos(h.omega * T);
    return {2.0 * decay * cosine, -std::exp(2.0 * h.sigma * T), -decay * cosine};
}

struct Bilinear {
    double a1;
    double a2;
    double c; // the input's factor
};

Bilinear bilinear(const Harmonic& h, double T)
{
    const double poles = T * T * (h.sigma * h.sigma + h.omega * h.omega);
    const double c = 1.0 / (4.0 - 4.0 * h.sigma * T + poles);
    return {(8.0 - 2.0 * poles) * c, -(4.0 + 4.0 * h.sigma * T + poles) * c, c};
}

bool hasSource(const Excitation& e)
{
    return e.file || e.impulse || e.generator;
}

// Integral of a circular area profile against the harmonic, up to the point factor.
double areaProfile(const Excitation& e, const Harmonic& h, double sizeX, double sizeY)
{
    const double rho = e.circRadius;
    const double nx = h.n / sizeX;
    const double my = h.m / sizeY;
    const double kappa = std::sqrt(nx * nx + my * my);
    switch (e.circType) {
    case AreaProfile::kUniform:
        if (kappa == 0.0)
            return kPi * rho;
        return 2.0 * ::j1(kPi * rho * kappa) / kappa;
    case AreaProfile::kParaboloid:
        // A paraboloid of radius 0 has no extent: its limit is pi·rho/2 = 0.
        if (kappa == 0.0 || rho == 0.0)
            return kPi * rho / 2.0;
        // For a tiny disc the difference below cancels to rounding noise,
        // which the division then blows up; the limit holds to rounding there.
        if (kPi * rho * kappa < 1e-6)
            return kPi * rho / 2.0;
        return 4.0 * (2.0 * ::j1(kPi * rho * kappa) / (kappa * rho) - kPi * ::j0(kPi * rho * kappa))
            / (kappa * kappa * kPi * kPi * rho);
    default:
        return kappa;
    }
}

// sin(order·pi)/(pi·order), 1 for order 0: the mean of the cosine over the room.
double cosineMean(int order)
{
    if (order == 0)
        return 1.0;
    return std::sin(order * kPi) / (kPi * order);
}

} // namespace

int SimulationModel::excitationsInUse() const
{
    return static_cast<int>(std::min(excitationWeights.size(), excitations.size()));
}

int SimulationModel::outputsInUse() const
{
    return static_cast<int>(std::min(outputWeights.size(), outputs.size()));
}

double SimulationModel::pointFactor(const Harmonic& h, double x, double y, bool symmetric) const
{
    const double kx = h.n * kTenthPi;
    const double ky = h.m * kTenthPi;
    double factor = std::cos(x * kx) * std::cos(y * ky);
    if (symmetric)
        factor += std::cos(y * kx) * std::cos(x * ky);
    return factor;
}

double SimulationModel::rectangularSpatialFactor(const Excitation& e, const Harmonic& h, bool symmetric) const
{
    double factor = 0.0;
    if (e.point)
        factor += pointFactor(h, e.x, e.y, symmetric);
    if (e.circ)
        factor += pointFactor(h, e.x, e.y, symmetric) * areaProfile(e, h, sizeX, sizeY) * 7.0;
    if (e.area)
        factor += sizeX * sizeY * cosineMean(h.n) * cosineMean(h.m);
    return factor;
}

double SimulationModel::rectangularOutputWeight(const OutputPoint& o, const Harmonic& h) const
{
    // Same factors as the drawn field: orders above 0 count twice in the
    // cosine series.
    double f = 4.0;
    if (h.n == 0)
        f *= 0.5;
    if (h.m == 0)
        f *= 0.5;
    const double kx = h.n * kTenthPi;
    const double ky = h.m * kTenthPi;
    switch (o.physics) {
    case OutputPhysics::kPressure: return f * std::cos(kx * o.x) * std::cos(ky * o.y);
    case OutputPhysics::kVelocityX: return f * (kPi * h.n / sizeX) * std::sin(kx * o.x) * std::cos(ky * o.y);
    case OutputPhysics::kVelocityY: return f * (kPi * h.m / sizeY) * std::cos(kx * o.x) * std::sin(ky * o.y);
    default: return 0.0;
    }
}

void SimulationModel::writeRectangularWeights(size_t h, const Harmonic& harmonic, bool symmetric, double inputScale)
{
    const double W = harmonic.weight;
    const double S = excitationScale;
    const int excitationArrays = excitationsInUse();
    for (int e = 0; e < excitationArrays; ++e) {
        const Excitation& excitation = excitations[static_cast<size_t>(e)];
        excitationWeights[static_cast<size_t>(e)][h] =
            hasSource(excitation) ? rectangularSpatialFactor(excitation, harmonic, symmetric) * W * S * inputScale : 0.0;
    }
    const int outputArrays = outputsInUse();
    for (int o = 0; o < outputArrays; ++o)
        outputWeights[static_cast<size_t>(o)][h] = rectangularOutputWeight(outputs[static_cast<size_t>(o)], harmonic);
}

void SimulationModel::initRectangularBank(bool symmetric)
{
    const int count = std::min(harmonicCount, resonatorCount());
    const int excitationArrays = excitationsInUse();
    const double S = excitationScale;
    const double T = samplePeriod;
    outputBlockStart = 0;

    for (int i = 0; i < count; ++i) {
        const size_t h = static_cast<size_t>(i);
        const Harmonic& harmonic = harmonics[h];
        const double W = harmonic.weight;
        const double cosine = std::cos(harmonic.omega * T);
        state[h] = 0.0;
        previousState[h] = 0.0;

        for (int e = 0; e < excitationArrays; ++e) {
            const Excitation& excitation = excitations[static_cast<size_t>(e)];
            if (!excitation.initial)
                continue;
            const double t = pointFactor(harmonic, excitation.x, excitation.y, symmetric) * W * S;
            const int pointHits = (excitation.point ? 1 : 0) + (excitation.circ ? 1 : 0);
            for (int hit = 0; hit < pointHits; ++hit) {
                previousState[h] += t;
                state[h] += cosine * t;
            }
            if (excitation.area && (harmonic.n & 1) && (harmonic.m & 1))
                state[h] += std::sin(harmonic.omega * T) * std::exp(harmonic.sigma * T) * 4.0
                    / (kPi * kPi * harmonic.n * harmonic.m) * W * S;
        }

        const ImpulseInvariant c = impulseInvariant(harmonic, T);
        coefA1[h] = c.a1;
        coefA2[h] = c.a2;
        coefB[h] = c.b;

        writeRectangularWeights(h, harmonic, symmetric, 1.0);
    }
}

void SimulationModel::initRectangularImpulseInvariant()
{
    initRectangularBank(false);
}

void SimulationModel::initTriangular()
{
    // The triangle's modes are the symmetric sums of two rectangle modes.
    initRectangularBank(true);
}

void SimulationModel::initRectangularBilinear()
{
    const int count = std::min(harmonicCount, resonatorCount());
    const int excitationArrays = excitationsInUse();
    const double S = excitationScale;
    const double T = samplePeriod;
    outputBlockStart = 0;

    for (int i = 0; i < count; ++i) {
        const size_t h = static_cast<size_t>(i);
        const Harmonic& harmonic = harmonics[h];
        const double W = harmonic.weight;
        const auto [a1, a2, c] = bilinear(harmonic, T);
        state[h] = 0.0;
        previousState[h] = 0.0;

        for (int e = 0; e < excitationArrays; ++e) {
            const Excitation& excitation = excitations[static_cast<size_t>(e)];
            if (!excitation.initial)
                continue;
            // Every shape of an initial hit acts as a point here.
            const double t = pointFactor(harmonic, excitation.x, excitation.y, false) * W * S;
            const int hits = (excitation.point ? 1 : 0) + (excitation.circ ? 1 : 0) + (excitation.area ? 1 : 0);
            for (int hit = 0; hit < hits; ++hit) {
                previousState[h] += a1 * c * t;
                state[h] += (a1 * a1 + a2 - 1.0) * c * t;
            }
        }

        coefA1[h] = a1;
        coefA2[h] = a2;
        coefB[h] = c;

        writeRectangularWeights(h, harmonic, false, c);
    }
}

double SimulationModel::circularResonatorValues(const Harmonic& harmonic, double ringFactor, double* weights) const
{
    const bool tabled = harmonic.m >= 0 && harmonic.m < besselTableSize && harmonic.n >= 0 && harmonic.n < besselTableSize;
    const double k = tabled ? besselZeros[harmonic.m][harmonic.n] / 10.0 : 0.0;
    const double T = samplePeriod;
    // Impulse response of the cosine recursion, sampled one step in.
    const double onset = std::exp(harmonic.sigma * T) * std::sin(harmonic.omega * T) * harmonic.weight * excitationScale;
    const double base = tabled ? onset * ringFactor : 0.0;

    double initial = 0.0;
    const int excitationArrays = excitationsInUse();
    for (int e = 0; e < excitationArrays; ++e) {
        const Excitation& excitation = excitations[static_cast<size_t>(e)];
        const double positional = std::cos(harmonic.m * excitation.phase) * ::jn(harmonic.m, k * excitation.radius);
        if (excitation.initial)
            initial += base * positional;
        if (excitation.area)
            initial += base;
        weights[e] = hasSource(excitation) ? base * positional : 0.0;
    }
    return initial;
}

double SimulationModel::circularRingFactor(const Harmonic& harmonic, double ringRadius)
{
    const bool tabled = harmonic.m >= 0 && harmonic.m < besselTableSize && harmonic.n >= 0 && harmonic.n < besselTableSize;
    if (!tabled)
        return 0.0;
    return ::jn(harmonic.m, besselZeros[harmonic.m][harmonic.n] / 10.0 * ringRadius);
}

void SimulationModel::initCircularResonator(int resonator, const Harmonic& harmonic, double ringFactor)
{
    const size_t r = static_cast<size_t>(resonator);
    const int excitationArrays = excitationsInUse();
    // At most a few excitations: their weights pass through a small buffer.
    double buffer[16];
    std::vector<double> many;
    double* weights = buffer;
    if (excitationArrays > 16) {
        many.resize(static_cast<size_t>(excitationArrays));
        weights = many.data();
    }
    state[r] = circularResonatorValues(harmonic, ringFactor, weights);
    previousState[r] = 0.0;
    for (int e = 0; e < excitationArrays; ++e)
        excitationWeights[static_cast<size_t>(e)][r] = weights[e];

    const ImpulseInvariant c = impulseInvariant(harmonic, samplePeriod);
    coefA1[r] = c.a1;
    coefA2[r] = c.a2;
    coefB[r] = c.b;
}

int SimulationModel::initCircularRing(double ringRadius, int block)
{
    const int count = std::min(harmonicCount, static_cast<int>(harmonics.size()));
    if (block < 0 || static_cast<long long>(block + 1) * count > resonatorCount())
        return count;
    outputBlockStart = 0;
    for (int h = 0; h < count; ++h) {
        const Harmonic& harmonic = harmonics[static_cast<size_t>(h)];
        const bool tabled = harmonic.m >= 0 && harmonic.m < besselTableSize && harmonic.n >= 0 && harmonic.n < besselTableSize;
        const double k = tabled ? besselZeros[harmonic.m][harmonic.n] / 10.0 : 0.0;
        initCircularResonator(block * count + h, harmonic, ::jn(harmonic.m, k * ringRadius));
    }
    return count;
}

double SimulationModel::circularOutputWeight(const OutputPoint& o, const Harmonic& h) const
{
    if (h.m < 0 || h.m >= besselTableSize || h.n < 0 || h.n >= besselTableSize)
        return 0.0;
    const int m = h.m;
    const double zero = besselZeros[m][h.n];
    const double z = zero / 10.0 * o.radius;
    const double jm = ::jn(m, z);
    if (o.physics == OutputPhysics::kPressure)
        return jm * std::cos(m * o.phase);
    if (o.physics != OutputPhysics::kVelocityX && o.physics != OutputPhysics::kVelocityY)
        return 0.0;

    // Particle velocity: minus the gradient of the mode in metres, as for
    // the rectangle, split into its x1 and x2 components.
    const double K = radius > 0.0 ? zero / radius : 0.0;
    const double derivative = m == 0 ? -::j1(z) : 0.5 * (::jn(m - 1, z) - ::jn(m + 1, z));
    // J_m(z)/z, with its limit at the centre (1/2 for m = 1, 0 above).
    const double jmOverZ = z != 0.0 ? jm / z : (m == 1 ? 0.5 : 0.0);
    const double radial = K * derivative * std::cos(m * o.phase);
    const double angular = K * m * jmOverZ * std::sin(m * o.phase);
    if (o.physics == OutputPhysics::kVelocityX)
        return -(radial * std::cos(o.phase) + angular * std::sin(o.phase));
    return -(radial * std::sin(o.phase) - angular * std::cos(o.phase));
}

int SimulationModel::setUpCircularOutputs()
{
    // Every ring holds J_m(k·rho) times the same value, and that factor
    // vanishes on the centre ring for m >= 1 and on the wall ring for all
    // harmonics. Outputs therefore read an extra block with factor 1 that is
    // simulated alongside the rings but not drawn.
    outputBlockStart = 0;
    const int count = std::min(harmonicCount, static_cast<int>(harmonics.size()));
    const int outputArrays = outputsInUse();
    if (outputArrays == 0 || count == 0 || !meshGrid)
        return 0;
    const long long rings = meshGrid->rows;
    const long long resonators = resonatorCount();
    if (resonators == rings * count) {
        const size_t grown = static_cast<size_t>(resonators + count);
        for (std::vector<double>* bank : {&state, &previousState, &coefA1, &coefA2, &coefB, &input, &previousInput})
            bank->resize(grown, 0.0);
        for (std::vector<double>& weights : excitationWeights)
            weights.resize(grown, 0.0);
        for (std::vector<double>& weights : outputWeights)
            weights.resize(grown, 0.0);
    } else if (resonators != (rings + 1) * count) {
        return 0;
    }

    const int start = static_cast<int>(rings * count);
    for (int h = 0; h < count; ++h) {
        const Harmonic& harmonic = harmonics[static_cast<size_t>(h)];
        initCircularResonator(start + h, harmonic, 1.0);
        for (int o = 0; o < outputArrays; ++o)
            outputWeights[static_cast<size_t>(o)][static_cast<size_t>(start + h)] =
                circularOutputWeight(outputs[static_cast<size_t>(o)], harmonic);
    }
    outputBlockStart = start;
    return 0;
}

void SimulationModel::updateWallDamping()
{
    const int count = std::min(harmonicCount, static_cast<int>(harmonics.size()));
    const int resonators = resonatorCount();
    if (count <= 0 || resonators < count)
        return;
    const bool rectangular = shape == RoomShape::kRectangle || shape == RoomShape::kTriangle;
    if (!rectangular && shape != RoomShape::kCircle)
        return;
    // Only the decays change: the weights, the excitation scale and the
    // silence of the harmonics that did not oscillate stay as the run began.
    for (int i = 0; i < count; ++i) {
        Harmonic& h = harmonics[static_cast<size_t>(i)];
        if (h.weight == 0.0)
            continue;
        // The same test as the frequencies of a new run, so that the decays
        // equal those a run started with these walls would have.
        const auto [s, d] = dampingTest(h);
        if (d >= 0.0) {
            h.omega = std::sqrt(d) / 2.0;
            h.sigma = -s / 2.0;
        }
    }
    // A circle's rings and its ring-free block repeat the harmonics' order.
    const bool bilinearBank = shape == RoomShape::kRectangle && discretization != Discretization::kImpulseInvariant;
    for (int r = 0; r < resonators; ++r) {
        const size_t i = static_cast<size_t>(r);
        const Harmonic& h = harmonics[static_cast<size_t>(r % count)];
        if (bilinearBank) {
            const Bilinear b = bilinear(h, samplePeriod);
            coefA1[i] = b.a1;
            coefA2[i] = b.a2;
            coefB[i] = b.c;
        } else {
            const ImpulseInvariant c = impulseInvariant(h, samplePeriod);
            coefA1[i] = c.a1;
            coefA2[i] = c.a2;
            coefB[i] = c.b;
        }
    }
    if (stepEngine)
        stepEngine->refreshCoefficients(*this);
}
