#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

/// A picture as OpenGL reads a framebuffer back (bottom row first,
/// premultiplied alpha), turned upright as RGB32.
QImage uprightFromGl(QImage readBack);

/// Encodes and writes the images of a movie on a thread of its own, so a
/// tick of the simulation never waits for an image to be compressed. The
/// queue is bounded: a tick waits only when the writer is that far behind.
/// After the first image that cannot be written, the rest of the recording
/// is dropped and writeFailed() is emitted once (from the writer's thread).
class MovieWriter : public QObject {
    Q_OBJECT

public:
    explicit MovieWriter(int capacity = 6);
    ~MovieWriter() override;

    /// How a queued image's pixels lie.
    enum class Layout {
        Upright,    // written as it is
        GlReadBack, // as OpenGL reads a framebuffer back: bottom row first,
                    // premultiplied alpha; written upright as RGB32
    };

    /// Queues an image; false when a write of this recording has failed.
    bool write(QImage image, Layout layout, const QString& fileName, const QByteArray& format, int quality);
    /// Waits until every queued image is written; a new recording may start afterwards.
    void finish();
    /// Forgets a failure, for a new recording.
    void reset();

signals:
    void writeFailed(const QString& fileName);

private:
    struct Job {
        QImage image;
        Layout layout = Layout::Upright;
        QString fileName;
        QByteArray format;
        int quality = -1;
    };

    void work();

    const size_t capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool failed_ = false;
    bool quit_ = false;
    std::thread thread_;
};
