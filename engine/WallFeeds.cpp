#include "WallFeeds.h"

namespace wallfeeds {

namespace {

inline double alternating(int order)
{
    return (order & 1) ? -1.0 : 1.0;
}

// Takes the mean out of `plain` and the alternating-sign mean out of
// `alternate` (first `count` entries).
void removeMeans(double* plain, double* alternate, int count)
{
    double mean = 0.0;
    double alternatingMean = 0.0;
    for (int i = 0; i < count; ++i) {
        mean += plain[i];
        alternatingMean += alternating(i) * alternate[i];
    }
    mean /= count;
    alternatingMean /= count;
    for (int i = 0; i < count; ++i) {
        plain[i] -= mean;
        alternate[i] -= alternating(i) * alternatingMean;
    }
}

// Both bilinear feeds start from the scaled wall sums and cleared feeds.
void scaleSumsAndClearFeeds(const Walls& w)
{
    for (int n = 0; n < w.ordersX; ++n) {
        w.sumTop[n] *= w.coefTop[n];
        w.sumBottom[n] *= w.coefBottom[n];
        w.feedTop[n] = 0.0;
        w.feedBottom[n] = 0.0;
    }
    for (int m = 0; m < w.ordersY; ++m) {
        w.sumLeft[m] *= w.coefLeft[m];
        w.sumRight[m] *= w.coefRight[m];
        w.feedLeft[m] = 0.0;
        w.feedRight[m] = 0.0;
    }
}

} // namespace

void impulseInvariant(const Walls& w)
{
    const int X = w.ordersX;
    const int Y = w.ordersY;
    if (X <= 0 || Y <= 0)
        return;
    for (int n = 0; n < X; ++n) {
        w.feedTop[n] = w.sumTop[n] * w.coefTop[n];
        w.feedBottom[n] = w.sumBottom[n] * w.coefBottom[n];
    }
    w.feedTop[0] *= 2.0;
    w.feedBottom[0] *= 2.0;
    for (int m = 0; m < Y; ++m) {
        w.feedLeft[m] = w.sumLeft[m] * w.coefLeft[m];
        w.feedRight[m] = w.sumRight[m] * w.coefRight[m];
    }
    w.feedLeft[0] *= 2.0;
    w.feedRight[0] *= 2.0;

    // Take out the mean so the corners are not fed twice.
    removeMeans(w.feedLeft, w.feedRight, Y);
    removeMeans(w.feedBottom, w.feedTop, X);
}

void bilinearDoubleLoop(const Walls& w)
{
    const int X = w.ordersX;
    const int Y = w.ordersY;
    scaleSumsAndClearFeeds(w);

    const double diagonalX = 3.0 * X - 2.0;
    const double diagonalY = 3.0 * Y - 2.0;
    for (int j = 0; j < Y; ++j) {
        double& FL = w.feedLeft[j];
        double& FR = w.feedRight[j];
        double& FT = w.feedTop[j];
        double& FB = w.feedBottom[j];
        const bool evenJ = (j & 1) == 0;
        for (int i = 0; i < X; ++i) {
            const double L = w.sumLeft[i];
            const double R = w.sumRight[i];
            const double Tp = w.sumTop[i];
            const double Bt = w.sumBottom[i];
            const bool evenI = (i & 1) == 0;
            const bool sameParity = evenI == evenJ;
            if (i == j) {
                FL += diagonalX * L;
                FR += diagonalX * R;
                FT += diagonalY * Tp;
                FB += diagonalY * Bt;
            } else if (sameParity) {
                FL -= 2.0 * L;
                FR -= 2.0 * R;
                FT -= 2.0 * Tp;
                FB -= 2.0 * Bt;
            } else {
                FL -= 2.0 * L;
                FR += 2.0 * R;
                FT -= 2.0 * Tp;
                FB += 2.0 * Bt;
            }
            if (evenI) {
                FL += -2.0 * R + Bt;
                FT += R - 2.0 * Bt;
            } else {
                FL += 2.0 * R - Bt;
                FT += -R + 2.0 * Bt;
            }
            if (evenJ) {
                FR += -2.0 * L + Tp;
                FB += L - 2.0 * Tp;
            } else {
                FR += 2.0 * L - Tp;
                FB += -L + 2.0 * Tp;
            }
            FL += Tp;
            FT += L;
            if (sameParity) {
                FR += Bt;
                FB += R;
            } else {
                FR -= Bt;
                FB -= R;
            }
            if (i == 0) {
                FL *= 2.0;
                FR *= 2.0;
            }
        }
        if (j == 0) {
            FT *= 2.0;
            FB *= 2.0;
        }
    }
}

void bilinearDirect(const Walls& w)
{
    // Summed over i, every row of the double loop's table is a term of i
    // alone, times the parity sign of j, plus the diagonal term at i = j.
    // With w_i = 2 for i = 0 (the doubling after i = 0) and 1 otherwise:
    //   FL[j] = w_j·3X·L[j] + A          FR[j] = w_j·3X·R[j] + (−1)^j·A
    //   FT[j] = 3Y·Tp[j] + B             FB[j] = 3Y·Bt[j] + (−1)^j·B
    //   A = Σ_i w_i·(Tp[i] − 2·L[i] + (−1)^i·(Bt[i] − 2·R[i]))
    //   B = Σ_i (L[i] − 2·Tp[i] + (−1)^i·(R[i] − 2·Bt[i]))
    // (diagonal terms only for j < X), FT[0] and FB[0] doubled.
    const int X = w.ordersX;
    const int Y = w.ordersY;
    scaleSumsAndClearFeeds(w);

    double A = 0.0;
    double B = 0.0;
    for (int i = 0; i < X; ++i) {
        const double L = w.sumLeft[i];
        const double R = w.sumRight[i];
        const double Tp = w.sumTop[i];
        const double Bt = w.sumBottom[i];
        const double a = Tp - 2.0 * L + alternating(i) * (Bt - 2.0 * R);
        A += i == 0 ? 2.0 * a : a;
        B += L - 2.0 * Tp + alternating(i) * (R - 2.0 * Bt);
    }
    const double diagonalX = 3.0 * X;
    const double diagonalY = 3.0 * Y;
    for (int j = 0; j < Y; ++j) {
        const double sign = alternating(j);
        double FL = A;
        double FR = sign * A;
        double FT = B;
        double FB = sign * B;
        if (j < X) {
            const double weight = j == 0 ? 2.0 : 1.0;
            FL += weight * diagonalX * w.sumLeft[j];
            FR += weight * diagonalX * w.sumRight[j];
            FT += diagonalY * w.sumTop[j];
            FB += diagonalY * w.sumBottom[j];
        }
        if (j == 0) {
            FT *= 2.0;
            FB *= 2.0;
        }
        w.feedLeft[j] = FL;
        w.feedRight[j] = FR;
        w.feedTop[j] = FT;
        w.feedBottom[j] = FB;
    }
}

} // namespace wallfeeds
