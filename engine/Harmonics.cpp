// Which harmonics a run uses, and their frequencies, decays and weights.

#include "BesselTables.h"
#include "Diagnostics.h"
#include "ModelCodes.h"
#include "SimulationModel.h"
#include "WallAbsorption.h"

#include <algorithm>
#include <cmath>

namespace {

using EngineMath::kPi;
using EngineMath::kTwoPi;
using EngineMath::kTwoPiShort;
constexpr double unreached = 1e30;

// Orders of rectangles and triangles run over 0 … 999.
constexpr int rectangularOrders = 1000;

// D(m, n) of the frequency test: D >= 0 oscillates with omega = sqrt(D)/2.
struct FrequencyTest {
    double wave;
    double dispersion;
    double damping1;
    double damping3;

    double operator()(double k2) const
    {
        const double s = damping1 + damping3 * k2;
        return 4.0 * wave * k2 + 4.0 * dispersion * k2 * k2 - s * s;
    }
};

} // namespace

int SimulationModel::computeHarmonics()
{
    if (!dispersionActive)
        dispersion = 0.0;
    if (!damping1Active)
        damping1 = 0.0;
    if (!damping3Active)
        damping3 = 0.0;

    const int orderBound = (shape == RoomShape::kCircle) ? besselTableSize : rectangularOrders;
    if (maxOrderX > orderBound - 1)
        maxOrderX = orderBound;
    if (maxOrderY > orderBound - 1)
        maxOrderY = orderBound;
    // Negative orders would index outside the wall and transform arrays;
    // orders past the bound would overflow while the rows are walked.
    minOrderX = std::clamp(minOrderX, 0, orderBound);
    minOrderY = std::clamp(minOrderY, 0, orderBound);

    long long upper = maxHarmonics;
    if (harmonicsChoice == HarmonicsChoice::kByOrder)
        upper = std::min<long long>(upper, static_cast<long long>(maxOrderX) * maxOrderY);
    // No choice can find more harmonics than there are order pairs, so a huge
    // maximum from a file costs no memory.
    const long long orderPairs = static_cast<long long>(orderBound) * orderBound;
    upper = std::clamp<long long>(upper, 0, orderPairs);
    const int limitCount = static_cast<int>(upper);

    harmonics = {};
    harmonics.reserve(static_cast<size_t>(limitCount));
    const auto append = [this](int m, int n) {
        Harmonic h;
        h.m = m;
        h.n = n;
        harmonics.push_back(h);
    };

    const FrequencyTest test{wave, dispersion, damping1, damping3};
    const int rounds = std::max(maxHarmonics, 0);

    if (shape == RoomShape::kRectangle || shape == RoomShape::kTriangle) {
        // Rows whose orders are used up carry the key `unreached`; a limit
        // below it (also for a cut-off that is not a number) keeps every
        // choice inside the order range.
        const double wanted = 157.91367040840274 * cutoffFrequency * cutoffFrequency;
        const double limit = wanted < 0.5 * unreached ? wanted : 0.5 * unreached;
        const auto testAt = [&](int m, int n) {
            const double kx = n * kPi / sizeX;
            const double ky = m * kPi / sizeY;
            return test(kx * kx + ky * ky);
        };

        if (harmonicsChoice == HarmonicsChoice::kByFrequency || harmonicsChoice == HarmonicsChoice::kByAmplitude) {
            std::vector<double> key(rectangularOrders);
            std::vector<int> next(rectangularOrders);
            for (int m = 0; m < rectangularOrders; ++m) {
                key[m] = unreached;
                next[m] = rectangularOrders - 1;
                for (int n = 0; n < rectangularOrders - 1; ++n) {
                    const double d = testAt(m, n);
                    if (d >= 0.0) {
                        key[m] = d;
                        next[m] = n;
                        break;
                    }
                }
            }
            if (referenceKernels) {
                for (int round = 0; round < rounds && static_cast<int>(harmonics.size()) < limitCount; ++round) {
                    int best = 0;
                    for (int m = 1; m < rectangularOrders; ++m) {
                        if (key[m] > 0.0 && key[m] < key[best])
                            best = m;
                    }
                    if (key[best] >= limit)
                        break;
                    append(best, next[best]);
                    next[best] += 1;
                    key[best] = next[best] >= rectangularOrders ? unreached : testAt(best, next[best]);
                }
            } else {
                // The scan above takes row 0 while its key is not above 0, and
                // otherwise the smallest key above 0, the lowest row among
                // equal keys. A heap of the rows with keys above 0, ordered by
                // (key, row), finds the same row. Only the chosen row's key
                // changes, so a row leaves the heap for good once its key is
                // not above 0 (row 0 is then taken without the heap).
                const auto later = [&key](int a, int b) { return key[a] > key[b] || (key[a] == key[b] && a > b); };
                std::vector<int> heap;
                heap.reserve(rectangularOrders);
                for (int m = 0; m < rectangularOrders; ++m) {
                    if (key[m] > 0.0)
                        heap.push_back(m);
                }
                std::make_heap(heap.begin(), heap.end(), later);
                for (int round = 0; round < rounds && static_cast<int>(harmonics.size()) < limitCount; ++round) {
                    const bool fromHeap = key[0] > 0.0;
                    const int best = fromHeap ? heap.front() : 0;
                    if (key[best] >= limit)
                        break;
                    if (fromHeap) {
                        std::pop_heap(heap.begin(), heap.end(), later);
                        heap.pop_back();
                    }
                    append(best, next[best]);
                    next[best] += 1;
                    key[best] = next[best] >= rectangularOrders ? unreached : testAt(best, next[best]);
                    if (key[best] > 0.0) {
                        heap.push_back(best);
                        std::push_heap(heap.begin(), heap.end(), later);
                    }
                }
            }
        } else if (harmonicsChoice == HarmonicsChoice::kByOrder) {
            int m = minOrderY;
            int n = minOrderX;
            while (static_cast<int>(harmonics.size()) < limitCount) {
                if (n >= maxOrderX) {
                    ++m;
                    n = minOrderX;
                    if (m >= maxOrderY)
                        break;
                    continue;
                }
                if (testAt(m, n) <= limit) {
                    append(m, n);
                    ++n;
                } else {
                    if (n == minOrderX)
                        break;
                    ++m;
                    n = minOrderX;
                    if (m >= maxOrderY)
                        break;
                }
            }
        }
    } else if (shape == RoomShape::kCircle) {
        // As above: nothing beyond the Bessel tables is chosen.
        const double wanted = 157.91367 * cutoffFrequency * cutoffFrequency;
        const double limit = wanted < 0.5 * unreached ? wanted : 0.5 * unreached;
        const auto testAt = [&](int m, int n) {
            const double k = besselZeros[m][n] / radius;
            return test(k * k);
        };

        if (harmonicsChoice == HarmonicsChoice::kByFrequency) {
            std::vector<double> key(besselTableSize);
            std::vector<int> next(besselTableSize, 0);
            for (int m = 0; m < besselTableSize; ++m)
                key[m] = testAt(m, 0);
            for (int round = 0; round < rounds && static_cast<int>(harmonics.size()) < limitCount; ++round) {
                int best = 0;
                for (int m = 1; m < besselTableSize; ++m) {
                    if (key[m] < key[best])
                        best = m;
                }
                if (key[best] > limit)
                    break;
                append(best, next[best]);
                next[best] += 1;
                key[best] = next[best] >= besselTableSize ? unreached : testAt(best, next[best]);
            }
        } else if (harmonicsChoice == HarmonicsChoice::kByAmplitude) {
            std::vector<Harmonic> candidates(static_cast<size_t>(besselTableSize * besselTableSize));
            for (int m = 0; m < besselTableSize; ++m) {
                for (int n = 0; n < besselTableSize; ++n) {
                    candidates[m * besselTableSize + n].m = m;
                    candidates[m * besselTableSize + n].n = n;
                }
            }
            computeCircularFrequencies(static_cast<int>(candidates.size()), candidates.data());
            const double omegaLimit = kTwoPiShort * cutoffFrequency;
            if (referenceKernels) {
                for (int round = 0; round < rounds && static_cast<int>(harmonics.size()) < limitCount; ++round) {
                    size_t best = 0;
                    for (size_t i = 1; i < candidates.size(); ++i) {
                        if (candidates[i].omega < omegaLimit
                            && std::fabs(candidates[i].weight) > std::fabs(candidates[best].weight))
                            best = i;
                    }
                    if (!(std::fabs(candidates[best].weight) > 0.0))
                        break;
                    append(candidates[best].m, candidates[best].n);
                    candidates[best].weight = 0.0;
                }
            } else {
                // The scan above starts every round at candidate 0 whatever its
                // frequency; a later candidate below the limit replaces it only
                // with a strictly larger |weight|. The candidates below the
                // limit sorted by |weight| (stable: earlier first among equals)
                // give the same choices one after the other.
                std::vector<int> order;
                for (size_t i = 1; i < candidates.size(); ++i) {
                    if (candidates[i].omega < omegaLimit && std::fabs(candidates[i].weight) > 0.0)
                        order.push_back(static_cast<int>(i));
                }
                std::stable_sort(order.begin(), order.end(), [&candidates](int a, int b) {
                    return std::fabs(candidates[static_cast<size_t>(a)].weight)
                        > std::fabs(candidates[static_cast<size_t>(b)].weight);
                });
                size_t next = 0;
                for (int round = 0; round < rounds && static_cast<int>(harmonics.size()) < limitCount; ++round) {
                    const double first = std::fabs(candidates[0].weight);
                    const bool fromOrder = next < order.size()
                        && std::fabs(candidates[static_cast<size_t>(order[next])].weight) > first;
                    const size_t best = fromOrder ? static_cast<size_t>(order[next]) : 0;
                    if (!(std::fabs(candidates[best].weight) > 0.0))
                        break;
                    append(candidates[best].m, candidates[best].n);
                    candidates[best].weight = 0.0;
                    if (fromOrder)
                        ++next;
                }
            }
        } else if (harmonicsChoice == HarmonicsChoice::kByOrder && maxOrderY > 0) {
            int m = 0;
            int n = 0;
            while (static_cast<int>(harmonics.size()) < limitCount) {
                if (n >= maxOrderX) {
                    ++m;
                    n = 0;
                    if (m >= maxOrderY)
                        break;
                    continue;
                }
                if (testAt(m, n) <= limit) {
                    append(m, n);
                    ++n;
                } else {
                    if (n == 0)
                        break;
                    ++m;
                    n = 0;
                    if (m >= maxOrderY)
                        break;
                }
            }
        }
    }

    harmonicCount = static_cast<int>(harmonics.size());
    Diagnostics::print("Total number of Harmonics: %d\n", harmonicCount);
    return 0;
}

