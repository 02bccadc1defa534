// View benchmarks: the whole tick of the running program (steps, synthesis,
// a synchronous repaint of the window, glFinish) for each room form, the
// same tick while recording (the movie image rendered off screen and queued
// to the writer thread), and the parts of a tick on their own, so a slow
// tick shows where its time goes. The ticks run in the gradient's look of a
// new document and, as *_height_map cases, in the height map lit by slope
// with its legend, so one run gives the cost of the one against the other. Meant for a virtual display with Mesa's
// software renderer: `xvfb-run -a env LIBGL_ALWAYS_SOFTWARE=1 mero3k_view_bench`.
//
// Every tick must stay under the view's 50 ms timer period; the goal is 20 ms.

#include "Diagnostics.h"
#include "DocumentSettings.h"
#include "Mero3KDoc.h"
#include "Mero3KView.h"
#include "ModelCodes.h"
#include "SimulationModel.h"
#include "WorkerPool.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTimerEvent>
#include <QWindow>

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int resolution = 128;
constexpr double timerPeriodMs = 50.0;
constexpr double goalMs = 20.0;
// Ticks before timing starts: the first ones fault in buffers, compile
// Mesa's rasteriser state and create the capture framebuffer.
constexpr int warmUpTicks = 5;

enum class Form { Rectangle, Circle, Triangle };

const char* formName(Form form)
{
    switch (form) {
    case Form::Rectangle: return "rectangle";
    case Form::Circle: return "circle";
    case Form::Triangle: return "triangle";
    }
    return "?";
}

int shapeOf(Form form)
{
    switch (form) {
    case Form::Rectangle: return RoomShape::kRectangle;
    case Form::Circle: return RoomShape::kCircle;
    case Form::Triangle: return RoomShape::kTriangle;
    }
    return RoomShape::kRectangle;
}

// How the field is coloured.
enum class Look {
    Gradient,  // a new document's: the hue gradient on the mesh colour
    HeightMap, // the diverging height map, lit by slope, with its legend
};

// What a case measures in each iteration.
enum class Measure {
    Tick,          // timer tick (steps, synthesis), repaint, glFinish
    Recording,     // the same while recording: capture and queue first
    StepSynth,     // timer tick alone: steps and synthesis
    Paint,         // repaint and glFinish of an unchanged field (the view's
                   // drawing and the window's composition)
    Capture,       // the movie image rendered off screen and read back
};

// The view with its paints counted: a tick must paint exactly once.
class CountingView : public Mero3KView {
public:
    using Mero3KView::Mero3KView;
    long long paints = 0;

protected:
    void paintGL() override
    {
        Mero3KView::paintGL();
        ++paints;
    }
};

// The program's window around the view: the view as central widget, the
// time label in the status bar, as the main window puts them.
struct Window {
    QTemporaryDir dir;
    Mero3KDoc doc;
    QMainWindow top;
    CountingView* view = nullptr;

    Window()
    {
        view = new CountingView(&top, &doc);
        view->setFixedSize(800, 600);
        top.setCentralWidget(view);
        top.statusBar()->addPermanentWidget(view->labelTime, 0);
        top.show();
        waitForExposure();
    }

