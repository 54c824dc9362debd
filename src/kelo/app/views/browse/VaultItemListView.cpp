/*
 * Draws and runs the browse column: a search field, a title line with a sort menu, a trash banner,
 * and a list whose rows a delegate paints itself. The items, query, sort mode and selected ID all
 * live in KeloStudioItems; the Qt model keeps no rows of its own and the widgets mirror that
 * state. User input is written to KeloStudioItems, whose signals then reset the model, refresh the
 * labels and move the list's cursor. Clicks go from the delegate back to the view, which selects
 * the row or runs its quick action. Widgets must be built before the signals are connected and the
 * first refresh runs.
 */
#include "kelo/app/views/browse/VaultItemListView.h"

#include <functional>
#include <vector>

#include <QComboBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioEditorSheet.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/app/views/browse/VaultBrowseLookGlassButton.h"
#include "kelo/app/views/browse/VaultBrowseLookPlainButton.h"
#include "kelo/app/views/browse/VaultBrowseLookSymbolView.h"
#include "kelo/app/views/browse/VaultBrowseText.h"
#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace {

constexpr int rowGap = 6;
constexpr int listPadding = 10;
constexpr int sortMenuMaximumWidth = 145;
constexpr int titleMinimumWidth = 170;
constexpr auto liveCodeInterval = std::chrono::milliseconds(1000);

// The search row's rounded glass ground.
class VaultSearchRow final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        VornGlassPainting::fillWithHairline(painter, QRectF(rect()), 9, VornGlassTokens::surface2(),
                                            VornGlassTokens::borderSubtle());
    }
};

// A band tinted with a colour.
class VaultTintedBand final : public QWidget {
public:
    VaultTintedBand(const QColor& colour, QWidget* parent) : QWidget(parent), m_colour(colour) {}

protected:
    // The temporary painter ends with this statement, which closes the painting on the widget
    // before the handler returns.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

} // namespace

// ---- Model.

VaultItemListModel::VaultItemListModel(KeloStudioContext& context, KeloStudioItems& items, QObject* parent)
    : QAbstractListModel(parent)
    , m_context(context)
    , m_items(items)
{
    // The rows are read straight from m_items, so a change there is announced as a full reset.
    // This connection is made while the view's members are initialised, before the view connects
    // to the same signal; Qt calls slots in connection order, so the model has been reset by the
    // time refreshChrome runs.
    connect(&items, &KeloStudioItems::filteredItemsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int VaultItemListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_items.filteredItems().size());
}

// Gives a borrowed pointer into the view model's items, or null for an invalid or out-of-range
// index. It must be used at once and not kept across a change of those items; the callers here
// check for null first.
const VaultItem* VaultItemListModel::item(const QModelIndex& index) const
{
    const auto& items = m_items.filteredItems();
    if (!index.isValid() || index.row() < 0 || static_cast<std::size_t>(index.row()) >= items.size()) {
        return nullptr;
    }
    return &items[static_cast<std::size_t>(index.row())];
}

// Serves text only, for accessibility and for Qt's type-to-find, which matches on the display
// role. The visible row does not come from here: the delegate fetches the whole item and paints
// it.
QVariant VaultItemListModel::data(const QModelIndex& index, int role) const
{
    const VaultItem* shown = item(index);
    if (shown == nullptr) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return VornWidgetText::itemText(shown->title);
    }
    if (role == Qt::AccessibleDescriptionRole) {
        return VornWidgetText::itemPreview(shown->primarySubtitle(m_context.language()));
    }
    return {};
}

// ---- Rows.

VaultItemRowDelegate::VaultItemRowDelegate(KeloStudioContext& context, KeloStudioItems& items,
                                           VaultItemListModel& model, VaultItemListView& list)
    : QStyledItemDelegate(&list)
    , m_context(context)
    , m_items(items)
    , m_model(model)
    , m_list(list)
{
}

void VaultItemRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const VaultItem* item = m_model.item(index);
    if (item == nullptr) {
        return;
    }
    VaultItemRowView::State state;
    // Selection is compared by ID with the view model instead of read from option.state, because
    // the list runs with NoSelection and its own state would not show it.
    state.isSelected = m_items.selectedItemID() == item->id;
    state.isHovered = (option.state & QStyle::State_MouseOver) != 0;
    // The time is read anew at each paint, so repainting a row is enough to bring anything that
    // depends on the time up to date.
    state.now = m_context.now();
    state.language = m_context.language();
    m_renderer.paint(*painter, QRectF(option.rect), *item, state);
}

