#pragma once

#include <cstddef>
#include <utility>

// FFTW's plan, declared so that users of the model never compile fftw3.h:
// only FftwBuffer.cpp and FftwWisdom.cpp include it.
struct fftw_plan_s;

/// A complex value as FFTW stores it (its fftw_complex): real, imaginary.
using FftwComplex = double[2];

namespace fftwmemory {
/// FFTW's aligned allocation; nullptr when out of memory.
void* allocate(std::size_t bytes);
void release(void* block);
} // namespace fftwmemory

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
        if (count > static_cast<std::size_t>(-1) / sizeof(T))
            return false;
        data_ = static_cast<T*>(fftwmemory::allocate(sizeof(T) * count));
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
            fftwmemory::release(data_);
        data_ = nullptr;
        size_ = 0;
    }

    T* data() const { return data_; }
    std::size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }
    T& operator[](std::size_t i) const { return data_[i]; }

private:
    static void zero(double& v) { v = 0.0; }
    static void zero(FftwComplex& v) { v[0] = 0.0; v[1] = 0.0; }

    T* data_ = nullptr;
    std::size_t size_ = 0;
};

using FftwRealBuffer = FftwBuffer<double>;
using FftwComplexBuffer = FftwBuffer<FftwComplex>;

/// An FFTW plan that destroys itself. Plans are measured (FFTW_MEASURE), which
/// runs them on the buffers: fill the buffers after making the plan.
class FftwPlan {
public:
    FftwPlan() = default;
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

    /// Type-I cosine transforms in both directions (REDFT00 × REDFT00) of a
    /// row-major `rows` × `columns` array; empty when FFTW cannot plan it.
    static FftwPlan cosine2d(int rows, int columns, double* in, double* out);
    /// Forward complex DFT of `length` values; empty when FFTW cannot plan it.
    static FftwPlan forward1d(int length, FftwComplex* in, FftwComplex* out);
    /// Real `length` values to their length/2 + 1 complex coefficients and
    /// back (unscaled). Planned without measuring, so the buffers may hold
    /// their data already: for one-off transforms such as a measurement.
    static FftwPlan realForward1d(int length, double* in, FftwComplex* out);
    static FftwPlan realBackward1d(int length, FftwComplex* in, double* out);

    void reset();
    /// Runs the plan on the buffers it was made for.
    void execute() const;

    explicit operator bool() const { return plan_ != nullptr; }

private:
    explicit FftwPlan(fftw_plan_s* plan) : plan_(plan) {}

    fftw_plan_s* plan_ = nullptr;
};
