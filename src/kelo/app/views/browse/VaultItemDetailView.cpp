#include "kelo/app/views/browse/VaultItemDetailView.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioEditorSheet.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/viewmodels/KeloStudioTools.h"
#include "kelo/app/viewmodels/KeloStudioVaultFiles.h"
#include "kelo/app/views/browse/DetailTOTPLiveCard.h"
#include "kelo/app/views/browse/VaultAPITokenDetailCard.h"
#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/app/views/browse/VaultBrowseLookAdaptiveRow.h"
#include "kelo/app/views/browse/VaultBrowseLookGlassButton.h"
#include "kelo/app/views/browse/VaultBrowseLookPlainButton.h"
#include "kelo/app/views/browse/VaultBrowseLookPrimaryButton.h"
#include "kelo/app/views/browse/VaultBrowseLookSymbolView.h"
#include "kelo/app/views/browse/VaultBrowseLookWrappedText.h"
#include "kelo/app/views/browse/VaultBrowseText.h"
#include "kelo/app/views/browse/VaultDesignBridge.h"
#include "kelo/app/views/browse/VaultFieldRow.h"
#include "kelo/app/views/browse/VaultItemDetailAttachmentsCard.h"
#include "kelo/app/views/browse/VaultItemDetailDevCards.h"
#include "kelo/app/views/browse/VaultItemDetailHeaderCard.h"
#include "kelo/app/views/browse/VaultItemDetailUIState.h"
#include "kelo/app/views/browse/VaultLoginDetailCard.h"
#include "kelo/app/views/browse/VaultPasskeyDetailCard.h"
#include "kelo/app/views/browse/VaultPaymentCardDetailView.h"
#include "kelo/app/views/browse/VaultSecureNoteDetailCard.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassCard.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace {

using VaultBrowseLook::qt;

// A popup that says when it closes, so the flag that opened it can be cleared.
class DetailPopover final : public QFrame {
public:
    DetailPopover(std::function<void()> onClosed, QWidget* parent)
        : QFrame(parent, Qt::Popup)
        , m_onClosed(std::move(onClosed))
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setAccessibleName(QStringLiteral("QR code"));
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, QColor(0x1B, 0x1E, 0x2B));
        setPalette(palette);
        setAutoFillBackground(true);
    }

protected:
    void hideEvent(QHideEvent* event) override
    {
        QFrame::hideEvent(event);
        if (auto closed = std::exchange(m_onClosed, nullptr)) {
            closed();
        }
        close();
    }

private:
    std::function<void()> m_onClosed;
};

QString detailDateText(const VaultItem::Date& date)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(date.time_since_epoch().count());
    const QLocale locale = QLocale::system();
    return locale.toString(local.date(), QStringLiteral("d MMM yyyy")) + QStringLiteral(", ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

VornGlassCard* detailCard(QWidget* parent, int padding, int spacing)
{
    auto* card = new VornGlassCard(padding, 14, parent);
    card->contentLayout()->setSpacing(spacing);
    return card;
}

} // namespace

