/*
 * Builds the top card of the detail pane in a single constructor pass, from a snapshot of one
 * item. Two small local widgets paint what plain labels cannot: the kind's tile and the tag
 * capsules. The constructor stacks title row and subtitle in one widget, sets the action buttons
 * beside it when the item is not trashed, then adds the tags below. Nothing here refreshes a built
 * card, so a changed title, star or tag needs a new one. Clicks go the other way: each handler
 * keeps just the item's id, fetches the stored item and hands that to the item or editor view
 * model.
 */
#include "kelo/app/views/browse/VaultItemDetailHeaderCard.h"

#include <optional>

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioEditorSheet.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/app/views/browse/VaultBrowseLookAdaptiveRow.h"
#include "kelo/app/views/browse/VaultBrowseLookGlassButton.h"
#include "kelo/app/views/browse/VaultBrowseLookPrimaryButton.h"
#include "kelo/app/views/browse/VaultBrowseLookClampedText.h"
#include "kelo/app/views/browse/VaultDesignBridge.h"
#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornRiverLayout.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace {

using VaultBrowseLook::qt;

constexpr int titleMaximumLines = 2;

// The kind's symbol on an accent tile.
class DetailKindTile final : public QWidget {
public:
    // The symbol name is resolved once, since the kind of a tile never changes; the accent colour
    // is asked for on each paint instead.
    DetailKindTile(VaultItemKind kind, QWidget* parent) : QWidget(parent), m_symbol(qt(VaultItemKinds::symbolName(kind)))
    {
        setFixedSize(46, 46);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = VaultBrowseLook::accent();
        VornGlassPainting::fillWithHairline(painter, QRectF(rect()), 12, VaultBrowseLook::withOpacity(accent, 0.18),
                                            VaultBrowseLook::withOpacity(accent, 0.45));
        // Centres the symbol: in the 46 by 46 tile, (46 - 26) / 2 leaves 10 pixels on every side.
        const double side = 26;
        VornSymbolIcon::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_symbol, accent);
    }

private:
    QString m_symbol;
};

