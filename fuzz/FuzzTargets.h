#pragma once

// The bodies of the fuzz targets. The fuzzers call them with libFuzzer's
// inputs; the test suite replays the seed corpus and every input that once
// failed through the same functions.

#include "Diagnostics.h"
#include "DocumentReader.h"
#include "DocumentSettings.h"
#include "DocumentWriter.h"
#include "Excitation.h"
#include "LegacyReader.h"
#include "ModelCodes.h"
#include "ModelValidation.h"
#include "SimulationModel.h"
#include "SimulationRun.h"
#include "UserInteraction.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QTextStream>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

namespace fuzztargets {

/// What a finding the sanitizers cannot see does: the fuzzers abort, the
/// tests record a failure.
inline std::function<void(const char* what)> onFinding = [](const char*) { std::abort(); };

inline void require(bool condition, const char* what)
{
    if (!condition)
        onFinding(what);
}

class Silent : public UserInteraction {
public:
    Answer question(const std::string&, const std::string&, Answer answer) override { return answer; }
    void error(const std::string&, const std::string&) override {}
};

inline void quiet()
{
    static Silent silent;
    UserInteraction::install(&silent);
    Diagnostics::setSink([](std::string_view) {});
}

/// A model that was read: checked as a run checks it, and what passes is run
/// for a few steps on a small grid. No sound file is read or written, and the
/// harmonics are held few so that each input runs in milliseconds.
inline void runBriefly(const SimulationModel& edited, const DocumentSettings& settings)
{
    const std::string problem = runProblem(edited, settings.net.resolution, settings.net.aspectratio,
                                           settings.general.bufflength.excitation, settings.general.bufflength.output);
    if (!problem.empty())
        return;

    SimulationModel brief(edited);
    brief.outputCount = 0;
    for (Excitation& e : brief.excitations)
        e.file = false;
    brief.maxHarmonics = std::min(brief.maxHarmonics, 40);
    RunSettings small;
    small.resolution = 4;
    small.aspectRatio = settings.net.aspectratio;
    small.excitationBufferLength = 1000;

    SimulationModel running;
    SimulationRun run(running);
    const RunFailure failure = run.prepare(brief, small);
    // The small grid may be too coarse for the room's proportions, or the
    // bank beyond the memory limit; an accepted excitation must open.
    require(failure.stage != RunStage::Excitation, "an accepted excitation does not open");
    if (failure)
        return;
    run.advance(20);
    require(running.sampleCounter == 20, "the run did not take 20 steps");
    run.synthesize();
    // The bilinear wall coupling may diverge by itself (see the note).
    const bool bilinearWalls = running.shape == RoomShape::kRectangle
        && running.discretization == Discretization::kBilinear && running.wallFeedback;
    if (!bilinearWalls) {
        for (double value : running.state)
            require(std::isfinite(value), "an accepted model's field is not finite");
    }
}

/// Document files: any bytes through the reader; what it accepts is written
/// back and must read again, and is checked and run.
inline void documentReader(const uint8_t* data, size_t size)
{
    quiet();
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);

    DocumentSettings settings;
    SimulationModel model;
    DocumentReader reader(settings, model);
    if (!reader.parse(device))
        return;

    QByteArray written;
    {
        QTextStream out(&written);
        writeDocument(out, settings, model);
    }
    QBuffer again(&written);
    again.open(QIODevice::ReadOnly);
    DocumentSettings settingsAgain;
    SimulationModel modelAgain;
    DocumentReader rereader(settingsAgain, modelAgain);
    require(rereader.parse(again), "a written document does not read again");

    runBriefly(model, settings);
}

/// Legacy model files: any bytes, decoded as the document's loader decodes
/// them, through the import; what it accepts is checked and run.
inline void legacyImport(const uint8_t* data, size_t size)
{
    quiet();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);

    DocumentSettings settings;
    SimulationModel model;
    LegacyReader reader(text);
    if (!reader.readDocument(settings, model))
        return;
    runBriefly(model, settings);
}

/// Wave-file source: the first six bytes choose the settings (interval
/// kind, channel, buffer length, file and simulation interval, pause
/// point); the rest is the sound file, read with a pause and a resume.
inline void waveFileSource(const uint8_t* data, size_t size)
{
    quiet();
    if (size < 6)
        return;
    const int kind = data[0] % 4;
    const int channel = static_cast<int8_t>(data[1]);
    const int bufferLength = 1 + data[2] % 64;
    static const double periods[] = {1.0 / 22050, 1.0 / 44100, 1e-3, 0.5, 1e-9, 1e9, 0.0, -1.0};
    const double filePeriod = periods[data[3] % 8];
    const double samplePeriod = periods[data[4] % 6];
    const int pauseAt = data[5] * 4;

    // The file lives in memory; the source opens it by name like any other.
    const int fd = memfd_create("wave", MFD_CLOEXEC);
    if (fd < 0)
        return;
    const uint8_t* file = data + 6;
    size_t left = size - 6;
    while (left > 0) {
        const ssize_t written = write(fd, file, left);
        if (written <= 0)
            break;
        file += written;
        left -= static_cast<size_t>(written);
    }
    {
        Excitation e;
        e.impulse = false;
        e.file = true;
        e.fileName = "/proc/self/fd/" + std::to_string(fd);
        e.samplePeriodType = kind;
        e.channel = channel;
        e.filePeriod = filePeriod;
        e.fileAmplification = 1.0;
        if (e.open(bufferLength, samplePeriod) == 0) {
            require(e.sampleBuffer.size() == static_cast<size_t>(bufferLength), "the sample buffer has another length");
            for (int k = 0; k < 4096; ++k) {
                if (k == pauseAt) {
                    e.suspend();
                    e.resume();
                }
                require(std::isfinite(e.nextSample()), "a wave-file sample is not finite");
                require(e.bufferFill >= 0 && e.bufferFill <= bufferLength, "the buffer fill is out of range");
                if (!(e.deliveryFlags & Excitation::DeliveringFile))
                    break;
            }
        }
    }
    close(fd);
}

} // namespace fuzztargets