// Paints one made-up item of each kind offscreen with the renderer the real rows use, so its first
// use does not wait for real rows. The samples overdraw one another at the same spot, as the
// picture itself is not wanted.
void VaultItemRowDelegate::prepareAhead() const
{
    QWidget& viewport = *m_list.rowList()->viewport();
    const double width = viewport.width();
    // False asks for the height of a row that shows no code, the same flag sizeHint passes from
    // the item index.
    const double height = m_renderer.height(false);
    const auto now = m_context.now();
    KeloPrepared::drawOffscreen(viewport, QSize(static_cast<int>(width), static_cast<int>(height)), [&](QPainter& painter) {
        for (std::size_t i = 0; i < VaultItemKinds::allCases.size(); ++i) {
            VaultItem sample;
            sample.kind = VaultItemKinds::allCases[i];
            sample.title = "Sample";
            sample.username = "sample";
            // The modulo spreads the environments over the kinds and keeps the index in range when
            // there are more kinds than environments: with three environments, kinds 0 to 4 would
            // get 0, 1, 2, 0, 1.
            sample.environment = SecretEnvironments::allCases[i % SecretEnvironments::allCases.size()];
            sample.isFavorite = i % 2 == 0;
            VaultItemRowView::State state;
            // Only the first sample is selected while the favourite flag alternates, so the
            // samples vary in both without drawing each kind in each state.
            state.isSelected = i == 0;
            state.now = now;
            state.language = m_context.language();
            m_renderer.paint(painter, QRectF(0, 0, width, height), sample, state);
        }
    });
}

QSize VaultItemRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const VaultItem* item = m_model.item(index);
    int height = 0;
    if (item != nullptr) {
        // Every row is asked on each layout of the list: the index tells which rows are taller, so a long list is
        // laid out without reading every item.
        const std::vector<VaultItem>& stored = m_items.document().items;
        // The shown item may lie outside the document's vector. The built-in < gives no dependable
        // answer for pointers into different arrays, whereas std::less orders any two pointers, so
        // the range test below is well defined.
        const std::less<const VaultItem*> below;
        const bool inDocument = !below(item, stored.data()) && below(item, stored.data() + stored.size()) &&
                                m_items.itemIndex().covers(stored);
        // The index is keyed by position in the document, not by list row. If the first listed row
        // is the document's sixth item, the pointer difference is 5 and showsCode(5) is asked. An
        // item outside the vector, or an index that does not cover it, falls back to measuring the
        // item itself.
        height = static_cast<int>(
            inDocument ? m_renderer.height(m_items.itemIndex().showsCode(static_cast<std::size_t>(item - stored.data())))
                       : m_renderer.height(*item));
    }
    // Before the list has a width the option's rectangle is empty, and 200 stands in. An index
    // with no item gets height 0.
    return {option.rect.width() > 0 ? option.rect.width() : 200, height};
}

// Acts on the release only. Press and double-click are reported as handled with nothing done, and
// other events are declined. The view sends mouse events here even though its edit triggers are
// off.
bool VaultItemRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                       const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonRelease) {
        return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // The release must still be inside the row, so dragging off it before letting go cancels the
    // click.
    if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint())) {
        return false;
    }
    // The quick action exists only while the pointer is over the row.
    if (VaultItemRowView::quickActionRect(QRectF(option.rect)).contains(mouse->position())) {
        m_list.runQuickAction(index.row());
    } else {
        m_list.selectRow(index.row());
    }
    return true;
}

// Shows a tip only over the quick action's area and hides any earlier tip elsewhere. It returns
// true in both cases and never calls the base class, so a tooltip role added to the model would
// not appear by itself.
bool VaultItemRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    const VaultItem* item = m_model.item(index);
    if (item != nullptr && event->type() == QEvent::ToolTip &&
        VaultItemRowView::quickActionRect(QRectF(option.rect)).contains(event->pos())) {
        QToolTip::showText(event->globalPos(),
                           VaultBrowseLook::qt(VaultBrowseText::rowQuickActionTooltip(VaultBrowseText::rowQuickAction(*item))),
                           view);
        return true;
    }
    QToolTip::hideText();
    return true;
}