// A tag chip: "#tag" on a capsule.
class DetailTagChip final : public QLabel {
public:
    DetailTagChip(const QString& text, QWidget* parent) : QLabel(text, parent)
    {
        // Tags are free text, and a QLabel left on automatic detection would render one that looks
        // like HTML as rich text.
        setTextFormat(Qt::PlainText);
        setFont(VaultBrowseLook::font(VaultBrowseLook::caption2, QFont::Normal, true));
        // The margins count towards the label's size hint, so the capsule, which fills the whole
        // rect, extends 8 pixels beyond the text at the sides and 3 above and below.
        setContentsMargins(8, 3, 8, 3);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, VornGlassTokens::textSecondary());
        setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // This painter must be gone before QLabel::paintEvent opens its own, because a widget
            // takes one active painter at a time; hence the inner scope. The capsule goes first so
            // that the text lands on top of it.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(VornGlassPainting::capsule(QRectF(rect())), VornGlassTokens::surface2());
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

// The item is read only while the card is being built. The view models are held by reference in
// the click handlers and must outlive this call.
VaultItemDetailHeaderCard::VaultItemDetailHeaderCard(const VaultItem& item, KeloStudioItems& items,
                                                     KeloStudioEditorSheet& editorSheet,
                                                     KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent)
    : VornGlassCard(16, 14, parent)
{
    contentLayout()->setSpacing(12);
    setAccessibleName(VaultBrowseLook::qt(settingsAndLinks.t("Header", "Üst Bilgi")));
    auto* top = new QHBoxLayout();
    top->setSpacing(14);
    contentLayout()->addLayout(top);
    top->addWidget(new DetailKindTile(item.kind, this), 0, Qt::AlignTop);

    // The texts get a widget of their own, not just a layout, because the adaptive row further
    // down arranges two widgets.
    auto* textsWidget = new QWidget(this);
    auto* texts = new QVBoxLayout(textsWidget);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    // A long title takes two lines at most; the tooltip holds the whole of it.
    auto* title = new VaultBrowseLook::ClampedText(VornWidgetText::itemText(item.title),
                                                   VaultBrowseLook::font(VaultBrowseLook::title3, QFont::Bold), Qt::white,
                                                   titleMaximumLines, this);
    title->setObjectName(QStringLiteral("detail-title"));
    // Gives screen readers the full title even when the painted one is cut.
    title->setAccessibleName(VornWidgetText::itemText(item.title));
    titleRow->addWidget(title, 1);
    titleRow->addWidget(VaultDesignBridge::environmentPill(item.environment, this), 0, Qt::AlignVCenter);
    texts->addLayout(titleRow);

    auto* subtitle = new QHBoxLayout();
    subtitle->setSpacing(8);
    subtitle->addWidget(
        VaultBrowseLook::label(qt(VaultItemKinds::singularTitle(item.kind, settingsAndLinks.language())),
                               VaultBrowseLook::caption, QFont::Medium, VaultBrowseLook::accent(), false, this));
    // The dot belongs to the URL, so an item without one shows the kind alone.
    if (!item.url.empty()) {
        subtitle->addWidget(VaultBrowseLook::label(QStringLiteral("·"), VaultBrowseLook::caption, QFont::Normal,
                                                   VornGlassTokens::textMuted(), false, this));
        // Eliding in the middle keeps both the host at the start and the end of the path readable.
        subtitle->addWidget(VaultBrowseLook::elidedLabel(VornWidgetText::itemText(item.url), VaultBrowseLook::caption, QFont::Normal,
                                                         VornGlassTokens::textSecondary(), true, Qt::ElideMiddle, this),
                            1);
    } else {
        // Takes the stretch the URL would have had, which holds the kind label at the left edge.
        subtitle->addStretch(1);
    }
    texts->addLayout(subtitle);

    constexpr int titleRoom = 200;
    if (!item.isTrashed()) {
        auto* actionsWidget = new QWidget(this);
        auto* actions = new QHBoxLayout(actionsWidget);
        actions->setContentsMargins(0, 0, 0, 0);
        actions->setSpacing(6);
        auto* favourite = new VaultBrowseLook::GlassButton(item.isFavorite ? "star.fill" : "star", QString(), false, this);
        favourite->setSymbolColour(item.isFavorite ? VornGlassTokens::warning() : VornGlassTokens::textSecondary());
        favourite->setAccessibleName(qt(settingsAndLinks.t("Favorite", "Favori")));
        // The button keeps no on/off state of its own; star shape and colour come from the item
        // given to the constructor.
        favourite->setCheckable(false);
        // With items as context object, Qt drops the connection when items is destroyed. The id is
        // captured by value because the item reference may be gone by the time of a click. If no
        // item is stored under that id any more, the click does nothing.
        connect(favourite, &QPushButton::clicked, &items, [&items, id = item.id] {
            if (const std::optional<VaultItem> current = items.storedItem(id)) {
                items.toggleFavorite(*current);
            }
        });
        actions->addWidget(favourite);
        auto* edit = new VaultBrowseLook::PrimaryButton("pencil", qt(settingsAndLinks.t("Edit", "Düzenle")), this);
        // The context object here is editorSheet, so the connection ends with it; items is
        // captured by reference as well and has to be alive whenever a click can arrive.
        connect(edit, &QPushButton::clicked, &editorSheet, [&editorSheet, &items, id = item.id] {
            if (const std::optional<VaultItem> current = items.storedItem(id)) {
                editorSheet.beginEditItem(*current);
            }
        });
        actions->addWidget(edit);
        auto* more = new QToolButton(this);
        more->setIcon(VornSymbolIcon::icon(QStringLiteral("ellipsis"), VornGlassTokens::textPrimary()));
        more->setAutoRaise(true);
        // A press opens the menu at once; the button has no action of its own.
        more->setPopupMode(QToolButton::InstantPopup);
        more->setFixedWidth(28);
        more->setAccessibleName(qt(settingsAndLinks.t("More", "Daha Fazla")));
        // Removes the arrow Qt draws on a button with a menu, leaving the 28 pixel width to the
        // ellipsis.
        more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
        // The button is made the parent because QToolButton::setMenu does not take ownership; the
        // menu is deleted along with it.
        auto* menu = new QMenu(more);
        QAction* duplicate =
            menu->addAction(VornSymbolIcon::icon(QStringLiteral("plus.square.on.square"), Qt::black),
                            VaultBrowseLook::buttonText(qt(settingsAndLinks.t("Duplicate", "Çoğalt"))));
        connect(duplicate, &QAction::triggered, &items, [&items, id = item.id] {
            if (const std::optional<VaultItem> current = items.storedItem(id)) {
                items.duplicateItem(*current);
            }
        });
        menu->addSeparator();
        QAction* trash = menu->addAction(
            VornSymbolIcon::icon(QStringLiteral("trash"), VornGlassTokens::danger()),
            VaultBrowseLook::buttonText(qt(settingsAndLinks.t("Move to Trash", "Çöp Kutusu'na Taşı"))));
        connect(trash, &QAction::triggered, &items, [&items, id = item.id] {
            if (const std::optional<VaultItem> current = items.storedItem(id)) {
                items.moveToTrash(*current);
            }
        });
        more->setMenu(menu);
        actions->addWidget(more);
        auto* row = new VaultBrowseLook::AdaptiveRow(textsWidget, actionsWidget, 14, this, titleRoom);
        top->addWidget(row, 1);
    } else {
        top->addWidget(textsWidget, 1);
    }

    // Without tags no widget is added, which avoids an empty row and its 12 pixels of spacing.
    if (!item.tags.empty()) {
        auto* tags = new QWidget(this);
        auto* flow = new VornRiverLayout(tags, 6, 6);
        for (const std::string& tag : item.tags) {
            // The "#" is added for display only: a tag "api" reads "#api". Tags keep their stored
            // order, and a repeated one would get a chip each time.
            flow->addWidget(new DetailTagChip(QStringLiteral("#") + VornWidgetText::itemText(tag), tags));
        }
        contentLayout()->addWidget(tags);
    }
}
