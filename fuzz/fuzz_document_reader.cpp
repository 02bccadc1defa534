// Document files: any bytes through the reader (see FuzzTargets.h).

#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzztargets::documentReader(data, size);
    return 0;
}