    void waitForExposure()
    {
        for (int i = 0; i < 200 && !(top.windowHandle() && top.windowHandle()->isExposed()); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QCoreApplication::processEvents();
    }

    // The default model of the form with one output point written to the
    // temporary directory; movie images go there too.
    void setUp(Form form, Look look, bool recording, int threads)
    {
        view->runner->stepThreads = threads;
        doc.reset();
        doc.settings.net.resolution = resolution;
        if (look == Look::HeightMap)
            doc.settings.net.color.hsv = GradientMode::kHeightMap;
        doc.settings.movie.filename = dir.filePath(QStringLiteral("movie"));
        QDir().mkpath(doc.settings.movie.filename);
        SimulationModel& model = *doc.model;
        model.shape = shapeOf(form);
        model.outputCount = 1;
        model.outputs[0].fileName = dir.filePath(QStringLiteral("out.wav")).toStdString();
        model.outputs[0].x = 3.0;
        model.outputs[0].y = 4.0;
        doc.modelReplaced();
        if (recording) {
            answerQuestionsWithYes();
            QMetaObject::invokeMethod(view, "slotRecord");
        } else {
            view->slotPlay();
        }
        // The benchmark sends the ticks itself; the view's own timer must
        // not add ticks while posted events are delivered.
        QCoreApplication::sendPostedEvents();
    }

    // Record asks before it starts; the answer is "YES".
    static void answerQuestionsWithYes()
    {
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                answerQuestionsWithYes();
                return;
            }
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == QStringLiteral("YES")) {
                    button->click();
                    return;
                }
            }
        });
    }

    void tick()
    {
        QTimerEvent event(view->runner->timerId);
        QCoreApplication::sendEvent(view->runner.get(), &event);
    }

    // The window painted at once (the view's paintGL into its framebuffer,
    // then the window composed and flushed), and the GPU waited for. Qt
    // turns a repaint() within a frame of the last composition into an
    // update request, so the posted request is delivered here too: either
    // way the paint happens inside the measured time, once.
    void paint()
    {
        view->repaint();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        finishGl();
    }

    void finishGl()
    {
        view->makeCurrent();
        glFinish();
        view->doneCurrent();
    }

    // Stops the run and waits for the movie writer and the sound file.
    void tearDown()
    {
        if (view->runner->runState == RunController::Running || view->runner->runState == RunController::Recording)
            QMetaObject::invokeMethod(view, "slotPause");
        doc.reset();
        QCoreApplication::sendPostedEvents();
    }
};

Window* window = nullptr;

// `threads`: the threads that step the model; negative for the window's own choice.
void viewCase(benchmark::State& state, Form form, Look look, Measure measure, int threads)
{
    Window& w = *window;
    const bool recording = measure == Measure::Recording;
    w.setUp(form, look, recording, threads < 0 ? Mero3KView::defaultStepThreads() : threads);
    const int wanted = recording ? RunController::Recording : RunController::Running;
    if (w.view->runner->runState != wanted || w.view->runner->timerId == 0) {
        state.SkipWithError("the run could not be started");
        w.tearDown();
        return;
    }
    for (int i = 0; i < warmUpTicks; ++i) {
        w.tick();
        w.paint();
        if (measure == Measure::Capture)
            w.view->renderImage();
    }
    // Steps and synthesis alone: the update the tick asks for would paint
    // outside the measured time, making the case last many times longer.
    if (measure == Measure::StepSynth)
        w.view->setUpdatesEnabled(false);
    QCoreApplication::sendPostedEvents();
    const int framesBefore = w.view->runner->runningModel->sampleCounter;
    const long long paintsBefore = w.view->paints;
    double slowest = 0.0;

    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        switch (measure) {
        case Measure::Tick:
        case Measure::Recording:
            w.tick();
            w.paint();
            break;
        case Measure::StepSynth:
            w.tick();
            break;
        case Measure::Paint:
            w.paint();
            break;
        case Measure::Capture:
            w.view->renderImage();
            break;
        }
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        slowest = std::max(slowest, seconds);
        // Posted events (update requests, the writer's signals) are
        // delivered between ticks, as the event loop would; timers are not.
        QCoreApplication::sendPostedEvents();
    }

    const int frames = w.view->runner->runningModel->sampleCounter - framesBefore;
    state.counters["ticks_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    const double iterations = std::max(double(state.iterations()), 1.0);
    state.counters["frames_per_tick"] = double(frames) / iterations;
    state.counters["paints_per_tick"] = double(w.view->paints - paintsBefore) / iterations;
    state.counters["slowest_ms"] = slowest * 1000.0;
    state.counters["step_threads"] = double(w.view->runner->runningModel->threadCount());
    w.view->setUpdatesEnabled(true);
    if (recording) {
        // The writer finishes every queued image before the next case starts.
        const auto start = std::chrono::steady_clock::now();
        w.tearDown();
        state.counters["writer_drain_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    } else {
        w.tearDown();
    }
}

// Prints each case's median time per tick against the timer period and the goal.
class BoundReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const double ms = run.GetAdjustedRealTime(); // the cases report in milliseconds
            auto& entry = times_[run.run_name.function_name];
            if (entry.empty())
                order_.push_back(run.run_name.function_name);
            entry.push_back(ms);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nBound: every tick under the %.0f ms timer period, goal under %.0f ms.\n", timerPeriodMs,
                    goalMs);
        std::printf("  %-40s %10s %10s %10s  %s\n", "case (median of repetitions)", "ms/tick", "ticks/s",
                    "of 50 ms", "verdict");
        for (const std::string& name : order_) {
            std::vector<double> times = times_[name];
            std::sort(times.begin(), times.end());
            const size_t n = times.size();
            const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2.0;
            const bool part = name.rfind("view_part", 0) == 0;
            const char* verdict = part                     ? "(a part of a tick)"
                                  : median < goalMs          ? "meets the goal"
                                  : median < timerPeriodMs ? "within the period, above the goal"
                                                           : "ABOVE THE TIMER PERIOD";
            std::printf("  %-40s %10.2f %10.1f %9.0f%%  %s\n", name.c_str(), median,
                        median > 0.0 ? 1000.0 / median : 0.0, 100.0 * median / timerPeriodMs, verdict);
        }
    }

