#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QWidget>

#include "vornkit/desktop/design/VornProductPalette.h"

#include "vornkit/language/VornLanguage.h"
#include "vornkit/logging/VornLogEntry.h"
#include "vornkit/logging/VornLogLevel.h"
#include "vornkit/resources/VornReleaseLogRecord.h"
#include "vornkit/version/VornAppVersion.h"

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QPushButton;
class VornAppLogger;
class VornURLOpener;

// The page about the running app: its version and build, the release history from the shipped release notes,
// and the newest lines of its runtime log with a level filter and refresh, copy, show-in-folder and clear.
// With `onClose` it is a sheet of its own (ground, header with the app's mark, close button and Escape);
// without, it lies on its host's background. Reads and clears the log only through the logger given.
class VornVersionAndLogsView : public QWidget {
public:
    static constexpr int listedEntries = 120;
    static constexpr int copiedEntries = 250;

    // `releaseLogDirectory`: where "release-log.jsonl" lies; the program's resource folder when nothing.
    // `opener` (the desktop's browser when null) opens the feedback page and must outlive the view.
    VornVersionAndLogsView(std::string appName, VornAppVersion version, std::shared_ptr<VornAppLogger> logger,
                           VornProductPalette palette, VornLanguage language, std::vector<VornReleaseLogRecord> fallbackReleases,
                           std::function<void()> onClose, QWidget* parent = nullptr,
                           std::optional<std::filesystem::path> releaseLogDirectory = std::nullopt,
                           VornURLOpener* opener = nullptr);
    ~VornVersionAndLogsView() override;

    [[nodiscard]] VornLogLevel selectedMinLevel() const noexcept { return m_selectedMinLevel; }
    [[nodiscard]] const std::vector<VornLogEntry>& entries() const noexcept { return m_entries; }
    [[nodiscard]] const std::vector<VornReleaseLogRecord>& releases() const noexcept { return m_releases; }
    [[nodiscard]] bool copiedToast() const noexcept { return m_copiedToast; }
    [[nodiscard]] bool isSheet() const noexcept { return static_cast<bool>(m_onClose); }

    // The controls, for hosts and tests.
    [[nodiscard]] QPushButton* closeButton() const noexcept { return m_closeButton; }
    [[nodiscard]] QAbstractButton* filterButton(VornLogLevel level) const;
    [[nodiscard]] QPushButton* refreshButton() const noexcept { return m_refreshButton; }
    [[nodiscard]] QPushButton* copyButton() const noexcept { return m_copyButton; }
    [[nodiscard]] QPushButton* folderButton() const noexcept { return m_folderButton; }
    [[nodiscard]] QPushButton* clearButton() const noexcept { return m_clearButton; }

    // The time shown for a log line: up to 8 characters after the first "T", else the first 8 characters.
    [[nodiscard]] static std::string timeCell(std::string_view timestamp);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    [[nodiscard]] QWidget* headerRow();
    [[nodiscard]] QWidget* versionSummaryCard();
    [[nodiscard]] QWidget* releaseHistoryCard();
    [[nodiscard]] QWidget* runtimeLogsCard();
    [[nodiscard]] QWidget* infoChip(const QString& title, const QString& value);
    [[nodiscard]] QWidget* releaseBlock(const VornReleaseLogRecord& record);
    [[nodiscard]] QWidget* logRow(const VornLogEntry& entry);
    [[nodiscard]] QString text(std::string_view en, std::string_view tr) const;

    void reloadAll();
    void reloadEntries();
    void showReleases();
    void showEntries();
    void selectLevel(VornLogLevel level);
    void copyLogs();

    std::string m_appName;
    VornAppVersion m_version;
    std::shared_ptr<VornAppLogger> m_logger;
    VornProductPalette m_palette;
    QColor m_accent;
    VornLanguage m_language;
    std::vector<VornReleaseLogRecord> m_fallbackReleases;
    std::function<void()> m_onClose;
    std::optional<std::filesystem::path> m_releaseLogDirectory;
    VornURLOpener* m_opener = nullptr;
    // The category column's width for the rows shown: the widest category, within bounds.
    int m_categoryColumn = 0;

    VornLogLevel m_selectedMinLevel = VornLogLevel::debug;
    std::vector<VornLogEntry> m_entries;
    std::vector<VornReleaseLogRecord> m_releases;
    bool m_copiedToast = false;
    bool m_loaded = false;

    QPushButton* m_closeButton = nullptr;
    std::vector<QAbstractButton*> m_filterButtons;
    QPushButton* m_refreshButton = nullptr;
    QPushButton* m_copyButton = nullptr;
    QPushButton* m_folderButton = nullptr;
    QPushButton* m_clearButton = nullptr;
    QBoxLayout* m_releaseList = nullptr;
    QBoxLayout* m_entryList = nullptr;
};