// ---- Column.

VaultItemListView::VaultItemListView(KeloStudioContext& context, KeloStudioItems& items,
                                     KeloStudioEditorSheet& editorSheet, KeloStudioSettingsAndLinks& settingsAndLinks,
                                     QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_items(items)
    , m_editorSheet(editorSheet)
    , m_settingsAndLinks(settingsAndLinks)
    , m_model(context, items, this)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(*column);
    column->addWidget(VaultBrowseLook::divider(this));
    buildTrashBanner(*column);
    buildRows(*column);
    // Comes after the three build steps because the connections dereference the widgets they made.
    // The refreshes below then fill in the names, sort entries and texts that were left blank
    // while building.
    followTheViewModel();
    refreshNames();
    refreshSortEntries();
    refreshChrome();
}

// The search field, and the title line with the list's name, its count and the sort menu.
void VaultItemListView::buildHeader(QVBoxLayout& column)
{
    auto* header = new QVBoxLayout();
    header->setContentsMargins(10, 10, 10, 10);
    header->setSpacing(8);
    column.addLayout(header);

    auto* searchRow = new VaultSearchRow(this);
    auto* search = new QHBoxLayout(searchRow);
    search->setContentsMargins(10, 7, 10, 7);
    search->setSpacing(8);
    search->addWidget(new VaultBrowseLook::SymbolView("magnifyingglass", 14, VornGlassTokens::textSecondary(), searchRow));
    m_search = new VaultItemSearchField(searchRow);
    m_search->setFrame(false);
    m_search->setFont(VaultBrowseLook::font(12.5));
    QPalette palette = m_search->palette();
    // A transparent base lets the rounded ground painted by the search row show through the field.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, VornGlassTokens::textPrimary());
    palette.setColor(QPalette::PlaceholderText, VornGlassTokens::textMuted());
    m_search->setPalette(palette);
    // Takes over the query already held by the view model; searchQueryChanged only tells of later
    // changes.
    m_search->setText(VaultBrowseLook::qt(m_items.searchQuery()));
    search->addWidget(m_search, 1);
    m_clear = new VaultBrowseLook::PlainButton("xmark.circle.fill", QString(), 12.5, VornGlassTokens::textMuted(),
                                               searchRow);
    search->addWidget(m_clear);
    header->addWidget(searchRow);

    auto* titleLine = new QHBoxLayout();
    titleLine->setContentsMargins(0, 0, 0, 0);
    m_title = VaultBrowseLook::elidedLabel(QString(), VaultBrowseLook::caption, QFont::DemiBold,
                                           VornGlassTokens::textSecondary(), false, Qt::ElideRight, this);
    titleLine->addWidget(m_title);
    m_sort = new QComboBox(this);
    m_sort->setMaximumWidth(sortMenuMaximumWidth);
    // With this policy the width hint follows the minimum length of six characters, not the
    // longest entry, so a long translated sort title cannot widen the column.
    m_sort->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_sort->setMinimumContentsLength(6);
    // It takes what the title leaves, up to its maximum.
    m_sort->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_sort->setFont(VaultBrowseLook::font(VaultBrowseLook::caption));
    m_sort->setStyleSheet(QStringLiteral("QComboBox { color: %1; background: %2; border: 1px solid %3; border-radius: 6px;"
                                         " padding: 2px 6px; }"
                                         "QComboBox::drop-down { border: none; width: 12px; }")
                              .arg(KeloStudioStyle::css(VornGlassTokens::textPrimary()),
                                   KeloStudioStyle::css(VornGlassTokens::surface2()),
                                   KeloStudioStyle::css(VornGlassTokens::borderSubtle())));
    titleLine->addWidget(m_sort);
    header->addLayout(titleLine);
}

