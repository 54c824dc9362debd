/*
 * Lays out the studio's navigation as a scrolling page (vault card, vault pages, categories,
 * environment chips) over a pinned block of tools. Building and filling are separate: the
 * constructor creates the widgets and records them in m_headers, m_rows and m_chips, and refresh()
 * gives them their texts, badges, colours and selection. The click handlers change a view model
 * and leave the widgets alone; the models' change signals then run refresh(). The models therefore
 * hold the truth about page and filter, and they have to outlive the view, which keeps references
 * to them.
 */
#include "kelo/app/viewmodels/KeloStudioVaultFiles.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioTools.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"

#include "kelo/app/views/studio/KeloSidebarView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "kelo/app/views/kit/KeloEnvironmentChip.h"
#include "kelo/app/views/kit/KeloPalette.h"
#include "kelo/app/views/kit/KeloSidebarRow.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/app/views/studio/KeloVaultFileMenu.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornRiverLayout.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace {

// The vault switcher card: a glowing dot, "AES-256-GCM Unlocked" over the file name, and a chevron; a menu.
class KeloVaultSwitcherCard : public QToolButton {
public:
    explicit KeloVaultSwitcherCard(QWidget* parent) : QToolButton(parent)
    {
        // A press opens the menu at once; the card has no action of its own besides it.
        setPopupMode(QToolButton::InstantPopup);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; } "
                                     "QToolButton::menu-indicator { image: none; width: 0px; }"));
    }

    // The texts sit in a layout of their own, which a tool button does not ask about.
    [[nodiscard]] QSize sizeHint() const override
    {
        // The layout is installed from outside after construction; until then the button's own
        // hint has to do.
        return layout() != nullptr ? layout()->sizeHint() : QToolButton::sizeHint();
    }
    [[nodiscard]] QSize minimumSizeHint() const override
    {
        // The width may shrink to 60 because the file name can be elided, but the height must
        // always hold both text lines.
        return layout() != nullptr ? QSize(60, layout()->minimumSize().height()) : QToolButton::minimumSizeHint();
    }

protected:
    // The base class's painting is not called, so everything that belongs to the button itself is
    // drawn here. The title and the file name are child labels and paint themselves on top.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        VornGlassPainting::fillWithHairline(painter, bounds, 10, VornGlassTokens::surface1(),
                                            KeloStudioStyle::withOpacity(KeloPalette::accent(), 0.28));
        // The dot spans x 10 to 18 and its glow reaches 21, which stays clear of the texts: their
        // layout starts at a left margin of 28.
        const QRectF dot(10, bounds.center().y() - 4, 8, 8);
        painter.setPen(Qt::NoPen);
        // The three circles overlap, so equal tints add up to a soft fade: 12 % at the outer edge,
        // about 23 % where two lie on each other and about 32 % next to the dot.
        for (int ring = 3; ring >= 1; --ring) {
            painter.setBrush(KeloStudioStyle::withOpacity(KeloPalette::accent(), 0.12));
            painter.drawEllipse(dot.adjusted(-ring, -ring, ring, ring));
        }
        painter.setBrush(KeloPalette::accent());
        painter.drawEllipse(dot);
        // With 10 points of width and 10 of distance the chevron uses 20 of the 28 points that the
        // layout leaves free on the right.
        const double chevron = 10;
        VornSymbolIcon::paint(painter,
                              QRectF(bounds.right() - 10 - chevron, bounds.center().y() - chevron / 2, chevron, chevron),
                              QStringLiteral("chevron.up.chevron.down"), VornGlassTokens::textSecondary());
        // As the native look is never painted, this outline is the card's only sign of keyboard
        // focus. The inset of 2.5 puts the one-point pen exactly on the third pixel row from the
        // edge.
        if (hasFocus()) {
            painter.setPen(QPen(VornGlassTokens::textMuted(), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(VornGlassPainting::roundedRect(bounds.adjusted(2.5, 2.5, -2.5, -2.5), 8));
        }
    }
};

// The column's ground: black at 18 % over the window's palette ground.
class KeloSidebarGround : public QWidget {
public:
    explicit KeloSidebarGround(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), KeloStudioStyle::withOpacity(Qt::black, 0.18));
    }
};

} // namespace

