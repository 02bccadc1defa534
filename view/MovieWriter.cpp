/*
 * Runs one worker thread that drains a bounded queue of image jobs, sharing one mutex and
 * condition variable with its callers. write() blocks while the queue is full. The worker turns
 * OpenGL read-backs upright, then encodes each image. The first failed write clears the queue and
 * sets failed_, so later writes return false until reset(). The destructor sets quit_ and joins
 * only after the worker has written whatever was still queued.
 */
#include "MovieWriter.h"

#include <QImageWriter>

QImage uprightFromGl(QImage readBack)
{
    return std::move(readBack).mirrored(false, true).convertToFormat(QImage::Format_RGB32);
}

// A capacity below 1 becomes 1; with 0, write() would wait forever.
MovieWriter::MovieWriter(int capacity) : capacity_(size_t(std::max(capacity, 1)))
{
    thread_ = std::thread([this] { work(); });
}

MovieWriter::~MovieWriter()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool MovieWriter::write(QImage image, Layout layout, const QString& fileName, const QByteArray& format, int quality)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.size() < capacity_ || failed_; });
    if (failed_)
        return false;
    jobs_.push_back({std::move(image), layout, fileName, format, quality});
    changed_.notify_all();
    return true;
}

void MovieWriter::finish()
{
    std::unique_lock lock(mutex_);
    // busy_ is needed because the queue is already empty while the last popped job is still being
    // encoded.
    changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void MovieWriter::reset()
{
    finish();
    std::lock_guard lock(mutex_);
    failed_ = false;
}

void MovieWriter::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
        if (jobs_.empty())
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        // Unlocked while encoding, so write() can queue meanwhile.
        lock.unlock();

        // Two passes over the picture, done here rather than in the tick.
        if (job.layout == Layout::GlReadBack)
            job.image = uprightFromGl(std::move(job.image));
        QImageWriter writer(job.fileName, job.format);
        writer.setQuality(job.quality);
        const bool written = writer.write(job.image);

        lock.lock();
        busy_ = false;
        // Checking failed_ makes writeFailed fire once per recording, from this thread.
        if (!written && !failed_) {
            failed_ = true;
            jobs_.clear();
            emit writeFailed(job.fileName);
        }
        changed_.notify_all();
    }
}
