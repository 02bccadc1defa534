#pragma once

#include "MovieRecording.h"
#include "SimulationRun.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <mutex>

class LiveSound;
class Mero3KDoc;
class QWidget;
class SimulationModel;

/// The one owner of a window's run: the running model with its
/// SimulationRun, the 50 ms tick, the run state, the frame limit and the
/// status-bar time. No drawing: the view is told when a frame is ready.
///
/// While listening, the sound device's clock drives the run: a LiveSound
/// steps it on a thread of its own as the device takes its frames and, asked
/// by the tick, puts the newest field on the mesh grid between two chunks
/// (up to 20 frames per second), under the lock lockField() gives whoever
/// draws the grid. Whatever else touches the run does so with the timer
/// stopped, which holds the steps.
class RunController : public QObject {
    Q_OBJECT

public:
    enum RunState { Stopped = 0, Running = 1, Paused = 2, Recording = 4 };

    /// Boxes the run shows ("Timer could not be started !") are centred on
    /// `messageParent`.
    RunController(Mero3KDoc* document, QWidget* messageParent, QObject* parent = nullptr);
    ~RunController() override;

    /// Whether live sound is asked for: it plays while the run runs.
    bool listening() const { return listening_; }
    /// Asks for live sound of output `listenOutput` or ends it; without it
    /// the tick steps its frames again (the slow-motion pace).
    void setListening(bool on);
    /// Whether the sound device plays the run now.
    bool hearing() const;
    /// 0 … 1.
    void setListenVolume(double volume);
    /// The output heard (from 0): with a file of its own, as the file holds it.
    int listenOutput = 0;
    /// The live sound of the run while it plays, else none.
    LiveSound* liveSound() const { return live_.get(); }
    /// Held while the mesh grid is drawn: while listening, the run puts its
    /// fields on the grid from another thread.
    std::unique_lock<std::timed_mutex> lockField();

    Mero3KDoc* document = nullptr;
    /// The copy of the document's model a run steps; none before the first
    /// run or model, a fresh one whenever the document's model is replaced.
    std::unique_ptr<SimulationModel> runningModel;
    std::unique_ptr<SimulationRun> run;
    /// The MP4 a recording writes (none while recording images).
    std::unique_ptr<MovieRecording> movie;
    int runState = Stopped;
    int frameInTick = 0;
    int framesPerTick = 1;
    int frameLimit = 0;               // steps after which the window closes; 0 none
    /// Threads that step the model in a run (0: every core); the view sets
    /// what leaves cores for its drawing.
    int stepThreads = 1;
    int timerId = 0;
    int imageCounter = 0;
    /// True once the frame limit has asked the window to close.
    bool closingAtFrameLimit = false;

    /// Builds the run (copy, mesh grid, preparation, sources, outputs); a
    /// grid it builds takes the document's colours.
    RunFailure prepare();
    /// prepare() between preparing() and prepared(); true when the run is
    /// prepared (and the status time says so).
    bool prepareRun();
    /// Play: a new run of the document's model, ticking (Running); false when
    /// it could not be prepared (Stopped) or the timer could not be started.
    bool play();
    /// A question stopped the run for new settings: a new run, Running when
    /// `before` was Running or Recording (the timer is left to the caller),
    /// prepared and Paused when `before` was Paused; Stopped when it cannot be prepared.
    void restartAfterQuestion(int before);
    /// Record: a new run whose ticks take movie images from number 1
    /// (Recording); false when it could not be prepared or the timer not started.
    bool startRecording();
    /// Record one MP4 (`movie`): a new run as startRecording(), whose ticks
    /// step to each of the movie's frames instead of framesPerTick; the
    /// field of the first frame is on the mesh grid. False when the run
    /// could not be prepared, the movie not opened (`error` says why, the
    /// run is Stopped) or the timer not started.
    bool startMovieRecording(const MovieSettings& settings, QString& error);
    /// The MP4 of the recording, written now: its picture and sound so far.
    /// An "Error !!!" box says when that failed. Nothing without an MP4.
    void endMovie();
    /// The recording holds (Paused, wave files closed, movie images finished).
    void stopRecording();
    /// Pause: a running or recording run holds (Paused, wave files closed);
    /// a paused one goes on (Running). Nothing while stopped.
    void pause();
    /// Finishes the run's files and gives a flat field of the document's
    /// model at its resolution, no files, in the document's colours.
    RunFailure rebuild();
    /// Ends the run (Stopped, movie finished) and rebuild()s: what a new
    /// model or a question that stopped the run leaves.
    RunFailure stopAndRebuild();
    /// Ends the run and gives the field a grid of `resolution`, which the
    /// document then keeps (Stopped); false, with everything kept, when that
    /// grid cannot be built.
    bool changeResolution(int resolution);
    /// A running model (and its run) when there is none yet.
    void ensureRunningModel();
    /// Starts the 50 ms timer: 0, or -1 after "Timer could not be started !".
    int startTimer50();
    void stopTimer();
    /// Around modal dialogs and printing: the ticks stop, then go on when
    /// the run is still running or recording.
    void hold();
    void release();
    /// Recomputes the running model's gradient from the document's colour
    /// settings and the running amplification; nothing without a grid.
    void applyColourSettings();
    /// Frames a tick steps: every frame, or the running model's downsampling.
    int settingsFramesPerTick() const;
    void suspendSources();
    /// Finishes the run's sound files and closes its wave files (the program is ending).
    void closeFiles();
    /// The status-bar time of the run state, sent as statusTimeChanged.
    void updateStatusTime();

signals:
    /// Before a tick steps (the movie image of the last frame is taken here).
    void aboutToStep();
    /// The step counter reached SimulationModel::kMaxSteps; nothing more is stepped.
    void longestRunReached();
    /// Before a run is prepared (questions of the preparation may follow).
    void preparing();
    /// A run was prepared; `failed` with the reason (empty for none of its own).
    void prepared(bool failed, const QString& reason);
    /// The movie images taken so far are to be finished (play, pause, the end
    /// of a recording); an MP4 is written by then.
    void movieEnded();
    /// Play or record made a new run (or failed to): the field is to be drawn again.
    void stateChanged();
    /// The frame limit is reached in this tick.
    void frameLimitReached();
    /// The tick's frame is on the mesh grid.
    void frameReady();
    void statusTimeChanged(const QString& text);
    /// Live sound could not start or went away: listening is off; `message` says why.
    void listeningStopped(const QString& message);
    /// "behind real time: 0.7×" while the run cannot keep pace with its
    /// sound; empty once it can again or listening ends.
    void realTimeNote(const QString& text);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    RunSettings runSettings() const;
    // Play or record could not start (no preparation, no movie): Stopped,
    // and the view is told; false.
    bool startFailed();
    // The recording ends: the MP4 is written, the images are to be finished.
    void endRecording();
    // The document's model replaced the old one: the old run's files are
    // finished and a fresh running model takes its place, so nothing of the
    // old model survives into the next run.
    void replaceRunningModel();
    // Opens the sound device on the prepared run when listening is asked
    // for and it is not open yet; the steps start with go().
    bool startHearing();
    // Closes the sound device and lets go of the run (before the run changes).
    void stopHearing();
    // A tick while hearing: the steps hold while the field is put on the grid.
    void hearingTick();
    void setRealTimeNote(const QString& text);

    QPointer<QWidget> messageParent_;
    bool listening_ = false;
    double listenVolume_ = 1.0;
    QString realTimeNote_;
    long long fieldsShown_ = 0;
    long long hearingTicks_ = 0;
    // Last: it steps the run, so it goes before the run does.
    std::unique_ptr<LiveSound> live_;
};
