#include "kelo/core/services/SSHKeyAndEnvServiceLocalKeys.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "kelo/core/services/SSHKeyAndEnvServiceFingerprint.h"
#include "kelo/core/services/SSHKeyLineFields.h"
#include "vornkit/files/VornPaths.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/localization/VornNameOrder.h"
#include "vornkit/utilities/VornPlainText.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/utilities/VornUtf8.h"

namespace SSHKeyAndEnvService {
namespace {

// Public key lines are a few kilobytes even for the largest RSA keys.
constexpr std::uint64_t maximumPublicKeyBytes = 256 * 1024;
constexpr std::string_view missingFingerprint = "—";

std::optional<std::string> readPublicKey(const std::filesystem::path& path)
{
    try {
        std::optional<std::vector<std::uint8_t>> bytes = VornPrivateFile::readRegularFile(path, maximumPublicKeyBytes);
        if (!bytes) {
            return std::nullopt;
        }
        std::string text(bytes->begin(), bytes->end());
        // A byte-order mark some editors put first is no part of the key type.
        if (text.starts_with("\xEF\xBB\xBF")) {
            text.erase(0, 3);
        }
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
        // One key per entry: a file holding several keys is listed by its first, as ssh-keygen -lf reads it.
        std::string text = VornUnicodeText::trimmed(*content);
        text = VornUnicodeText::trimmed(text.substr(0, text.find_first_of("\r\n")));
        if (text.empty()) {
            continue;
        }
        const std::vector<std::string> fields = SSHKeyLineFields::split(text);
        LocalSSHKeyFile key;
        // A file name is bytes; the name is shown and stored as text.
        key.name = VornUtf8::repaired(publicKey.stem().string());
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
    const VornNameOrder order;
    std::stable_sort(keys.begin(), keys.end(),
                     [&order](const LocalSSHKeyFile& a, const LocalSSHKeyFile& b) { return order.before(a.name, b.name); });
    return keys;
}

} // namespace SSHKeyAndEnvService
