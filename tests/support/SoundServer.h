#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

/// A PulseAudio server of the test's own with one null sink, "test", which
/// stands in for a sound card: started with a private runtime directory
/// (as root, as a container's tests run), stopped with the object. While it
/// lives, PULSE_SERVER points at it, so it must be made before the audio
/// system is first asked (before any QMediaDevices call).
class SoundServer {
public:
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    bool isRunning() const { return server_ && server_->state() == QProcess::Running; }
    /// Why it could not be started (to skip a test with).
    QString whyNot() const { return whyNot_; }

    /// The server goes away, as a sound device that is unplugged.
    void kill();

private:
    bool answers() const;

    std::unique_ptr<QTemporaryDir> runtime_;
    std::unique_ptr<QProcess> server_;
    // An idle null sink stalls a new stream for up to 2 s; a reader of its
    // monitor keeps it awake.
    std::unique_ptr<QProcess> keepAwake_;
    QString whyNot_;
};
