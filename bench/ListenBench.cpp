// Listening benchmarks: the main window on the default example
// (examples/rectangle-stereo.m3k), heard through a PulseAudio server the
// benchmark starts itself (a null sink whose monitor it records), on a
// virtual display with Mesa's software renderer:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" env LIBGL_ALWAYS_SOFTWARE=1 mero3k_listen_bench
//
// listen_first_sound: from pressing Listen on a running window to the first
//   frames handed to the device and to the first sound at the sink's monitor
//   (which adds the monitor's own latency of some 10 ms); goal 100 ms.
// listen_run: 30 s of listening: frames drawn per second, how late the GUI
//   thread's events come (a 10 ms timer), how fast the run went against real
//   time, the sound's gaps (faded out for want of frames), underruns (the
//   device found empty) and silences over 5 ms at the monitor; goals: 15
//   frames drawn per second, no underrun.
// slices_run: the other way to keep real-time pace, for comparison: no
//   thread of its own, each 50 ms tick steps 50 ms of frames in the GUI
//   thread, then draws (no sound).
// listen_run/.../threads:2: listening with two threads stepping the model
//   instead of the window's one (on two cores).
// listen_run/.../harmonics:3000: the example cut to 3000 of its 36398
//   harmonics, a run that keeps pace on a busy machine too.
// Every case is one measurement of its length (Iterations(1)); the run ends
// with the two ways side by side.

#include "Diagnostics.h"
#include "LiveSound.h"
#include "Mero3KApp.h"
#include "Mero3KDoc.h"
#include "Mero3KView.h"
#include "RunController.h"
#include "SimulationModel.h"
#include "SoundServer.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const exampleFile = MERO3K_SOURCE_DIR "/examples/rectangle-stereo.m3k";
constexpr double listenSeconds = 30.0;
constexpr int firstSoundRepeats = 8;

double msSince(Clock::time_point start, Clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Records the null sink's monitor in a thread of its own (through parec:
// Qt lists no monitors among its inputs): when sound was first heard after
// arm(), and the silences over 5 ms while counting.
class Monitor : public QObject {
public:
    // In the recorder's thread.
    bool start()
    {
        parec_ = std::make_unique<QProcess>();
        connect(parec_.get(), &QProcess::readyReadStandardOutput, this, &Monitor::read);
        parec_->start(QStringLiteral("parec"), {"--latency-msec=10", "--format=s16le", "--rate=44100", "--channels=2",
                                                 "-d", "test.monitor"});
        return parec_->waitForStarted(5000);
    }
    void stop()
    {
        if (parec_) {
            parec_->terminate();
            parec_->waitForFinished(5000);
        }
        parec_.reset();
    }

    // Waits for sound from now on.
    void arm()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        heard_ = false;
        armed_ = true;
    }
    bool heard(Clock::time_point* when)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (heard_)
            *when = heardAt_;
        return heard_;
    }
    void countSilences(bool on)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        counting_ = on;
        silentRun_ = 0;
        silences_ = 0;
        longestSilence_ = 0;
    }
    long long silences()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return silences_;
    }
    double longestSilenceMs()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return longestSilence_ / 44.1;
    }

private:
    void read()
    {
        const Clock::time_point now = Clock::now();
        pending_ += parec_->readAllStandardOutput();
        const QByteArray data = pending_.left(pending_.size() / 4 * 4);
        pending_.remove(0, data.size());
        const auto* samples = reinterpret_cast<const qint16*>(data.constData());
        const long long frames = data.size() / 4;
        std::lock_guard<std::mutex> lock(mutex_);
        for (long long i = 0; i < frames; ++i) {
            const bool silent = samples[2 * i] == 0 && samples[2 * i + 1] == 0;
            if (armed_ && !silent) {
                // The frame came this many frames before the last one read.
                heardAt_ = now - std::chrono::microseconds((frames - 1 - i) * 1000000 / 44100);
                heard_ = true;
                armed_ = false;
            }
            if (!counting_)
                continue;
            if (silent) {
                ++silentRun_;
            } else {
                if (silentRun_ > 44100 / 200)
                    ++silences_;
                longestSilence_ = std::max(longestSilence_, silentRun_);
                silentRun_ = 0;
            }
        }
    }

    std::unique_ptr<QProcess> parec_;
    QByteArray pending_;
    std::mutex mutex_;
    bool armed_ = false;
    bool heard_ = false;
    Clock::time_point heardAt_;
    bool counting_ = false;
    long long silentRun_ = 0;
    long long silences_ = 0;
    long long longestSilence_ = 0;
};

SoundServer* server = nullptr;
Monitor* monitor = nullptr;

