#pragma once

#include <fftw3.h>

#include <cstddef>
#include <utility>

/// An aligned FFTW buffer that frees itself. Empty until allocate() succeeds.
template <typename T>
class FftwBuffer {
public:
    FftwBuffer() = default;
    FftwBuffer(const FftwBuffer&) = delete;
    FftwBuffer& operator=(const FftwBuffer&) = delete;
    FftwBuffer(FftwBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
    FftwBuffer& operator=(FftwBuffer&& other) noexcept
    {
        if (this != &other) {
            reset();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    ~FftwBuffer() { reset(); }

    /// Replaces the buffer by `count` zeroed elements; false when out of memory.
    bool allocate(std::size_t count)
    {
        reset();
        if (count == 0)
            return true;
        data_ = static_cast<T*>(fftw_malloc(sizeof(T) * count));
        if (!data_)
            return false;
        size_ = count;
        for (std::size_t i = 0; i < count; ++i)
            zero(data_[i]);
        return true;
    }

    void reset()
    {
        if (data_)
            fftw_free(data_);
        data_ = nullptr;
        size_ = 0;
    }

    T* data() const { return data_; }
    std::size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }
    T& operator[](std::size_t i) const { return data_[i]; }

private:
    static void zero(double& v) { v = 0.0; }
    static void zero(fftw_complex& v) { v[0] = 0.0; v[1] = 0.0; }

    T* data_ = nullptr;
    std::size_t size_ = 0;
};

using FftwRealBuffer = FftwBuffer<double>;
using FftwComplexBuffer = FftwBuffer<fftw_complex>;

/// An FFTW plan that destroys itself.
class FftwPlan {
public:
    FftwPlan() = default;
    explicit FftwPlan(fftw_plan plan) : plan_(plan) {}
    FftwPlan(const FftwPlan&) = delete;
    FftwPlan& operator=(const FftwPlan&) = delete;
    FftwPlan(FftwPlan&& other) noexcept : plan_(std::exchange(other.plan_, nullptr)) {}
    FftwPlan& operator=(FftwPlan&& other) noexcept
    {
        if (this != &other) {
            reset();
            plan_ = std::exchange(other.plan_, nullptr);
        }
        return *this;
    }
    ~FftwPlan() { reset(); }

    void reset()
    {
        if (plan_)
            fftw_destroy_plan(plan_);
        plan_ = nullptr;
    }

    /// Runs the plan on the buffers it was made for.
    void execute() const { fftw_execute(plan_); }

    fftw_plan get() const { return plan_; }
    explicit operator bool() const { return plan_ != nullptr; }

private:
    fftw_plan plan_ = nullptr;
};