KeloSidebarView::KeloSidebarView(KeloStudioVaultFiles& vaultFiles, KeloStudioItems& items, KeloStudioTools& tools,
                                 KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent)
    : QWidget(parent)
    , m_vaultFiles(vaultFiles)
    , m_items(items)
    , m_tools(tools)
    , m_settingsAndLinks(settingsAndLinks)
{
    namespace Style = KeloStudioStyle;
    setFixedWidth(sidebarWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the page follow the viewport's width. There is no horizontal scroll bar, so content
    // wider than the column could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(scroll);
    auto* page = new KeloSidebarGround(scroll);
    // setWidget() takes ownership of the page and switches its background filling on, so the call
    // that switches it off has to come after this one.
    scroll->setWidget(page);
    // The area would paint the page in the window colour; the column's own tint shows instead.
    page->setAutoFillBackground(false);
    Style::styleScrollBar(scroll->verticalScrollBar());

    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(14);

    // Vault switcher card.
    m_switcher = new KeloVaultSwitcherCard(page);
    // Setting this layout is also what gives the card its size, through its own sizeHint(). The
    // side margins of 28 leave room for the painted dot and chevron.
    auto* cardText = new QVBoxLayout(m_switcher);
    cardText->setContentsMargins(28, 10, 28, 10);
    cardText->setSpacing(1);
    m_switcherTitle = Style::plainLabel(QString(), Style::font(Style::caption, QFont::DemiBold), Qt::white, m_switcher);
    // Presses on the text go straight to the button underneath, so the whole card opens the menu;
    // the file label below does the same.
    m_switcherTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    cardText->addWidget(m_switcherTitle);
    m_switcherFile = new KeloElidedLabel(QString(), Style::font(Style::caption2, QFont::Normal, true),
                                         VornGlassTokens::textMuted(), Qt::ElideMiddle, m_switcher);
    m_switcherFile->setAttribute(Qt::WA_TransparentForMouseEvents);
    cardText->addWidget(m_switcherFile);
    m_menu = new QMenu(m_switcher);
    m_switcher->setMenu(m_menu);
    // The menu is filled each time it opens, so refresh() does not have to keep its entries up to
    // date.
    QObject::connect(m_menu, &QMenu::aboutToShow, this, [this] { refreshVaultMenu(); });
    column->addWidget(m_switcher);

    // Starts a group in the column: `spacing` is the gap between its own rows, while the column's
    // 14 separates the groups.
    const auto block = [&](int spacing) {
        auto* layout = new QVBoxLayout();
        layout->setSpacing(spacing);
        column->addLayout(layout);
        return layout;
    };
    // The label is created empty and stored with both of its texts; refresh() picks the one for
    // the current language.
    const auto header = [&](QVBoxLayout* layout, const char* en, const char* tr) {
        QLabel* label = sectionHeader(page);
        m_headers.push_back({label, {en, tr}});
        layout->addWidget(label);
    };

    QVBoxLayout* vault = block(3);
    header(vault, "VAULT", "KASA");
    addRow(vault, page, KeloSidebarDestination::allItems(), QStringLiteral("tray.full.fill"), KeloPalette::accent());
    addRow(vault, page, KeloSidebarDestination::favorites(), QStringLiteral("star.fill"), VornGlassTokens::warning());
    addRow(vault, page, KeloSidebarDestination::trash(), QStringLiteral("trash.fill"), VornGlassTokens::danger());

    QVBoxLayout* categories = block(3);
    header(categories, "CATEGORIES", "KATEGORİLER");
    // The rows come from the list of kinds, and refresh() finds title and count by kind, so a kind
    // added to that list appears here without further changes.
    for (const VaultItemKind kind : VaultItemKinds::allCases) {
        addRow(categories, page, KeloSidebarDestination::category(kind),
               QString::fromStdString(std::string(VaultItemKinds::symbolName(kind))), KeloPalette::accent());
    }

    QVBoxLayout* environment = block(6);
    // This title shares its line with the Reset button, so it cannot use the `header` helper. It
    // has to be entered in m_headers by hand, or refresh() would never give it a text.
    auto* environmentHeader = new QHBoxLayout();
    QLabel* environmentTitle = sectionHeader(page);
    m_headers.push_back({environmentTitle, {"ENVIRONMENT", "ORTAM"}});
    environmentHeader->addWidget(environmentTitle);
    environmentHeader->addStretch(1);
    m_reset = new QPushButton(page);
    m_reset->setFlat(true);
    m_reset->setCursor(Qt::PointingHandCursor);
    m_reset->setFont(Style::font(Style::caption2));
    m_reset->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 0px; }")
                               .arg(Style::css(KeloPalette::accent())));
    // Only the filter is cleared here; the signal for its change brings refresh(), which hides the
    // button and deselects the chips.
    QObject::connect(m_reset, &QPushButton::clicked, this, [this] { m_items.setEnvironmentFilter(std::nullopt); });
    environmentHeader->addWidget(m_reset);
    environment->addLayout(environmentHeader);
    auto* chips = new QWidget(page);
    auto* river = new VornRiverLayout(chips, 6, 6);
    river->setContentsMargins(0, 0, 0, 0);
    for (const SecretEnvironment value : SecretEnvironments::allCases) {
        // The tag is a view with a length and need not end in a null character, so the size is
        // passed along.
        const std::string_view tag = SecretEnvironments::shortTag(value);
        auto* chip = new KeloEnvironmentChip(QString::fromUtf8(tag.data(), static_cast<qsizetype>(tag.size())),
                                             KeloPalette::color(value), chips);
        river->addWidget(chip);
        m_chips.emplace_back(value, chip);
        // `value` is captured by copy, as the loop variable is gone by the time a chip is clicked.
        QObject::connect(chip, &QAbstractButton::clicked, this, [this, value] {
            // The chips act as a single choice that can be undone: a click on the active one
            // clears the filter, a click on another replaces it. With no filter set the comparison
            // is false, so the clicked chip becomes the filter.
            const bool selected = m_items.environmentFilter() == value;
            m_items.setEnvironmentFilter(selected ? std::nullopt : std::optional<SecretEnvironment>(value));
        });
    }
    environment->addWidget(chips);

    // Takes up the spare height, so the groups stay together at the top of a tall window.
    column->addStretch(1);

    // The tools stay in view under the scrolling part: banners above the studio take height, and Settings must
    // never be scrolled out of reach.
    auto* pinned = new KeloSidebarGround(this);
    auto* toolRows = new QVBoxLayout(pinned);
    toolRows->setContentsMargins(12, 10, 12, 12);
    toolRows->setSpacing(3);
    QLabel* toolsHeader = sectionHeader(pinned);
    m_headers.push_back({toolsHeader, {"SECURITY & DEV STUDIO", "GÜVENLİK & GELİŞTİRİCİ"}});
    toolRows->addWidget(toolsHeader);
    addRow(toolRows, pinned, KeloSidebarDestination::didezoriro(), QStringLiteral("shield.checkered"),
           KeloPalette::accent());
    addRow(toolRows, pinned, KeloSidebarDestination::generator(), QStringLiteral("dice.fill"), KeloPalette::accent());
    addRow(toolRows, pinned, KeloSidebarDestination::sshAndEnv(), QStringLiteral("terminal.fill"),
           KeloPalette::accent());
    addRow(toolRows, pinned, KeloSidebarDestination::settings(), QStringLiteral("gearshape.fill"),
           KeloPalette::accent());
    // These go into the outer layout and not into the page, which is what keeps them out of the
    // scrolling.
    outer->addWidget(Style::hairline(this));
    outer->addWidget(pinned);

    // One handler serves all the signals below. Passing `this` as the context object ends the
    // connections with the view, although the models live on.
    const auto onChange = [this] { refresh(); };
    // A list in braces needs elements of one type, so only signals of the same class and signature
    // can share a loop; the two single ones below belong to other classes.
    for (auto signal : {&KeloStudioItems::destinationChanged, &KeloStudioItems::environmentFilterChanged,
                        &KeloStudioItems::activeItemCountChanged, &KeloStudioItems::favoriteCountChanged,
                        &KeloStudioItems::trashedCountChanged, &KeloStudioItems::categoryCountsChanged}) {
        QObject::connect(&items, signal, this, onChange);
    }
    for (auto signal : {&KeloStudioTools::didezoriroReportChanged, &KeloStudioTools::agentIdentitiesChanged}) {
        QObject::connect(&tools, signal, this, onChange);
    }
    QObject::connect(&settingsAndLinks, &KeloStudioSettingsAndLinks::languageChanged, this, onChange);
    QObject::connect(&vaultFiles, &KeloStudioVaultFiles::activeVaultURLChanged, this, onChange);
    // The headers, the rows and the Reset button have no text until this call, and it can only
    // fill what has been recorded, so it stays after the last addRow().
    refresh();
}

