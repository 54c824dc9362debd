/*
 * Builds the tray popover as one fixed-size column: header, clipboard banner, a stack with a
 * locked and an unlocked page, and a footer that stays in both states. The widgets are made once
 * in the constructor, and signals from the session and the items then drive two refresh steps.
 * renderState() sets the status line and the page and ends in renderList(), which discards the
 * rows and builds new ones from the search text or, without a query, from the favourites. Clicks
 * hand the item to the context for copying, or run a callback given by the owner. Fixed labels are
 * translated while the widgets are built, so they keep the language of that moment.
 */
#include "kelo/app/app/MenuBarKeloPopoverView.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

#include "kelo/app/app/KeloQuickAccessRules.h"
#include "kelo/app/app/KeloShellDesign.h"
#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/kit/KeloQuickPanel.h"
#include "kelo/core/crypto/PasswordGenerator.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornGroundBackground.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace {

// Shared by the labels of the whole popover. The colour is written with its alpha, so white
// becomes #ffffffff and translucent text tokens keep their transparency.
QLabel* popoverLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // By default QLabel guesses the format, and an item titled "<b>x</b>" would be rendered as
    // markup instead of shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // A style sheet, not the palette: rows inside styled buttons would lose a palette colour.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name(QColor::HexArgb)));
    return label;
}

// A glass surface rounded 8: a row on the faint one (surface1), or the search row's field behind the magnifier, the
// text field and the clear button (surface2 with a hairline border, drawn half a pixel inside so it stays sharp).
enum class PopoverGlassKind { row, searchField };

// Paints only the background; callers put a layout on it and add the contents as children.
class PopoverGlass final : public QWidget {
public:
    PopoverGlass(PopoverGlassKind kind, QWidget* parent)
        : QWidget(parent)
        , m_isField(kind == PopoverGlassKind::searchField)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A field 100 pixels wide gets a path from 0.5 to 99.5, so the one-pixel pen covers
        // exactly the first and the last pixel column and nothing is cut off at the widget's edge.
        const double inset = m_isField ? 0.5 : 0;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 8, 8);
        painter.fillPath(shape, m_isField ? VornGlassTokens::surface2() : VornGlassTokens::surface1());
        if (m_isField) {
            painter.setPen(QPen(VornGlassTokens::borderSubtle(), 1));
            painter.drawPath(shape);
        }
    }

private:
    bool m_isField;
};

// For vault text of any length: the shown text is shortened, while the tooltip keeps the full one.
QLabel* elidedPopoverLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    QLabel* label = popoverLabel(text, font, colour, parent);
    label->setMinimumWidth(30);
    // With the Ignored policy the text's own width does not count in the layout, so a long title
    // cannot push the badge or the copy button out of the row.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    VornWidgetText::setPlainToolTip(*label, text);
    // Elided once at the width the row gives it; the rows have a fixed width inside the popover.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, 200));
    return label;
}

} // namespace

