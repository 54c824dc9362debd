#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "vornkit/ai/ui/VornAIUnifiedSettingsModel.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class VornAICreditsSection;
class VornAIGlassBox;

// The framework's settings view for AI: credits wallet, quick model picks, the all-models browser, the provider
// and own-key panel and the advanced catalog and endpoint settings. It writes the host's configuration through
// the binding and calls the host's key actions; it stores neither itself.
class VornAIUnifiedSettingsCard : public QWidget {
    Q_OBJECT

public:
    VornAIUnifiedSettingsCard(VornAIUnifiedSettingsModel::Inputs inputs, QColor accentColor, QWidget* parent = nullptr);
    ~VornAIUnifiedSettingsCard() override;

    [[nodiscard]] VornAIUnifiedSettingsModel& model() noexcept { return *m_model; }
    // The host stored or deleted its key: the panel's badge, placeholder and Clear button follow.
    void setHasSavedAPIKey(bool saved);
    // Redraws every section from the model, the configuration and the stores.
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Disclosure {
        VornAIGlassBox* box = nullptr;
        QPushButton* header = nullptr;
        QWidget* content = nullptr;
    };

    Disclosure makeDisclosure(const QString& accessibleName, bool VornAIUnifiedSettingsUIState::*flag);
    void updateDisclosure(Disclosure& disclosure, const QString& title, bool expanded);
    void scheduleRefresh();

    void buildQuickPicks(const std::vector<VornUnifiedModelRowItem>& rows);
    QWidget* quickPickTile(const VornAIQuickPick& pick);
    void buildBrowser(const std::vector<VornUnifiedModelRowItem>& rows);
    // Adds the next rows of the browser's list; rows are built as the list scrolls toward them, since the list
    // may hold the whole catalog.
    void buildMoreBrowserRows(std::size_t count);
    QWidget* modelRow(const VornUnifiedModelRowItem& row);
    void buildOwnKey();
    QWidget* providerTile(VornAIProvider provider, const QString& title, const QString& subtitle, const QString& icon);
    void buildAdvanced(const std::vector<VornUnifiedModelRowItem>& rows);

    [[nodiscard]] QString t(std::string_view en, std::string_view tr) const;

    std::unique_ptr<VornAIUnifiedSettingsModel> m_model;
    QColor m_accent;
    bool m_refreshQueued = false;
    int m_creditsObserver = 0;

    VornAICreditsSection* m_credits = nullptr;
    VornAIGlassBox* m_quickPicks = nullptr;
    QVBoxLayout* m_quickPicksLayout = nullptr;
    QWidget* m_quickPicksBody = nullptr;
    QWidget* m_pendingNotice = nullptr;

    Disclosure m_browser;
    QLineEdit* m_search = nullptr;
    QPushButton* m_searchClear = nullptr;
    QWidget* m_browserBody = nullptr;
    QScrollArea* m_browserScroll = nullptr;
    QVBoxLayout* m_browserList = nullptr;
    std::vector<VornUnifiedModelRowItem> m_browserRows; // the filtered rows; the first m_browserBuilt have widgets
    std::size_t m_browserBuilt = 0;
    int m_browserPendingScroll = 0; // a place to go back to once the rebuilt list is long enough
    std::string m_browserQuery;
    VornAIModelFilterCategory m_browserCategory = VornAIModelFilterCategory::all;

    Disclosure m_ownKey;
    QWidget* m_ownKeyBody = nullptr;
    QLineEdit* m_keyField = nullptr;
    QPushButton* m_saveKey = nullptr;
    QPushButton* m_clearKey = nullptr;
    QWidget* m_keyArea = nullptr;
    QLabel* m_keyHeader = nullptr;
    QLabel* m_keyBadge = nullptr;
    QLabel* m_keyFeedback = nullptr;

    Disclosure m_advanced;
    QLabel* m_catalogLine = nullptr;
    QPushButton* m_updateCatalog = nullptr;
    QLabel* m_manualHeading = nullptr;
    QLabel* m_endpointLabel = nullptr;
    QLabel* m_modelLabel = nullptr;
    QLineEdit* m_endpointField = nullptr;
    QLineEdit* m_modelField = nullptr;
    QLabel* m_endpointWarning = nullptr;
};
