#pragma once

#include <array>
#include <string_view>

#include "kelo/app/views/tools/KeloToolsLookCapsuleBadge.h"
#include "kelo/app/views/tools/KeloToolsLookCard.h"
#include "vornkit/desktop/design/VornGlassButton.h"

class KeloStudioContext;
class KeloStudioSettingsAndLinks;
class KeloSettingsUIState;
class QLabel;

// The settings card about the command-line tool: whether ~/.local/bin/vornkelo is linked, three example
// commands to copy, the link or repair action and the PATH line. It probes the link on every refresh; the view
// model makes the link and reports through toasts.
class KeloDeveloperCLICard : public KeloToolsLook::Card {
public:
    struct Example {
        std::string_view title;
        std::string_view titleTR;
        std::string_view command;
    };
    static constexpr std::array<Example, 3> examples{{
        {"Inject .env & run", ".env ekle & çalıştır", R"(vornkelo run --bundle "SaaS API" -- npm run dev)"},
        {"Get live 2FA code", "Canlı 2FA kodu al", "vornkelo get GitHub --totp"},
        {"Offline Didezoriro JSON", "Çevrimdışı Didezoriro JSON", "vornkelo audit --json"},
    }};
    static constexpr std::string_view pathExport = R"(export PATH="$HOME/.local/bin:$PATH")";

    KeloDeveloperCLICard(KeloStudioContext& context, KeloStudioSettingsAndLinks& settingsAndLinks,
                         KeloSettingsUIState& state, QWidget* parent = nullptr);

    // Probes the link again and shows the result.
    void refresh();
    [[nodiscard]] bool showsLinked() const noexcept { return m_linked; }
    [[nodiscard]] KeloToolsLook::CapsuleBadge* statusBadge() const noexcept { return m_badge; }
    [[nodiscard]] VornGlassButton* installButton() const noexcept { return m_install; }
    [[nodiscard]] VornGlassButton* pathButton() const noexcept { return m_path; }
    [[nodiscard]] VornGlassButton* copyButton(std::size_t example) const { return m_copyButtons.at(example); }

private:
    KeloStudioContext& m_context;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    KeloSettingsUIState& m_state;
    bool m_linked = false;
    KeloToolsLook::CapsuleBadge* m_badge = nullptr;
    VornGlassButton* m_install = nullptr;
    VornGlassButton* m_path = nullptr;
    std::array<VornGlassButton*, 3> m_copyButtons{};
};
