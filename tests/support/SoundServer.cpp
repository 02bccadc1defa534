/*
 * Gives a test its own PulseAudio daemon and takes it down with the object. The constructor checks
 * for root and for the three programs, then makes a temporary runtime directory. It points
 * PULSE_RUNTIME_PATH and PULSE_SERVER at that directory in this process's environment and starts
 * pulseaudio there with a null sink and an anonymous unix socket. It then polls pactl until the
 * server answers, and last starts parec on the sink's monitor. Each failing step stores its reason
 * in whyNot_ and returns, so isRunning stays false; kill stops the reader, then the server, and
 * the destructor calls it.
 */
#include "SoundServer.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

SoundServer::SoundServer()
{
    if (geteuid() != 0) {
        whyNot_ = QStringLiteral("a private sound server is started as root only");
        return;
    }
    for (const char* program : {"pulseaudio", "pactl", "parec"}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty()) {
            whyNot_ = QStringLiteral("%1 is missing (scripts/install-deps.sh installs it)").arg(QLatin1String(program));
            return;
        }
    }
    runtime_ = std::make_unique<QTemporaryDir>();
    const QString socket = runtime_->filePath(QStringLiteral("native"));
    // Set before any child starts, so pactl and parec inherit this environment and reach this
    // socket rather than some other server.
    qputenv("PULSE_RUNTIME_PATH", runtime_->path().toLocal8Bit());
    qputenv("PULSE_SERVER", QByteArray("unix:") + socket.toLocal8Bit());
    server_ = std::make_unique<QProcess>();
    // Its warnings about running as root are no test's business.
    server_->setStandardOutputFile(QProcess::nullDevice());
    server_->setStandardErrorFile(QProcess::nullDevice());
    // A test that crashes takes its server with it.
    server_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    server_->start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"), QStringLiteral("-L"),
                    QStringLiteral("module-null-sink sink_name=test rate=44100 channels=2"), QStringLiteral("-L"),
                    QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=%1").arg(socket)});
    if (!server_->waitForStarted(5000)) {
        whyNot_ = QStringLiteral("pulseaudio did not start");
        server_.reset();
        return;
    }
    // A server that exits ends the polling at once. Each answers() call may itself wait up to 5 s,
    // so a server that stops responding can hold the loop a little past the 10 s deadline.
    const QDeadlineTimer deadline(10000);
    while (!answers()) {
        if (deadline.hasExpired() || server_->state() != QProcess::Running) {
            whyNot_ = QStringLiteral("pulseaudio did not answer");
            kill();
            return;
        }
        QThread::msleep(50);
    }
    keepAwake_ = std::make_unique<QProcess>();
    keepAwake_->setStandardOutputFile(QProcess::nullDevice());
    keepAwake_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    keepAwake_->start(QStringLiteral("parec"), {QStringLiteral("--latency-msec=10"), QStringLiteral("-d"),
                                                 QStringLiteral("test.monitor")});
    // isRunning looks at the server alone, whatever this start yields.
    keepAwake_->waitForStarted(5000);
}

SoundServer::~SoundServer()
{
    kill();
}

// pactl info succeeds only once the server accepts clients on the socket PULSE_SERVER names. A
// timeout, a crash or a nonzero exit all count as no answer.
bool SoundServer::answers() const
{
    QProcess info;
    info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    return info.waitForFinished(5000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0;
}

void SoundServer::kill()
{
    // Null or stopped processes are skipped and both pointers are reset afterwards, so a second
    // call, such as the destructor's after an explicit kill, does nothing. Each process gets
    // SIGTERM and 5 s, then SIGKILL.
    for (auto* process : {keepAwake_.get(), server_.get()}) {
        if (process && process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
    keepAwake_.reset();
    server_.reset();
}