QColor KeloSidebarView::healthColour(std::int64_t score)
{
    // 85 to 100 is success and 60 to 84 warning, so 84 and 85 fall on different sides. Any other
    // score, including one below 0 or above 100, gets the danger colour.
    if (score >= 85 && score <= 100) {
        return VornGlassTokens::success();
    }
    if (score >= 60 && score <= 84) {
        return VornGlassTokens::warning();
    }
    return VornGlassTokens::danger();
}

QLabel* KeloSidebarView::sectionHeader(QWidget* parent)
{
    // The text stays empty here; a label that is not also entered in m_headers would remain blank.
    auto* label = KeloStudioStyle::plainLabel(QString(), KeloStudioStyle::font(10, QFont::Bold, true),
                                              VornGlassTokens::textMuted(), parent);
    label->setContentsMargins(6, 4, 6, 0);
    return label;
}

KeloSidebarRow* KeloSidebarView::addRow(QLayout* layout, QWidget* parent, KeloSidebarDestination destination,
                                        const QString& symbol, const QColor& accent)
{
    auto* row = new KeloSidebarRow(symbol, accent, parent);
    layout->addWidget(row);
    // refresh() reaches the rows only through this list. A row left out of it would get no title,
    // no badge and no selection.
    m_rows.push_back({destination, row});
    // The destination is captured by copy, because the parameter ends with this call and the click
    // comes later.
    QObject::connect(row, &QAbstractButton::clicked, this, [this, destination] { choose(destination); });
    return row;
}

