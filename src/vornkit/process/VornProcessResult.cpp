/*
 * Both accessors view the raw bytes as characters and return a repaired copy, so the stored output
 * stays unchanged and each call decodes again.
 */
#include "vornkit/process/VornProcessResult.h"

#include <string_view>

#include "vornkit/utilities/VornUtf8.h"

namespace {

std::string decoded(const std::vector<std::uint8_t>& bytes)
{
    return VornUtf8::repaired(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace

std::string VornProcessResult::stdoutString() const
{
    return decoded(standardOutput);
}

std::string VornProcessResult::stderrString() const
{
    return decoded(standardError);
}
