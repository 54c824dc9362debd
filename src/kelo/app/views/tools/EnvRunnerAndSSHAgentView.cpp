/*
 * Puts a page heading with a two-way tab switch above a stack of two tab views, and makes the
 * whole page anew when the language changes. build() reads the key form's input from the old page,
 * creates the switch, the stack and both tabs, puts the input back and ends in setTab(). The
 * switch's callback and outside callers both go through setTab(), which keeps m_tab, the switch
 * and the stack on the same tab. Each show event also asks the tools view model to refresh the SSH
 * data.
 */
#include "kelo/app/views/tools/EnvRunnerAndSSHAgentView.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioTools.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "kelo/app/views/tools/EnvRunnerTabView.h"
#include "kelo/app/views/tools/KeloToolsLook.h"
#include "kelo/app/views/tools/KeloToolsLookSegmented.h"
#include "kelo/app/views/tools/SSHStudioTabView.h"
#include "vornkit/desktop/design/VornGlassTokens.h"

namespace Look = KeloToolsLook;

namespace {

constexpr int studioHeaderPadding = 18;
constexpr int studioTabSwitchWidth = 380;

} // namespace

EnvRunnerAndSSHAgentView::EnvRunnerAndSSHAgentView(KeloStudioContext& context, KeloStudioItems& items,
                                                   KeloStudioTools& tools, KeloStudioSettingsAndLinks& settingsAndLinks,
                                                   QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_items(items)
    , m_tools(tools)
    , m_settingsAndLinks(settingsAndLinks)
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    build();
    connect(&settingsAndLinks, &KeloStudioSettingsAndLinks::languageChanged, this, [this] { build(); });
}

void EnvRunnerAndSSHAgentView::build()
{
    // The form typed so far survives a language change.
    QString title = QString::fromUtf8(SSHStudioTabView::defaultKeyTitle);
    QString comment = QString::fromUtf8(SSHStudioTabView::defaultKeyComment);
    int keyType = 0;
    // The old fields have to be read before renewPage() replaces the page they sit on. On the
    // first build there is no page and m_ssh is still null, so the defaults above stand.
    if (m_content != nullptr) {
        title = m_ssh->titleField()->text();
        comment = m_ssh->commentField()->text();
        keyType = m_ssh->keyTypePicker()->currentIndex();
    }
    const VornLanguage language = m_settingsAndLinks.language();
    QVBoxLayout* column = Look::renewPage(m_content, this);
    // The order of the labels is a contract: index 0 is the SSH tab here, in setTab() and in the
    // stack.
    m_tabs = new Look::Segmented({Look::text("SSH Key & Agent Studio", "SSH Anahtar & Agent", language),
                                  Look::text("Secret .env Command Runner", "Sır .env Komut Çalıştırıcı", language)},
                                 studioTabSwitchWidth,
                                 [this](int index) { setTab(index == 0 ? StudioTab::sshAgent : StudioTab::envRunner); },
                                 m_content);
    Look::addPageHeading(column, "terminal.fill",
                         Look::text("Developer Secret Studio", "Geliştirici Sır Stüdyosu", language), m_tabs,
                         studioHeaderPadding);

    m_stack = new QStackedWidget(m_content);
    m_ssh = new SSHStudioTabView(m_context, m_items, m_tools, m_settingsAndLinks, m_stack);
    m_ssh->titleField()->setText(title);
    m_ssh->commentField()->setText(comment);
    // setText() leaves the cursor at the end, which would scroll a long comment to its tail;
    // position 0 shows its beginning.
    m_ssh->commentField()->setCursorPosition(0);
    m_ssh->keyTypePicker()->setCurrentIndex(keyType);
    m_runner = new EnvRunnerTabView(m_items, m_tools, m_settingsAndLinks, m_stack);
    // The order of these two calls gives the stack its indexes, SSH 0 and runner 1, as setTab()
    // expects.
    m_stack->addWidget(m_ssh);
    m_stack->addWidget(m_runner);
    column->addWidget(m_stack, 1);
    // m_tab outlives the page, so a language change on the runner tab comes back to index 1 and
    // not to the SSH tab.
    setTab(m_tab);
}

void EnvRunnerAndSSHAgentView::setTab(StudioTab tab)
{
    m_tab = tab;
    const int index = tab == StudioTab::sshAgent ? 0 : 1;
    m_tabs->setCurrent(index);
    m_stack->setCurrentIndex(index);
}

void EnvRunnerAndSSHAgentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each appearance asks for the agent's identities and the keys of ~/.ssh again.
    m_tools.refreshSSHStudio();
}
