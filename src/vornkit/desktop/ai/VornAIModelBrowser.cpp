/*
 * Shows the searchable list of models with its category filter. User actions do not redraw
 * anything directly: they write to the model or its UI state and emit changed(), and the new state
 * appears once refresh() is called with the rows. refresh() replaces everything below the search
 * box and builds only the first batch of row widgets; scrolling near the end builds more from
 * m_rows. When the filter is unchanged, the number of built rows and the scroll position carry
 * over to the new list.
 */
#include "vornkit/desktop/ai/VornAIModelBrowser.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "vornkit/desktop/settingscard/VornAIClickableBox.h"
#include "vornkit/desktop/settingscard/VornAIFlowLayout.h"
#include "vornkit/desktop/settingscard/VornAIGlassBox.h"
#include "vornkit/desktop/settingscard/VornAISettingsStyle.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/desktop/status/VornStatusParts.h"
#include "vornkit/desktop/status/VornStatusText.h"

using namespace VornAISettingsStyle;
using namespace VornGlassTokens;

namespace {

// Rows built at once: more than the list's 260 points show, so a page of scrolling is always ready.
constexpr std::size_t browserRowBatch = 20;

} // namespace

// The search box is built once and stays outside m_body, so the field keeps its focus and cursor
// while the list under it is replaced.
VornAIModelBrowser::VornAIModelBrowser(VornAIUnifiedSettingsModel& model, QColor accentColor, QWidget* parent)
    : QWidget(parent), m_model(model), m_accent(std::move(accentColor))
{
    auto* content = vbox(this, 10);
    auto* searchBox = new VornAIGlassBox(9, VornGlassTokens::surface2(), VornGlassTokens::borderSubtle());
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(10, 4, 10, 4);
    searchRow->setSpacing(6);
    searchRow->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), 12, textMuted()));
    m_search = new QLineEdit;
    m_search->setFrame(false);
    m_search->setAccessibleName(QStringLiteral("Search models"));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: transparent; border: none; }")
                                .arg(css(VornGlassTokens::textPrimary())));
    QFont f = m_search->font();
    f.setPixelSize(12);
    m_search->setFont(f);
    searchRow->addWidget(m_search, 1);
    m_searchClear = new QPushButton;
    m_searchClear->setIcon(VornSymbolIcon::icon(QStringLiteral("xmark.circle.fill"), textMuted()));
    m_searchClear->setIconSize(QSize(12, 12));
    m_searchClear->setFlat(true);
    m_searchClear->setAccessibleName(QStringLiteral("Clear search"));
    m_searchClear->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; }")
                                     .arg(css(textMuted())));
    searchRow->addWidget(m_searchClear);
    content->addWidget(searchBox);
    // textEdited fires for the user's typing but not for setText(), so refresh() can write the
    // query back into the field without setting off another changed().
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.uiState().searchQuery = text.toStdString();
        emit changed();
    });
    connect(m_searchClear, &QPushButton::clicked, this, [this] {
        // clear() does not emit textEdited, so the stored query is emptied and changed() is
        // emitted by hand.
        m_search->clear();
        m_model.uiState().searchQuery.clear();
        emit changed();
    });
}

QString VornAIModelBrowser::t(std::string_view en, std::string_view tr) const
{
    return qs(m_model.t(en, tr));
}

