#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornSystemClock.h"
#include "vornkit/core/VornSecureBuffer.h"

// The account token file "account.json": one JSON object of strings, one bearer token per gateway under the key
// "account-token <gateway base URL>". Members this code does not know survive every change, because a change
// reads the whole object, changes one member and writes it all back (0600, folder 0700, atomically).
//
// A file whose content does not decode is never silently replaced: before a token is saved over it, it is moved
// aside to "account.json.damaged-<seconds>" (with "-2", "-3", … when that name is taken), so tokens of other gateways
// can still be recovered by hand. A file that cannot be read at all is left untouched; so is a link, or a file of
// another user, in its place: neither is read nor written through.
class VornCreditsAccountFile {
public:
    static constexpr std::string_view fileName = "account.json";
    static constexpr std::string_view accountDirectoryVariable = "ZARQUELON_ACCOUNT_DIR";
    // The older sibling app's variable and folder; both lead only to its account file.
    static constexpr std::string_view legacyAccountDirectoryVariable = "ZARQUELON_LEGACY_ACCOUNT_DIR";
    static constexpr std::string_view legacyFolderName = "ZarquelOnCredits";
    // Larger files are treated as damaged.
    static constexpr std::uint64_t maximumFileBytes = 1024U * 1024U;

    // `clock` names the copies of damaged files; it must outlive the object.
    explicit VornCreditsAccountFile(std::filesystem::path primary,
                                    std::optional<std::filesystem::path> legacy = std::nullopt,
                                    const VornClock& clock = VornSystemClock::shared());

    // The files for an explicit folder (and legacy folder); else $ZARQUELON_ACCOUNT_DIR (untrimmed, when not blank;
    // the legacy variable only when the first is unset); else <data home>/ZarquelOn/account.json with the sibling
    // app's file as the legacy one.
    [[nodiscard]] static VornCreditsAccountFile resolve(std::optional<std::filesystem::path> accountDirectory = std::nullopt,
                                                        std::optional<std::filesystem::path> legacyAccountDirectory = std::nullopt,
                                                        const VornClock& clock = VornSystemClock::shared());

    [[nodiscard]] static std::string tokenKey(std::string_view gatewayBaseURL) { return "account-token " + std::string(gatewayBaseURL); }

    // The trimmed, non-blank token under `key` from the primary file, else the legacy file; nothing otherwise.
    [[nodiscard]] std::optional<VornSecureBuffer> token(std::string_view key) const;
    // Stores the trimmed token in both files; a blank token changes nothing. Failures are silent. The token, the
    // file's other tokens and the text written are held only in wiping buffers on the way.
    void saveToken(std::string_view key, std::string_view token) const;
    // Removes `key` from each file that holds it; other files are left untouched.
    void clearToken(std::string_view key) const;

    [[nodiscard]] const std::filesystem::path& primaryPath() const noexcept { return m_primary; }
    [[nodiscard]] const std::optional<std::filesystem::path>& legacyPath() const noexcept { return m_legacy; }

    // How a file reads: missing, unreadable (an I/O or permission failure, a link, not a regular file, another
    // user's), damaged (not an object of strings, or too large), or its members.
    enum class ReadState { missing, unreadable, damaged, ok };
    // Every value may be a token, so values live in wiping buffers; names are not secret.
    using Members = std::map<std::string, VornSecureBuffer>;
    struct Contents {
        ReadState state = ReadState::missing;
        Members members;
    };
    // The file's bytes are read into a wiping buffer and decoded straight from it.
    [[nodiscard]] static Contents read(const std::filesystem::path& file);
    // Decodes file content; nothing when it is not one JSON object whose members are all strings (a later member
    // of the same name wins; a leading byte order mark is skipped). Unescaped values are built in wiping buffers
    // only.
    [[nodiscard]] static std::optional<Members> decode(std::string_view text);
    // Pretty-printed, keys sorted, "/" written as "\/".
    [[nodiscard]] static VornSecureBuffer encode(const Members& members);

private:
    void saveInto(const std::filesystem::path& file, const std::string& key, const VornSecureBuffer& token) const;
    static bool persist(const std::filesystem::path& file, const Members& members);

    std::filesystem::path m_primary;
    std::optional<std::filesystem::path> m_legacy;
    const VornClock* m_clock;
};
