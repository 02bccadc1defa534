// The resonator kernels, compiled once for each instruction-set level and
// chosen at run time from what the processor reports.

#include "StepKernels.h"

// The vector type never crosses a call that is not inlined, so the note on
// its calling convention (given at the end of the unit) does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#define KERNEL_NAMESPACE kernels_baseline
#define KERNEL_TARGET
#define KERNEL_WIDTH 16
#define KERNEL_GROUP 2
#define KERNEL_NAME "x86-64"
#include "StepKernels.inc"
#undef KERNEL_NAMESPACE
#undef KERNEL_TARGET
#undef KERNEL_GROUP
#undef KERNEL_WIDTH
#undef KERNEL_NAME

#if defined(__x86_64__)
#define KERNEL_NAMESPACE kernels_avx2
#define KERNEL_TARGET __attribute__((target("avx2,fma")))
#define KERNEL_WIDTH 32
#define KERNEL_GROUP 2
#define KERNEL_NAME "AVX2+FMA"
#include "StepKernels.inc"
#undef KERNEL_NAMESPACE
#undef KERNEL_TARGET
#undef KERNEL_GROUP
#undef KERNEL_WIDTH
#undef KERNEL_NAME

#define KERNEL_NAMESPACE kernels_avx512
#define KERNEL_TARGET __attribute__((target("avx512f,avx512dq,avx512vl,avx2,fma")))
#define KERNEL_WIDTH 64
#define KERNEL_GROUP 4
#define KERNEL_NAME "AVX-512"
#include "StepKernels.inc"
#undef KERNEL_NAMESPACE
#undef KERNEL_TARGET
#undef KERNEL_GROUP
#undef KERNEL_WIDTH
#undef KERNEL_NAME
#endif

namespace stepkernels {

std::size_t freeScratchSize(int frames, int excitations, int outputs, int energyFrames)
{
    return static_cast<std::size_t>(frames) * static_cast<std::size_t>(outputs) * lanes
        + static_cast<std::size_t>(energyFrames) * lanes + freeTailSize(excitations, outputs)
        + (static_cast<std::size_t>(frames) + 7) / 8; // one byte per frame
}

std::size_t wallScratchSize(int, int outputs)
{
    return static_cast<std::size_t>(outputs) * (lanes + 1);
}

int bestLevel()
{
#if defined(__x86_64__)
    static const int level = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")
            && __builtin_cpu_supports("avx512vl"))
            return 2;
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
            return 1;
        return 0;
    }();
    return level;
#else
    return 0;
#endif
}

int resolveLevel(int level)
{
    const int best = bestLevel();
    return (level < 0 || level > best) ? best : level;
}

const Kernels& kernels(int level)
{
#if defined(__x86_64__)
    switch (resolveLevel(level)) {
    case 2: return kernels_avx512::table;
    case 1: return kernels_avx2::table;
    default: break;
    }
#else
    (void)level;
#endif
    return kernels_baseline::table;
}

} // namespace stepkernels
