#include "LiveSound.h"

#include "ListenFeed.h"
#include "SimulationModel.h"
#include "SimulationRun.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

namespace {

// Asked of the device; Qt 6.4's PulseAudio backend grants about three
// quarters. 50 ms played without a break under load on two busy cores,
// 40 ms and less did not.
constexpr double deviceBufferSeconds = 0.050;
constexpr int feedMilliseconds = 5;

// The feeding thread wakes every 5 ms and works for microseconds; when two
// busy cores keep it waiting for more than the device holds, the sound
// breaks. Where the system allows it (rtkit, a real-time limit, root), it
// runs ahead of ordinary threads; elsewhere it runs as it is.
void raiseFeedingPriority()
{
    sched_param parameter{};
    parameter.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter);
}

// The stepping thread competes with drawing and with everything else on
// the machine. While the run keeps pace, it needs only its share, but in
// time: where the system allows it, it comes before ordinary work (a nice
// value of this thread alone: on Linux each thread has its own). A run
// behind real time would take the drawing's share without catching up, so
// then it is ordinary again.
void setSteppingPriority(bool keepingPace)
{
    setpriority(PRIO_PROCESS, 0, keepingPace ? -5 : 0);
}

QString sinkErrorText(QAudio::Error error)
{
    switch (error) {
    case QAudio::OpenError: return LiveSound::tr("the device could not be opened");
    case QAudio::IOError: return LiveSound::tr("the device could not be written to");
    case QAudio::UnderrunError: return LiveSound::tr("the device ran out of sound");
    case QAudio::FatalError: return LiveSound::tr("the sound system stopped");
    case QAudio::NoError: break;
    }
    return LiveSound::tr("an unknown error");
}

} // namespace

/// The device's side, in its own thread: opens and closes the QAudioSink
/// and feeds it from the stepper's ring every 5 ms.
class LiveSoundDevice : public QObject {
    Q_OBJECT

public:
    explicit LiveSoundDevice(ListenStepper& stepper) : stepper_(stepper) {}

    // Both in the device's thread.
    QString open(int sampleRate, bool fadeIn);
    void close();

    void setHeld(bool held) { held_.store(held, std::memory_order_relaxed); }
    void setVolume(double volume) { volume_.store(std::clamp(volume, 0.0, 1.0), std::memory_order_relaxed); }
    long long gaps() const { return gaps_.load(std::memory_order_relaxed); }
    long long underruns() const { return underruns_.load(std::memory_order_relaxed); }

signals:
    void lost(const QString& message);
    void paceMeasured(double factor, bool behind);
    void soundStarted();

private:
    void feed();
    // The sink stopped with an error: it is gone, and so is its QIODevice.
    bool failed() const { return sink_->state() == QAudio::StoppedState || sink_->error() != QAudio::NoError; }
    void loseDevice();

    ListenStepper& stepper_;
    std::unique_ptr<QAudioSink> sink_;
    QIODevice* io_ = nullptr;
    std::unique_ptr<QTimer> timer_;
    ListenFeed feed_;
    std::unique_ptr<ListenPace> pace_;
    QElapsedTimer clock_;
    qint64 lastFeed_ = 0;
    long long lastWritten_ = 0;
    bool started_ = false;
    int bufferFrames_ = 0;
    std::vector<float> frames_;
    std::vector<qint16> pcm_;
    std::atomic<bool> held_{true};
    std::atomic<double> volume_{1.0};
    std::atomic<long long> gaps_{0};
    std::atomic<long long> underruns_{0};
};