// The trash's notice with its Empty Trash button, between two dividers; shown on the trash's page only.
void VaultItemListView::buildTrashBanner(QVBoxLayout& column)
{
    m_trashBanner = new VaultTintedBand(VaultBrowseLook::withOpacity(VornGlassTokens::danger(), 0.08), this);
    auto* banner = new QHBoxLayout(m_trashBanner);
    banner->setContentsMargins(12, 8, 12, 8);
    banner->setSpacing(8);
    banner->addWidget(new VaultBrowseLook::SymbolView("clock.badge.exclamationmark", 14, VornGlassTokens::warning(),
                                                      m_trashBanner));
    m_trashBannerText = VaultBrowseLook::label(QString(), VaultBrowseLook::caption2, QFont::Normal,
                                               VornGlassTokens::textSecondary(), false, m_trashBanner);
    m_trashBannerText->setWordWrap(true);
    banner->addWidget(m_trashBannerText, 1);
    m_emptyTrash = new VaultBrowseLook::GlassButton("", QString(), false, m_trashBanner, VaultBrowseLook::caption2);
    QFont emptyFont = m_emptyTrash->font();
    emptyFont.setWeight(QFont::DemiBold);
    m_emptyTrash->setFont(emptyFont);
    m_emptyTrash->setContentColour(VornGlassTokens::danger());
    connect(m_emptyTrash, &QPushButton::clicked, this, [this] { m_items.emptyTrash(); });
    banner->addWidget(m_emptyTrash);
    column.addWidget(m_trashBanner);
    // The divider is a sibling of the banner, not its child, so hiding the banner leaves it in
    // place. The pointer is kept so that refreshChrome can switch both together.
    m_trashDivider = VaultBrowseLook::divider(this);
    column.addWidget(m_trashDivider);
}

// The rows in their frame, in a stack where an empty state may take their place, and the ticker of their live codes.
void VaultItemListView::buildRows(QVBoxLayout& column)
{
    m_body = new QStackedWidget(this);
    column.addWidget(m_body, 1);
    m_list = new QListView(this);
    // Setting a model gives the view a new selection model. followTheViewModel connects to that
    // object, so the model has to be set before it runs and must not be replaced afterwards
    // without connecting again.
    m_list->setModel(&m_model);
    // The view does not take ownership of its delegate; the delegate's constructor makes this
    // column its parent, which deletes it.
    m_rowDelegate = new VaultItemRowDelegate(m_context, m_items, m_model, *this);
    m_list->setItemDelegate(m_rowDelegate);
    // The selected item is held by the view model as an ID, so the list keeps no second selection.
    // Its current index still moves with the keyboard, and followTheViewModel relies on that.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    KeloStudioStyle::styleScrollBar(m_list->verticalScrollBar());
    m_list->setFrameShape(QFrame::NoFrame);
    // Tracking reports pointer moves with no button held, and the hover attribute below repaints
    // on entering and leaving. The delegate's hovered state depends on these.
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    m_list->setSpacing(rowGap / 2);
    QPalette listPalette = m_list->palette();
    listPalette.setColor(QPalette::Base, Qt::transparent);
    m_list->setPalette(listPalette);
    // Neither the viewport nor the list fills its background, so the tint painted by the column's
    // paintEvent stays visible between the rows.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    // The rows' own spacing gives half a gap at the edges; the frame around the list adds the rest.
    auto* listFrame = new QWidget(m_body);
    auto* framing = new QVBoxLayout(listFrame);
    // With a padding of 10 and a gap of 6, the margin is 10 - 3 = 7, and the list's spacing of 3
    // makes up the rest. The right margin is 0, so the list and its scroll bar reach the frame's
    // edge.
    framing->setContentsMargins(listPadding - rowGap / 2, listPadding - rowGap / 2, 0, listPadding - rowGap / 2);
    framing->addWidget(m_list);
    m_listFrame = listFrame;
    m_body->addWidget(listFrame);
    connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) { selectRow(index.row()); });

    m_liveCodeTicker = new QTimer(this);
    m_liveCodeTicker->setInterval(liveCodeInterval);
    connect(m_liveCodeTicker, &QTimer::timeout, this, [this] { refreshLiveCodes(); });
    // Runs from construction on, whether or not rows are showing; refreshLiveCodes returns at once
    // while an empty state is in their place.
    m_liveCodeTicker->start();
}