KeloSidebarRow* KeloSidebarView::row(const KeloSidebarDestination& destination) const
{
    // A linear search by equality over a short list; a destination without a row gives nullptr, so
    // callers have to check.
    for (const Entry& entry : m_rows) {
        if (entry.destination == destination) {
            return entry.row;
        }
    }
    return nullptr;
}

KeloEnvironmentChip* KeloSidebarView::chip(SecretEnvironment environment) const
{
    // An environment that has no chip gives nullptr, as in row().
    for (const auto& [value, chip] : m_chips) {
        if (value == environment) {
            return chip;
        }
    }
    return nullptr;
}

void KeloSidebarView::choose(const KeloSidebarDestination& destination)
{
    // The page is set first, then the two pages that show gathered data have it fetched again.
    // This depends on the click and not on a change of page, so clicking the open page's row also
    // asks for fresh data.
    m_items.setDestination(destination);
    if (destination == KeloSidebarDestination::didezoriro()) {
        m_tools.refreshDidezoriroAudit(true);
    } else if (destination == KeloSidebarDestination::sshAndEnv()) {
        m_tools.refreshSSHStudio();
    }
}

void KeloSidebarView::refreshVaultMenu()
{
    // The heading is translated at the moment of opening, so a language change needs no extra step
    // for the menu.
    KeloVaultFileMenu::fill(*m_menu, m_vaultFiles, m_settingsAndLinks,
                            KeloStudioStyle::text("Switch Vault", "Kasa Değiştir", m_settingsAndLinks.language()),
                            false);
}