// Runs the event loop for `ms` milliseconds.
void runFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the event loop until `done` or `ms` milliseconds have passed.
template <typename Done>
bool runUntil(Done done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// The program's window on the default example, its frames counted and its
// GUI thread's lateness measured by a 10 ms timer.
struct Window {
    std::unique_ptr<Mero3KApp> app;
    long long framesDrawn = 0;
    std::vector<double> lateness; // ms past each 10 ms tick
    QTimer probe;
    Clock::time_point last;

    Window()
    {
        app = std::make_unique<Mero3KApp>(QStringList{QString::fromLatin1(exampleFile)});
        app->resize(1024, 800);
        app->show();
        runUntil([this] { return app->windowHandle() && app->windowHandle()->isExposed(); }, 10000);
        QObject::connect(app->view(), &QOpenGLWidget::frameSwapped, [this] { ++framesDrawn; });
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            lateness.push_back(std::max(0.0, msSince(last, now) - 10.0));
            last = now;
        });
    }
    ~Window()
    {
        app->document()->setModified(false);
        app->action(QStringLiteral("listen"))->setChecked(false);
        app->view()->runner->closeFiles();
    }
    RunController& runner() { return *app->view()->runner; }
    QAction& listen() { return *app->action(QStringLiteral("listen")); }

    void startProbe()
    {
        lateness.clear();
        last = Clock::now();
        probe.start(10);
    }
    void stopProbe() { probe.stop(); }
    double latenessPercentile(double p) const
    {
        if (lateness.empty())
            return 0.0;
        std::vector<double> sorted = lateness;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(p * double(sorted.size())))];
    }
};

struct Figures {
    double framesDrawnPerSecond = 0.0;
    double lateMaxMs = 0.0;
    double lateP99Ms = 0.0;
    double realTime = 0.0;
};
std::map<std::string, Figures> figures;

void firstSound(benchmark::State& state)
{
    Window w;
    w.runner().play();
    runFor(1000);
    std::vector<double> toDevice;
    std::vector<double> heard;
    // Once before measuring: the window's sound object is made at the first
    // Listen, and a fresh server starts its first stream late.
    w.listen().trigger();
    runFor(1000);
    w.listen().trigger();
    runFor(500);
    LiveSound* live = w.runner().liveSound();
    if (!live) {
        state.SkipWithError("listening did not start");
        return;
    }
    std::atomic<bool> handed{false};
    Clock::time_point handedAt;
    // Direct: timed in the device's thread, not when the GUI gets to it.
    QObject::connect(
        live, &LiveSound::soundStarted, live,
        [&] {
            handedAt = Clock::now();
            handed = true;
        },
        Qt::DirectConnection);
    for (auto _ : state) {
        for (int i = 0; i < firstSoundRepeats; ++i) {
            handed = false;
            monitor->arm();
            const Clock::time_point pressed = Clock::now();
            w.listen().trigger();
            if (!w.runner().hearing()) {
                state.SkipWithError("listening did not start");
                return;
            }
            Clock::time_point heardAt;
            const bool ok = runUntil([&] { return monitor->heard(&heardAt) && handed; }, 5000);
            if (!ok) {
                state.SkipWithError("no sound arrived");
                return;
            }
            toDevice.push_back(msSince(pressed, handedAt));
            heard.push_back(msSince(pressed, heardAt));
            w.listen().trigger();
            runFor(500);
        }
        std::sort(toDevice.begin(), toDevice.end());
        std::sort(heard.begin(), heard.end());
        state.SetIterationTime(heard[heard.size() / 2] / 1000.0);
    }
    state.counters["to_device_median_ms"] = toDevice[toDevice.size() / 2];
    state.counters["to_device_max_ms"] = toDevice.back();
    state.counters["heard_median_ms"] = heard[heard.size() / 2];
    state.counters["heard_max_ms"] = heard.back();
}