// The controls edit the view model's query and sort mode, and the column follows what the view model publishes.
void VaultItemListView::followTheViewModel()
{
    // textEdited fires for the user's edits but not for setText, so writing the query back into
    // the field below cannot start a loop.
    connect(m_search, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_items.setSearchQuery(text.toStdString()); });
    connect(m_clear, &QPushButton::clicked, this, [this] { m_items.setSearchQuery(std::string()); });
    connect(m_sort, &QComboBox::activated, this, [this](int index) {
        // Entry positions equal positions in allCases, because refreshSortEntries adds them in
        // that order. activated also fires when the current entry is picked again, hence the
        // comparison before setting the mode.
        if (index >= 0 && static_cast<std::size_t>(index) < KeloSortModes::allCases.size()) {
            const KeloSortMode mode = KeloSortModes::allCases[static_cast<std::size_t>(index)];
            if (mode != m_items.sortMode()) {
                m_items.setSortMode(mode);
            }
        }
    });

    connect(&m_items, &KeloStudioItems::filteredItemsChanged, this, [this] { refreshChrome(); });
    // What the rows drew of the items goes with the document they came from, at a lock as at any change; with no
    // item left (a lock) no row is drawn, and every drawing goes.
    connect(&m_items, &KeloStudioItems::documentChanged, this, [this] {
        if (m_items.document().items.empty())
            m_rowDelegate->forgetDrawings();
        else
            m_rowDelegate->forgetItemDrawings();
    });
    connect(&m_items, &KeloStudioItems::destinationChanged, this, [this] { refreshChrome(); });
    connect(&m_items, &KeloStudioItems::searchQueryChanged, this, [this] {
        const QString query = VaultBrowseLook::qt(m_items.searchQuery());
        // While the user types, the field already holds the query. Setting it again would throw
        // the cursor to the end, which would disturb an edit in the middle of a word.
        if (m_search->text() != query) {
            m_search->setText(query);
        }
        refreshChrome();
    });
    connect(&m_items, &KeloStudioItems::sortModeChanged, this, [this] { refreshSortEntries(); });
    connect(&m_settingsAndLinks, &KeloStudioSettingsAndLinks::languageChanged, this, [this] {
        refreshNames();
        refreshSortEntries();
        refreshChrome();
    });
    // The viewport is the context object, so the connection ends when the viewport is destroyed.
    // The whole viewport is updated because the old and the new row both change their look, and
    // the list has no selection of its own to repaint them.
    connect(&m_items, &KeloStudioItems::selectedItemIDChanged, m_list->viewport(), [this] {
        followSelection();
        m_list->viewport()->update();
    });
    // A reset drops the list's current index, so the cursor has to be found again from the
    // selected ID, which may now be on another row.
    connect(&m_model, &QAbstractItemModel::modelReset, this, [this] { followSelection(); });
    // The arrow keys, Home, End and the page keys move the list's cursor; the selection (and the detail) follows.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // The flag keeps out cursor moves made by followSelection itself. An invalid current index
        // is ignored too, so losing the cursor does not change the selected item.
        if (!m_followingSelection && current.isValid()) {
            selectRow(current.row());
        }
    });
    connect(&m_items, &KeloStudioItems::searchFocusNonceChanged, this,
            [this] { m_search->setFocus(Qt::ShortcutFocusReason); });
}

void VaultItemListView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Only the exposed parts are filled. The rectangles of a region do not overlap, so no spot
    // gets the translucent black twice: one coat turns a channel of 200 into about 180.
    for (const QRect& area : event->region())
        VornGlassPainting::fillRectInBands(painter, area, VaultBrowseLook::withOpacity(Qt::black, 0.10));
}

void VaultItemListView::prepareAhead()
{
    // With rows present, their ordinary painting already uses the renderer, so the samples are
    // drawn only for an empty list.
    if (m_model.rowCount() == 0) {
        m_rowDelegate->prepareAhead();
    }
}

// The common path for clicks, activation and cursor keys. Setting the ID leads back through
// selectedItemIDChanged to followSelection, which places the cursor. A row that is no longer there
// is ignored.
void VaultItemListView::selectRow(int row)
{
    const VaultItem* item = m_model.item(m_model.index(row));
    if (item == nullptr) {
        return;
    }
    // Copied first, so nothing after this line depends on the borrowed pointer still being valid.
    const VornUUID id = item->id;
    m_context.touchActivity();
    m_items.setSelectedItemID(id);
}

