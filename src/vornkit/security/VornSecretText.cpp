/*
 * Compares two UTF-8 secrets by canonical equivalence. Cheap checks come first: equal bytes settle
 * it as true, two differing ASCII texts as false. Only then does nfc convert each side to UTF-16
 * and normalise it, both steps writing into vectors with the wiping allocator.
 */
#include "vornkit/security/VornSecretText.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include <unicode/normalizer2.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include "vornkit/core/VornSecureBuffer.h"

namespace {

using SecretUTF16 = std::vector<UChar, VornWipingAllocator<UChar>>;

// NFC never makes UTF-16 text more than three times longer, so ICU writes into this storage and never into
// a buffer of its own.
constexpr std::size_t nfcExpansionFactor = 3;

[[nodiscard]] bool isAscii(std::string_view text)
{
    // The cast matters where char is signed: byte 0xC3 would be negative there and pass as below
    // 0x80.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

[[nodiscard]] std::optional<SecretUTF16> nfc(std::string_view text)
{
    // ICU takes int32_t capacities. The longest text let through has 715827881 bytes, and three
    // times that plus 1 is 2147483644, which still fits.
    if (text.size() > static_cast<std::size_t>(INT32_MAX) / nfcExpansionFactor - 1) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    // UTF-16 never needs more units than UTF-8 has bytes, so this holds any result plus the
    // terminator.
    SecretUTF16 utf16(text.size() + 1);
    int32_t utf16Length = 0;
    u_strFromUTF8(utf16.data(), static_cast<int32_t>(utf16.size()), &utf16Length, text.data(),
                  static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    const UNormalizer2* normalizer = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    SecretUTF16 normalized(static_cast<std::size_t>(utf16Length) * nfcExpansionFactor + 1);
    const int32_t length = unorm2_normalize(normalizer, utf16.data(), utf16Length, normalized.data(),
                                            static_cast<int32_t>(normalized.size()), &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // Cuts the spare capacity, so that comparing two results looks at text only.
    normalized.resize(static_cast<std::size_t>(length));
    return normalized;
}

} // namespace

namespace VornSecretText {

bool canonicallyEqual(std::string_view a, std::string_view b)
{
    if (a == b) {
        return true;
    }
    // NFC leaves ASCII unchanged, so two ASCII texts with different bytes cannot become equal.
    if (isAscii(a) && isAscii(b)) {
        return false;
    }
    const std::optional<SecretUTF16> left = nfc(a);
    const std::optional<SecretUTF16> right = nfc(b);
    if (!left || !right) {
        return false;
    }
    return *left == *right;
}

} // namespace VornSecretText