// The parts are kept by reference and must outlive the view. The build order matters:
// renderState() runs last because it touches widgets created by the header and by both pages.
MenuBarKeloPopoverView::MenuBarKeloPopoverView(KeloStudioContext& context, KeloStudioSession& session,
                                               KeloStudioItems& items, KeloStudioSettingsAndLinks& settingsAndLinks,
                                               std::function<void()> onOpenStudio,
                                               std::function<void()> onOpenSpotlight, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_session(session)
    , m_items(items)
    , m_settingsAndLinks(settingsAndLinks)
    , m_onOpenStudio(std::move(onOpenStudio))
    , m_onOpenSpotlight(std::move(onOpenSpotlight))
{
    setObjectName(QStringLiteral("MenuBarKeloPopoverView"));
    setAccessibleName(QStringLiteral("VornKelo"));
    setFixedSize(popoverSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(11);
    column->addWidget(makeHeader());
    column->addWidget(KeloShellDesign::clipboardBanner(
        m_context, m_settingsAndLinks, [this] { m_context.clipboardService().clearNowIfOwned(); }, this));
    column->addWidget(KeloShellDesign::divider(this));
    // Must exist before the two section makers run, since both use it as the parent of their page.
    m_sections = new QStackedWidget(this);
    // The order fixes the page indexes that renderState() relies on: 0 is locked, 1 is unlocked.
    m_sections->addWidget(makeLockedSection());
    m_sections->addWidget(makeUnlockedSection());
    column->addWidget(m_sections);
    // Takes up the height the current page leaves free, which keeps the footer at the bottom edge
    // whichever page is shown.
    column->addStretch(1);
    column->addWidget(KeloShellDesign::divider(this));
    column->addWidget(makeFooter());

    // Lock state and item count appear in the status line, so they need the full renderState(),
    // which refreshes the rows too. The two signals below it affect only the rows.
    connect(&m_session, &KeloStudioSession::isUnlockedChanged, this, [this] { renderState(); });
    connect(&m_items, &KeloStudioItems::activeItemCountChanged, this, [this] { renderState(); });
    connect(&m_items, &KeloStudioItems::documentChanged, this, [this] { renderList(); });
    connect(&m_items, &KeloStudioItems::favoriteTOTPItemsChanged, this, [this] { renderList(); });
    renderState();
}

QWidget* MenuBarKeloPopoverView::makeHeader()
{
    const auto [header, row] = KeloQuickPanel::header(this, 22, {});
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    texts->addWidget(popoverLabel(QStringLiteral("VornKelo"), KeloShellDesign::font(15, QFont::Bold), Qt::white, header));
    // Left empty here; renderState() fills in the text and the colour at the end of construction.
    m_status = popoverLabel(QString(), KeloShellDesign::font(11, QFont::Normal), VornGlassTokens::textSecondary(), header);
    texts->addWidget(m_status);
    row->addLayout(texts);
    row->addStretch(1);
    m_lockButton = new QToolButton(header);
    m_lockButton->setIcon(VornSymbolIcon::icon(QStringLiteral("lock.fill"), Qt::white));
    m_lockButton->setToolTip(KeloShellDesign::qt(m_settingsAndLinks.t("Lock Now", "Şimdi Kilitle")));
    // The button shows only an icon, so a screen reader gets its name from the tooltip text.
    m_lockButton->setAccessibleName(m_lockButton->toolTip());
    m_lockButton->setAutoRaise(true);
    m_lockButton->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 8px;"
                                               " padding: 5px 9px; }")
                                    .arg(VornGlassTokens::surface2().name(QColor::HexArgb),
                                         VornGlassTokens::borderSubtle().name(QColor::HexArgb)));
    // Only asks for the lock. The page, the status line and this button's visibility change when
    // isUnlockedChanged arrives, so the view does not show a locked state that has not happened.
    connect(m_lockButton, &QToolButton::clicked, this,
            [this] { m_session.requestLock(std::string("menu bar popover")); });
    row->addWidget(m_lockButton);
    return header;
}

QWidget* MenuBarKeloPopoverView::makeLockedSection()
{
    const auto [section, column] = KeloQuickPanel::page(m_sections, {}, 10);
    auto* text = popoverLabel(KeloShellDesign::qt(m_settingsAndLinks.t(
                                  "Your local vault is encrypted and locked.", "Yerel kasanız şifreli ve kilitli.")),
                              KeloShellDesign::font(12, QFont::Normal), VornGlassTokens::textSecondary(), section);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    auto* touch = new VornPrimaryButton(KeloShellDesign::qt(m_settingsAndLinks.t("Fingerprint", "Parmak İzi")), section);
    touch->setIcon(VornSymbolIcon::icon(QStringLiteral("touchid"), QColor(0x10, 0x14, 0x1c)));
    touch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // No click handler is connected to this button here; its behaviour comes from this call.
    KeloQuickPanel::offerFingerprint(*touch, m_session, m_settingsAndLinks);
    buttons->addWidget(touch);
    auto* studio = new VornGlassButton(
        KeloShellDesign::qt(m_settingsAndLinks.t("Unlock in Studio", "Stüdyoda Aç")), section);
    studio->setActive(true);
    studio->setAccessibleName(studio->text());
    studio->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(studio, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so an owner that passed no callback gets a button
        // that does nothing. The footer's buttons follow the same rule.
        if (m_onOpenStudio)
            m_onOpenStudio();
    });
    buttons->addWidget(studio);
    column->addLayout(buttons);
    return section;
}