// Moves the list's cursor to the row of the selected ID. With no ID, or an ID that is not among
// the listed rows, the index stays invalid and the cursor is cleared, while the view model's
// selection is left alone.
void VaultItemListView::followSelection()
{
    QModelIndex selected;
    const std::optional<VornUUID> id = m_items.selectedItemID();
    for (int row = 0; id && row < m_model.rowCount(); ++row) {
        const VaultItem* item = m_model.item(m_model.index(row));
        if (item != nullptr && item->id == *id) {
            selected = m_model.index(row);
            break;
        }
    }
    // When the user moved the cursor, it is already on the right row, and the round trip through
    // selectRow ends here without another scroll.
    if (m_list->currentIndex() == selected) {
        return;
    }
    // currentChanged is emitted inside setCurrentIndex, so the flag has to be up around that call;
    // otherwise selectRow would run and count as user activity. NoUpdate moves the cursor without
    // selecting anything.
    m_followingSelection = true;
    m_list->selectionModel()->setCurrentIndex(selected, QItemSelectionModel::NoUpdate);
    m_followingSelection = false;
    if (selected.isValid()) {
        m_list->scrollTo(selected);
    }
}

// The action is chosen by the same function that words the tip in helpEvent, so the tip and the
// click agree for a given item.
void VaultItemListView::runQuickAction(int row)
{
    const VaultItem* shown = m_model.item(m_model.index(row));
    if (shown == nullptr) {
        return;
    }
    // A copy: restoring changes the list the row points into.
    const VaultItem item = *shown;
    switch (VaultBrowseText::rowQuickAction(item)) {
    case VaultBrowseText::RowQuickAction::restore:
        m_items.restoreFromTrash(item);
        break;
    case VaultBrowseText::RowQuickAction::copyTOTP:
        m_context.copyTOTP(item);
        break;
    case VaultBrowseText::RowQuickAction::copySecret:
        m_context.copyItemSecret(item, item.title);
        break;
    }
}

void VaultItemListView::refreshSortEntries()
{
    // Clearing and refilling moves the current entry through passing values; with signals blocked,
    // no listener sees them.
    const QSignalBlocker blocker(m_sort);
    m_sort->clear();
    for (const KeloSortMode mode : KeloSortModes::allCases) {
        m_sort->addItem(VaultBrowseLook::qt(KeloSortModes::title(mode, m_settingsAndLinks.language())));
    }
    const auto at =
        std::find(KeloSortModes::allCases.begin(), KeloSortModes::allCases.end(), m_items.sortMode());
    // The distance from the start is the entry's position: the third mode gives 2. It holds
    // because the loop above adds the entries in the order of allCases.
    m_sort->setCurrentIndex(static_cast<int>(at - KeloSortModes::allCases.begin()));
}

// What a screen reader calls the parts that show no words of their own; set only when the language changes, so
// typing in the search field never has its name announced again.
void VaultItemListView::refreshNames()
{
    setAccessibleName(VaultBrowseLook::qt(m_settingsAndLinks.t("Item list", "Öğe listesi")));
    m_search->setAccessibleName(VaultBrowseLook::qt(m_settingsAndLinks.t("Search", "Ara")));
    m_clear->setAccessibleName(VaultBrowseLook::qt(m_settingsAndLinks.t("Clear search", "Aramayı temizle")));
    m_sort->setAccessibleName(VaultBrowseLook::qt(m_settingsAndLinks.t("Sort", "Sırala")));
    m_list->setAccessibleName(VaultBrowseLook::qt(m_settingsAndLinks.t("Items", "Öğeler")));
}