QString LiveSoundDevice::open(int sampleRate, bool fadeIn)
{
    close();
    raiseFeedingPriority();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return LiveSound::tr("no sound output was found");
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return LiveSound::tr("the sound output does not play %1 frames per second in stereo").arg(sampleRate);

    sink_ = std::make_unique<QAudioSink>(device, format);
    const int bytesPerFrame = format.bytesPerFrame();
    sink_->setBufferSize(qsizetype(std::lround(sampleRate * deviceBufferSeconds)) * bytesPerFrame);
    connect(sink_.get(), &QAudioSink::stateChanged, this, [this] {
        if (sink_ && io_ && failed())
            loseDevice();
    });
    io_ = sink_->start();
    // A sink that cannot open says so only in error(), without a signal.
    if (!io_ || sink_->error() != QAudio::NoError) {
        const QString reason = sinkErrorText(sink_->error());
        io_ = nullptr;
        sink_->stop();
        sink_.reset();
        return reason;
    }
    bufferFrames_ = int(sink_->bufferSize() / bytesPerFrame);
    frames_.assign(2 * size_t(std::max(bufferFrames_, 1)), 0.0f);
    pcm_.assign(2 * size_t(std::max(bufferFrames_, 1)), 0);
    feed_ = ListenFeed(ListenFeedSettings::forRate(sampleRate));
    feed_.restart(fadeIn);
    pace_ = std::make_unique<ListenPace>(sampleRate);
    gaps_.store(0, std::memory_order_relaxed);
    underruns_.store(0, std::memory_order_relaxed);
    started_ = false;
    lastWritten_ = stepper_.ring().written();
    clock_.start();
    lastFeed_ = 0;
    timer_ = std::make_unique<QTimer>();
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_.get(), &QTimer::timeout, this, &LiveSoundDevice::feed);
    timer_->start(feedMilliseconds);
    return {};
}

void LiveSoundDevice::close()
{
    timer_.reset();
    if (sink_) {
        io_ = nullptr;
        sink_->disconnect(this);
        sink_->stop();
        sink_.reset();
    }
}

void LiveSoundDevice::loseDevice()
{
    const QString reason = sink_->error() == QAudio::NoError ? LiveSound::tr("the sound output went away")
                                                              : sinkErrorText(sink_->error());
    close();
    emit lost(reason);
}

void LiveSoundDevice::feed()
{
    if (!sink_ || !io_)
        return;
    if (failed()) {
        loseDevice();
        return;
    }
    const qsizetype free = sink_->bytesFree();
    if (free < 0) {
        // The stream broke while the sink still says it is active (the
        // server went away): the sink only answers with a negative room.
        loseDevice();
        return;
    }
    const int bytesPerFrame = 4;
    // Never more than the buffers hold, whatever the sink says.
    const int room = std::min(int(free / bytesPerFrame), bufferFrames_);
    const int queued = std::max(0, bufferFrames_ - room);
    ListenRing& ring = stepper_.ring();
    const FeedPlan plan = feed_.plan(ring.available(), room, queued);
    if (plan.frames > 0) {
        const int got = ring.read(frames_.data(), plan.frames);
        stepper_.roomMade();
        const float volume = float(volume_.load(std::memory_order_relaxed));
        for (int i = 0; i < got; ++i) {
            float gain = volume;
            if (i < plan.fadeIn)
                gain *= float(i) / float(plan.fadeIn);
            const int fromEnd = got - 1 - i;
            if (fromEnd < plan.fadeOut)
                gain *= float(fromEnd) / float(plan.fadeOut);
            for (int c = 0; c < 2; ++c) {
                const float v = std::clamp(frames_[2 * size_t(i) + size_t(c)] * gain, -1.0f, 1.0f);
                pcm_[2 * size_t(i) + size_t(c)] = qint16(std::lround(v * 32767.0f));
            }
        }
        io_->write(reinterpret_cast<const char*>(pcm_.data()), qint64(got) * bytesPerFrame);
        if (!started_) {
            started_ = true;
            emit soundStarted();
        }
    }
    if (plan.silence > 0) {
        std::fill(pcm_.begin(), pcm_.begin() + 2 * plan.silence, qint16(0));
        io_->write(reinterpret_cast<const char*>(pcm_.data()), qint64(plan.silence) * bytesPerFrame);
    }
    gaps_.store(feed_.gaps(), std::memory_order_relaxed);
    // Qt does not always say when the device ran dry; the feed sees it.
    underruns_.store(feed_.underruns(), std::memory_order_relaxed);

    // The pace counts only while the run is meant to step and can.
    const qint64 now = clock_.elapsed();
    const long long written = ring.written();
    const long long arrived = written - lastWritten_;
    lastWritten_ = written;
    const double seconds = double(now - lastFeed_) / 1000.0;
    lastFeed_ = now;
    if (held_.load(std::memory_order_relaxed) || stepper_.finished()) {
        pace_->reset();
        return;
    }
    if (pace_->add(arrived, seconds, plan.fadeOut > 0 && plan.frames > 0))
        emit paceMeasured(pace_->factor(), pace_->behind());
}

