/*
 * Carries out commands that arrive as links or from other programs of the suite. Both kinds take
 * the same path: the router turns the command, the lock state and the current items into a plan,
 * and carryOut performs the parts of the plan that are filled in. The steps run in a fixed order,
 * with logging and locking before any page, search, copy or tool step. Nothing is kept here
 * between commands; the state lives in the parts referred to.
 */
#include "kelo/app/viewmodels/KeloStudioCommands.h"

#include "kelo/app/viewmodels/KeloStudioEditorSheet.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/viewmodels/KeloStudioTools.h"
#include "vornkit/utilities/VornVisibleText.h"

namespace {

KeloSidebarDestination destinationFor(KeloCommandPage page)
{
    switch (page) {
    case KeloCommandPage::allItems:
        return KeloSidebarDestination::allItems();
    case KeloCommandPage::generator:
        return KeloSidebarDestination::generator();
    case KeloCommandPage::didezoriro:
        return KeloSidebarDestination::didezoriro();
    case KeloCommandPage::sshAndEnv:
        // Leaves the switch for the return below, which also answers for a value outside the
        // enumeration.
        break;
    }
    return KeloSidebarDestination::sshAndEnv();
}

} // namespace

KeloStudioCommands::KeloStudioCommands(KeloStudioContext& context, KeloStudioSettingsAndLinks& settingsAndLinks,
                                       KeloStudioSession& session, KeloStudioItems& items,
                                       KeloStudioEditorSheet& editorSheet, KeloStudioTools& tools, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_settingsAndLinks(settingsAndLinks)
    , m_session(session)
    , m_items(items)
    , m_editorSheet(editorSheet)
    , m_tools(tools)
{
}

void KeloStudioCommands::handleURLCommand(const KeloURLCommand& command)
{
    // The lock state and items are read at this moment, so each command is planned against what
    // the ones before it left behind.
    carryOut(KeloCommandRouter::plan(
        command, {m_session.isUnlocked(), m_items.document().items, m_items.envSecretItems().addresses()}));
}

void KeloStudioCommands::handleSuiteCommand(const VornSuiteCommandEnvelope& envelope)
{
    carryOut(KeloCommandRouter::plan(
        envelope, {m_session.isUnlocked(), m_items.document().items, m_items.envSecretItems().addresses()}));
}

// Each field is tested by itself, so one plan may fill several and an empty plan does nothing.
void KeloStudioCommands::carryOut(const KeloCommandPlan& plan)
{
    if (plan.logMessage) {
        m_context.logger()->log(VornLogLevel::info, "suite", *plan.logMessage);
    }
    // The plan was made before this lock, so the steps below meet the session and items as the
    // lock leaves them.
    if (plan.lockReason) {
        m_session.lockVaultOnRequest(*plan.lockReason);
    }
    // The first call fetches the application's callback, which may be unset; the second pair of
    // parentheses runs it.
    if (plan.showStudio && m_settingsAndLinks.onOpenStudioRequested()) {
        m_settingsAndLinks.onOpenStudioRequested()();
    }
    // A page or query already there is not set again: the screens would redraw for nothing, once per link of a
    // flood that comes one link at a time.
    if (plan.page && !(m_items.destination() == destinationFor(*plan.page))) {
        m_items.setDestination(destinationFor(*plan.page));
    }
    if (plan.searchQuery) {
        // A query from a link or another program fills the search field: spelled out there, as outside text is.
        if (std::string query = VornVisibleText::line(*plan.searchQuery); query != m_items.searchQuery()) {
            m_items.setSearchQuery(std::move(query));
        }
    }
    if (plan.toggleQuickSearch && m_settingsAndLinks.onToggleQuickSearchHUD()) {
        m_settingsAndLinks.onToggleQuickSearchHUD()();
    }
    if (plan.copyTOTPItemID) {
        // The plan names the item only by id, so it is looked up again here; an id no longer found
        // copies nothing and shows no toast.
        if (const std::optional<VaultItem> item = m_items.storedItem(*plan.copyTOTPItemID)) {
            m_context.copyTOTP(*item);
        }
    }
    if (plan.beginNewItemKind) {
        m_editorSheet.beginNewItem(*plan.beginNewItemKind);
    }
    if (plan.refreshAuditWithWorkspaceScan) {
        m_tools.refreshDidezoriroAudit(true);
    }
    if (plan.refreshSSHStudio) {
        m_tools.refreshSSHStudio();
    }
    if (plan.envRunnerItemID) {
        m_tools.setEnvRunnerItemID(*plan.envRunnerItemID);
    }
}
