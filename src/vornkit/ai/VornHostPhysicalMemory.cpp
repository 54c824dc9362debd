/*
 * Multiplies sysconf's page count by its page size, in double so that the product cannot overflow
 * a long.
 */
#include "vornkit/ai/VornHostPhysicalMemory.h"

#include <unistd.h>

double vornHostPhysicalMemoryGB()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    return static_cast<double>(pages) * static_cast<double>(pageSize) / (1024.0 * 1024.0 * 1024.0);
}
