// Absorbing walls as extra decay of each harmonic. A locally reacting wall
// of admittance β takes energy out of a mode in proportion to the mode's
// square on the wall: to first order its damping term grows by
// c·β·∫_wall ψ² / ∫_room ψ², and the mode keeps its shape. For every oblique
// mode that ratio is twice the wall's length over the area, so the room
// decays at the two-dimensional Eyring rate whatever the cut-off frequency.

#include "WallAbsorption.h"

#include "Harmonic.h"
#include "ModelCodes.h"
#include "SimulationModel.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

double WallAbsorption::at(double frequency) const
{
    if (!banded)
        return alpha[0];
    if (!(frequency > kBandCentres.front()))
        return alpha.front();
    if (frequency >= kBandCentres.back())
        return alpha.back();
    // Octave bands: one step of log2 from one centre to the next.
    const double position = std::log2(frequency / kBandCentres.front());
    const int band = std::min(static_cast<int>(position), kBands - 2);
    const double fraction = position - band;
    return alpha[static_cast<size_t>(band)] * (1.0 - fraction) + alpha[static_cast<size_t>(band) + 1] * fraction;
}

bool WallAbsorption::rigid() const
{
    if (!banded)
        return alpha[0] == 0.0;
    return std::all_of(alpha.begin(), alpha.end(), [](double a) { return a == 0.0; });
}

void WallAbsorption::setUniform(double value)
{
    alpha.fill(value);
    banded = false;
}