// ---- LiveSound ----

namespace {

QtMessageHandler handlerBeforeProbe = nullptr;

// The backend's own complaint when no server answers; the caller says it
// in the program's words.
void dropServerComplaint(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("PulseAudioService:")))
        return;
    if (handlerBeforeProbe)
        handlerBeforeProbe(type, context, text);
}

bool probeOutputs()
{
    handlerBeforeProbe = qInstallMessageHandler(dropServerComplaint);
    // Without a server the list is empty within some 20 ms; nothing waits longer.
    const bool found = !QMediaDevices::audioOutputs().isEmpty();
    qInstallMessageHandler(handlerBeforeProbe);
    return found;
}

} // namespace

QString LiveSound::unavailableReason()
{
    static const QString reason =
        probeOutputs() ? QString() : tr("no sound output was found (no audio server is running)");
    return reason;
}

LiveSound::LiveSound(QObject* parent) : QObject(parent), stepper_([] { setSteppingPriority(true); })
{
    thread_.setObjectName(QStringLiteral("live sound"));
    device_ = new LiveSoundDevice(stepper_);
    device_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, device_, &QObject::deleteLater);
    connect(device_, &LiveSoundDevice::lost, this, [this](const QString& reason) {
        if (!playing_)
            return;
        stop();
        emit deviceLost(reason);
    });
    connect(device_, &LiveSoundDevice::paceMeasured, this, [this](double factor, bool behind) {
        if (behind != behind_) {
            behind_ = behind;
            stepper_.runOnThread([behind] { setSteppingPriority(!behind); });
        }
        emit paceMeasured(factor, behind);
    });
    connect(device_, &LiveSoundDevice::soundStarted, this, &LiveSound::soundStarted);
    thread_.start();
}

LiveSound::~LiveSound()
{
    stop();
    // The device object goes with its thread (deleteLater on finished).
    thread_.quit();
    thread_.wait();
}

bool LiveSound::start(SimulationRun& run, const ListenStepper::Setup& setup, bool fromMiddle)
{
    stop();
    error_.clear();
    const SimulationModel& model = run.model();
    const int rate = int(std::floor(1.0 / model.samplePeriod + 0.49));
    stepper_.attach(run, setup);
    device_->setHeld(true);
    QString reason;
    QMetaObject::invokeMethod(
        device_, [this, rate, fromMiddle, &reason] { reason = device_->open(rate, fromMiddle); },
        Qt::BlockingQueuedConnection);
    if (!reason.isEmpty()) {
        stepper_.detach();
        error_ = reason;
        return false;
    }
    playing_ = true;
    going_ = false;
    return true;
}

void LiveSound::stop()
{
    going_ = false;
    if (!playing_)
        return;
    playing_ = false;
    stepper_.park();
    QMetaObject::invokeMethod(device_, [this] { device_->close(); }, Qt::BlockingQueuedConnection);
    stepper_.detach();
}

void LiveSound::go()
{
    if (!playing_)
        return;
    going_ = true;
    device_->setHeld(false);
    stepper_.resume();
}

void LiveSound::hold()
{
    going_ = false;
    device_->setHeld(true);
    stepper_.park();
}

void LiveSound::parkSteps()
{
    stepper_.park();
}

void LiveSound::resumeSteps()
{
    if (going_)
        stepper_.resume();
}

void LiveSound::setVolume(double volume)
{
    device_->setVolume(volume);
}

long long LiveSound::gaps() const
{
    return device_->gaps();
}

long long LiveSound::underruns() const
{
    return device_->underruns();
}

#include "LiveSound.moc"