SimulationModel::WallEffect SimulationModel::wallEffect(const Harmonic& harmonic, double k2) const
{
    if (wallModel != WallModel::kAbsorption)
        return {0.0, k2};
    // Bands are chosen by the harmonic's frequency without any damping.
    const double frequency = std::sqrt(std::max(wave * k2 + dispersion * k2 * k2, 0.0)) / kTwoPi;
    if (absorptionAccuracy == AbsorptionAccuracy::kExact && shape == RoomShape::kRectangle) {
        // The exact eigenvalue s = σ + iω of the walls: the damping term
        // −2σ and the wave number |s|/c give back σ and ω when nothing else damps.
        const wallabsorption::Decay exact = wallabsorption::exactRectangleDecay(*this, harmonic, frequency);
        // Strong walls raise a harmonic's frequency by a fraction of a
        // percent; it is held at the rigid room's so that the cut-off keeps
        // its meaning and no harmonic passes the sample rate's limit.
        if (exact.found && wave > 0.0) {
            const double omega2 = std::min(exact.omega * exact.omega, wave * k2);
            return {-2.0 * exact.sigma, (exact.sigma * exact.sigma + omega2) / wave};
        }
    }
    return {wallabsorption::harmonicDamping(*this, harmonic, frequency), k2};
}

