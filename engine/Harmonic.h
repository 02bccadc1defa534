#pragma once

#include <cstdint>

/// One chosen harmonic of the room.
struct Harmonic {
    int32_t m = 0;       // order in x2, or angular order (circle)
    int32_t n = 0;       // order in x1, or index of the zero of J_m (circle)
    double omega = 0.0;  // damped angular frequency, rad/s
    double sigma = 0.0;  // decay, 1/s, never positive
    double weight = 0.0; // modal weight
};
