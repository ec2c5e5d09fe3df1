// The exported C functions of libBremitDllV2.so, over the second generation's core.

#include "firmware/BremitCore.h"

#define BREMIT_CORE BremitCore
#include "firmware/BremitExports.inc"
