/*
 * Builds portal page addresses by trimming the base, adding the language's path and checking the
 * joined result.
 */
#include "vornkit/credits/VornCreditsPortal.h"

#include "vornkit/system/VornURLOpener.h"
#include "vornkit/utilities/VornPlainText.h"

namespace VornCreditsPortal {

namespace {

std::optional<std::string> page(std::string_view portalBase, std::string_view path)
{
    std::string url = withoutSlashes(portalBase) + std::string(path);
    if (!VornURLOpener::isOpenable(url)) {
        return std::nullopt;
    }
    return url;
}

} // namespace

std::string withoutSlashes(std::string_view text)
{
    return std::string(VornPlainText::trimByte(text, '/'));
}

std::optional<std::string> topUpURL(std::string_view portalBase, VornLanguage language)
{
    return page(portalBase, language == VornLanguage::tr ? "/kredi" : "/en/credits");
}

std::optional<std::string> budgetsURL(std::string_view portalBase, VornLanguage language)
{
    return page(portalBase, language == VornLanguage::tr ? "/kullanim" : "/en/usage");
}

} // namespace VornCreditsPortal
