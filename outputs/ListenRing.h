#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

/// Interleaved left/right frames handed from the thread that steps a run to
/// the thread that feeds the sound device: one writer, one reader, no lock.
/// Its size is set before either uses it.
class ListenRing {
public:
    explicit ListenRing(int capacityFrames = 0) { resize(capacityFrames); }

    /// Empties the ring and gives it room for `capacityFrames`; neither side may use it meanwhile.
    void resize(int capacityFrames)
    {
        capacity_ = std::max(capacityFrames, 0);
        samples_.assign(2 * static_cast<size_t>(capacity_), 0.0f);
        written_.store(0, std::memory_order_relaxed);
        read_.store(0, std::memory_order_relaxed);
    }

    int capacity() const { return capacity_; }
    /// Frames waiting to be read.
    int available() const
    {
        return static_cast<int>(written_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire));
    }
    /// Frames that can be written now.
    int room() const { return capacity_ - available(); }
    /// Frames written since resize: what the run delivered.
    long long written() const { return static_cast<long long>(written_.load(std::memory_order_acquire)); }

    /// Writer: puts up to `frames` frames; returns how many went in.
    int write(const float* stereo, int frames)
    {
        const unsigned long long w = written_.load(std::memory_order_relaxed);
        const unsigned long long r = read_.load(std::memory_order_acquire);
        const int count = std::min(frames, capacity_ - static_cast<int>(w - r));
        for (int i = 0; i < count; ++i) {
            const size_t at = 2 * static_cast<size_t>((w + static_cast<unsigned long long>(i)) % static_cast<unsigned long long>(capacity_));
            samples_[at] = stereo[2 * i];
            samples_[at + 1] = stereo[2 * i + 1];
        }
        written_.store(w + static_cast<unsigned long long>(std::max(count, 0)), std::memory_order_release);
        return std::max(count, 0);
    }

    /// Reader: takes up to `frames` frames; returns how many came out.
    int read(float* stereo, int frames)
    {
        const unsigned long long r = read_.load(std::memory_order_relaxed);
        const unsigned long long w = written_.load(std::memory_order_acquire);
        const int count = std::min(frames, static_cast<int>(w - r));
        for (int i = 0; i < count; ++i) {
            const size_t at = 2 * static_cast<size_t>((r + static_cast<unsigned long long>(i)) % static_cast<unsigned long long>(capacity_));
            stereo[2 * i] = samples_[at];
            stereo[2 * i + 1] = samples_[at + 1];
        }
        read_.store(r + static_cast<unsigned long long>(std::max(count, 0)), std::memory_order_release);
        return std::max(count, 0);
    }

private:
    int capacity_ = 0;
    std::vector<float> samples_;
    alignas(64) std::atomic<unsigned long long> written_{0};
    alignas(64) std::atomic<unsigned long long> read_{0};
};
