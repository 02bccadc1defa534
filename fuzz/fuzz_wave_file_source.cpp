// Wave-file source: any bytes as the excitation's sound file (see FuzzTargets.h).

#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzztargets::waveFileSource(data, size);
    return 0;
}
