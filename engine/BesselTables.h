#pragma once

/// Number of orders and zeros held by the Bessel tables.
constexpr int besselTableSize = 150;

/// besselZeros[m][n]: the (n+1)-th positive zero of J_m, rounded to 5 decimals.
extern const double besselZeros[besselTableSize][besselTableSize];

/// besselNorms[0][n] = pi*J_1(j_0n)^2, besselNorms[m][n] = (pi/2)*J_{m+1}(j_mn)^2
/// for m >= 1, rounded to 5 decimals.
extern const double besselNorms[besselTableSize][besselTableSize];