SimulationModel::DampingTest SimulationModel::dampingTest(const Harmonic& h) const
{
    // Each form keeps its own order of operations: results are compared
    // bit for bit with earlier runs.
    if (shape == RoomShape::kCircle) {
        if (h.m < 0 || h.m >= besselTableSize || h.n < 0 || h.n >= besselTableSize)
            return {};
        const double k = besselZeros[h.m][h.n] / radius;
        const double s = damping1 + damping3 * k * k + wallEffect(h, k * k).damping;
        return {s, (dispersion * k * k + wave) * k * k * 4.0 - s * s};
    }
    const double kx = h.n * kPi / sizeX;
    const double ky = h.m * kPi / sizeY;
    const double k2 = kx * kx + ky * ky;
    const WallEffect wall = wallEffect(h, k2);
    const double s = damping1 + damping3 * k2 + wall.damping;
    return {s, 4.0 * wave * wall.waveK2 + 4.0 * dispersion * k2 * k2 - s * s};
}

void SimulationModel::computeRectangularFrequencies(int count, Harmonic* list)
{
    lowestFrequency = unreached;
    highestFrequency = 0.0;
    weightSum = 0.0;
    double lowest = unreached;
    double highest = 0.0;

    for (int i = 0; i < count; ++i) {
        Harmonic& h = list[i];
        const auto [s, d] = dampingTest(h);
        if (d >= 0.0) {
            h.omega = std::sqrt(d) / 2.0;
            h.sigma = -s / 2.0;
            h.weight = 1.0;
            lowest = std::min(lowest, h.omega);
            highest = std::max(highest, h.omega);
            weightSum += std::fabs(h.weight);
        } else {
            h.omega = 0.1;
            h.sigma = -1000.0;
            h.weight = 0.0;
        }
    }

    lowestFrequency = lowest / kTwoPi;
    highestFrequency = highest / kTwoPi;
    weightSum = weightSum / 10.0 * 4.0;
    Diagnostics::print("Maximum achieved frequency: %lf\n", highestFrequency);
}

void SimulationModel::computeCircularFrequencies(int count, Harmonic* list)
{
    lowestFrequency = unreached;
    highestFrequency = 0.0;
    weightSum = 0.0;
    double lowest = unreached;
    double highest = 0.0;

    for (int i = 0; i < count; ++i) {
        Harmonic& h = list[i];
        const auto [s, d] = dampingTest(h);
        // A harmonic that does not oscillate is kept silent, as the rectangle does.
        if (!(d > 0.0)) {
            h.omega = 0.1;
            h.sigma = -1000.0;
            h.weight = 0.0;
            continue;
        }
        h.omega = std::sqrt(d) / 2.0;
        h.sigma = -s / 2.0;
        h.weight = 1.0 / (h.omega * besselNorms[h.m][h.n]);
        lowest = std::min(lowest, h.omega);
        highest = std::max(highest, h.omega);
        weightSum += std::fabs(h.weight);
    }

    lowestFrequency = lowest / kTwoPiShort;
    highestFrequency = highest / kTwoPiShort;
    weightSum = weightSum / 10.0;
}
