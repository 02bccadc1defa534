#pragma once

#include <array>

class SimulationModel;
struct Harmonic;

/// The random-incidence absorption coefficient α of one wall, 0 (rigid) to
/// 0.95: one value for every frequency, or one per octave band as materials
/// are tabled.
struct WallAbsorption {
    static constexpr int kBands = 6;
    /// Centre frequencies of the bands, Hz.
    static constexpr std::array<double, kBands> kBandCentres = {125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0};
    static constexpr double kMaxAlpha = 0.95;

    std::array<double, kBands> alpha{}; // per band; only alpha[0] counts unless `banded`
    bool banded = false;

    /// α at `frequency` (Hz): linear in log-frequency between the band
    /// centres, held constant below the first and above the last.
    double at(double frequency) const;
    /// Every α that counts is 0.
    bool rigid() const;
    /// Sets one value for every frequency.
    void setUniform(double value);

    bool operator==(const WallAbsorption&) const = default;
};

namespace wallabsorption {

/// Normalised admittance β = −ln(1 − α)/(2π) of a locally reacting wall whose
/// random-incidence absorption in two dimensions is α.
double admittance(double alpha);

/// The decay the absorbing walls add to the damping term s of a harmonic
/// (1/s; σ = −s/2), by first-order perturbation of the rigid room's mode:
/// c·Σ_w β_w·∫_w ψ² / ∫_room ψ². `frequency` (Hz) picks α from the bands.
/// 0 unless the model's wall model is absorption.
double harmonicDamping(const SimulationModel& model, const Harmonic& harmonic, double frequency);

/// A harmonic's decay and frequency with absorbing walls.
struct Decay {
    double sigma = 0.0; // 1/s, ≤ 0
    double omega = 0.0; // rad/s
    bool found = false;
};

/// The exact decay and frequency of the rectangle's harmonic (m, n) with
/// locally reacting walls, without other damping: the complex eigenvalue
/// s = σ + iω of p = X(x1)·Y(x2)·e^(st), where each wall pair satisfies
/// tan(k·L)·(k² − β₁β₂q²) = (β₁ + β₂)·q·k with q = s/c and
/// k_x² + k_y² = −q². Solved by Newton's method, continued in β from the
/// rigid walls. Not found for the constant harmonic or when Newton's method
/// does not settle.
Decay exactRectangleDecay(const SimulationModel& model, const Harmonic& harmonic, double frequency);

/// Reverberation time T60 (s) that the two-dimensional Eyring formula
/// predicts at `frequency`: 6·ln10·π·S / (c·U·(−ln(1 − ᾱ))), ᾱ the mean α
/// of the walls weighted by their lengths. Infinite for rigid walls.
double eyringReverberationTime(const SimulationModel& model, double frequency);

} // namespace wallabsorption
