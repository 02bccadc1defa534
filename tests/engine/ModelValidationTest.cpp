// The values a run accepts: every rule refuses its hostile values with a
// message naming the document element, and leaves valid values alone.

#include "ModelValidation.h"
#include "SimulationModel.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>
#include <string>

namespace {

// A NaN fails every ordered comparison, so the NaN entries show that each checked value is refused
// when it is not a number, not only when it is out of range.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// One row of the table: its name labels failures, change is applied to a default SimulationModel,
// and refusal is a substring modelProblem's message must contain.
struct Rule {
    const char* name;
    std::function<void(SimulationModel&)> change;
    const char* refusal; // part of the message; nullptr: the model is accepted
};

// Raises excitationCount to at least 1, so the changed record 0 is one the validation counts as in
// use; the "excitation not in use" rule shows that records past the count are not checked.
Excitation& firstExcitation(SimulationModel& m)
{
    m.excitationCount = std::max(m.excitationCount, 1);
    return m.excitations[0];
}

// Same as firstExcitation, for the first output record.
OutputPoint& firstOutput(SimulationModel& m)
{
    m.outputCount = std::max(m.outputCount, 1);
    return m.outputs[0];
}

// The default model is accepted, so each refusal below comes from its single change. Many refusals
// sit next to an accepted value at the bound (length 1e6 accepted, 1.5e6 refused; downsample
// 1000000 and 1000001) or next to the same value with its feature switched off, which must then be
// ignored.
const Rule rules[] = {
    {"default model", [](SimulationModel&) {}, nullptr},

    {"room form 0", [](SimulationModel& m) { m.shape = 0; }, "model/physics/shape"},
    {"room form 4", [](SimulationModel& m) { m.shape = 4; }, "model/physics/shape"},
    {"room form -1", [](SimulationModel& m) { m.shape = -1; }, "; it is -1."},
    {"circle", [](SimulationModel& m) { m.shape = 2; }, nullptr},
    {"triangle", [](SimulationModel& m) { m.shape = 3; }, nullptr},

    {"negative wave", [](SimulationModel& m) { m.wave = -1.0; }, "model/physics/wave/value"},
    {"wave not a number", [](SimulationModel& m) { m.wave = nan; }, "model/physics/wave/value"},
    {"infinite wave", [](SimulationModel& m) { m.wave = inf; }, "model/physics/wave/value"},
    {"no wave, no dispersion", [](SimulationModel& m) { m.wave = 0.0; }, "Neither the speed of sound"},
    {"no wave, inactive dispersion", [](SimulationModel& m) { m.wave = 0.0; m.dispersion = 1.0; }, "Neither"},
    {"plate: dispersion alone", [](SimulationModel& m) { m.wave = 0.0; m.dispersionActive = true; }, nullptr},
    {"negative dispersion", [](SimulationModel& m) { m.dispersionActive = true; m.dispersion = -0.1; },
     "model/physics/dispersion/value"},
    {"negative dispersion, inactive", [](SimulationModel& m) { m.dispersion = -0.1; }, nullptr},
    {"negative damping", [](SimulationModel& m) { m.damping1Active = true; m.damping1 = -0.5; },
     "model/physics/damping1/value"},
    {"negative damping, inactive", [](SimulationModel& m) { m.damping1 = -0.5; }, nullptr},
    {"damping3 not a number", [](SimulationModel& m) { m.damping3Active = true; m.damping3 = nan; },
     "model/physics/damping3/value"},
    {"zero damping", [](SimulationModel& m) { m.damping1Active = m.damping3Active = true; m.damping1 = m.damping3 = 0.0; },
     nullptr},

    {"length 0", [](SimulationModel& m) { m.sizeX = 0.0; }, "model/physics/size/x"},
    {"negative length", [](SimulationModel& m) { m.sizeY = -6.0; }, "model/physics/size/y"},
    {"length not a number", [](SimulationModel& m) { m.sizeY = nan; }, "model/physics/size/y"},
    {"length beyond 1e6 m", [](SimulationModel& m) { m.sizeX = 1.5e6; }, "model/physics/size/x"},
    {"length 1e6 m", [](SimulationModel& m) { m.sizeX = 1e6; }, nullptr},
    {"length below a micrometre", [](SimulationModel& m) { m.sizeX = 1e-300; }, "model/physics/size/x"},
    {"length of a micrometre", [](SimulationModel& m) { m.sizeX = m.sizeY = 1e-6; }, nullptr},
    {"radius 0", [](SimulationModel& m) { m.shape = 2; m.radius = 0.0; }, "model/physics/size/radius"},
    {"circle ignores lengths", [](SimulationModel& m) { m.shape = 2; m.sizeX = -1.0; }, nullptr},
    {"rectangle ignores the radius", [](SimulationModel& m) { m.radius = -1.0; }, nullptr},

    {"no harmonics", [](SimulationModel& m) { m.maxHarmonics = 0; }, "model/algorithm/harmonics/maximum"},
    {"negative harmonics", [](SimulationModel& m) { m.maxHarmonics = INT_MIN; }, "model/algorithm/harmonics/maximum"},
    {"huge harmonics", [](SimulationModel& m) { m.maxHarmonics = INT_MAX; }, nullptr},
    {"choice 3", [](SimulationModel& m) { m.harmonicsChoice = 3; }, "model/algorithm/harmonics/choice"},
    {"choice -1", [](SimulationModel& m) { m.harmonicsChoice = -1; }, "model/algorithm/harmonics/choice"},
    {"negative order, by order", [](SimulationModel& m) { m.harmonicsChoice = 2; m.maxOrderX = -1; },
     "model/algorithm/harmonics/x/maximum"},
    {"negative order, by frequency", [](SimulationModel& m) { m.maxOrderY = -1; }, nullptr},
    {"negative lowest order", [](SimulationModel& m) { m.harmonicsChoice = 2; m.minOrderY = -3; },
     "model/algorithm/harmonics/y/minimum"},
    {"circle ignores the lowest orders", [](SimulationModel& m) { m.shape = 2; m.harmonicsChoice = 2; m.minOrderX = -3; },
     nullptr},
    {"huge orders are held", [](SimulationModel& m) { m.harmonicsChoice = 2; m.maxOrderX = INT_MAX; m.minOrderX = INT_MAX; },
     nullptr},

    {"rate 0", [](SimulationModel& m) { m.sampleRate = 0.0; }, "model/algorithm/samplerate"},
    {"negative rate", [](SimulationModel& m) { m.sampleRate = -22050.0; }, "model/algorithm/samplerate"},
    {"infinite rate", [](SimulationModel& m) { m.sampleRate = inf; }, "model/algorithm/samplerate"},
    {"dialog's lowest rate", [](SimulationModel& m) { m.sampleRate = 0.001; }, nullptr},
    {"negative cut-off", [](SimulationModel& m) { m.cutoffFrequency = -1.0; }, "model/algorithm/cutofffrequency"},
    {"cut-off not a number", [](SimulationModel& m) { m.cutoffFrequency = nan; }, "model/algorithm/cutofffrequency"},
    {"cut-off 0", [](SimulationModel& m) { m.cutoffFrequency = 0.0; }, nullptr},
    {"huge cut-off", [](SimulationModel& m) { m.cutoffFrequency = 1e300; }, nullptr},
    {"downsample 0", [](SimulationModel& m) { m.downsample = 0; }, "model/algorithm/downsample"},
    {"negative downsample", [](SimulationModel& m) { m.downsample = -4; }, "model/algorithm/downsample"},
    {"downsample beyond a million", [](SimulationModel& m) { m.downsample = 1000001; }, "model/algorithm/downsample"},
    {"downsample a million", [](SimulationModel& m) { m.downsample = 1000000; }, nullptr},
    {"amplification not a number", [](SimulationModel& m) { m.amplification = nan; }, "model/algorithm/amplification"},
    {"negative amplification", [](SimulationModel& m) { m.amplification = -5.0; }, nullptr},
    {"discretization 3", [](SimulationModel& m) { m.discretization = 3; }, "discretization"},
    {"bilinear", [](SimulationModel& m) { m.discretization = 2; }, nullptr},

    {"reflection above 1", [](SimulationModel& m) { m.reflectionLeft = 1.5; }, "model/boundary/left"},
    {"reflection below -1", [](SimulationModel& m) { m.reflectionBottom = -1.01; }, "model/boundary/bottom"},
    {"reflection not a number", [](SimulationModel& m) { m.reflectionTop = nan; }, "model/boundary/top"},
    {"reflections at the ends", [](SimulationModel& m) { m.reflectionLeft = -1.0; m.reflectionRight = 0.0; }, nullptr},
    {"circle ignores the walls", [](SimulationModel& m) { m.shape = 2; m.reflectionRight = 5.0; }, nullptr},
    {"wall model 2", [](SimulationModel& m) { m.wallModel = 2; }, "model/boundary/wallmodel"},
    {"accuracy 2", [](SimulationModel& m) { m.wallModel = 1; m.absorptionAccuracy = 2; }, "model/boundary/accuracy"},
    {"exact walls", [](SimulationModel& m) { m.wallModel = 1; m.absorptionAccuracy = 1; }, nullptr},
    {"absorption above 0.95", [](SimulationModel& m) { m.wallModel = 1; m.absorptionTop.setUniform(0.951); },
     "model/boundary/absorption/top"},
    {"absorption band below 0", [](SimulationModel& m) {
         // With banded absorption each band is checked on its own, so a single band just below 0
         // is enough to refuse the rim.
         m.wallModel = 1; m.absorptionRim.banded = true; m.absorptionRim.alpha[4] = -0.01;
     }, "model/boundary/absorption/rim"},
    {"absorption not a number", [](SimulationModel& m) { m.wallModel = 1; m.absorptionLeft.setUniform(nan); },
     "model/boundary/absorption/left"},
    {"absorption at the ends", [](SimulationModel& m) {
         // Both ends of the absorption range, 0.0 and 0.95, are accepted; only 0.951 and above are
         // refused.
         m.wallModel = 1; m.absorptionLeft.setUniform(0.95); m.absorptionRight.setUniform(0.0);
     }, nullptr},
    {"absorbing walls leave the reflection factors alone", [](SimulationModel& m) {
         // With absorbing walls (wallModel 1) the reflection factors are not checked, so even 7
         // passes.
         m.wallModel = 1; m.reflectionLeft = 7.0;
     }, nullptr},
    {"reflecting walls leave the absorption alone", [](SimulationModel& m) { m.absorptionLeft.setUniform(3.0); }, nullptr},
    {"negative adjustment, bilinear", [](SimulationModel& m) { m.discretization = 2; m.adjust = -0.1; },
     "model/boundary/adjust"},
    {"negative adjustment, impulse-invariant", [](SimulationModel& m) { m.adjust = -0.1; }, nullptr},

    {"negative excitation count", [](SimulationModel& m) { m.excitationCount = -1; },
     "model/excitation/general/number"},
    {"excitation count above the records", [](SimulationModel& m) { m.excitationCount = 51; },
     "model/excitation/general/number"},
    {"excitation capacity above the records", [](SimulationModel& m) { m.excitationCapacity = 51; },
     "model/excitation/general/maximum"},
    {"output count above the capacity", [](SimulationModel& m) { m.outputCapacity = 3; m.outputCount = 4; },
     "model/output/general/number"},
    {"no excitation", [](SimulationModel& m) { m.excitationCount = 0; }, nullptr},

    {"excitation outside the room", [](SimulationModel& m) { firstExcitation(m).x = 10.5; }, "Excitation 1: its position x"},
    {"excitation before the wall", [](SimulationModel& m) { firstExcitation(m).y = -0.1; }, "point/y"},
    {"excitation on the walls", [](SimulationModel& m) { firstExcitation(m).x = 0.0; firstExcitation(m).y = 10.0; },
     nullptr},
    {"excitation not in use", [](SimulationModel& m) { m.excitations[3].x = 100.0; }, nullptr},
    {"polar radius beyond the wall", [](SimulationModel& m) { m.shape = 2; firstExcitation(m).radius = 11.0; },
     "point/radius"},
    {"polar angle not a number", [](SimulationModel& m) { m.shape = 2; firstExcitation(m).phase = nan; }, "point/phase"},
    {"polar angle of many turns", [](SimulationModel& m) { m.shape = 2; firstExcitation(m).phase = -100.0; }, nullptr},
    {"area radius 0", [](SimulationModel& m) { firstExcitation(m).circRadius = 0.0; }, "type/radius/value"},
    {"area radius 0, no area", [](SimulationModel& m) { firstExcitation(m).circ = false; firstExcitation(m).circRadius = 0.0; },
     nullptr},
    {"impulse length 0", [](SimulationModel& m) { firstExcitation(m).impulseLength = 0; }, "impulse/length"},
    {"impulse length 0, no impulse", [](SimulationModel& m) { firstExcitation(m).impulse = false; firstExcitation(m).impulseLength = 0; },
     nullptr},
    {"negative delay", [](SimulationModel& m) { firstExcitation(m).impulseDelay = -1; }, "impulse/delay"},
    {"train of length 0", [](SimulationModel& m) { firstExcitation(m).trainActive = true; firstExcitation(m).trainLength = 0; },
     "impulse/train/length"},
    {"train length 0, no train", [](SimulationModel& m) { firstExcitation(m).trainLength = 0; }, nullptr},
    {"impulse amplitude beyond a million", [](SimulationModel& m) { firstExcitation(m).impulseAmplitude = -2e6; },
     "impulse/amplification"},
    {"impulse form 9", [](SimulationModel& m) { firstExcitation(m).impulseForm = 9; }, nullptr},
    {"generator frequency infinite", [](SimulationModel& m) { firstExcitation(m).generator = true; firstExcitation(m).frequency = inf; },
     "generator/frequency"},
    {"generator amplitude beyond a million", [](SimulationModel& m) { firstExcitation(m).generator = true; firstExcitation(m).generatorAmplitude = 1e7; },
     "generator/amplitude"},
    {"generator delay negative", [](SimulationModel& m) { firstExcitation(m).generator = true; firstExcitation(m).generatorDelay = -5.0; },
     nullptr},
    {"wave file without a name", [](SimulationModel& m) { firstExcitation(m).file = true; }, "file/filename"},
    {"wave-file interval 0", [](SimulationModel& m) {
         Excitation& e = firstExcitation(m);
         // samplePeriodType 2 makes filePeriod the interval in use, so 0 is refused; with type 1
         // the same 0 is ignored.
         e.file = true; e.fileName = "a.wav"; e.samplePeriodType = 2; e.filePeriod = 0.0;
     }, "file/sampleperiod/value"},
    {"wave-file interval 0, unused", [](SimulationModel& m) {
         Excitation& e = firstExcitation(m);
         e.file = true; e.fileName = "a.wav"; e.samplePeriodType = 1; e.filePeriod = 0.0;
     }, nullptr},
    {"wave-file amplification beyond a million", [](SimulationModel& m) {
         Excitation& e = firstExcitation(m);
         // The million bound applies to the magnitude, so -2e6 is refused just like +2e6 would be.
         e.file = true; e.fileName = "a.wav"; e.fileAmplification = -2e6;
     }, "file/amplification"},

    {"output outside the room", [](SimulationModel& m) { firstOutput(m).x = -1.0; }, "Output 1: its position x"},
    {"polar output beyond the wall", [](SimulationModel& m) { m.shape = 2; firstOutput(m).radius = 10.1; }, "point/radius"},
    {"own file without a name", [](SimulationModel& m) { firstOutput(m).fileName.clear(); }, "destination/filename"},
    {"joined output without a name", [](SimulationModel& m) { firstOutput(m).fileName.clear(); firstOutput(m).destination = 0; },
     nullptr},
    {"two outputs, one file", [](SimulationModel& m) { m.outputCount = 2; }, "Outputs 1 and 2 both write the sound file"},
    {"two outputs, one file spelt twice", [](SimulationModel& m) {
         // File names are compared as paths, so "./x/../a.wav" and "a.wav" name the same file. The
         // default output records share one file name, which is why setting outputCount to 2 alone
         // is refused.
         m.outputCount = 2; m.outputs[0].fileName = "./x/../a.wav"; m.outputs[1].fileName = "a.wav";
     }, "both write"},
    {"two outputs, two files", [](SimulationModel& m) { m.outputCount = 2; m.outputs[1].fileName = "b.wav"; }, nullptr},
    {"two outputs, one joined", [](SimulationModel& m) {
         // Output 2 with destination 0 joins output 0 instead of writing its own file, so the
         // shared default name causes no clash.
         m.outputCount = 2; m.outputs[1].destination = 0; m.outputs[1].output = 0;
     }, nullptr},
    {"output over the wave file", [](SimulationModel& m) {
         Excitation& e = firstExcitation(m);
         // An excitation that reads the same file the first output writes is refused.
         e.file = true; e.fileName = firstOutput(m).fileName;
     }, "would overwrite the wave file"},
};

TEST(ModelValidation, EachRuleRefusesItsValuesAndNamesTheElement)
{
    for (const Rule& rule : rules) {
        // SCOPED_TRACE adds the rule's name to any failure reported inside this iteration.
        SCOPED_TRACE(rule.name);
        // A fresh model per rule keeps the changes from adding up, so each result depends on one
        // rule only.
        SimulationModel model;
        rule.change(model);
        // modelProblem returns an empty string when the model is accepted, otherwise a message
        // naming the document element.
        const std::string problem = modelProblem(model);
        if (rule.refusal) {
            EXPECT_NE(problem.find(rule.refusal), std::string::npos) << problem;
        } else {
            EXPECT_EQ(problem, "");
        }
    }
}

TEST(ModelValidation, RunSettingsAreCheckedAfterTheModel)
{
    SimulationModel model;
    // Arguments after the model: net resolution, a switch for the grid-spacing check, then the
    // excitation and output buffer lengths. The resolution is accepted from 1 to 1024; 0, 1025 and
    // -5 are refused, and the message quotes the bad value.
    EXPECT_EQ(runProblem(model, 128, 1, 10000, 10000), "");
    EXPECT_NE(runProblem(model, 0, 1, 10000, 10000).find("net/resolution"), std::string::npos);
    EXPECT_NE(runProblem(model, 1025, 1, 10000, 10000).find("net/resolution"), std::string::npos);
    EXPECT_NE(runProblem(model, -5, 1, 10000, 10000).find("; it is -5."), std::string::npos);
    EXPECT_EQ(runProblem(model, 1024, 1, 10000, 10000), "");
    EXPECT_EQ(runProblem(model, 1, 0, 10000, 10000), "");

    // The buffers only matter when there is a wave file or an output.
    EXPECT_EQ(runProblem(model, 128, 1, 0, 4294967295LL), "");
    model.outputCount = 1;
    // Once there is an output, its buffer length must be at least 1 and at most
    // RunLimits::kMaxBufferLength.
    EXPECT_NE(runProblem(model, 128, 1, 10000, 0).find("general/bufflength/output"), std::string::npos);
    EXPECT_NE(runProblem(model, 128, 1, 10000, 4294967295LL).find("general/bufflength/output"), std::string::npos);
    EXPECT_EQ(runProblem(model, 128, 1, 0, RunLimits::kMaxBufferLength), "");
    model.excitations[0].file = true;
    model.excitations[0].fileName = "in.wav";
    // An excitation reading a wave file needs an excitation buffer between 1 and kMaxBufferLength.
    EXPECT_NE(runProblem(model, 128, 1, 0, 10000).find("general/bufflength/excitation"), std::string::npos);
    EXPECT_NE(runProblem(model, 128, 1, RunLimits::kMaxBufferLength + 1, 10000).find("general/bufflength/excitation"),
              std::string::npos);

    // A model problem comes first.
    model.sizeX = 0.0;
    // Every run setting here is also bad, yet the message names the model's size: runProblem
    // checks the model before its own settings.
    EXPECT_NE(runProblem(model, 0, 1, 0, 0).find("model/physics/size/x"), std::string::npos);
}

TEST(ModelValidation, NarrowRoomNeedsTwoGridPointsAcross)
{
    SimulationModel model;
    model.sizeX = 6.0;
    model.sizeY = 0.015;
    // Across the 0.015 m side, resolution 128 leaves too few grid points. A switch of 0 skips this
    // check, and a finer resolution of 700 passes it.
    EXPECT_NE(runProblem(model, 128, 1, 10000, 10000).find("too narrow"), std::string::npos);
    EXPECT_EQ(runProblem(model, 128, 0, 10000, 10000), "");
    EXPECT_EQ(runProblem(model, 700, 1, 10000, 10000), ""); // 3 points across
}

TEST(ModelValidation, ResonatorLimitShrinksWithTheWeightArrays)
{
    SimulationModel model;
    model.excitationCount = 1;
    model.outputCount = 0;
    // Both results fit kMaxBankBytes / (8 · (excitations + outputs + 7)): 1 + 0 + 7 = 8, and 50 +
    // 150 + 7 = 207.
    EXPECT_EQ(resonatorLimit(model), RunLimits::kMaxBankBytes / (8 * 8));
    model.excitationCount = 50;
    model.outputCount = 150;
    EXPECT_EQ(resonatorLimit(model), RunLimits::kMaxBankBytes / (8 * 207));
    // Counts beyond the records do not make the limit smaller than real.
    model.outputCount = 100000;
    // An output count of 100000 gives the same limit as 150, so the count is clamped to the number
    // of output records before the limit is derived.
    EXPECT_EQ(resonatorLimit(model), RunLimits::kMaxBankBytes / (8 * 207));
}

} // namespace
