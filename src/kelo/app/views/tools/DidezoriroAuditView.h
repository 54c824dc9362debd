#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QColor>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include "kelo/core/models/VaultDidezoriroReport.h"
#include "vornkit/language/VornLanguage.h"

class KeloStudioItems;
class KeloStudioEditorSheet;
class KeloStudioTools;
class KeloStudioSettingsAndLinks;
class QAbstractButton;
class QLabel;
class QVBoxLayout;
class VornPrimaryButton;
class VornGlassButton;
namespace KeloToolsLook {
class Spinner;
}

// The Didezoriro page: the latest audit's health score in a ring, seven filter cards with counts, and the
// findings in sections with one action each. It computes nothing of the audit; it asks for one (with the
// workspace scan) when it first appears without a report, and from its rescan button.
class DidezoriroAuditView : public QWidget {
public:
    enum class AuditFilter { all, weak, reused, missing2FA, stale, expiringCards, exposedEnv };
    static constexpr std::array<AuditFilter, 7> allFilters{AuditFilter::all,        AuditFilter::weak,
                                                           AuditFilter::reused,     AuditFilter::missing2FA,
                                                           AuditFilter::stale,      AuditFilter::expiringCards,
                                                           AuditFilter::exposedEnv};

    DidezoriroAuditView(KeloStudioItems& items, KeloStudioEditorSheet& editorSheet, KeloStudioTools& tools, KeloStudioSettingsAndLinks& settingsAndLinks,
                        QWidget* parent = nullptr);

    [[nodiscard]] AuditFilter filter() const noexcept { return m_filter; }
    void setFilter(AuditFilter filter);

    // The rules the page draws by, free of widgets.
    [[nodiscard]] static QColor bandColour(std::int64_t score);
    [[nodiscard]] static std::int64_t filterCount(const VaultDidezoriroReport& report, AuditFilter filter);
    // The sections shown under a filter, in page order (empty when the report has no finding at all).
    [[nodiscard]] static std::vector<AuditFilter> visibleSections(const VaultDidezoriroReport& report,
                                                                  AuditFilter filter);
    [[nodiscard]] static std::string weakSubtitle(const WeakPasswordFinding& finding, VornLanguage language);
    [[nodiscard]] static std::string expirySubtitle(const ExpiringCardFinding& finding);
    [[nodiscard]] static std::string exposedSubtitle(const ExposedEnvFileFinding& finding);
    [[nodiscard]] static std::string missing2FASubtitle(const VaultItem& item);
    // "Last rotated " and the day of the change in the system's locale (systemLocale, a POSIX name such as
    // "tr_TR"), whatever the interface language: only the words before it follow the language.
    [[nodiscard]] static std::string staleSubtitle(const VaultItem& item, VornLanguage language,
                                                   std::string_view systemLocale);

    // For tests and hosts.
    [[nodiscard]] VornPrimaryButton* rescanButton() const noexcept { return m_rescan; }
    [[nodiscard]] QAbstractButton* filterCard(AuditFilter filter) const;
    [[nodiscard]] QLabel* summaryLine() const noexcept { return m_summary; }
    // None until the first report exists: a score shown while the audit runs would be made up.
    [[nodiscard]] std::optional<std::int64_t> shownScore() const noexcept { return m_score; }
    // The action buttons of the finding rows now shown, in page order.
    [[nodiscard]] std::vector<VornGlassButton*> rowActions() const { return m_rowActions; }
    [[nodiscard]] bool showsZeroIssuesCard() const noexcept { return m_zeroIssues; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    class ScoreRing;

    void build();
    void refreshHeader();
    void rebuildReport();
    [[nodiscard]] QWidget* headerCard(QWidget* parent);
    void addMetricStrip(const VaultDidezoriroReport& report);
    void addFindings(const VaultDidezoriroReport& report);
    // A finding's row: the item's title and a one-line subtitle, both shown as outside text.
    [[nodiscard]] QWidget* findingRow(QWidget* parent, const std::string& itemTitle, const std::string& itemSubtitle,
                                      const QString& actionTitle, std::function<void()> action);
    void openItem(const VaultItem& item);
    KeloStudioItems& m_items;
    KeloStudioEditorSheet& m_editorSheet;
    KeloStudioTools& m_tools;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    AuditFilter m_filter = AuditFilter::all;
    bool m_appeared = false;
    std::optional<std::int64_t> m_score;
    bool m_zeroIssues = false;

    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    QVBoxLayout* m_reportColumn = nullptr;
    ScoreRing* m_ring = nullptr;
    QLabel* m_summary = nullptr;
    VornPrimaryButton* m_rescan = nullptr;
    KeloToolsLook::Spinner* m_spinner = nullptr;
    std::array<QAbstractButton*, 7> m_filterCards{};
    std::vector<VornGlassButton*> m_rowActions;
};
