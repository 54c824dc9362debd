/*
 * Adds using the compiler's overflow check.
 */
#include "vornkit/utilities/VornSaturatingAdd.h"

#include <limits>

std::int64_t vornSaturatingAdd(std::int64_t a, std::int64_t b) noexcept
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        // Addition overflows only when both operands share a sign, so b alone tells the direction.
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}