// Brings the search field in line with the UI state and rebuilds the chips and the list. What has
// to be carried over is read first, because the members describing the old list are reset before
// the new one is made.
void VornAIModelBrowser::refresh(const std::vector<VornUnifiedModelRowItem>& rows)
{
    const auto& ui = m_model.uiState();
    // Rebuilt for the same filter (a row was chosen, a store changed), the list keeps its rows and its place.
    std::size_t keptRows = 0;
    int keptScroll = 0;
    // A null m_scroll means no list was showing, and a different query or category means different
    // rows; in both cases the new list starts at the top with one batch.
    if (m_scroll != nullptr && m_query == ui.searchQuery && m_category == ui.selectedCategory) {
        keptRows = m_built;
        // A refresh may come before the previous one has restored its position. The bar then still
        // reads 0 while m_pendingScroll holds, say, 300, and taking the larger keeps 300.
        keptScroll = std::max(m_scroll->verticalScrollBar()->value(), m_pendingScroll);
    }
    m_pendingScroll = 0;
    // Cleared before the old body is discarded: handlers of the old scroll area compare themselves
    // with m_scroll, and buildMoreRows() stops on a null m_list, so late signals cannot add rows.
    m_scroll = nullptr;
    m_list = nullptr;
    m_rows.clear();
    m_built = 0;
    m_query = ui.searchQuery;
    m_category = ui.selectedCategory;
    m_search->setPlaceholderText(t("Search models (ChatGPT, Claude, Gemini, free…)",
                                   "Model ara (ChatGPT, Claude, Gemini, ücretsiz…)"));
    // Setting the text moves the cursor to the end and clears the undo history, so it is skipped
    // when the field already matches, as it does while the user types.
    if (m_search->text().toStdString() != ui.searchQuery) {
        m_search->setText(qs(ui.searchQuery));
    }
    m_searchClear->setVisible(!ui.searchQuery.empty());
    discard(m_body);
    // With the list closed only the search box remains. m_scroll stays null, so reopening starts
    // at the top.
    if (!ui.showAllModels) {
        return;
    }
    m_body = new QWidget;
    auto* body = vbox(m_body, 10);
    auto* chipsHolder = new QWidget;
    auto* chips = new VornAIFlowLayout(6, 6, chipsHolder);
    for (const VornAIModelFilterCategory category : VornAIModelFilterCategories::allCases) {
        const bool selected = category == ui.selectedCategory;
        const QString title = qs(VornAIModelFilterCategories::title(category, m_model.language()));
        // Button text treats '&' as a shortcut marker, so the label is escaped while the
        // accessible name keeps the plain title.
        auto* button = new QPushButton(VornWidgetText::escapedMnemonic(title));
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(title);
        button->setCheckable(true);
        // Checked state comes from the model and not from the click, so after each redraw exactly
        // the chips matching the selected category are checked.
        button->setChecked(selected);
        QFont f = button->font();
        f.setPixelSize(11);
        f.setWeight(selected ? QFont::DemiBold : QFont::Medium);
        button->setFont(f);
        // The selected chip has nearly opaque black text (alpha 230 of 255) on the accent colour.
        // Its border turns transparent but keeps its 1px, so selection does not change the space
        // the border takes.
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3;"
                                             " border-radius: 11px; padding: 4px 10px; }")
                                  .arg(css(selected ? QColor(0, 0, 0, 230) : VornGlassTokens::textPrimary()),
                                       css(selected ? m_accent : VornGlassTokens::surface2()),
                                       css(selected ? QColor(Qt::transparent) : VornGlassTokens::borderSubtle())));
        connect(button, &QPushButton::clicked, this, [this, category] {
            m_model.uiState().selectedCategory = category;
            emit changed();
        });
        chips->addWidget(button);
    }
    body->addWidget(chipsHolder);

    auto visible = m_model.visibleRows(rows);
    if (visible.empty()) {
        auto* empty = label(t("No models match this filter.", "Bu filtreyle eşleşen model bulunamadı."), 11.5,
                            QFont::Normal, textMuted());
        empty->setContentsMargins(0, 12, 0, 12);
        body->addWidget(empty);
    } else {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The bar is shown even for short lists, so rows do not change width when a further batch
        // makes scrolling necessary.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                           "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                           "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 24px; }"
                           "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                           "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                .arg(css(borderStrong())));
        auto* list = new QWidget;
        m_list = vbox(list, 6);
        m_list->setContentsMargins(0, 2, 4, 2);
        // Takes up the spare height so that a few rows stay at the top. It has to remain the last
        // item: with only the stretch, count() is 1 and the first row goes in at index 0.
        m_list->addStretch(1);
        scroll->setWidget(list);
        scroll->setMinimumHeight(160);
        scroll->setMaximumHeight(260);
        body->addWidget(scroll);
        m_scroll = scroll;
        // m_list and m_rows must both be set, and m_built be 0, before buildMoreRows() runs.
        m_rows = std::move(visible);
        // Rebuilds as many rows as were there before: with 40 built earlier it makes 40, otherwise
        // the usual 20. Fewer would leave the list too short for the old scroll position.
        buildMoreRows(std::max(keptRows, browserRowBatch));
        // Within a page of the end, the next rows are built.
        QScrollBar* bar = scroll->verticalScrollBar();
        // With a maximum of 1000 and a page step of 260, rows are added from value 740 on. The new
        // rows raise the maximum, so the next batch waits until the user nears the new end.
        connect(bar, &QScrollBar::valueChanged, scroll, [this, scroll, bar](int value) {
            if (scroll == m_scroll && value >= bar->maximum() - bar->pageStep()) {
                buildMoreRows(browserRowBatch);
            }
        });
        // The scroll range is known only once the new list is laid out: the place is restored when it fits.
        m_pendingScroll = keptScroll;
        // With 500 pending, a maximum of 300 is ignored and one of 620 restores the position. The
        // pending value is zeroed before setValue() runs, so range changes caused by later batches
        // do not pull the user back.
        connect(bar, &QScrollBar::rangeChanged, scroll, [this, scroll, bar](int, int maximum) {
            if (scroll == m_scroll && m_pendingScroll > 0 && maximum >= m_pendingScroll) {
                bar->setValue(std::exchange(m_pendingScroll, 0));
            }
        });
    }
    // The cast relies on the constructor having given this widget a vertical box layout.
    static_cast<QVBoxLayout*>(layout())->addWidget(m_body);
}

