// The only place besides FftwWisdom.cpp that sees fftw3.h.

#include "FftwBuffer.h"

#include <fftw3.h>

#include <type_traits>

// Lets header users pass FftwComplex buffers straight to FFTW without compiling fftw3.h, since the
// two types are the same.
static_assert(std::is_same_v<fftw_complex, FftwComplex>, "FFTW's complex type is two doubles");
// FftwPlan stores the forward-declared fftw_plan_s pointer and hands it back to FFTW unchanged,
// which holds only while this is FFTW's plan type.
static_assert(std::is_same_v<fftw_plan, fftw_plan_s*>, "FFTW's plan is a pointer to fftw_plan_s");

namespace fftwmemory {

void* allocate(std::size_t bytes)
{
    return fftw_malloc(bytes);
}

void release(void* block)
{
    fftw_free(block);
}

} // namespace fftwmemory

FftwPlan FftwPlan::cosine2d(int rows, int columns, double* in, double* out)
{
    return FftwPlan(fftw_plan_r2r_2d(rows, columns, in, out, FFTW_REDFT00, FFTW_REDFT00, FFTW_MEASURE));
}

FftwPlan FftwPlan::forward1d(int length, FftwComplex* in, FftwComplex* out)
{
    return FftwPlan(fftw_plan_dft_1d(length, in, out, FFTW_FORWARD, FFTW_MEASURE));
}

FftwPlan FftwPlan::realForward1d(int length, double* in, FftwComplex* out)
{
    return FftwPlan(fftw_plan_dft_r2c_1d(length, in, out, FFTW_ESTIMATE));
}

FftwPlan FftwPlan::realBackward1d(int length, FftwComplex* in, double* out)
{
    return FftwPlan(fftw_plan_dft_c2r_1d(length, in, out, FFTW_ESTIMATE));
}

void FftwPlan::reset()
{
    // Plans left empty by default construction, a failed planner or a move are skipped, so reset()
    // may run any number of times.
    if (plan_)
        fftw_destroy_plan(plan_);
    plan_ = nullptr;
}

void FftwPlan::execute() const
{
    // The plan must be non-empty; execute() does no check of its own.
    fftw_execute(plan_);
}