// `listening`: the device's clock drives the run; else slices of 50 ms of
// frames per tick in the GUI thread. `threads`: that step the model; 0 for
// the window's own choice.
void runCase(benchmark::State& state, bool listening, int threads, int harmonics)
{
    Window w;
    RunController& runner = w.runner();
    if (threads > 0)
        runner.stepThreads = threads;
    if (harmonics > 0)
        w.app->document()->model->maxHarmonics = harmonics;
    if (listening)
        w.listen().setChecked(true);
    runner.play();
    const double rate = std::floor(1.0 / runner.runningModel->samplePeriod + 0.49);
    if (!listening)
        runner.framesPerTick = int(std::lround(rate * 0.050));
    runFor(1000);
    if (listening && !runner.hearing()) {
        state.SkipWithError("listening did not start");
        return;
    }
    QString lastNote;
    QObject::connect(&runner, &RunController::realTimeNote, [&](const QString& text) {
        if (!text.isEmpty())
            lastNote = text;
    });
    for (auto _ : state) {
        // Frames stepped, read while the steps hold.
        const auto stepped = [&] {
            if (!listening)
                return (long long)runner.runningModel->sampleCounter;
            runner.liveSound()->parkSteps();
            const long long counter = runner.runningModel->sampleCounter;
            runner.liveSound()->resumeSteps();
            return counter;
        };
        const long long stepsBefore = stepped();
        const long long drawnBefore = w.framesDrawn;
        const long long gapsBefore = listening ? runner.liveSound()->gaps() : 0;
        const long long underrunsBefore = listening ? runner.liveSound()->underruns() : 0;
        monitor->countSilences(listening);
        w.startProbe();
        const Clock::time_point start = Clock::now();
        runFor(int(listenSeconds * 1000));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        w.stopProbe();
        state.SetIterationTime(seconds);
        Figures f;
        f.framesDrawnPerSecond = double(w.framesDrawn - drawnBefore) / seconds;
        f.lateMaxMs = w.latenessPercentile(1.0);
        f.lateP99Ms = w.latenessPercentile(0.99);
        f.realTime = double(stepped() - stepsBefore) / (rate * seconds);
        state.counters["frames_drawn_per_s"] = f.framesDrawnPerSecond;
        state.counters["gui_late_max_ms"] = f.lateMaxMs;
        state.counters["gui_late_p99_ms"] = f.lateP99Ms;
        state.counters["realtime"] = f.realTime;
        if (listening) {
            state.counters["gaps"] = double(runner.liveSound()->gaps() - gapsBefore);
            state.counters["underruns"] = double(runner.liveSound()->underruns() - underrunsBefore);
            state.counters["monitor_silences_over_5ms"] = double(monitor->silences());
            state.counters["monitor_longest_silence_ms"] = monitor->longestSilenceMs();
            monitor->countSilences(false);
            if (!lastNote.isEmpty())
                state.SetLabel(lastNote.toStdString());
        }
        std::string name = listening ? "off the GUI thread (listening)" : "slices in the tick";
        if (threads > 0)
            name += ", " + std::to_string(threads) + " step threads";
        if (harmonics > 0)
            name += ", " + std::to_string(harmonics) + " harmonics";
        figures[name] = f;
    }
}

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nThe default example, stepped at real-time pace:\n");
        std::printf("  %-48s %14s %14s %14s %10s\n", "", "drawn per s", "GUI late max", "GUI late p99", "realtime");
        for (const auto& [name, f] : figures)
            std::printf("  %-48s %14.1f %11.1f ms %11.1f ms %10.3f\n", name.c_str(), f.framesDrawnPerSecond,
                        f.lateMaxMs, f.lateP99Ms, f.realTime);
        const auto threaded = figures.find("off the GUI thread (listening)");
        const auto slices = figures.find("slices in the tick");
        if (threaded != figures.end() && slices != figures.end() && slices->second.framesDrawnPerSecond > 0.0
            && slices->second.realTime > 0.0 && threaded->second.lateP99Ms > 0.0)
            std::printf("  ratios, thread / slices: drawn %.2f, realtime %.2f; the slices' p99 lateness is %.1f times "
                        "the thread's\n",
                        threaded->second.framesDrawnPerSecond / slices->second.framesDrawnPerSecond,
                        threaded->second.realTime / slices->second.realTime,
                        slices->second.lateP99Ms / threaded->second.lateP99Ms);
    }
};

} // namespace

int main(int argc, char** argv)
{
    Diagnostics::setSink([](std::string_view) {});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    Mero3KView::setDefaultSurfaceFormat();
    QApplication app(argc, argv);
    // Before anything asks the audio system: it must find this server.
    SoundServer sound;
    if (!sound.isRunning()) {
        std::fprintf(stderr, "mero3k_listen_bench: %s\n", qPrintable(sound.whyNot()));
        return 1;
    }
    server = &sound;
    QThread recorderThread;
    recorderThread.start();
    Monitor recorder;
    recorder.moveToThread(&recorderThread);
    bool recording = false;
    QMetaObject::invokeMethod(&recorder, [&] { recording = recorder.start(); }, Qt::BlockingQueuedConnection);
    if (!recording) {
        std::fprintf(stderr, "mero3k_listen_bench: the sink's monitor cannot be recorded\n");
        recorderThread.quit();
        recorderThread.wait();
        return 1;
    }
    monitor = &recorder;

    benchmark::RegisterBenchmark("listen_first_sound/rectangle-stereo", firstSound)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("listen_run/rectangle-stereo", runCase, true, 0, 0)
        ->UseManualTime()
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("slices_run/rectangle-stereo", runCase, false, 0, 0)
        ->UseManualTime()
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
    // The window steps with half the cores; listening, the stepping might
    // take them all.
    benchmark::RegisterBenchmark("listen_run/rectangle-stereo/threads:2", runCase, true, 2, 0)
        ->UseManualTime()
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
    // A twelfth of the work: a run that keeps pace on a busy machine too.
    benchmark::RegisterBenchmark("listen_run/rectangle-stereo/harmonics:3000", runCase, true, 0, 3000)
        ->UseManualTime()
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    QMetaObject::invokeMethod(&recorder, [&] { recorder.stop(); }, Qt::BlockingQueuedConnection);
    recorderThread.quit();
    recorderThread.wait();
    benchmark::Shutdown();
    return 0;
}