// Adds the next rows of m_rows to the list. m_built is both the number of rows shown and the index
// of the next one: 45 rows in batches of 20 give 20, 40 and 45, after which further calls add
// nothing.
void VornAIModelBrowser::buildMoreRows(std::size_t count)
{
    if (m_list == nullptr) {
        return;
    }
    const std::size_t end = std::min(m_rows.size(), m_built + count);
    for (; m_built < end; ++m_built) {
        // Before the closing stretch.
        m_list->insertWidget(m_list->count() - 1, modelRow(m_rows[m_built]));
    }
}

// Builds the clickable card for one row: title line, optional summary, then chips. The caller's
// insertion into the list gives the card its parent. Selection is read here once, so a new choice
// shows only after a rebuild.
QWidget* VornAIModelBrowser::modelRow(const VornUnifiedModelRowItem& row)
{
    const bool selected = m_model.isRowSelected(row);
    const VornLanguage language = m_model.language();
    auto* box = new VornAIClickableBox(9, selected ? surface3() : surface1(),
                                       selected ? withAlpha(m_accent, 0.8) : VornGlassTokens::borderSubtle(),
                                       qs(row.displayName));
    auto* layout = vbox(box, 5);
    layout->setContentsMargins(10, 8, 10, 8);
    auto* title = hbox(6);
    auto* name = label(qs(row.displayName), 12, QFont::DemiBold, VornGlassTokens::textPrimary());
    name->setMinimumWidth(40);
    title->addWidget(name, 0);
    if (row.isManagedAutoRouter) {
        title->addWidget(chip(t("Recommended", "Önerilen"), m_accent));
    }
    if (row.isInstalledLocally) {
        title->addWidget(chip(t("Ready on this PC", "Bu PC'de hazır"), success()));
    }
    // Pushes the vendor and the selection mark to the right edge, away from the name and its
    // chips.
    title->addStretch(1);
    title->addWidget(label(qs(row.vendor), 10.5, QFont::Medium, textMuted()));
    if (selected) {
        title->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), 13, m_accent));
    }
    layout->addLayout(title);
    if (!row.summaryText.empty()) {
        auto* summary = new VornStatusText(qs(row.summaryText), VornStatusParts::font(11, QFont::Normal),
                                           VornGlassTokens::textSecondary());
        summary->setMaximumLines(2);
        layout->addWidget(summary);
    }
    auto* chipsHolder = new QWidget;
    auto* chips = new VornAIFlowLayout(5, 4, chipsHolder);
    chips->addWidget(chip(qs(VornAIUnifiedSettingsModel::priceLabel(row, language)),
                          tint(VornAIUnifiedSettingsModel::priceTint(row), m_accent)));
    // The price chip is always present, while the memory and capability chips appear only when the
    // model returns one for this row.
    if (const auto memory = VornAIUnifiedSettingsModel::memoryChip(row)) {
        chips->addWidget(chip(qs(memory->text), tint(memory->tint, m_accent)));
    }
    if (const auto capability = VornAIUnifiedSettingsModel::capabilityChip(row, language)) {
        chips->addWidget(chip(qs(capability->text), tint(capability->tint, m_accent)));
    }
    layout->addWidget(chipsHolder);
    // The row is captured by value: refresh() clears m_rows, so a reference into it would not
    // outlive the list it came from.
    connect(box, &VornAIClickableBox::clicked, this, [this, row] {
        m_model.applyModelSelection(row);
        emit changed();
    });
    return box;
}
