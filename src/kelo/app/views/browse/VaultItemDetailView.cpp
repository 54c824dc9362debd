#include "kelo/app/views/browse/VaultItemDetailView.h"

#include <QCoreApplication>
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
#include "vornkit/desktop/system/VornQueuedCall.h"

namespace {

using VaultBrowseLook::qt;

// A popup that says when it closes, so the flag that opened it can be cleared.
class DetailPopover final : public QFrame {
public:
    DetailPopover(const QString& name, std::function<void()> onClosed, QWidget* parent)
        : QFrame(parent, Qt::Popup)
        , m_onClosed(std::move(onClosed))
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setAccessibleName(name);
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

// Lays out `widget` and everything inside it now, innermost first. A layout left to its posted request is laid
// out only after the next paint, so changed cards would first be painted in their old geometry, and then again.
void layOutNow(QWidget& widget)
{
    for (QWidget* child : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow()) {
            layOutNow(*child);
        }
    }
    if (QLayout* layout = widget.layout()) {
        layout->activate();
    }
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
    setAccessibleName(qt(settingsAndLinks.t("Item detail", "Öğe ayrıntısı")));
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
    connect(&settingsAndLinks, &KeloStudioSettingsAndLinks::languageChanged, this, [this] {
        setAccessibleName(qt(m_settingsAndLinks.t("Item detail", "Öğe ayrıntısı")));
        scheduleFullRebuild();
    });
    connect(m_uiState, &VaultItemDetailUIState::changed, this, [this] { scheduleFullRebuild(); });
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

void VaultItemDetailView::scheduleFullRebuild()
{
    m_fullRebuildPending = true;
    scheduleRebuild();
}

void VaultItemDetailView::scheduleRebuild()
{
    if (m_rebuildPending) {
        return;
    }
    m_rebuildPending = true;
    // Later, never inside the click of a button that the rebuild replaces.
    vornPostQueued(this, [this] { rebuild(); });
}

void VaultItemDetailView::rebuildNow() { rebuild(); }

void VaultItemDetailView::rebuild()
{
    m_rebuildPending = false;
    const bool full = std::exchange(m_fullRebuildPending, false);
    const std::optional<VaultItem> selected = m_items.shownSelectedItem();
    if (!selected) {
        closePopover();
        // The cards go with the item: nothing it showed stays behind the empty inspector (the pane outlives locks).
        dropPage();
        if (m_empty != nullptr) {
            m_stack->removeWidget(m_empty);
            m_empty->deleteLater();
        }
        m_empty = emptyInspector();
        m_stack->addWidget(m_empty);
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    const bool samePage = !full && m_page && m_scroll->widget() == m_page && m_shownItem &&
                          m_shownItem->id == selected->id && !showsEmptyInspector();
    if (samePage) {
        updatePage(*selected);
    } else {
        rebuildPage(*selected);
    }
    syncPopover();
}

void VaultItemDetailView::prepareAhead()
{
    if (m_page) {
        return;
    }
    VaultItem sample;
    sample.kind = VaultItemKind::login;
    sample.title = "Sample";
    sample.username = "user@example.com";
    sample.password = "sample";
    sample.url = "https://example.com";
    sample.tags = {"sample"};
    sample.notes = "Sample";
    // A page of its own, never shown, beside the pane's: nothing the pane holds or shows changes.
    const QPointer<DetailTOTPLiveCard> liveCard = m_liveCard;
    auto* page = new QWidget(m_scroll->viewport());
    page->hide();
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(16);
    for (std::size_t i = 0; i < cardCount; ++i) {
        const auto card = static_cast<Card>(i);
        if (cardShows(card, sample)) {
            column->addWidget(makeCard(card, sample, page));
        }
    }
    column->addStretch(1);
    const int width = m_scroll->viewport()->width();
    page->resize(width, column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->sizeHint().height());
    layOutNow(*page);
    KeloPrepared::drawOffscreen(*page);
    delete page;
    m_liveCard = liveCard;
}

void VaultItemDetailView::dropPage()
{
    m_liveCard.clear();
    m_shownItem.reset();
    m_cards.fill(nullptr);
    m_page.clear();
    if (QWidget* page = m_scroll->takeWidget()) {
        page->hide();
        page->deleteLater();
    }
}

void VaultItemDetailView::rebuildPage(const VaultItem& item)
{
    const int scrolled = m_scroll->verticalScrollBar()->value();
    m_liveCard.clear();
    auto* page = new QWidget();
    page->setAutoFillBackground(false);
    // It draws nothing of its own: grown by a longer card, only the new strip at its foot is painted, and the cards
    // that moved repaint themselves.
    page->setAttribute(Qt::WA_StaticContents);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(16);
    for (std::size_t i = 0; i < cardCount; ++i) {
        const auto card = static_cast<Card>(i);
        m_cards[i] = cardShows(card, item) ? makeCard(card, item, page) : nullptr;
        if (m_cards[i]) {
            column->addWidget(m_cards[i]);
        }
    }
    column->addStretch(1);

    m_scroll->setWidget(page);
    m_page = page;
    m_shownItem = item;
    m_stack->setCurrentWidget(m_scroll);
    if (m_empty != nullptr) {
        m_stack->removeWidget(m_empty);
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    layOutPageNow();
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

void VaultItemDetailView::updatePage(const VaultItem& item)
{
    // The same item in a new version: the page stays in place, and of its cards only those whose content changed
    // are made again, at the same place in the column.
    auto* column = static_cast<QVBoxLayout*>(m_page->layout());
    int position = 0;
    for (std::size_t i = 0; i < cardCount; ++i) {
        const auto card = static_cast<Card>(i);
        QPointer<QWidget>& shown = m_cards[i];
        const bool wanted = cardShows(card, item);
        if (shown && wanted && (cardUnchanged(card, *m_shownItem, item) || updateCardTexts(card, shown, item))) {
            ++position;
            continue;
        }
        if (shown) {
            column->removeWidget(shown);
            shown->hide();
            shown->deleteLater();
            shown = nullptr;
        }
        if (card == Card::liveCode) {
            m_liveCard.clear();
        }
        if (wanted) {
            shown = makeCard(card, item, m_page);
            column->insertWidget(position++, shown);
            // At once: the layout would show it only on a later pass, after the page had been painted without it.
            shown->show();
        }
    }
    m_shownItem = item;
    layOutPageNow();
}

void VaultItemDetailView::layOutPageNow()
{
    layOutNow(*m_page);
    // The scroll area fits the page to its new height now too, rather than on its own posted request.
    QEvent layoutRequest(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(m_scroll, &layoutRequest);
    // Each widget shown asks for its paint in a posted event; taken now, the next paint of the window draws the
    // new cards, instead of a second paint after it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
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
        qt(m_settingsAndLinks.t("QR code", "QR kodu")),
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