// Creates the search field, heading, empty hint and row container that renderList() fills. The
// heading and the hint stay blank until its first run in the unlocked state.
QWidget* MenuBarKeloPopoverView::makeUnlockedSection()
{
    const auto [section, column] = KeloQuickPanel::page(m_sections, {}, 8);

    auto* box = new PopoverGlass(PopoverGlassKind::searchField, section);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(9, 6, 9, 6);
    row->setSpacing(6);
    auto* glass = new QLabel(box);
    glass->setPixmap(VornSymbolIcon::pixmap(QStringLiteral("magnifyingglass"), 12, VornGlassTokens::textSecondary(),
                                            devicePixelRatioF()));
    row->addWidget(glass);
    m_search = new QLineEdit(box);
    m_search->setObjectName(QStringLiteral("popoverSearch"));
    m_search->setAccessibleName(KeloShellDesign::qt(m_settingsAndLinks.t("Search secrets", "Sır ara")));
    KeloQuickPanel::styleBareField(*m_search, KeloShellDesign::font(12, QFont::Normal));
    m_search->setPlaceholderText(KeloShellDesign::qt(
        m_settingsAndLinks.t("Search secrets or 2FA codes…", "Sır veya 2FA kodu ara…")));
    // textChanged also fires when the text is changed by code, so clear() on the button below
    // leads back to the favourites without a call of its own.
    connect(m_search, &QLineEdit::textChanged, this, [this] { renderList(); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { copyFirstResult(); });
    row->addWidget(m_search, 1);
    m_clearSearch = new QToolButton(box);
    m_clearSearch->setIcon(VornSymbolIcon::icon(QStringLiteral("xmark.circle.fill"), VornGlassTokens::textMuted()));
    m_clearSearch->setAccessibleName(
        KeloShellDesign::qt(m_settingsAndLinks.t("Clear search", "Aramayı temizle")));
    m_clearSearch->setAutoRaise(true);
    m_clearSearch->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(m_clearSearch, &QToolButton::clicked, m_search, &QLineEdit::clear);
    row->addWidget(m_clearSearch);
    column->addWidget(box);

    m_listHeading = popoverLabel(QString(), KeloShellDesign::font(10, QFont::Bold, true), VornGlassTokens::textMuted(),
                                 section);
    column->addWidget(m_listHeading);
    m_listEmpty = popoverLabel(QString(), KeloShellDesign::font(11, QFont::Normal), VornGlassTokens::textSecondary(), section);
    m_listEmpty->setWordWrap(true);
    m_listEmpty->setContentsMargins(0, 6, 0, 6);
    column->addWidget(m_listEmpty);

    auto* scroll = new QScrollArea(section);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area keeps the list as wide as its viewport. With the horizontal bar switched
    // off, rows have to fit that width, which the elided labels make possible.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(listMaximumHeight);
    // Has no parent yet; setWidget() below hands its ownership to the scroll area.
    auto* list = new QWidget();
    KeloQuickPanel::clearScrollBackground(*scroll, *list);
    m_listRows = new QVBoxLayout(list);
    m_listRows->setContentsMargins(0, 0, 0, 0);
    m_listRows->setSpacing(5);
    scroll->setWidget(list);
    // renderList() casts this member back to QScrollArea with a static_cast, so it must go on
    // pointing to one.
    m_listHost = scroll;
    column->addWidget(scroll);
    return section;
}

// Sits outside the stack, so its three actions are offered while the vault is locked as well.
QWidget* MenuBarKeloPopoverView::makeFooter()
{
    auto* footer = new QWidget(this);
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* quick = new QHBoxLayout();
    quick->setSpacing(8);
    auto* spotlight = new VornGlassButton(QStringLiteral("Spotlight"), footer);
    spotlight->setIcon(VornSymbolIcon::icon(QStringLiteral("magnifyingglass"), Qt::white));
    spotlight->setAccessibleName(QStringLiteral("Spotlight"));
    spotlight->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(spotlight, &QPushButton::clicked, this, [this] {
        if (m_onOpenSpotlight)
            m_onOpenSpotlight();
    });
    quick->addWidget(spotlight);
    auto* generate =
        new VornGlassButton(KeloShellDesign::qt(m_settingsAndLinks.t("Gen Pass", "Parola")), footer);
    generate->setIcon(VornSymbolIcon::icon(QStringLiteral("dice.fill"), Qt::white));
    generate->setAccessibleName(generate->text());
    generate->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Uses the same generator options as the tray menu's entry. The password goes straight to
    // copySecret(); this handler neither displays it nor adds it to the vault.
    connect(generate, &QPushButton::clicked, this, [this] {
        const std::string password = PasswordGenerator::generatePassword(KeloQuickAccessRules::quickGeneratorOptions(),
                                                                         *m_context.random());
        m_context.copySecret(password, "Generated Password");
    });
    quick->addWidget(generate);
    column->addLayout(quick);
    auto* studio = new VornPrimaryButton(
        KeloShellDesign::qt(m_settingsAndLinks.t("Open VornKelo Studio", "VornKelo Stüdyoyu Aç")), footer);
    studio->setIcon(VornSymbolIcon::icon(QStringLiteral("macwindow"), QColor(0x10, 0x14, 0x1c)));
    studio->setAccessibleName(studio->text());
    connect(studio, &QPushButton::clicked, this, [this] {
        if (m_onOpenStudio)
            m_onOpenStudio();
    });
    column->addWidget(studio);
    return footer;
}

// Brings everything that depends on the lock state in line with the session. With 12 active items
// the status reads "Unlocked · 12 secrets"; while locked it names the cipher and leaves the count
// out.
void MenuBarKeloPopoverView::renderState()
{
    const bool unlocked = m_session.isUnlocked();
    const std::string count = std::to_string(m_items.activeItemCount());
    m_status->setText(KeloShellDesign::qt(
        unlocked ? m_settingsAndLinks.t("Unlocked · " + count + " secrets", "Açık · " + count + " sır")
                 : m_settingsAndLinks.t("Locked · AES-256-GCM", "Kilitli · AES-256-GCM")));
    const QColor statusColour = unlocked ? KeloShellDesign::accent() : VornGlassTokens::textSecondary();
    // Replaces the whole style sheet set by popoverLabel(), so the colour of the previous state
    // does not linger.
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(statusColour.name(QColor::HexArgb)));
    m_lockButton->setVisible(unlocked);
    m_sections->setCurrentIndex(unlocked ? 1 : 0);
    // The stack is as tall as its current page, not its tallest.
    for (int i = 0; i < m_sections->count(); ++i)
        m_sections->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                             i == m_sections->currentIndex() ? QSizePolicy::Preferred
                                                                             : QSizePolicy::Ignored);
    // Called in the locked state too, because that call is what removes the rows of the vault just
    // locked.
    renderList();
}

