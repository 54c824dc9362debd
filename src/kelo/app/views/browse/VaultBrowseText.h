#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kelo/app/viewmodels/KeloSidebarDestination.h"
#include "kelo/core/crypto/OTPCodeSnapshot.h"
#include "kelo/core/models/EnvEntry.h"
#include "kelo/core/models/VaultItem.h"
#include "kelo/core/services/EnvDiffEntry.h"
#include "vornkit/core/VornSecureBuffer.h"
#include "vornkit/language/VornLanguage.h"

// What the item list and the detail pane write on screen, free of widgets: masks, fallbacks, titles and the
// choices that depend only on an item. Masks never depend on a secret's content beyond the clamped length
// their rule names, so nothing else of a hidden value leaks.
namespace VaultBrowseText {

inline constexpr std::string_view emDash = "\u2014";

// A value a copy button keeps for its click, wiped when the button goes (a plain captured copy would be freed as
// it is, secret and all).
[[nodiscard]] inline std::shared_ptr<const VornSecureBuffer> heldForCopy(std::string_view value)
{
    return std::make_shared<const VornSecureBuffer>(value);
}
// The same for a value made for the copy alone: the made text is wiped once held.
[[nodiscard]] inline std::shared_ptr<const VornSecureBuffer> heldForCopy(std::string&& made)
{
    auto held = heldForCopy(std::string_view(made));
    vornSecureWipe(made);
    return held;
}
inline constexpr std::int64_t trashRetentionDays = 30;

// ---- Masks and fallbacks of the value rows.
// A field row's value: "—" when empty, 12 bullets when concealed, else the value as stored.
[[nodiscard]] std::string fieldRowValue(std::string_view value, bool concealed);
// A secret block's line: "—" when empty, the secret when revealed, else one bullet per user-perceived character,
// at least 10 and at most 24.
[[nodiscard]] std::string secretLine(std::string_view secret, bool revealed);
// A previous password: the value when revealed, else 14 bullets whatever its length.
[[nodiscard]] std::string historyValue(std::string_view value, bool revealed);
// An env entry's shown value: the value when not secret or revealed, else 8 to 18 bullets.
[[nodiscard]] std::string envShownValue(const EnvEntry& entry, bool revealed);
// "•••• •••• •••• " and the last four numeric characters, or four bullet groups when there are fewer than four.
[[nodiscard]] std::string maskedCardNumber(std::string_view number);
// The number without plain blanks (U+0020); every other separator stays.
[[nodiscard]] std::string cardNumberForCopy(std::string_view number);
// The CVV when revealed, else three bullets whatever its length.
[[nodiscard]] std::string cvvShown(std::string_view cvv, bool revealed);
// The text, or "—" when it is empty.
[[nodiscard]] std::string orDash(std::string_view text);
// `count` bullets (U+2022).
[[nodiscard]] std::string bullets(std::size_t count);

// ---- Addresses and codes.
// The address the Open button and the URL QR code use: unchanged when it holds "://", else with "https://".
[[nodiscard]] std::string openURLText(std::string_view url);
// The payload of the live code's QR popover: a stored otpauth URI as it is; a bare secret rebuilt as an otpauth
// URI labelled with the item's title and user name; the stored text when it does not parse.
[[nodiscard]] std::string canonicalQRURI(const VaultItem& item);
// The passkey's RP ID, else the URL's host, else "—".
[[nodiscard]] std::string rpIDDisplay(const VaultItem& item);
// "Next code: … · Refreshes in …s" in the language.
[[nodiscard]] std::string totpStatusLine(const OTPCodeSnapshot& snapshot, VornLanguage language);

// ---- Item list.
[[nodiscard]] std::string listHeaderTitle(const KeloSidebarDestination& destination, VornLanguage language);
// "Logins (12)".
[[nodiscard]] std::string listTitleLine(const KeloSidebarDestination& destination, std::size_t count,
                                        VornLanguage language);
enum class ListEmptyCase { trash, noMatch, emptyView };
[[nodiscard]] ListEmptyCase listEmptyCase(bool isTrash, std::string_view query);
// The no-match text names the query, spelled out and cut to this many characters.
inline constexpr std::size_t emptyTextQueryLength = 24;
[[nodiscard]] std::string listEmptyText(ListEmptyCase emptyCase, std::string_view query, VornLanguage language);
// The kind "Create Secret" opens the editor with: the category's kind, else a login.
[[nodiscard]] VaultItemKind newItemKind(const KeloSidebarDestination& destination);

// ---- Row quick action: restore a trashed item, copy a live code, or copy the item's secret concealed.
enum class RowQuickAction { restore, copyTOTP, copySecret };
[[nodiscard]] RowQuickAction rowQuickAction(const VaultItem& item);
[[nodiscard]] std::string_view rowQuickActionSymbol(RowQuickAction action);
// Fixed English in every language.
[[nodiscard]] std::string_view rowQuickActionTooltip(RowQuickAction action);

// ---- Trash.
// Days before the purge, the full retention for an item that is not in the trash.
[[nodiscard]] std::int64_t purgeDays(const VaultItem& item, std::chrono::system_clock::time_point now);
// The row's badge: "12d".
[[nodiscard]] std::string purgeBadge(std::int64_t days, VornLanguage language);
[[nodiscard]] std::string trashPurgeLine(std::int64_t days, VornLanguage language);

// ---- Which cards of the detail pane are shown.
[[nodiscard]] bool showsLiveTOTPCard(const VaultItem& item);
[[nodiscard]] bool showsAttachmentsCard(const VaultItem& item);
[[nodiscard]] bool showsNotesCard(const VaultItem& item);

// ---- Card texts.
// "<size> · SHA256:<first 12>…".
[[nodiscard]] std::string attachmentFacts(std::int64_t sizeBytes, std::string_view sha256);
[[nodiscard]] std::string attachmentsTitle(std::size_t count, VornLanguage language);
[[nodiscard]] std::string historyTitle(std::size_t count, VornLanguage language);
// "POSTGRESQL Connection", "SSH Keypair (ED25519)": the same in every language.
[[nodiscard]] std::string databaseHeader(std::string_view engine);
[[nodiscard]] std::string sshHeader(std::string_view keyType);
[[nodiscard]] std::string envHeader(std::size_t count, VornLanguage language);
// What a screen reader calls the copy button beside a value captioned `label` (a caption or the item's own key).
[[nodiscard]] std::string copyButtonName(std::string_view label, VornLanguage language);
// "+ VAULT", "- DISK", "~ DIFF", "= SAME".
[[nodiscard]] std::string_view envDiffTag(EnvDiffStatus status);

} // namespace VaultBrowseText
