#include "kelo/core/services/SSHKeyAndEnvServiceLocalKeys.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>

#include "kelo/core/services/SSHKeyAndEnvServiceFingerprint.h"
#include "kelo/core/services/SSHKeyLineFields.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/utilities/VornPlainText.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/utilities/VornUtf8.h"

namespace SSHKeyAndEnvService {
namespace {

// Public key lines are a few kilobytes even for the largest RSA keys.
constexpr std::uint64_t maximumPublicKeyBytes = 256 * 1024;
constexpr std::string_view missingFingerprint = "—";

struct CollatorCloser {
    void operator()(UCollator* collator) const noexcept { ucol_close(collator); }
};

// Orders names as a person reading them in the current locale would, ignoring letter case.
class NameOrder {
public:
    NameOrder()
    {
        UErrorCode status = U_ZERO_ERROR;
        // ICU maps the C and POSIX locales to en_US_POSIX, whose order puts every capital before every small
        // letter; case-insensitive ordering then needs the root rules.
        std::string_view locale = uloc_getDefault();
        if (locale == "en_US_POSIX" || locale == "c" || locale == "C") {
            locale = "";
        }
        m_collator.reset(ucol_open(std::string(locale).c_str(), &status));
        if (U_FAILURE(status)) {
            m_collator.reset();
            return;
        }
        ucol_setStrength(m_collator.get(), UCOL_SECONDARY);
    }

    [[nodiscard]] bool before(const std::string& a, const std::string& b) const
    {
        if (m_collator) {
            UErrorCode status = U_ZERO_ERROR;
            const UCollationResult result = ucol_strcollUTF8(m_collator.get(), a.data(), static_cast<std::int32_t>(a.size()),
                                                             b.data(), static_cast<std::int32_t>(b.size()), &status);
            if (U_SUCCESS(status)) {
                return result == UCOL_LESS;
            }
        }
        return VornUnicodeText::caseFolded(a) < VornUnicodeText::caseFolded(b);
    }

private:
    std::unique_ptr<UCollator, CollatorCloser> m_collator;
};

std::optional<std::string> readPublicKey(const std::filesystem::path& path)
{
    try {
        std::optional<std::vector<std::uint8_t>> bytes = VornPrivateFile::readRegularFile(path, maximumPublicKeyBytes);
        if (!bytes) {
            return std::nullopt;
        }
        std::string text(bytes->begin(), bytes->end());
        if (!VornUtf8::isValid(text)) {
            return std::nullopt;
        }
        return text;
    } catch (const VornPrivateFile::FileError&) {
        return std::nullopt;
    }
}

} // namespace

std::vector<LocalSSHKeyFile> listLocalSSHKeys(const std::optional<std::filesystem::path>& sshDirectory)
{
    const std::filesystem::path folder = sshDirectory ? *sshDirectory : VornPaths::homeDirectory() / ".ssh";
    std::vector<std::filesystem::path> listing;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with('.')) {
            listing.push_back(it->path());
        }
    }
    if (error) {
        return {};
    }
    // The system lists a folder in no particular order; a fixed one keeps equal names stable between calls.
    std::sort(listing.begin(), listing.end());

    std::vector<LocalSSHKeyFile> keys;
    for (const std::filesystem::path& publicKey : listing) {
        if (VornPlainText::asciiLower(publicKey.extension().string()) != ".pub") {
            continue;
        }
        const std::optional<std::string> content = readPublicKey(publicKey);
        if (!content) {
            continue;
        }
        std::string text = VornUnicodeText::trimmed(*content);
        if (text.empty()) {
            continue;
        }
        const std::vector<std::string> fields = SSHKeyLineFields::split(text);
        LocalSSHKeyFile key;
        key.name = publicKey.stem().string();
        key.publicKeyURL = publicKey;
        std::filesystem::path privateKey = publicKey;
        privateKey.replace_extension();
        std::error_code existsError;
        if (std::filesystem::exists(privateKey, existsError)) {
            key.privateKeyURL = std::move(privateKey);
        }
        key.keyType = fields.empty() ? std::string() : fields[0];
        key.fingerprint = computeOpenSSHFingerprint(text).value_or(std::string(missingFingerprint));
        key.comment = fields.size() >= 3 ? fields[2] : key.name;
        key.publicKeyText = std::move(text);
        keys.push_back(std::move(key));
    }
    const NameOrder order;
    std::stable_sort(keys.begin(), keys.end(),
                     [&order](const LocalSSHKeyFile& a, const LocalSSHKeyFile& b) { return order.before(a.name, b.name); });
    return keys;
}

} // namespace SSHKeyAndEnvService
