#pragma once

#include "ModelCodes.h"
#include "SoundFile.h"

#include <cstdint>
#include <string>
#include <vector>

/// The stored settings of an excitation (document files, dialogs), copied as a whole.
struct ExcitationSettings {
    int tag = 0;
    bool point = false;
    bool circ = true;
    bool area = false;
    bool initial = false;
    bool file = false;
    bool impulse = true;
    bool generator = false;
    int impulseForm = ImpulseForm::kSinc;
    int impulseLength = 10;          // samples
    int impulseDelay = 0;            // samples
    double impulseAmplitude = -13.0;
    bool normalize = true;
    bool trainActive = false;
    int trainLength = 4000;          // samples
    int samplePeriodType = SamplePeriodKind::kSimulation;
    double filePeriod = 1.0 / 44100; // s
    int channel = 0;
    double fileAmplification = -5.0;
    double radius = 0.0;             // polar position, 0 … 10
    double phase = 0.0;              // rad
    double x = 5.0;                  // 0 … 10
    double y = 5.0;                  // 0 … 10
    double circRadius = 0.05;        // m
    int circType = AreaProfile::kParaboloid;
    int generatorForm = GeneratorForm::kSine;
    double frequency = 440.0;        // Hz
    double generatorPhase = 0.0;     // rad
    double generatorDelay = 0.0;     // ms
    double generatorAmplitude = 1.0;
    std::string fileName;
};

/// One excitation: where and how the room is driven, and the signal that
/// drives it, one sample per simulation step (impulse generator, function
/// generator, wave file).
class Excitation : public ExcitationSettings {
public:
    Excitation();
    /// Copies the settings (as copyFrom) of `other`; no open file is shared.
    Excitation(const Excitation& other);
    Excitation& operator=(const Excitation& other);
    Excitation(Excitation&&) noexcept;
    Excitation& operator=(Excitation&&) noexcept;
    ~Excitation();

    /// Takes over every setting, bufferLength and samplePeriod; resets the run-time state.
    void copyFrom(const Excitation& other);
    /// Prepares a run; 0, or -1 (with a message) when a buffer or the wave
    /// file cannot be had, or the sample interval or buffer length is unusable.
    int open(int bufferLength, double samplePeriod);
    /// The next input sample of all sources set; never infinite or NaN.
    double nextSample();
    /// Remembers the wave-file position and closes the file.
    void suspend();
    /// Reopens the wave file at its position: 0, -2 not reopened, -3 position lost.
    int resume();

    // ---- Run-time state ----
    SoundFile soundFile;
    SoundFileInfo fileInfo;          // of the wave file as opened
    int64_t filePosition = 0;        // frames
    int bufferFill = 0;
    int bufferPos = 0;
    int framePos = 0;
    int frameFill = 0;               // frames of the last read that frameBuffer holds
    bool dataEnded = false;          // the closing 0 of the wave file is in sampleBuffer
    double phaseAccumulator = 1.0;
    double frameStep = 1.0;          // file frames per simulation sample
    double effectiveAmplitude = 1.0;
    int halfLength = 0;
    int impulseCounter = 0;
    double generatorTime = 0.0;      // s
    int bufferLength = 10000;        // samples per wave-file buffer
    std::vector<double> frameBuffer;
    std::vector<double> sampleBuffer;
    double samplePeriod = 1.0 / 22050; // s
    int deliveryFlags = 0;           // Delivery bits: impulse running, generator on, wave file has data

    enum DeliveryFlag {
        DeliveringImpulse = Delivery::kImpulse,
        DeliveringGenerator = Delivery::kGenerator,
        DeliveringFile = Delivery::kFile,
    };

    /// Number of samples placed in sampleBuffer (sample-and-hold resampling).
    int fillBuffer();

private:
    void resetRunState();
    void releaseBuffers();
    int openWaveFile();
    double pulseSample(long long k) const;
};
