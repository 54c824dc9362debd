/*
 * Puts a clickable version capsule in a row, optionally followed by a feedback button, and opens
 * the version and logs page from it. The constructor builds the row once; a click goes to
 * present(), which wraps a new page in a window-modal dialog, and the page's callback leads back
 * to dismiss(). The open state lives in two guarded pointers, which Qt clears when the dialog and
 * page are destroyed, so a sheet closed from its title bar needs no handler here.
 */
#include "vornkit/desktop/version/VornVersionBadgeButton.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "vornkit/desktop/feedback/VornFeedbackButton.h"
#include "vornkit/desktop/version/VornVersionAndLogsView.h"
#include "vornkit/desktop/version/VornVersionBadge.h"
#include "vornkit/language/VornText.h"
// The log sink has a member function named emit, which Qt's keyword macro of that name would erase.
#undef emit
#include "vornkit/logging/VornAppLogger.h"

// The logger fallback reads the member m_appName because the parameter has been moved from by
// then. Members are initialised in declaration order, so m_appName must stay declared ahead of
// m_logger.
VornVersionBadgeButton::VornVersionBadgeButton(std::string appName, VornAppVersion version,
                                               std::shared_ptr<VornAppLogger> logger, VornProductPalette palette,
                                               VornLanguage language, bool showBuild, bool showFeedbackButton,
                                               QWidget* parent, VornURLOpener* opener)
    : QWidget(parent), m_appName(std::move(appName)), m_version(std::move(version)),
      m_logger(logger ? std::move(logger) : VornAppLogger::shared(m_appName)), m_palette(palette), m_accent(VornProductPalettes::accentColor(palette)),
      m_language(language), m_opener(opener)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);

    m_badgeButton = new QPushButton(this);
    m_badgeButton->setFlat(true);
    m_badgeButton->setCursor(Qt::PointingHandCursor);
    m_badgeButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; }"));
    m_badgeButton->setToolTip(tooltipText(m_version, language));
    m_badgeButton->setAccessibleName(m_badgeButton->toolTip());
    auto* inside = new QHBoxLayout(m_badgeButton);
    inside->setContentsMargins(0, 0, 0, 0);
    m_badge = new VornVersionBadge(m_version, showBuild, m_badgeButton);
    // The badge covers the whole button, so mouse events are made to pass through it and land on
    // the button.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(m_badge);
    // A push button takes its size from its own text and icon, both empty here, and not from a
    // layout inside it, so it is fixed to the size the badge asks for.
    m_badgeButton->setFixedSize(m_badge->sizeHint());
    connect(m_badgeButton, &QPushButton::clicked, this, [this] { present(); });
    row->addWidget(m_badgeButton, 0, Qt::AlignVCenter);

    if (showFeedbackButton) {
        m_feedbackButton = new VornFeedbackButton(m_appName, m_version, VornFeedbackKind::feature, language,
                                                  VornFeedbackButtonStyle::compactIcon, std::nullopt, this, m_opener);
        row->addWidget(m_feedbackButton, 0, Qt::AlignVCenter);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString VornVersionBadgeButton::tooltipText(const VornAppVersion& version, VornLanguage language)
{
    const std::string detailed = version.detailedDisplay();
    return QString::fromStdString(vornText("Version " + detailed + " — Click to view Release History & Logs",
                                           "Sürüm " + detailed + " — Sürüm Geçmişi ve Logları görmek için tıklayın",
                                           language));
}

VornVersionAndLogsView* VornVersionBadgeButton::presentedPage() const noexcept
{
    return m_page;
}

void VornVersionBadgeButton::present()
{
    // One sheet at a time: a second call brings the open one forward and keeps its page.
    if (m_sheet) {
        m_sheet->raise();
        return;
    }
    // The parent is the top-level window, so the modality blocks that window. Closing deletes the
    // dialog and, with it, the page it owns.
    auto* sheet = new QDialog(window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setMinimumSize(sheetMinimumWidth, sheetMinimumHeight);
    sheet->setWindowTitle(QString::fromStdString(m_appName));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new VornVersionAndLogsView(m_appName, m_version, m_logger, m_palette, m_language, {},
                                            [this] { dismiss(); }, sheet, std::nullopt, m_opener);
    layout->addWidget(page);
    m_sheet = sheet;
    m_page = page;
    sheet->resize(sheetMinimumWidth, sheetMinimumHeight);
    sheet->show();
}

void VornVersionBadgeButton::dismiss()
{
    if (m_sheet) {
        // Both pointers are cleared before close(), so isPresented() is already false while the
        // close runs and a nested call does nothing. The page can call this from its own callback
        // because close() only schedules the deletion.
        QDialog* sheet = m_sheet;
        m_sheet = nullptr;
        m_page = nullptr;
        sheet->close();
    }
}
