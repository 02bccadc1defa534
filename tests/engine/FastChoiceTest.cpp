// The harmonics choice without a scan of all rows per harmonic (a heap of
// rows for the choice by frequency, a sorted list for the circle's choice by
// amplitude) chooses the same harmonics in the same order as the scan.

#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace enginetest;

namespace {

struct ChoiceCase {
    const char* name;
    void (*configure)(SimulationModel&);
};

std::vector<std::pair<int, int>> chosen(const SimulationModel& model)
{
    std::vector<std::pair<int, int>> orders;
    for (int h = 0; h < model.harmonicCount; ++h)
        orders.emplace_back(model.harmonics[static_cast<size_t>(h)].m, model.harmonics[static_cast<size_t>(h)].n);
    return orders;
}

const ChoiceCase cases[] = {
    // Square: every (m, n) ties with (n, m), the lower row goes first.
    {"default_room", [](SimulationModel&) {}},
    {"oblong_room_by_amplitude", [](SimulationModel& m) {
         m.sizeX = 1.3;
         m.sizeY = 0.4;
         m.harmonicsChoice = 1;
         m.cutoffFrequency = 6000.0;
     }},
    // Strong frequency-dependent damping: high orders are overdamped, their
    // keys fall to 0 and below, rows drop out and row 0 is drained.
    {"overdamped_rows", [](SimulationModel& m) {
         m.sizeX = 0.5;
         m.sizeY = 0.8;
         m.wave = 1000.0;
         m.damping3Active = true;
         m.damping3 = 0.02;
         m.damping1Active = true;
         m.damping1 = 40.0;
         m.cutoffFrequency = 1e6;
         m.maxHarmonics = 30000;
     }},
    {"dispersive_triangle_few", [](SimulationModel& m) {
         m.shape = 3;
         m.dispersionActive = true;
         m.dispersion = 0.5;
         m.maxHarmonics = 777;
     }},
    {"cutoff_not_a_number", [](SimulationModel& m) {
         m.cutoffFrequency = std::numeric_limits<double>::quiet_NaN();
         m.maxHarmonics = 5000;
     }},
    {"circle_by_amplitude", [](SimulationModel& m) {
         m.shape = 2;
         m.harmonicsChoice = 1;
         m.cutoffFrequency = 9000.0;
     }},
    {"damped_circle_by_amplitude", [](SimulationModel& m) {
         m.shape = 2;
         m.harmonicsChoice = 1;
         m.radius = 0.2;
         m.damping3Active = true;
         m.damping3 = 0.05;
         m.cutoffFrequency = 1e5;
     }},
    {"circle_by_amplitude_few", [](SimulationModel& m) {
         m.shape = 2;
         m.harmonicsChoice = 1;
         m.maxHarmonics = 40;
     }},
};

void PrintTo(const ChoiceCase& c, std::ostream* out)
{
    *out << c.name;
}

class FastChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(FastChoice, ChoosesWhatTheScanChooses)
{
    QuietEngine quiet;
    SimulationModel scan;
    SimulationModel fast;
    GetParam().configure(scan);
    GetParam().configure(fast);
    scan.referenceKernels = true;
    scan.computeHarmonics();
    fast.computeHarmonics();
    ASSERT_GT(scan.harmonicCount, 0);
    EXPECT_EQ(fast.harmonicCount, scan.harmonicCount);
    EXPECT_EQ(chosen(fast), chosen(scan));
}

INSTANTIATE_TEST_SUITE_P(Cases, FastChoice, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