namespace wallabsorption {

namespace {

constexpr double kPi = 3.14159265358979323846;

// 1 for order 0, 2 above: the cosine's square integrates to L/ε over [0, L].
double epsilon(int order)
{
    return order == 0 ? 1.0 : 2.0;
}

double speedOfSound(const SimulationModel& model)
{
    return std::sqrt(std::max(model.wave, 0.0));
}

} // namespace

double admittance(double alpha)
{
    return -std::log1p(-alpha) / (2.0 * kPi);
}

double harmonicDamping(const SimulationModel& model, const Harmonic& harmonic, double frequency)
{
    if (model.wallModel != WallModel::kAbsorption)
        return 0.0;
    const double c = speedOfSound(model);
    const auto beta = [frequency](const WallAbsorption& wall) { return admittance(wall.at(frequency)); };
    const double X = model.sizeX;
    const double Y = model.sizeY;
    const int m = harmonic.m;
    const int n = harmonic.n;

    switch (model.shape) {
    case RoomShape::kRectangle:
        // cos(nπx1/X)·cos(mπx2/Y): the walls x1 = 0 and x1 = X see ε_n/X.
        return c * ((beta(model.absorptionLeft) + beta(model.absorptionRight)) * epsilon(n) / X
                    + (beta(model.absorptionTop) + beta(model.absorptionBottom)) * epsilon(m) / Y);
    case RoomShape::kTriangle: {
        // The symmetric sum of two rectangle modes on the half x1/X ≤ x2/Y:
        // legs x1 = 0 (left) and x2 = Y (bottom), hypotenuse x1/X = x2/Y.
        // A diagonal mode (m = n) is twice one cosine product, which changes
        // both weights; the constant mode is 2 everywhere.
        const double legs = m != n ? epsilon(m) + epsilon(n) : 2.0 * epsilon(n);
        const double diagonal = m != n ? 4.0 : (n == 0 ? 2.0 : 3.0);
        return c * (beta(model.absorptionLeft) * legs / X + beta(model.absorptionBottom) * legs / Y
                    + beta(model.absorptionHypotenuse) * diagonal * std::hypot(X, Y) / (X * Y));
    }
    case RoomShape::kCircle:
        // The circle's modes vanish at the rim, so the perturbation of the
        // mode says nothing; every mode takes the Eyring rate 2c·ζ/a with
        // ζ = −ln(1 − α)/π = 2β.
        return 4.0 * c * beta(model.absorptionRim) / model.radius;
    default:
        return 0.0;
    }
}

Decay exactRectangleDecay(const SimulationModel& model, const Harmonic& harmonic, double frequency)
{
    using Complex = std::complex<double>;
    Decay decay;
    const double c = speedOfSound(model);
    // The constant harmonic has no wave number to continue from.
    if (model.shape != RoomShape::kRectangle || (harmonic.m == 0 && harmonic.n == 0) || !(c > 0.0))
        return decay;
    const double X = model.sizeX;
    const double Y = model.sizeY;
    const double left = admittance(model.absorptionLeft.at(frequency));
    const double right = admittance(model.absorptionRight.at(frequency));
    const double top = admittance(model.absorptionTop.at(frequency));
    const double bottom = admittance(model.absorptionBottom.at(frequency));

    // One wall pair's equation, divided by cos(kL) and multiplied by
    // cos(kL)/k so that it stays regular where k passes 0.
    const auto pair = [](Complex k, Complex q, double L, double b1, double b2) {
        const Complex kl = k * L;
        const Complex sinc = std::abs(kl) < 1e-6 ? L * (1.0 - kl * kl / 6.0) : std::sin(kl) / k;
        return sinc * (k * k - b1 * b2 * q * q) - (b1 + b2) * q * std::cos(kl);
    };
    // q = s/c with s = i·c·K, K² = k_x² + k_y²: a decaying oscillation has
    // K in the first quadrant, where the principal root puts it.
    const auto qOf = [](Complex kx, Complex ky) { return Complex(0.0, 1.0) * std::sqrt(kx * kx + ky * ky); };

    Complex kx(harmonic.n * kPi / X, 0.0);
    Complex ky(harmonic.m * kPi / Y, 0.0);
    // An order 0 leaves its rigid root like √β, where Newton's method has
    // no slope: it starts from that root's leading term instead.
    constexpr int steps = 8;
    const Complex q0 = qOf(kx, ky);
    if (harmonic.n == 0)
        kx = std::sqrt((left + right) / steps * q0 / X);
    if (harmonic.m == 0)
        ky = std::sqrt((top + bottom) / steps * q0 / Y);
    for (int step = 1; step <= steps; ++step) {
        const double t = static_cast<double>(step) / steps;
        const double bl = t * left, br = t * right, bt = t * top, bb = t * bottom;
        const auto residual = [&](Complex x, Complex y, Complex& fx, Complex& fy) {
            const Complex q = qOf(x, y);
            fx = pair(x, q, X, bl, br);
            fy = pair(y, q, Y, bt, bb);
        };
        bool settled = false;
        for (int iteration = 0; iteration < 30 && !settled; ++iteration) {
            Complex fx, fy;
            residual(kx, ky, fx, fy);
            // The equations are analytic in both unknowns: a real step gives
            // the complex derivative.
            const double hx = 1e-7 * (1.0 + std::abs(kx));
            const double hy = 1e-7 * (1.0 + std::abs(ky));
            Complex fxx, fyx, fxy, fyy;
            residual(kx + hx, ky, fxx, fyx);
            residual(kx, ky + hy, fxy, fyy);
            const Complex a = (fxx - fx) / hx, b = (fxy - fx) / hy;
            const Complex cc = (fyx - fy) / hx, d = (fyy - fy) / hy;
            const Complex determinant = a * d - b * cc;
            if (std::abs(determinant) == 0.0 || !std::isfinite(std::abs(determinant)))
                return decay;
            const Complex dx = (d * fx - b * fy) / determinant;
            const Complex dy = (a * fy - cc * fx) / determinant;
            kx -= dx;
            ky -= dy;
            settled = std::abs(dx) + std::abs(dy) < 1e-11 * (1.0 + std::abs(kx) + std::abs(ky));
        }
        if (!settled)
            return decay;
    }
    const Complex s = c * qOf(kx, ky);
    if (!(s.real() <= 0.0) || !(s.imag() > 0.0))
        return decay;
    decay.sigma = s.real();
    decay.omega = s.imag();
    decay.found = true;
    return decay;
}

double eyringReverberationTime(const SimulationModel& model, double frequency)
{
    struct Wall {
        const WallAbsorption* absorption;
        double length;
    };
    std::array<Wall, 4> walls{};
    int count = 0;
    double area = 0.0;
    const double X = model.sizeX;
    const double Y = model.sizeY;
    switch (model.shape) {
    case RoomShape::kRectangle:
        walls = {Wall{&model.absorptionLeft, Y}, Wall{&model.absorptionRight, Y}, Wall{&model.absorptionTop, X},
                 Wall{&model.absorptionBottom, X}};
        count = 4;
        area = X * Y;
        break;
    case RoomShape::kTriangle:
        walls[0] = {&model.absorptionLeft, Y};
        walls[1] = {&model.absorptionBottom, X};
        walls[2] = {&model.absorptionHypotenuse, std::hypot(X, Y)};
        count = 3;
        area = 0.5 * X * Y;
        break;
    case RoomShape::kCircle:
        walls[0] = {&model.absorptionRim, 2.0 * kPi * model.radius};
        count = 1;
        area = kPi * model.radius * model.radius;
        break;
    default:
        return std::numeric_limits<double>::infinity();
    }
    double perimeter = 0.0;
    double absorbing = 0.0;
    for (int w = 0; w < count; ++w) {
        perimeter += walls[static_cast<size_t>(w)].length;
        absorbing += walls[static_cast<size_t>(w)].absorption->at(frequency) * walls[static_cast<size_t>(w)].length;
    }
    const double mean = perimeter > 0.0 ? absorbing / perimeter : 0.0;
    const double c = speedOfSound(model);
    if (!(mean > 0.0) || !(c > 0.0))
        return std::numeric_limits<double>::infinity();
    return 6.0 * std::log(10.0) * kPi * area / (c * perimeter * -std::log1p(-mean));
}

} // namespace wallabsorption
