// The exported C functions of libBremitDll.so, over the first generation's core.

#include "firmware/gen1/BremitGen1Core.h"

#define BREMIT_CORE BremitGen1Core
#include "firmware/BremitExports.inc"
