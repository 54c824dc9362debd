#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "vornkit/ai/ui/VornAIUnifiedSettingsModel.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class VornAICreditsSection;
class VornAIGlassBox;
class VornAIModelBrowser;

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

    // A glass box whose header button shows or hides `content` as `flag` says.
    Disclosure makeDisclosure(const QString& accessibleName, bool VornAIUnifiedSettingsUIState::*flag,
                              QWidget* content);
    void updateDisclosure(Disclosure& disclosure, const QString& title, bool expanded);
    void scheduleRefresh();

    void buildQuickPicks(const std::vector<VornUnifiedModelRowItem>& rows);
    QWidget* quickPickTile(const VornAIQuickPick& pick);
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
    VornAIModelBrowser* m_browserView = nullptr;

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
