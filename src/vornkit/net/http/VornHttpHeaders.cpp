/*
 * Looks headers up by name with a linear scan and builds the bearer header without spare copies of
 * the credential.
 */
#include "vornkit/net/http/VornHttpHeaders.h"

#include <algorithm>
#include <cctype>

namespace {

// The sizes are compared first because this form of std::equal reads as many characters from b as
// a has. The casts matter since std::tolower is undefined for negative char values.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::optional<std::string> VornHttpHeaders::value(std::string_view name) const
{
    for (const auto& [key, text] : entries) {
        if (equalsIgnoringCase(key, name)) {
            return text;
        }
    }
    return std::nullopt;
}

void VornHttpHeaders::addBearer(const VornSecureBuffer& credential)
{
    constexpr std::string_view scheme = "Bearer ";
    std::string value;
    // One allocation of the final size: growing would leave a freed, unwiped copy of the credential behind.
    value.reserve(scheme.size() + credential.size());
    value.append(scheme);
    value.append(credential.view());
    // Moving hands the reserved buffer on instead of copying the credential.
    add("Authorization", std::move(value));
}
