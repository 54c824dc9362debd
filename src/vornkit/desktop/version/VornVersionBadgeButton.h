#pragma once

#include <memory>
#include <string>

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "vornkit/desktop/design/VornProductPalette.h"

#include "vornkit/language/VornLanguage.h"
#include "vornkit/version/VornAppVersion.h"

class QPushButton;
class VornAppLogger;
class VornFeedbackButton;
class VornVersionAndLogsView;
class VornVersionBadge;
class VornURLOpener;

// The version label an app shows in its chrome. A click opens the version and logs page in a sheet of at least
// 720 by 560; a compact feedback button may follow it. Each opening builds the page anew.
class VornVersionBadgeButton : public QWidget {
public:
    static constexpr int spacing = 5;
    static constexpr int sheetMinimumWidth = 720;
    static constexpr int sheetMinimumHeight = 560;

    // A null `logger` takes the process-wide logger registered under `appName`.
    VornVersionBadgeButton(std::string appName, VornAppVersion version, std::shared_ptr<VornAppLogger> logger,
                           VornProductPalette palette, VornLanguage language, bool showBuild, bool showFeedbackButton,
                           QWidget* parent = nullptr, VornURLOpener* opener = nullptr);

    [[nodiscard]] const std::shared_ptr<VornAppLogger>& logger() const noexcept { return m_logger; }
    [[nodiscard]] QPushButton* badgeButton() const noexcept { return m_badgeButton; }
    [[nodiscard]] VornVersionBadge* badge() const noexcept { return m_badge; }
    // Nothing unless the badge was asked for one.
    [[nodiscard]] VornFeedbackButton* feedbackButton() const noexcept { return m_feedbackButton; }

    [[nodiscard]] bool isPresented() const noexcept { return !m_sheet.isNull(); }
    // The open sheet's page, or nothing.
    [[nodiscard]] VornVersionAndLogsView* presentedPage() const noexcept;
    [[nodiscard]] QDialog* presentedSheet() const noexcept { return m_sheet; }

    [[nodiscard]] static QString tooltipText(const VornAppVersion& version, VornLanguage language);

    void present();
    void dismiss();

private:
    std::string m_appName;
    VornAppVersion m_version;
    std::shared_ptr<VornAppLogger> m_logger;
    VornProductPalette m_palette;
    QColor m_accent;
    VornLanguage m_language;
    QPushButton* m_badgeButton = nullptr;
    VornVersionBadge* m_badge = nullptr;
    VornFeedbackButton* m_feedbackButton = nullptr;
    QPointer<QDialog> m_sheet;
    // Opens the feedback pages; the desktop's browser when null.
    VornURLOpener* m_opener = nullptr;
    QPointer<VornVersionAndLogsView> m_page;
};
