#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/ai/VornAIConfig.h"
#include "vornkit/ai/ui/VornAICatalogSource.h"
#include "vornkit/ai/ui/VornAIChip.h"
#include "vornkit/ai/ui/VornAIConfigBinding.h"
#include "vornkit/ai/ui/VornAIKeyActions.h"
#include "vornkit/ai/ui/VornAIQuickPick.h"
#include "vornkit/ai/ui/VornAITint.h"
#include "vornkit/ai/ui/VornAIUnifiedSettingsUIState.h"
#include "vornkit/ai/ui/VornUnifiedModelRowItem.h"
#include "vornkit/credits/ui/VornCreditsCardSource.h"

class VornURLOpener;

// Everything the AI settings card decides, without widgets: which rows and picks show, what a tap writes into
// the configuration, the own-key flow and the texts in the card's language. The card never stores a
// configuration or a key; it writes through the binding and calls the host's key actions.
class VornAIUnifiedSettingsModel {
public:
    struct Inputs {
        VornAIConfigBinding config;
        bool hasSavedAPIKey = false;
        VornAIKeyActions keyActions;
        std::optional<VornLanguage> languageOverride;
        VornAICatalogSource* catalog = nullptr;   // required
        VornCreditsCardSource* credits = nullptr; // optional: the credits section shows signed out without it
        VornURLOpener* opener = nullptr;          // optional: the desktop's browser without it
        VornLanguageAwareUIState::Dispatcher dispatcher;
    };

    explicit VornAIUnifiedSettingsModel(Inputs inputs);

    [[nodiscard]] VornAIUnifiedSettingsUIState& uiState() noexcept { return *m_uiState; }
    [[nodiscard]] const VornAIUnifiedSettingsUIState& uiState() const noexcept { return *m_uiState; }
    [[nodiscard]] VornAIConfig config() const { return m_inputs.config.get(); }
    [[nodiscard]] bool hasSavedAPIKey() const noexcept { return m_inputs.hasSavedAPIKey; }
    void setHasSavedAPIKey(bool saved) noexcept { m_inputs.hasSavedAPIKey = saved; }
    [[nodiscard]] bool hasClearAction() const { return static_cast<bool>(m_inputs.keyActions.clear); }
    [[nodiscard]] bool hasConnectVornSage() const { return static_cast<bool>(m_inputs.keyActions.connectVornSage); }
    void connectVornSage() const;
    [[nodiscard]] VornAICatalogSource& catalog() const { return *m_inputs.catalog; }
    [[nodiscard]] VornCreditsCardSource* credits() const { return m_inputs.credits; }
    [[nodiscard]] VornURLOpener* opener() const { return m_inputs.opener; }

    [[nodiscard]] VornLanguage language() const;
    [[nodiscard]] std::string t(std::string_view en, std::string_view tr) const;
    [[nodiscard]] std::vector<VornUnifiedModelRowItem> allRows() const;

    // Selection and configuration writes.
    [[nodiscard]] bool isRowSelected(const VornUnifiedModelRowItem& row) const;
    void applyModelSelection(const VornUnifiedModelRowItem& row);
    void selectProvider(VornAIProvider provider);
    void acceptPendingEndpoint();
    void dismissPendingEndpoint();

    // Quick picks.
    [[nodiscard]] std::vector<VornAIQuickPick> quickPicks(const std::vector<VornUnifiedModelRowItem>& rows) const;
    [[nodiscard]] std::string activeLabel(const std::vector<VornUnifiedModelRowItem>& rows) const;

    // Model browser.
    [[nodiscard]] std::string allModelsTitle(std::size_t rowCount) const;
    [[nodiscard]] std::vector<VornUnifiedModelRowItem> visibleRows(const std::vector<VornUnifiedModelRowItem>& rows) const;
    [[nodiscard]] static std::string priceLabel(const VornUnifiedModelRowItem& row, VornLanguage language);
    [[nodiscard]] static VornAITint priceTint(const VornUnifiedModelRowItem& row);
    [[nodiscard]] static std::optional<VornAIChip> memoryChip(const VornUnifiedModelRowItem& row);
    [[nodiscard]] static std::optional<VornAIChip> capabilityChip(const VornUnifiedModelRowItem& row,
                                                                  VornLanguage language);

    // Own key.
    [[nodiscard]] bool canSaveKey() const;
    void saveKey();
    void clearKey();
    [[nodiscard]] bool showsClearButton() const { return m_inputs.hasSavedAPIKey && hasClearAction(); }
    [[nodiscard]] std::string keyPlaceholder() const;

    // Advanced settings.
    [[nodiscard]] std::string endpointPlaceholder() const;
    [[nodiscard]] std::string modelPlaceholder() const;
    // The endpoint field's text: written when it is empty, https, or http to this computer; otherwise kept as a
    // draft and not written. Returns whether it was written.
    bool editEndpoint(const std::string& text);
    void editModel(const std::string& text);
    [[nodiscard]] std::string catalogLine(std::size_t rowCount) const;

    // Credits section.
    [[nodiscard]] VornCreditsCardSnapshot creditsSnapshot() const;
    [[nodiscard]] std::string creditsAmountText(const VornCreditsCardSnapshot& snapshot) const;
    [[nodiscard]] static std::string dollarsText(std::int64_t availableMicros);

    // What the card does when it comes on screen: the credits refresh if stale, then the catalog refresh.
    void onAppear();

private:
    void write(const VornAIConfig& config);

    Inputs m_inputs;
    std::unique_ptr<VornAIUnifiedSettingsUIState> m_uiState;
};