// Rebuilds the list from scratch instead of updating rows, so no row can outlast a change of the
// query, the document or the lock state.
void MenuBarKeloPopoverView::renderList()
{
    // takeAt() returns null once the layout is empty, which ends the loop. A layout item does not
    // own its widget, so the two are released separately.
    while (QLayoutItem* item = m_listRows->takeAt(0)) {
        // A click on a row may itself lead to a rebuild. deleteLater() keeps the clicked button
        // alive until control is back in the event loop, where a direct delete would destroy it
        // inside its own signal.
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_listedRows = 0;
    // Comes after the clearing on purpose: when locked, the old rows are already gone and the row
    // count is 0, and no new rows are made.
    if (!m_session.isUnlocked())
        return;
    const QString raw = m_search->text();
    // The button follows the raw text, but the choice of list follows the trimmed query. If
    // trimming leaves nothing, the favourites are listed while the button still offers to empty
    // the field.
    m_clearSearch->setVisible(!raw.isEmpty());
    const std::string query = KeloQuickAccessRules::trimmedQuery(raw.toStdString());
    const QFont titleFont = KeloShellDesign::font(12, QFont::DemiBold);
    const QFont subtitleFont = KeloShellDesign::font(11, QFont::Normal);
    QWidget* list = m_listHost ? static_cast<QScrollArea*>(m_listHost)->widget() : nullptr;

    std::vector<VaultItem> rows;
    // A query lists matches of every kind under a heading with their number, such as "SEARCH
    // RESULTS (3)" for three rows. Without one, the list holds favourites with a code.
    if (!query.empty()) {
        rows = KeloQuickAccessRules::popoverResults(m_items.document(), query);
        const std::string shown = std::to_string(rows.size());
        m_listHeading->setText(KeloShellDesign::qt(
            m_settingsAndLinks.t("SEARCH RESULTS (" + shown + ")", "ARAMA SONUÇLARI (" + shown + ")")));
        m_listEmpty->setText(
            KeloShellDesign::qt(m_settingsAndLinks.t("No matching secrets.", "Eşleşen sır bulunamadı.")));
    } else {
        rows = KeloQuickAccessRules::popoverFavourites(m_items.favoriteTOTPItems());
        m_listHeading->setText(
            KeloShellDesign::qt(m_settingsAndLinks.t("LIVE 2FA / TOTP CODES", "CANLI 2FA / TOTP KODLARI")));
        m_listEmpty->setText(KeloShellDesign::qt(
            m_settingsAndLinks.t("Add a TOTP seed to any item for 1-click menu bar 2FA.",
                                             "Tek tıkla 2FA için herhangi bir öğeye TOTP ekleyin.")));
    }
    // Exactly one of the hint and the list is visible, so an empty result leaves no blank scroll
    // area behind.
    m_listEmpty->setVisible(rows.empty());
    m_listHost->setVisible(!rows.empty());

    for (const VaultItem& item : rows) {
        auto* card = new PopoverGlass(PopoverGlassKind::row, list);
        auto* row = new QHBoxLayout(card);
        row->setSpacing(8);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(1);
        if (!query.empty()) {
            row->setContentsMargins(7, 7, 7, 7);
            auto* kind = new QLabel(card);
            const std::string_view symbol = VaultItemKinds::symbolName(item.kind);
            kind->setPixmap(VornSymbolIcon::pixmap(QString::fromUtf8(symbol.data(), static_cast<qsizetype>(symbol.size())),
                                                   12, KeloShellDesign::accent(), devicePixelRatioF()));
            kind->setFixedWidth(16);
            row->addWidget(kind);
            texts->addWidget(elidedPopoverLabel(VornWidgetText::itemText(item.title), titleFont, Qt::white, card));
            texts->addWidget(elidedPopoverLabel(VornWidgetText::itemPreview(item.primarySubtitle(m_settingsAndLinks.language())), subtitleFont,
                                                VornGlassTokens::textMuted(), card));
            row->addLayout(texts, 1);
            // Items without a TOTP seed get no code badge, only the copy button that follows.
            if (KeloQuickAccessRules::hasTOTP(item)) {
                QPushButton* totp = KeloShellDesign::totpBadgeButton(item.totpURI, *m_context.clock(), card);
                totp->setToolTip(KeloShellDesign::qt(m_settingsAndLinks.t("Copy 2FA TOTP", "2FA TOTP Kopyala")));
                totp->setAccessibleName(totp->toolTip());
                // The item is captured by value because `rows` ends with this function while the
                // button lives on. The copy is the item as it was at this rendering; a change of
                // the document replaces the row along with it.
                connect(totp, &QPushButton::clicked, this, [this, item] { m_context.copyTOTP(item); });
                row->addWidget(totp);
            }
            auto* copy = new QToolButton(card);
            copy->setIcon(VornSymbolIcon::icon(QStringLiteral("doc.on.doc"), KeloShellDesign::accent()));
            copy->setToolTip(KeloShellDesign::qt(m_settingsAndLinks.t("Copy Secret (Concealed)", "Sırrı Kopyala (Gizli)")));
            copy->setAccessibleName(copy->toolTip());
            copy->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 11px;"
                                               " padding: 5px; }")
                                    .arg(VornGlassTokens::surface2().name(QColor::HexArgb)));
            // The item's title is passed along as the label of what is copied, as
            // copyFirstResult() does too.
            connect(copy, &QToolButton::clicked, this,
                    [this, item] { m_context.copyItemSecret(item, item.title); });
            row->addWidget(copy);
            m_listRows->addWidget(card);
            // Rows made while the list is on screen count in its size only once shown.
            card->show();
        } else {
            // The whole favourite row copies its code.
            row->setContentsMargins(8, 8, 8, 8);
            texts->addWidget(elidedPopoverLabel(VornWidgetText::itemText(item.title), titleFont, Qt::white, card));
            texts->addWidget(elidedPopoverLabel(VornWidgetText::itemText(item.username), subtitleFont, VornGlassTokens::textMuted(), card));
            row->addLayout(texts, 1);
            QWidget* badge = KeloShellDesign::totpLeafBadge(item.totpURI, *m_context.clock(), card);
            // Lets a click on the badge pass through instead of being taken by it, so that the
            // whole row acts as one button.
            badge->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(badge);
            // The button wraps the finished card: the card moves from the list into the button's
            // layout and ignores the mouse, so the button receives the click wherever it lands.
            auto* button = new QPushButton(list);
            button->setFlat(true);
            // The button has no text of its own, so the name is put together here; for an item
            // titled "Mail" it is "Copy code of Mail".
            button->setAccessibleName(
                KeloShellDesign::qt(m_settingsAndLinks.t("Copy code of ", "Kodu kopyala: ")) +
                VornWidgetText::itemText(item.title));
            button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 0; }"));
            auto* holder = new QVBoxLayout(button);
            holder->setContentsMargins(0, 0, 0, 0);
            card->setParent(button);
            card->setAttribute(Qt::WA_TransparentForMouseEvents);
            holder->addWidget(card);
            // A push button works out its size from its own text and icon, both empty here, and
            // would come out lower than the card inside it.
            button->setMinimumHeight(card->sizeHint().height());
            connect(button, &QPushButton::clicked, this, [this, item] { m_context.copyTOTP(item); });
            m_listRows->addWidget(button);
            button->show();
        }
        // Counts both kinds of row, so after a run it equals the number of widgets in the list
        // layout; it is 0 while locked.
        ++m_listedRows;
    }
    // As tall as its rows, up to the list's limit; beyond that it scrolls.
    list->adjustSize();
    // Three rows of 50 pixels with the spacing of 5 between them need 3 * 50 + 2 * 5 = 160 pixels.
    // The area takes that height if it is within the limit, and the limit otherwise.
    m_listHost->setFixedHeight(std::min(list->sizeHint().height(), listMaximumHeight));
}

// Runs when Return is pressed in the search field. It searches the current document again, since
// the row widgets offer no way to read their item back, and does nothing when there is no match.
void MenuBarKeloPopoverView::copyFirstResult()
{
    const auto results =
        KeloQuickAccessRules::popoverResults(m_items.document(), m_search->text().toStdString());
    if (results.empty())
        return;
    m_context.copyItemSecret(results.front(), results.front().title);
}

// Lets the user type a query as soon as the popover appears. While locked, the field is on the
// hidden page, so the focus is left alone.
void MenuBarKeloPopoverView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_session.isUnlocked())
        m_search->setFocus();
}

void MenuBarKeloPopoverView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // Keeps the ground inside the rounded outline, so the four corners outside it stay unpainted.
    painter.setClipPath(shape);
    VornGroundBackground::paint(painter, QRectF(rect()), VornProductPalette::deepEmerald);
    // The border is centred on the clip path, so with the clip still active its outer half would
    // be cut away and the line would look thinner.
    painter.setClipping(false);
    painter.setPen(QPen(VornGlassTokens::borderSubtle(), 1));
    painter.drawPath(shape);
}
