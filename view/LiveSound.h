#pragma once

#include "ListenStepper.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>

class LiveSoundDevice;
class SimulationRun;

/// Live sound of a run through the default sound output: a ListenStepper
/// steps the run at the pace the device takes its frames, and a thread of
/// its own feeds the device (a QAudioSink in push mode with about 50 ms of
/// buffer) every 5 ms, so that neither drawing nor dialogs in the GUI
/// thread starve it. The device is stopped and destroyed in its thread
/// before this object is gone.
class LiveSound : public QObject {
    Q_OBJECT

public:
    /// Why live sound cannot be played on this machine (no sound output, as
    /// when no audio server runs); empty when it can. Asks the audio system
    /// once; later calls repeat the answer.
    static QString unavailableReason();

    explicit LiveSound(QObject* parent = nullptr);
    ~LiveSound() override;

    /// Hears `run` (prepared) from now on: the stepper is attached to it,
    /// held, and the device opened at the run's sample rate. `fromMiddle`:
    /// the run has stepped already, so the sound fades in. False, with
    /// errorText(), when the device cannot be opened.
    bool start(SimulationRun& run, const ListenStepper::Setup& setup, bool fromMiddle);
    /// Closes the device and lets go of the run.
    void stop();
    bool isPlaying() const { return playing_; }
    QString errorText() const { return error_; }

    /// The run steps as the device takes its frames.
    void go();
    /// The run holds (paused, a dialog): the sound fades out once the frames stepped are played.
    void hold();
    /// For the GUI's own short work on the run (drawing its field): no step
    /// runs between parkSteps() and resumeSteps(), after which the run goes
    /// on only if it was going.
    void parkSteps();
    void resumeSteps();

    /// 0 … 1, applied after the level.
    void setVolume(double volume);

    ListenStepper& stepper() { return stepper_; }
    /// Times the sound faded out for want of frames since start().
    long long gaps() const;
    /// Times the device ran dry while sound was meant to play (the feeding
    /// thread came too late) since start().
    long long underruns() const;

signals:
    /// The device went away (or stopped with an error): the sound is stopped.
    void deviceLost(const QString& message);
    /// Each second of running: the run's frames per second against real
    /// time, and whether the sound had to wait for them.
    void paceMeasured(double factor, bool behind);
    /// The first frames of this start were handed to the device.
    void soundStarted();

private:
    ListenStepper stepper_;
    QThread thread_;
    LiveSoundDevice* device_ = nullptr; // lives in thread_
    bool playing_ = false;
    bool going_ = false;
    bool behind_ = false; // the last pace measured was behind real time
    QString error_;
};
