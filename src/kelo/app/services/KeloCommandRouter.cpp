/*
 * Turns a URL command or a suite envelope, together with the vault state at its arrival, into a
 * plan of effects, and carries none of them out itself. Both plan overloads start from an empty
 * plan and set only the fields their case needs. Requests for a one-time code go through
 * namedTOTPItem in both, and only while the vault is unlocked; it either settles on one item or
 * returns nothing.
 */
#include "kelo/app/services/KeloCommandRouter.h"

#include <vector>

#include "vornkit/suite/VornSuiteApp.h"
#include "vornkit/suite/VornSuiteCommandKind.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace KeloCommandRouter {

bool offersTOTP(const VaultItem& item) { return !item.isTrashed() && item.hasTOTP(); }

std::optional<VornUUID> namedTOTPItem(std::span<const VaultItem> items, std::string_view idOrQuery)
{
    const std::string query = VornUnicodeText::trimmed(idOrQuery);
    if (query.empty()) {
        return std::nullopt;
    }
    // A query that parses as an id but belongs to no item is not refused here: it goes on to the
    // text search below.
    if (const std::optional<VornUUID> id = VornUUID::parse(query)) {
        for (const VaultItem& item : items) {
            if (item.id == *id) {
                // An id names exactly one item: that one or none, never a look-alike found by text.
                return offersTOTP(item) ? std::optional<VornUUID>(item.id) : std::nullopt;
            }
        }
    }

    // Trashed items and items without a code are left out before counting, so they cannot make a
    // text ambiguous. The pointers refer into the caller's span and are used only within this
    // call.
    std::vector<const VaultItem*> candidates;
    for (const VaultItem& item : items) {
        if (offersTOTP(item) && item.matches(query)) {
            candidates.push_back(&item);
        }
    }
    if (candidates.size() == 1) {
        return candidates.front()->id;
    }
    // Several answer the text: only a title equal to it still names one of them.
    const std::string folded = VornUnicodeText::caseFolded(query);
    std::optional<VornUUID> titled;
    // With candidates titled "Mail" and "Mail work", the query "mail" gives the first. With "Mail"
    // and "MAIL" both titles fold to the same text, so the result is nothing. With no candidates
    // the loop does not run and the result is nothing too.
    for (const VaultItem* item : candidates) {
        if (VornUnicodeText::caseFolded(VornUnicodeText::trimmed(item->title)) == folded) {
            if (titled) {
                return std::nullopt;
            }
            titled = item->id;
        }
    }
    return titled;
}

KeloCommandPlan plan(const KeloURLCommand& command, const KeloCommandState& state)
{
    KeloCommandPlan result;
    switch (command.commandCase()) {
    case KeloURLCommand::Case::search:
        result.showStudio = true;
        result.page = KeloCommandPage::allItems;
        result.searchQuery = command.text();
        break;
    case KeloURLCommand::Case::totp:
        if (state.isUnlocked) {
            result.copyTOTPItemID = namedTOTPItem(state.items, command.text());
            // No single item was named, so the text is handed to the studio's search instead.
            // While locked, the studio is shown without the text.
            if (!result.copyTOTPItemID) {
                result.showStudio = true;
                result.searchQuery = command.text();
            }
        } else {
            result.showStudio = true;
        }
        break;
    case KeloURLCommand::Case::newItem:
        if (state.isUnlocked) {
            result.beginNewItemKind = command.kind();
        }
        break;
    case KeloURLCommand::Case::lock:
        result.lockReason = "vornkelo://lock";
        break;
    case KeloURLCommand::Case::unlock:
        result.showStudio = true;
        break;
    case KeloURLCommand::Case::generator:
        result.page = KeloCommandPage::generator;
        break;
    case KeloURLCommand::Case::didezoriro:
        result.page = KeloCommandPage::didezoriro;
        // The page changes in either state, but the refresh is asked for only with an open vault.
        result.refreshAuditWithWorkspaceScan = state.isUnlocked;
        break;
    case KeloURLCommand::Case::sshStudio:
        result.page = KeloCommandPage::sshAndEnv;
        result.refreshSSHStudio = state.isUnlocked;
        break;
    }
    return result;
}

KeloCommandPlan plan(const VornSuiteCommandEnvelope& envelope, const KeloCommandState& state)
{
    KeloCommandPlan result;
    const std::string source(VornSuiteApps::rawValue(envelope.sourceApp));
    // The log line holds the command kind and the sending app, not the payload, so search texts
    // and item names stay out of it.
    result.logMessage =
        "Suite command " + std::string(VornSuiteCommandKinds::rawValue(envelope.kind)) + " from " + source;
    switch (envelope.kind) {
    case VornSuiteCommandKind::keloLockVault:
        result.lockReason = "suite command from " + source;
        break;
    case VornSuiteCommandKind::keloUnlockVault:
        result.showStudio = true;
        break;
    case VornSuiteCommandKind::keloQuickSearch:
        if (envelope.payload && !envelope.payload->empty()) {
            result.searchQuery = *envelope.payload;
        }
        result.toggleQuickSearch = true;
        break;
    case VornSuiteCommandKind::keloCopyTOTP:
        if (!state.isUnlocked) {
            result.showStudio = true;
        } else {
            // A payload that is present but empty still wins over targetName, and namedTOTPItem
            // then returns nothing. Unlike the URL command, a failed lookup here sets neither the
            // studio nor a search.
            const std::string query = envelope.payload.value_or(envelope.targetName.value_or(std::string()));
            result.copyTOTPItemID = namedTOTPItem(state.items, query);
        }
        break;
    case VornSuiteCommandKind::keloInjectEnv:
        result.showStudio = true;
        result.page = KeloCommandPage::sshAndEnv;
        if (envelope.payload) {
            // The first match in the span's order wins, even if several bundles match. The span is
            // empty while locked, so then only the page is opened.
            for (const VaultItem* item : state.envSecretItems) {
                if (item->matches(*envelope.payload)) {
                    result.envRunnerItemID = item->id;
                    break;
                }
            }
        }
        break;
    default:
        break;
    }
    return result;
}

} // namespace KeloCommandRouter