VaultItemDetailView::VaultItemDetailView(KeloStudioContext& context, KeloStudioVaultFiles& vaultFiles,
                                         KeloStudioItems& items, KeloStudioEditorSheet& editorSheet,
                                         KeloStudioTools& tools, KeloStudioSettingsAndLinks& settingsAndLinks,
                                         QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_vaultFiles(vaultFiles)
    , m_items(items)
    , m_editorSheet(editorSheet)
    , m_tools(tools)
    , m_settingsAndLinks(settingsAndLinks)
    , m_uiState(new VaultItemDetailUIState(this))
{
    setAccessibleName(QStringLiteral("Item detail"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);
    m_scroll = new QScrollArea(m_stack);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A scroll bar that came and went with the content's height would change the width the rows arrange for,
    // and with it the height again.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    KeloStudioStyle::styleScrollBar(m_scroll->verticalScrollBar());
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    QPalette palette = m_scroll->palette();
    palette.setColor(QPalette::Window, Qt::transparent);
    m_scroll->setPalette(palette);
    m_stack->addWidget(m_scroll);
    m_lastSelection = items.selectedItemID();

    connect(&items, &KeloStudioItems::selectedItemIDChanged, this, [this] { followSelection(); });
    connect(&items, &KeloStudioItems::documentChanged, this, [this] { scheduleRebuild(); });
    // A search or a filter that hides the selected item empties the pane; one that shows it again fills it.
    connect(&items, &KeloStudioItems::filteredItemsChanged, this, [this] {
        if (m_items.shownSelectedItem().has_value() == showsEmptyInspector()) {
            scheduleRebuild();
        }
    });
    connect(&settingsAndLinks, &KeloStudioSettingsAndLinks::languageChanged, this,
            [this] { scheduleRebuild(); });
    connect(m_uiState, &VaultItemDetailUIState::changed, this, [this] { scheduleRebuild(); });
    rebuild();
}

VaultItemDetailView::~VaultItemDetailView()
{
    if (m_popover) {
        delete m_popover.data();
    }
}

QWidget* VaultItemDetailView::content() const
{
    return showsEmptyInspector() ? nullptr : m_scroll->widget();
}

DetailTOTPLiveCard* VaultItemDetailView::liveCodeCard() const
{
    return showsEmptyInspector() ? nullptr : m_liveCard.data();
}

bool VaultItemDetailView::showsEmptyInspector() const { return m_stack->currentWidget() != m_scroll; }

void VaultItemDetailView::followSelection()
{
    const std::optional<VornUUID> selected = m_items.selectedItemID();
    if (selected != m_lastSelection) {
        // Also when the selection becomes none: the next item shown never inherits a reveal.
        m_lastSelection = selected;
        m_uiState->reset();
    }
    scheduleRebuild();
}

void VaultItemDetailView::scheduleRebuild()
{
    if (m_rebuildPending) {
        return;
    }
    m_rebuildPending = true;
    // Later, never inside the click of a button that the rebuild replaces.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void VaultItemDetailView::rebuildNow() { rebuild(); }

void VaultItemDetailView::rebuild()
{
    m_rebuildPending = false;
    const std::optional<VaultItem> selected = m_items.shownSelectedItem();
    if (!selected) {
        closePopover();
        // The cards go with the item: nothing it showed stays behind the empty inspector (the pane outlives locks).
        m_liveCard.clear();
        if (QWidget* page = m_scroll->takeWidget()) {
            page->hide();
            page->deleteLater();
        }
        if (m_empty != nullptr) {
            m_stack->removeWidget(m_empty);
            m_empty->deleteLater();
        }
        m_empty = emptyInspector();
        m_stack->addWidget(m_empty);
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    const VaultItem& item = *selected;
    const int scrolled = m_scroll->verticalScrollBar()->value();

    m_liveCard.clear();
    auto* page = new QWidget();
    page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(16);
    if (item.isTrashed()) {
        column->addWidget(trashedBanner(item, page));
    }
    column->addWidget(new VaultItemDetailHeaderCard(item, m_items, m_editorSheet, m_settingsAndLinks, page));
    if (VaultBrowseText::showsLiveTOTPCard(item)) {
        auto* liveCard = new DetailTOTPLiveCard(
            item, m_settingsAndLinks.language(), *m_context.clock(),
            [this] { m_uiState->setShowTOTPQR(true); }, [this, item] { m_context.copyTOTP(item); }, page);
        column->addWidget(liveCard);
        m_liveCard = liveCard;
    }
    column->addWidget(kindCard(item, page));
    if (!item.customFields.empty()) {
        column->addWidget(customFieldsCard(item, page));
    }
    if (VaultBrowseText::showsAttachmentsCard(item)) {
        column->addWidget(new VaultItemDetailAttachmentsCard(item, m_context, m_items, m_settingsAndLinks, page));
    }
    if (VaultBrowseText::showsNotesCard(item)) {
        column->addWidget(notesCard(item, page));
    }
    if (!item.passwordHistory.empty()) {
        column->addWidget(passwordHistoryCard(item, page));
    }
    column->addWidget(metadataFooterCard(item, page));
    column->addStretch(1);

    m_scroll->setWidget(page);
    m_stack->setCurrentWidget(m_scroll);
    if (m_empty != nullptr) {
        m_stack->removeWidget(m_empty);
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    m_scroll->verticalScrollBar()->setValue(scrolled);
    syncPopover();
}

// ---- QR popovers: owned here, so a rebuild of the cards does not close them.

void VaultItemDetailView::syncPopover()
{
    Popover wanted = Popover::none;
    if (m_uiState->showTOTPQR()) {
        wanted = Popover::totp;
    } else if (m_uiState->showURLQR()) {
        wanted = Popover::url;
    } else if (m_uiState->showSSHQR()) {
        wanted = Popover::ssh;
    }
    if (wanted == m_popoverKind && (wanted == Popover::none || m_popover)) {
        return;
    }
    closePopover();
    const std::optional<VaultItem> item = m_items.shownSelectedItem();
    if (wanted != Popover::none && item) {
        openPopover(wanted, *item);
    }
}

void VaultItemDetailView::openPopover(Popover which, const VaultItem& item)
{
    std::string subtitle;
    std::string payload;
    QString anchorName;
    switch (which) {
    case Popover::totp:
        subtitle = "2FA / TOTP";
        payload = VaultBrowseText::canonicalQRURI(item);
        anchorName = QStringLiteral("qr-totp");
        break;
    case Popover::url:
        subtitle = item.url;
        payload = VaultBrowseText::openURLText(item.url);
        anchorName = QStringLiteral("qr-url");
        break;
    case Popover::ssh:
        subtitle = item.ssh->fingerprint;
        payload = item.ssh->publicKey;
        anchorName = QStringLiteral("qr-ssh");
        break;
    case Popover::none:
        return;
    }
    QWidget* anchor = content() == nullptr ? nullptr : content()->findChild<QWidget*>(anchorName);
    auto* popover = new DetailPopover(
        [this, which] {
            if (m_popoverKind != which) {
                return;
            }
            m_popoverKind = Popover::none;
            switch (which) {
            case Popover::totp:
                m_uiState->setShowTOTPQR(false);
                break;
            case Popover::url:
                m_uiState->setShowURLQR(false);
                break;
            case Popover::ssh:
                m_uiState->setShowSSHQR(false);
                break;
            case Popover::none:
                break;
            }
        },
        this);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(VaultDesignBridge::qrPopoverContent(item.title, subtitle, payload,
                                                          m_settingsAndLinks.language(), popover));
    popover->adjustSize();
    const QPoint at = anchor != nullptr ? anchor->mapToGlobal(QPoint(0, anchor->height() + 4)) : mapToGlobal(QPoint(24, 24));
    popover->move(at);
    m_popover = popover;
    m_popoverKind = which;
    popover->show();
}

void VaultItemDetailView::closePopover()
{
    if (!m_popover) {
        m_popoverKind = Popover::none;
        return;
    }
    QPointer<QWidget> popover = m_popover;
    m_popover.clear();
    m_popoverKind = Popover::none;
    popover->close();
}

// ---- Empty inspector and trash banner.

QWidget* VaultItemDetailView::emptyInspector()
{
    auto* empty = new QWidget(m_stack);
    auto* stack = new QVBoxLayout(empty);
    stack->setSpacing(12);
    stack->addStretch(1);
    stack->addWidget(new VaultBrowseLook::SymbolView("lock.shield", 53, VaultBrowseLook::withOpacity(VaultBrowseLook::accent(), 0.6),
                                                     empty),
                     0, Qt::AlignHCenter);
    QLabel* title = VaultBrowseLook::label(
        qt(m_settingsAndLinks.t("Select a secret to inspect", "İncelemek için bir sır seçin")),
        VaultBrowseLook::headline, QFont::DemiBold, Qt::white, false, empty);
    title->setAlignment(Qt::AlignHCenter);
    title->setWordWrap(true);
    stack->addWidget(title);
    QLabel* hint = VaultBrowseLook::label(
        qt(m_settingsAndLinks.t("All copies are protected by Clipboard Shield with automatic wipe.",
                                            "Tüm kopyalamalar otomatik temizlemeli Pano Kalkanı ile korunur.")),
        VaultBrowseLook::caption, QFont::Normal, VornGlassTokens::textSecondary(), false, empty);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    stack->addWidget(hint);
    stack->addStretch(1);
    return empty;
}

QWidget* VaultItemDetailView::trashedBanner(const VaultItem& item, QWidget* parent)
{
    VornGlassCard* card = detailCard(parent, 14, 0);
    card->setAccessibleName(QStringLiteral("Trash banner"));
    auto* message = new QWidget(card);
    auto* row = new QHBoxLayout(message);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* actions = new QWidget(card);
    auto* buttons = new QHBoxLayout(actions);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    card->contentLayout()->addWidget(new VaultBrowseLook::AdaptiveRow(message, actions, 12, card));
    row->addWidget(new VaultBrowseLook::SymbolView("trash.fill", 20, VornGlassTokens::danger(), card));
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    QLabel* title =
        VaultBrowseLook::label(qt(m_settingsAndLinks.t("This item is in Trash", "Bu öğe Çöp Kutusu'nda")),
                               VaultBrowseLook::callout, QFont::Bold, Qt::white, false, card);
    title->setWordWrap(true);
    texts->addWidget(title);
    QLabel* line = VaultBrowseLook::label(
        qt(VaultBrowseText::trashPurgeLine(VaultBrowseText::purgeDays(item, m_context.now()),
                                           m_settingsAndLinks.language())),
        VaultBrowseLook::caption, QFont::Normal, VornGlassTokens::textSecondary(), false, card);
    line->setWordWrap(true);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    auto* restore = new VaultBrowseLook::PrimaryButton(
        "arrow.uturn.backward", qt(m_settingsAndLinks.t("Restore", "Geri Yükle")), card);
    connect(restore, &QPushButton::clicked, &m_items, [this, item] { m_items.restoreFromTrash(item); });
    buttons->addWidget(restore);
    auto* remove = new VaultBrowseLook::GlassButton(
        "trash.slash", qt(m_settingsAndLinks.t("Delete Forever", "Kalıcı Sil")), false, card);
    connect(remove, &QPushButton::clicked, &m_items, [this, item] { m_items.permanentlyDeleteItem(item); });
    buttons->addWidget(remove);
    return card;
}

QWidget* VaultItemDetailView::kindCard(const VaultItem& item, QWidget* parent)
{
    switch (item.kind) {
    case VaultItemKind::login:
        return new VaultLoginDetailCard(item, m_context, m_settingsAndLinks, *m_uiState, parent);
    case VaultItemKind::envSecret:
        return new VaultEnvBundleDetailCard(item, m_context, m_vaultFiles, m_items, m_tools, m_settingsAndLinks,
                                            *m_uiState, parent);
    case VaultItemKind::sshKey:
        return new VaultSSHKeyDetailCard(item, m_context, m_tools, m_settingsAndLinks, *m_uiState, parent);
    case VaultItemKind::database:
        return new VaultDatabaseDetailCard(item, m_context, m_settingsAndLinks, *m_uiState, parent);
    case VaultItemKind::apiToken:
        return new VaultAPITokenDetailCard(item, m_context, m_settingsAndLinks, *m_uiState, parent);
    case VaultItemKind::secureNote:
        return new VaultSecureNoteDetailCard(item, m_context, m_settingsAndLinks, parent);
    case VaultItemKind::paymentCard:
        return new VaultPaymentCardDetailView(item, m_context, m_settingsAndLinks, *m_uiState, parent);
    case VaultItemKind::passkey:
        break;
    }
    return new VaultPasskeyDetailCard(item, m_context, m_settingsAndLinks, parent);
}

// ---- Common cards.

QWidget* VaultItemDetailView::customFieldsCard(const VaultItem& item, QWidget* parent)
{
    VornGlassCard* card = detailCard(parent, 16, 10);
    card->setAccessibleName(QStringLiteral("Custom Fields"));
    card->contentLayout()->addWidget(
        VaultBrowseLook::label(qt(m_settingsAndLinks.t("Custom Fields", "Özel Alanlar")),
                               VaultBrowseLook::caption, QFont::Bold, VornGlassTokens::textSecondary(), false, card));
    for (const CustomSecretField& field : item.customFields) {
        // The copy follows whether the field is concealed, not whether it is revealed now.
        card->contentLayout()->addWidget(new VaultFieldRow(
            field.label, field.value, field.isConcealed && !m_uiState->revealSecret(),
            [this, field] {
                if (field.isConcealed) {
                    m_context.copySecret(field.value, field.label);
                } else {
                    m_context.copyPlain(field.value, field.label);
                }
            },
            card));
    }
    return card;
}

QWidget* VaultItemDetailView::notesCard(const VaultItem& item, QWidget* parent)
{
    VornGlassCard* card = detailCard(parent, 16, 6);
    card->setAccessibleName(QStringLiteral("Notes"));
    card->contentLayout()->addWidget(VaultBrowseLook::label(qt(m_settingsAndLinks.t("Notes", "Notlar")),
                                                            VaultBrowseLook::caption, QFont::Bold,
                                                            VornGlassTokens::textSecondary(), false, card));
    auto* notes = new VaultBrowseLook::WrappedText(VornWidgetText::itemLines(item.notes), VaultBrowseLook::font(VaultBrowseLook::callout),
                                                   VornGlassTokens::textPrimary(), true, card);
    notes->setAccessibleName(QStringLiteral("Notes"));
    card->contentLayout()->addWidget(notes);
    return card;
}

QWidget* VaultItemDetailView::passwordHistoryCard(const VaultItem& item, QWidget* parent)
{
    VornGlassCard* card = detailCard(parent, 14, 6);
    card->setAccessibleName(QStringLiteral("Password History"));
    const bool expanded = m_uiState->showHistory();
    auto* toggle = new VaultBrowseLook::PlainButton(
        expanded ? "chevron.down" : "chevron.right",
        qt(VaultBrowseText::historyTitle(item.passwordHistory.size(), m_settingsAndLinks.language())),
        VaultBrowseLook::caption, VornGlassTokens::textSecondary(), card);
    toggle->setObjectName(QStringLiteral("history-toggle"));
    connect(toggle, &QPushButton::clicked, m_uiState, [this] { m_uiState->setShowHistory(!m_uiState->showHistory()); });
    card->contentLayout()->addWidget(toggle, 0, Qt::AlignLeft);
    if (!expanded) {
        return card;
    }
    for (const PasswordHistoryEntry& entry : item.passwordHistory) {
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 4, 0, 0);
        row->addWidget(VaultBrowseLook::label(qt(VaultBrowseText::historyValue(entry.value, m_uiState->revealSecret())),
                                              VaultBrowseLook::caption, QFont::Normal, VornGlassTokens::textSecondary(),
                                              true, card),
                       1);
        row->addWidget(VaultBrowseLook::label(detailDateText(entry.changedAt), VaultBrowseLook::caption2, QFont::Normal,
                                              VornGlassTokens::textMuted(), true, card));
        auto* copy = new VaultBrowseLook::PlainButton("doc.on.doc", QString(), VaultBrowseLook::caption2,
                                                      VornGlassTokens::textSecondary(), card);
        copy->setAccessibleName(QStringLiteral("Copy Previous Password"));
        connect(copy, &QPushButton::clicked, &m_context,
                [this, value = entry.value] { m_context.copySecret(value, "Previous Password"); });
        row->addWidget(copy);
        card->contentLayout()->addLayout(row);
    }
    return card;
}

QWidget* VaultItemDetailView::metadataFooterCard(const VaultItem& item, QWidget* parent)
{
    auto* footer = new QWidget(parent);
    footer->setAccessibleName(QStringLiteral("Dates"));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(4, 0, 4, 0);
    QLabel* created =
        VaultBrowseLook::label(qt(m_settingsAndLinks.t("Created", "Oluşturuldu")) + QStringLiteral(": ") +
                                   detailDateText(item.createdAt),
                               VaultBrowseLook::caption2, QFont::Normal, VornGlassTokens::textMuted(), true);
    QLabel* updated =
        VaultBrowseLook::label(qt(m_settingsAndLinks.t("Updated", "Güncellendi")) + QStringLiteral(": ") +
                                   detailDateText(item.updatedAt),
                               VaultBrowseLook::caption2, QFont::Normal, VornGlassTokens::textMuted(), true);
    row->addWidget(new VaultBrowseLook::AdaptiveRow(created, updated, 12, footer));
    return footer;
}
