#pragma once

#include <QWidget>

class EnvRunnerTabView;
class KeloStudioContext;
class KeloStudioItems;
class KeloStudioTools;
class KeloStudioSettingsAndLinks;
class QStackedWidget;
class SSHStudioTabView;
namespace KeloToolsLook {
class Segmented;
}

// The developer secret studio: a header with the two-way tab switch over the SSH key and agent tab and the .env
// command runner tab. Opens on the SSH tab and asks for the SSH lists each time it comes on display.
class EnvRunnerAndSSHAgentView : public QWidget {
public:
    enum class StudioTab { sshAgent, envRunner };

    EnvRunnerAndSSHAgentView(KeloStudioContext& context, KeloStudioItems& items, KeloStudioTools& tools,
                             KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent = nullptr);

    [[nodiscard]] StudioTab tab() const noexcept { return m_tab; }
    void setTab(StudioTab tab);
    [[nodiscard]] KeloToolsLook::Segmented* tabSwitch() const noexcept { return m_tabs; }
    [[nodiscard]] SSHStudioTabView* sshTab() const noexcept { return m_ssh; }
    [[nodiscard]] EnvRunnerTabView* runnerTab() const noexcept { return m_runner; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    KeloStudioContext& m_context;
    KeloStudioItems& m_items;
    KeloStudioTools& m_tools;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    StudioTab m_tab = StudioTab::sshAgent;
    QWidget* m_content = nullptr;
    KeloToolsLook::Segmented* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    SSHStudioTabView* m_ssh = nullptr;
    EnvRunnerTabView* m_runner = nullptr;
};
