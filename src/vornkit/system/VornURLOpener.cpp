/*
 * Parses an address and checks its scheme and host before the virtual openers get it as a string.
 * The completion form reports a refusal through the callback, which the default opener also calls
 * before returning.
 */
#include "vornkit/system/VornURLOpener.h"

#include <utility>

#include "vornkit/net/VornURL.h"

bool VornURLOpener::isOpenable(std::string_view url)
{
    const auto parsed = VornURL::parse(url);
    if (!parsed) {
        return false;
    }
    if (parsed->scheme != "http" && parsed->scheme != "https") {
        return false;
    }
    // A parsed address may have no host or an empty one; both are refused.
    return parsed->host.has_value() && !parsed->host->empty();
}

bool VornURLOpener::open(std::string_view url)
{
    if (!isOpenable(url)) {
        return false;
    }
    return openChecked(std::string(url));
}

void VornURLOpener::open(std::string_view url, Completion completion)
{
    if (!isOpenable(url)) {
        completion(false);
        return;
    }
    openCheckedThen(std::string(url), std::move(completion));
}

void VornURLOpener::openCheckedThen(const std::string& url, Completion completion)
{
    completion(openChecked(url));
}
