#pragma once

#include "Harmonic.h"
#include "WallFeeds.h"

#include <string>
#include <vector>

/// What the fast step works on, handed over by a prepared model: its bank,
/// weights, harmonics and wall arrays as pointers with their lengths, and for
/// a circle the ring-free values only the model can compute. The pointers
/// stay valid until the model is prepared again; the model's run-time fields
/// (sample counter, delivery flags, reflection factors) stay where they are.
struct StepArrays {
    /// Why the model cannot be stepped by the fast code; empty when it can.
    std::string unusable;

    int shape = 0;
    int discretization = 0;
    int resonators = 0;                          // R: length of every bank array
    int harmonicCount = 0;                       // N
    const Harmonic* harmonics = nullptr;         // N
    double* state = nullptr;
    double* previousState = nullptr;
    double* input = nullptr;
    double* previousInput = nullptr;
    const double* coefA1 = nullptr;
    const double* coefA2 = nullptr;
    const double* coefB = nullptr;
    std::vector<const double*> excitationWeights; // per excitation in use, R each
    std::vector<const double*> outputWeights;     // per output in use, from outputBlockStart on N each
    int outputBlockStart = 0;

    /// Rectangle and triangle: the wall arrays (allocated by prepare).
    bool walls = false;
    wallfeeds::Walls wallArrays{};

    /// Circle: P rings; the N ring-free initial values and excitation
    /// weights (ring factor 1); each ring's factors, ring after ring.
    int rings = 0;
    std::vector<double> ringFreeValues;
    std::vector<std::vector<double>> ringFreeWeights;
    std::vector<double> ringFactors;
};
