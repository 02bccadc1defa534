// Legacy model files: any bytes through the import (see FuzzTargets.h).

#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzztargets::legacyImport(data, size);
    return 0;
}