// Rewrites everything from the models, whichever signal came in, so no handler has to know which
// parts its change touches. It calls no setter on the models and so does not itself set off the
// signals that lead here. Widgets are never added or removed, only updated.
void KeloSidebarView::refresh()
{
    namespace Style = KeloStudioStyle;
    const VornLanguage language = m_settingsAndLinks.language();
    for (const auto& [label, texts] : m_headers) {
        label->setText(Style::text(texts.first, texts.second, language));
    }
    m_reset->setText(Style::text("Reset", "Sıfırla", language));
    m_reset->setAccessibleName(m_reset->text());
    // Reset is offered only while there is a filter to clear.
    m_reset->setVisible(m_items.environmentFilter().has_value());
    for (const auto& [value, chip] : m_chips) {
        // An empty filter equals no environment, so all chips end up deselected.
        chip->setSelected(m_items.environmentFilter() == value);
    }

    const QString unlocked = Style::text("AES-256-GCM Unlocked", "AES-256-GCM Açık", language);
    m_switcherTitle->setText(unlocked);
    const QString fileName = KeloVaultFileMenu::fileName(m_vaultFiles, m_vaultFiles.activeVaultURL());
    m_switcherFile->setText(fileName);
    // The card is a button without a text of its own; both lines are joined so that a screen
    // reader announces them together.
    m_switcher->setAccessibleName(unlocked + QStringLiteral(", ") + fileName);
    KeloVaultFileMenu::setPathToolTip(*m_switcher, m_vaultFiles.activeVaultURL());

    // No score until the first report exists.
    // A plain value and a flag: g++ 12 at -O3 takes an optional's value for uninitialised here.
    const bool scored = m_tools.didezoriroReport().has_value();
    // The 0 is only a filler: both uses of the score below ask `scored` first, so a missing report
    // is never shown as "0%".
    const std::int64_t score = scored ? m_tools.didezoriroReport()->healthScore : 0;
    const std::size_t agentKeys = m_tools.agentIdentities().size();
    for (const Entry& entry : m_rows) {
        KeloSidebarRow* row = entry.row;
        const KeloSidebarDestination& destination = entry.destination;
        // Done for every row and not just the new one, which also clears the selection of the page
        // that was left.
        row->setSelected(m_items.destination() == destination);
        using Case = KeloSidebarDestination::Case;
        switch (destination.kindOfPage()) {
        case Case::allItems:
            row->setTitle(Style::text("All Items", "Tüm Öğeler", language));
            // This count is shown even at 0, as are those of the favourites and the categories;
            // the trash and the agent keys drop their badge instead.
            row->setBadge(QString::number(m_items.activeItemCount()));
            break;
        case Case::favorites:
            row->setTitle(Style::text("Favorites", "Favoriler", language));
            row->setBadge(QString::number(m_items.favoriteCount()));
            break;
        case Case::trash:
            row->setTitle(Style::text("Trash (30d)", "Çöp Kutusu (30g)", language));
            // An absent badge is passed as nullopt, not as an empty text. The explicit
            // std::optional is needed because a QString and nullopt have no common type for the
            // conditional.
            row->setBadge(m_items.trashedCount() > 0 ? std::optional(QString::number(m_items.trashedCount()))
                                                     : std::nullopt);
            break;
        case Case::category:
            row->setTitle(QString::fromStdString(VaultItemKinds::title(destination.categoryKind(), language)));
            row->setBadge(QString::number(m_items.count(destination.categoryKind())));
            break;
        case Case::didezoriro:
            row->setTitle(QStringLiteral("Didezoriro"));
            // A score of 87 gives the badge "87%" in the success colour. Without a report the
            // badge goes away and the accent returns to the standard one, so no colour of an
            // earlier score is left behind.
            row->setBadge(scored ? std::optional(QString::number(score) + QStringLiteral("%")) : std::nullopt);
            row->setAccent(scored ? healthColour(score) : KeloPalette::accent());
            break;
        case Case::generator:
            // This row and the settings row have nothing to count, so only their titles are set.
            row->setTitle(Style::text("Password Generator", "Parola Üretici", language));
            break;
        case Case::sshAndEnv:
            row->setTitle(Style::text("SSH Agent & .env Runner", "SSH Agent & .env Çalıştır", language));
            // Counts the identities the agent holds; with none the row shows no badge.
            row->setBadge(agentKeys > 0 ? std::optional(QString::number(agentKeys)) : std::nullopt);
            break;
        case Case::settings:
            row->setTitle(Style::text("Settings & Logs", "Ayarlar & Loglar", language));
            break;
        }
    }
}