void VaultItemListView::refreshChrome()
{
    const VornLanguage language = m_settingsAndLinks.language();
    const bool isTrash = m_items.destination() == KeloSidebarDestination::trash();
    const std::size_t count = m_items.filteredItems().size();

    m_search->setFullPlaceholder(VaultBrowseLook::qt(m_settingsAndLinks.t(
        "Search titles, users, URLs, tags, .env… (Ctrl+F)", "Başlık, kullanıcı, URL, etiket, .env ara… (Ctrl+F)")));
    m_clear->setVisible(!m_items.searchQuery().empty());

    const QString title =
        VaultBrowseLook::qt(VaultBrowseText::listTitleLine(m_items.destination(), count, language));
    m_title->setText(title);
    // The label may cut the title short, so the full text is given to screen readers separately.
    m_title->setAccessibleName(title);
    m_title->setColour(isTrash ? VornGlassTokens::danger() : VornGlassTokens::textSecondary());
    // The count stays readable; the sort menu gives way instead.
    m_title->setMinimumWidth(std::min(m_title->sizeHint().width(), titleMinimumWidth));
    m_sort->setVisible(!isTrash);

    // The count is of the filtered rows, so the banner also goes when the trash page lists
    // nothing.
    const bool banner = isTrash && count > 0;
    m_trashBanner->setVisible(banner);
    m_trashDivider->setVisible(banner);
    m_trashBannerText->setText(VaultBrowseLook::qt(
        m_settingsAndLinks.t("Auto-purged after 30 days", "30 gün sonra otomatik silinir")));
    m_emptyTrash->setLabel(VaultBrowseLook::qt(m_settingsAndLinks.t("Empty Trash", "Çöpü Boşalt")));
    // The empty state is built only while it shows: a keystroke in a long list costs no widgets.
    if (count == 0) {
        // Has to come before the switch, since it replaces m_empty with a new widget. Once rows
        // return, the last empty state stays in the stack unshown until the next rebuild.
        refreshEmptyState();
        m_body->setCurrentWidget(m_empty);
    } else {
        m_body->setCurrentWidget(m_listFrame);
    }
}

void VaultItemListView::refreshEmptyState()
{
    // Rebuilt from scratch because its text depends on the case, the query and the language.
    // removeWidget only takes the old page out of the stack; deleteLater keeps it alive until the
    // event loop runs again, so a refresh reached from its own button's click does not destroy the
    // button in mid-signal.
    if (m_empty != nullptr) {
        m_body->removeWidget(m_empty);
        m_empty->deleteLater();
    }
    const VornLanguage language = m_settingsAndLinks.language();
    const bool isTrash = m_items.destination() == KeloSidebarDestination::trash();
    const VaultBrowseText::ListEmptyCase emptyCase =
        VaultBrowseText::listEmptyCase(isTrash, m_items.searchQuery());

    m_empty = new QWidget(m_body);
    auto* stack = new QVBoxLayout(m_empty);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    stack->addStretch(1);
    const bool trash = emptyCase == VaultBrowseText::ListEmptyCase::trash;
    auto* symbol = new VaultBrowseLook::SymbolView(
        trash ? "trash" : "key.viewfinder", 45,
        trash ? VaultBrowseLook::withOpacity(VornGlassTokens::textMuted(), 0.65)
              : VaultBrowseLook::withOpacity(VaultBrowseLook::accent(), 0.65),
        m_empty);
    stack->addWidget(symbol, 0, Qt::AlignHCenter);
    QLabel* text = VaultBrowseLook::label(
        VaultBrowseLook::qt(VaultBrowseText::listEmptyText(emptyCase, m_items.searchQuery(), language)),
        VaultBrowseLook::callout, QFont::DemiBold, Qt::white, false, m_empty);
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    stack->addWidget(text);
    if (!trash) {
        auto* create = new VaultBrowseLook::GlassButton(
            "plus", VaultBrowseLook::qt(m_settingsAndLinks.t("Create Secret", "Sır Oluştur")), true,
            m_empty);
        connect(create, &QPushButton::clicked, this, [this] {
            // The destination is read at the click, not when the button is built, so the new
            // item's kind fits the page open at that moment.
            m_editorSheet.beginNewItem(VaultBrowseText::newItemKind(m_items.destination()));
        });
        stack->addWidget(create, 0, Qt::AlignHCenter);
    }
    stack->addStretch(1);
    m_body->addWidget(m_empty);
}

void VaultItemListView::refreshLiveCodes()
{
    if (m_body->currentWidget() != m_listFrame) {
        return;
    }
    // Only the rows on screen: a long list costs what is visible.
    const QRect visible = m_list->viewport()->rect();
    for (QModelIndex index = m_list->indexAt(visible.topLeft() + QPoint(1, 1)); index.isValid();
         index = m_model.index(index.row() + 1)) {
        const QRect rowRect = m_list->visualRect(index);
        // Rows are visited from top to bottom, so the first one outside the viewport means the
        // rest are outside too.
        if (!rowRect.intersects(visible)) {
            break;
        }
        const VaultItem* item = m_model.item(index);
        // Rows without a live code look the same from one tick to the next and are not repainted.
        if (item != nullptr && KeloItemIndex::showsLiveCode(*item)) {
            m_list->viewport()->update(rowRect);
        }
    }
}