private:
    std::map<std::string, std::vector<double>> times_;
    std::vector<std::string> order_;
};

void registerCases()
{
    const auto add = [](const char* kind, Form form, Measure measure, int threads = -1, Look look = Look::Gradient) {
        std::string name = kind;
        if (look == Look::HeightMap)
            name.append("_height_map");
        name.append("/").append(formName(form)).append("/").append(std::to_string(resolution));
        if (threads >= 0)
            name.append("/threads:").append(std::to_string(threads));
        benchmark::RegisterBenchmark(name.c_str(), viewCase, form, look, measure, threads)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    };
    // The default model's downsample is 1, so view/allframes off steps the
    // same single frame per tick as on: no cases of its own.
    for (Form form : {Form::Rectangle, Form::Circle, Form::Triangle}) {
        add("view_tick", form, Measure::Tick);
        add("view_tick", form, Measure::Tick, -1, Look::HeightMap);
    }
    add("view_tick_recording", Form::Rectangle, Measure::Recording);
    add("view_tick_recording", Form::Rectangle, Measure::Recording, -1, Look::HeightMap);
    // The parts of a tick, for finding where its time goes.
    for (Form form : {Form::Rectangle, Form::Circle, Form::Triangle})
        add("view_part_steps_synthesis", form, Measure::StepSynth);
    add("view_part_paint", Form::Rectangle, Measure::Paint);
    add("view_part_paint", Form::Rectangle, Measure::Paint, -1, Look::HeightMap);
    add("view_part_capture", Form::Rectangle, Measure::Capture);
    add("view_part_capture", Form::Rectangle, Measure::Capture, -1, Look::HeightMap);
    // The window's thread count is chosen by these: the whole tick with
    // each count of stepping threads, the drawing on the same cores.
    for (int threads = 1; threads <= WorkerPool::hardwareThreads(); ++threads)
        add("view_tick_threads", Form::Rectangle, Measure::Tick, threads);
}

} // namespace

int main(int argc, char** argv)
{
    // The view says whether rendering is direct; not wanted between the tables.
    Diagnostics::setSink([](std::string_view) {});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    Mero3KView::setDefaultSurfaceFormat();
    QApplication app(argc, argv);
    {
        Window w;
        window = &w;
        registerCases();
        BoundReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        window = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
