#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QColor>
#include <QWidget>

#include "kelo/app/viewmodels/KeloSidebarDestination.h"
#include "kelo/core/models/SecretEnvironment.h"

class KeloElidedLabel;
class KeloEnvironmentChip;
class KeloSidebarRow;
class KeloStudioVaultFiles;
class KeloStudioItems;
class KeloStudioTools;
class KeloStudioSettingsAndLinks;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

// The unlocked studio's navigation column: the vault switcher card, the vault lists, one row per item kind,
// the environment filter chips and the tools, each row with its count or state from the view model. Keeps no
// state of its own; it writes only the destination and the environment filter.
class KeloSidebarView : public QWidget {
public:
    static constexpr int sidebarWidth = 236;

    KeloSidebarView(KeloStudioVaultFiles& vaultFiles, KeloStudioItems& items, KeloStudioTools& tools,
                    KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent = nullptr);

    // The Didezoriro health band: 85-100 success, 60-84 warning, anything else danger.
    [[nodiscard]] static QColor healthColour(std::int64_t score);

    [[nodiscard]] KeloSidebarRow* row(const KeloSidebarDestination& destination) const;
    [[nodiscard]] KeloEnvironmentChip* chip(SecretEnvironment environment) const;
    [[nodiscard]] QPushButton* resetFilterButton() const noexcept { return m_reset; }
    [[nodiscard]] QToolButton* vaultSwitcher() const noexcept { return m_switcher; }
    [[nodiscard]] QMenu* vaultMenu() const noexcept { return m_menu; }
    void refreshVaultMenu();

private:
    struct Entry {
        KeloSidebarDestination destination;
        KeloSidebarRow* row;
    };

    QLabel* sectionHeader(QWidget* parent);
    KeloSidebarRow* addRow(QLayout* layout, QWidget* parent, KeloSidebarDestination destination, const QString& symbol,
                           const QColor& accent);
    void choose(const KeloSidebarDestination& destination);
    void refresh();
    KeloStudioVaultFiles& m_vaultFiles;
    KeloStudioItems& m_items;
    KeloStudioTools& m_tools;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    std::vector<Entry> m_rows;
    std::vector<std::pair<SecretEnvironment, KeloEnvironmentChip*>> m_chips;
    std::vector<std::pair<QLabel*, std::pair<const char*, const char*>>> m_headers;
    QPushButton* m_reset = nullptr;
    QToolButton* m_switcher = nullptr;
    QMenu* m_menu = nullptr;
    QLabel* m_switcherTitle = nullptr;
    KeloElidedLabel* m_switcherFile = nullptr;
};
