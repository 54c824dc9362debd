/*
 * Turns raw bytes from a source into evenly spread integers, and supplies the operating system's
 * source behind one shared instance. A draw that cannot be filled ends in an exception, so a
 * caller of `uniform` gets no number rather than a poor one.
 */
#include "vornkit/core/VornRandomSource.h"

#include <openssl/rand.h>

#include <limits>
#include <stdexcept>

#include "vornkit/language/VornText.h"

std::uint32_t VornRandomSource::uniform(std::uint32_t upperBound)
{
    if (upperBound == 0) {
        throw std::logic_error("uniform: upper bound must be above 0");
    }
    // Reject draws from the incomplete top range, so every value is equally likely.
    const std::uint32_t limit = std::numeric_limits<std::uint32_t>::max() - (std::numeric_limits<std::uint32_t>::max() % upperBound);
    // The rejected range is never more than half of the draws, so the loop seldom repeats. With a
    // bound of 6 the limit is 4294967292, and only the four values from there up are drawn again.
    for (;;) {
        std::uint8_t raw[4];
        fill(raw);
        const std::uint32_t value = (std::uint32_t{raw[0]} << 24) | (std::uint32_t{raw[1]} << 16) |
                                    (std::uint32_t{raw[2]} << 8) | std::uint32_t{raw[3]};
        if (value < limit) {
            return value % upperBound;
        }
    }
}

void VornSystemRandomSource::fill(std::span<std::uint8_t> out)
{
    if (out.empty()) {
        return;
    }
    if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) {
        throw VornRandomFailure();
    }
}

VornSystemRandomSource& VornSystemRandomSource::shared()
{
    static VornSystemRandomSource source;
    return source;
}

std::string VornRandomFailure::description() const
{
    return vornText("The system's random number generator failed; nothing was changed.",
                    "Sistemin rastgele sayı üreteci başarısız oldu; hiçbir şey değiştirilmedi.");
}
