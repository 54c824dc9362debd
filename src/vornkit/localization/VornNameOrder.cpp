/*
 * Compares names with an ICU collator opened once in the constructor, and falls back to comparing
 * case-folded text when no collator could be opened or a comparison fails.
 */
#include "vornkit/localization/VornNameOrder.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <cstdint>
#include <string>

#include "vornkit/utilities/VornUnicodeText.h"

void VornNameOrder::Closer::operator()(UCollator* collator) const noexcept { ucol_close(collator); }

VornNameOrder::VornNameOrder()
{
    std::string_view locale = uloc_getDefault();
    if (locale == "en_US_POSIX" || locale == "c" || locale == "C" || locale == "POSIX") {
        locale = "";
    }
    UErrorCode status = U_ZERO_ERROR;
    m_collator.reset(ucol_open(std::string(locale).c_str(), &status));
    if (U_FAILURE(status)) {
        // ICU calls do nothing when the status passed in already holds a failure, so it is reset
        // before the second attempt.
        status = U_ZERO_ERROR;
        m_collator.reset(ucol_open("", &status));
    }
    if (U_FAILURE(status)) {
        m_collator.reset();
        return;
    }
    // Secondary strength compares base letters and accents but not case: "anna" and "Anna" are
    // equal, so before() is false both ways.
    ucol_setStrength(m_collator.get(), UCOL_SECONDARY);
}

VornNameOrder::~VornNameOrder() = default;
VornNameOrder::VornNameOrder(VornNameOrder&&) noexcept = default;
VornNameOrder& VornNameOrder::operator=(VornNameOrder&&) noexcept = default;

bool VornNameOrder::before(std::string_view a, std::string_view b) const
{
    if (m_collator) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result =
            ucol_strcollUTF8(m_collator.get(), a.data(), static_cast<std::int32_t>(a.size()), b.data(),
                             static_cast<std::int32_t>(b.size()), &status);
        if (U_SUCCESS(status)) {
            return result == UCOL_LESS;
        }
    }
    return VornUnicodeText::caseFolded(a) < VornUnicodeText::caseFolded(b);
}
