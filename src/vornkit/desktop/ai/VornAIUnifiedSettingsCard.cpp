#include "vornkit/desktop/ai/VornAIUnifiedSettingsCard.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "vornkit/ai/VornAICreditsGateway.h"
#include "vornkit/desktop/ai/VornAIClickableBox.h"
#include "vornkit/desktop/ai/VornAICreditsSection.h"
#include "vornkit/desktop/ai/VornAIFlowLayout.h"
#include "vornkit/desktop/ai/VornAIGlassBox.h"
#include "vornkit/desktop/ai/VornAISettingsStyle.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornSecretField.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/desktop/status/VornStatusParts.h"
#include "vornkit/desktop/status/VornStatusText.h"

using namespace VornAISettingsStyle;
using namespace VornGlassTokens;

namespace {

// Rows built at once: more than the list's 260 points show, so a page of scrolling is always ready.
constexpr std::size_t browserRowBatch = 20;

void discard(QWidget*& widget)
{
    if (widget) {
        widget->hide();
        widget->deleteLater();
        widget = nullptr;
    }
}

QVBoxLayout* vbox(QWidget* owner, int spacing, int margin = 0)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* hbox(int spacing)
{
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A drawn symbol in place of a text glyph, so every desktop shows the same mark.
QLabel* symbolLabel(const QString& name, int size, const QColor& colour)
{
    auto* symbol = new QLabel;
    symbol->setPixmap(VornSymbolIcon::pixmap(name, size, colour, qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0));
    symbol->setFixedSize(size, size);
    symbol->setStyleSheet(QStringLiteral("background: transparent;"));
    return symbol;
}

QString fieldStyle(int radius, int padH, int padV)
{
    return QStringLiteral("QLineEdit { color: %1; background: %2; border: 1px solid %3; border-radius: %4px;"
                          " padding: %5px %6px; selection-background-color: %7; }")
        .arg(css(VornGlassTokens::textPrimary()), css(VornGlassTokens::surface2()),
             css(VornGlassTokens::borderSubtle()))
        .arg(radius)
        .arg(padV)
        .arg(padH)
        .arg(css(QColor(255, 255, 255, 60)));
}

} // namespace

VornAIUnifiedSettingsCard::VornAIUnifiedSettingsCard(VornAIUnifiedSettingsModel::Inputs inputs, QColor accentColor,
                                                     QWidget* parent)
    : QWidget(parent), m_accent(std::move(accentColor))
{
    if (!inputs.dispatcher) {
        inputs.dispatcher = uiThreadDispatcher();
    }
    m_model = std::make_unique<VornAIUnifiedSettingsModel>(std::move(inputs));
    m_model->uiState().setOnLanguageRevisionChanged([this] { refresh(); });
    m_model->catalog().setObserver([self = QPointer<VornAIUnifiedSettingsCard>(this)] {
        if (self) {
            QMetaObject::invokeMethod(self, [self] { if (self) self->scheduleRefresh(); }, Qt::QueuedConnection);
        }
    });
    if (auto* credits = m_model->credits()) {
        m_creditsObserver = credits->addObserver([self = QPointer<VornAIUnifiedSettingsCard>(this)] {
            if (self) {
                QMetaObject::invokeMethod(self, [self] { if (self) self->scheduleRefresh(); }, Qt::QueuedConnection);
            }
        });
    }

    setAccessibleName(QStringLiteral("AI settings"));
    auto* root = vbox(this, 12);

    m_credits = new VornAICreditsSection(*m_model, m_accent, this);
    root->addWidget(m_credits);

    m_quickPicks = new VornAIGlassBox(14, surface1(), VornGlassTokens::borderSubtle(), this);
    m_quickPicksLayout = vbox(m_quickPicks, 11, 16);
    root->addWidget(m_quickPicks);

    m_browser = makeDisclosure(QStringLiteral("All models"), &VornAIUnifiedSettingsUIState::showAllModels);
    {
        auto* content = vbox(m_browser.content, 10);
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
        connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) {
            m_model->uiState().searchQuery = text.toStdString();
            scheduleRefresh();
        });
        connect(m_searchClear, &QPushButton::clicked, this, [this] {
            m_search->clear();
            m_model->uiState().searchQuery.clear();
            scheduleRefresh();
        });
    }
    root->addWidget(m_browser.box);

    m_ownKey = makeDisclosure(QStringLiteral("Own API key and provider"), &VornAIUnifiedSettingsUIState::showOwnKeySection);
    {
        auto* content = vbox(m_ownKey.content, 11);
        m_ownKeyBody = new QWidget;
        content->addWidget(m_ownKeyBody);
        m_keyArea = new QWidget;
        auto* area = vbox(m_keyArea, 6);
        auto* divider = new QFrame;
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(css(VornGlassTokens::borderSubtle())));
        area->addWidget(divider);
        auto* header = hbox(6);
        m_keyHeader = label({}, 11.5, QFont::DemiBold, VornGlassTokens::textSecondary());
        m_keyBadge = label({}, 11, QFont::Medium, success());
        header->addWidget(m_keyHeader);
        header->addStretch(1);
        header->addWidget(m_keyBadge);
        area->addLayout(header);
        auto* entry = hbox(8);
        m_keyField = new QLineEdit;
        m_keyField->setEchoMode(QLineEdit::Password);
        m_keyField->setAccessibleName(QStringLiteral("API key"));
        m_keyField->setStyleSheet(fieldStyle(9, 10, 7));
        m_saveKey = primaryButton({});
        m_clearKey = glassButton({});
        entry->addWidget(m_keyField, 1);
        entry->addWidget(m_saveKey);
        entry->addWidget(m_clearKey);
        area->addLayout(entry);
        m_keyFeedback = label({}, 11, QFont::Normal, success());
        m_keyFeedback->setWordWrap(true);
        area->addWidget(m_keyFeedback);
        content->addWidget(m_keyArea);
        connect(m_keyField, &QLineEdit::textEdited, this, [this] {
            m_model->uiState().apiKeyInput = VornSecretField::read(*m_keyField);
            m_saveKey->setEnabled(m_model->canSaveKey());
        });
        connect(m_saveKey, &QPushButton::clicked, this, [this] {
            m_model->saveKey();
            refresh();
        });
        connect(m_clearKey, &QPushButton::clicked, this, [this] {
            m_model->clearKey();
            refresh();
        });
    }
    root->addWidget(m_ownKey.box);

    m_advanced = makeDisclosure(QStringLiteral("Advanced settings"), &VornAIUnifiedSettingsUIState::showAdvancedSettings);
    {
        auto* content = vbox(m_advanced.content, 10);
        auto* catalogRow = hbox(8);
        m_catalogLine = label({}, 11, QFont::Normal, VornGlassTokens::textSecondary());
        m_catalogLine->setWordWrap(true);
        m_updateCatalog = glassButton({});
        catalogRow->addWidget(m_catalogLine, 1);
        catalogRow->addWidget(m_updateCatalog);
        content->addLayout(catalogRow);
        auto* divider = new QFrame;
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(css(VornGlassTokens::borderSubtle())));
        content->addWidget(divider);
        m_manualHeading = label({}, 11, QFont::DemiBold, VornGlassTokens::textSecondary());
        content->addWidget(m_manualHeading);
        QFont mono(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        mono.setPixelSize(12);
        const auto fieldRow = [&](QLabel*& name, QLineEdit*& field, const QString& accessible) {
            auto* row = hbox(10);
            name = label({}, 11.5, QFont::Medium, VornGlassTokens::textSecondary());
            name->setFixedWidth(88);
            field = new QLineEdit;
            field->setFont(mono);
            field->setAccessibleName(accessible);
            field->setStyleSheet(fieldStyle(8, 9, 6));
            row->addWidget(name);
            row->addWidget(field, 1);
            content->addLayout(row);
        };
        fieldRow(m_endpointLabel, m_endpointField, QStringLiteral("Endpoint"));
        m_endpointWarning = label({}, 11, QFont::Normal, warning());
        m_endpointWarning->setWordWrap(true);
        content->addWidget(m_endpointWarning);
        fieldRow(m_modelLabel, m_modelField, QStringLiteral("Model ID"));
        connect(m_updateCatalog, &QPushButton::clicked, this, [this] {
            m_model->catalog().refresh(true, true);
            scheduleRefresh();
        });
        connect(m_endpointField, &QLineEdit::textEdited, this, [this](const QString& text) {
            m_model->editEndpoint(text.toStdString());
            scheduleRefresh();
        });
        connect(m_modelField, &QLineEdit::textEdited, this, [this](const QString& text) {
            m_model->editModel(text.toStdString());
            scheduleRefresh();
        });
    }
    root->addWidget(m_advanced.box);
    root->addStretch(1);

    refresh();
}

VornAIUnifiedSettingsCard::~VornAIUnifiedSettingsCard()
{
    m_model->catalog().setObserver({});
    if (auto* credits = m_model->credits()) {
        credits->removeObserver(m_creditsObserver);
    }
}

void VornAIUnifiedSettingsCard::setHasSavedAPIKey(bool saved)
{
    m_model->setHasSavedAPIKey(saved);
    refresh();
}

QString VornAIUnifiedSettingsCard::t(std::string_view en, std::string_view tr) const
{
    return qs(m_model->t(en, tr));
}

void VornAIUnifiedSettingsCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->onAppear();
}

void VornAIUnifiedSettingsCard::scheduleRefresh()
{
    if (m_refreshQueued) {
        return;
    }
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
}

VornAIUnifiedSettingsCard::Disclosure
VornAIUnifiedSettingsCard::makeDisclosure(const QString& accessibleName, bool VornAIUnifiedSettingsUIState::*flag)
{
    Disclosure d;
    d.box = new VornAIGlassBox(14, surface1(), VornGlassTokens::borderSubtle(), this);
    auto* layout = vbox(d.box, 12, 12);
    d.header = new QPushButton;
    d.header->setFlat(true);
    d.header->setCursor(Qt::PointingHandCursor);
    d.header->setAccessibleName(accessibleName);
    d.header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(d.header);
    d.content = new QWidget;
    layout->addWidget(d.content);
    connect(d.header, &QPushButton::clicked, this, [this, flag] {
        bool& value = m_model->uiState().*flag;
        value = !value;
        refresh();
    });
    return d;
}

void VornAIUnifiedSettingsCard::updateDisclosure(Disclosure& d, const QString& title, bool expanded)
{
    d.header->setText(VornWidgetText::escapedMnemonic((expanded ? QStringLiteral("▾  ") : QStringLiteral("▸  ")) + title));
    QFont f = d.header->font();
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    d.header->setFont(f);
    d.header->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                           " text-align: left; padding: 0; }")
                                .arg(css(expanded ? VornGlassTokens::textPrimary() : VornGlassTokens::textSecondary())));
    d.content->setVisible(expanded);
    d.box->layout()->setSpacing(expanded ? 12 : 0);
}

void VornAIUnifiedSettingsCard::refresh()
{
    m_refreshQueued = false;
    const auto rows = m_model->allRows();
    m_credits->refresh();
    buildQuickPicks(rows);
    buildBrowser(rows);
    buildOwnKey();
    buildAdvanced(rows);
}

void VornAIUnifiedSettingsCard::buildQuickPicks(const std::vector<VornUnifiedModelRowItem>& rows)
{
    discard(m_quickPicksBody);
    m_quickPicksBody = new QWidget;
    auto* body = vbox(m_quickPicksBody, 11);
    auto* header = hbox(8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(t("2. Quick Model Selection", "2. Hızlı Model Seçimi"), 13.5, QFont::Bold,
                            VornGlassTokens::textPrimary()));
    auto* subtitle = label(t("Not sure which to pick? Auto selects the best model for each task.",
                             "Emin değilseniz Otomatik seçeneği sizin için en uygun modeli seçer."),
                           11.5, QFont::Normal, VornGlassTokens::textSecondary());
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    const QString activeText = t("Active", "Aktif") + QStringLiteral(": ") + qs(m_model->activeLabel(rows));
    auto* active = label(activeText, 11, QFont::DemiBold, m_accent);
    // A long model name is shortened in the middle; the whole name stays in the tooltip.
    constexpr int activeMaxTextWidth = 280;
    active->setText(active->fontMetrics().elidedText(activeText, Qt::ElideMiddle, activeMaxTextWidth));
    active->setToolTip(VornWidgetText::plainToolTip(activeText));
    active->setAccessibleName(activeText);
    active->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 10px;"
                                         " padding: 3px 9px;")
                              .arg(css(m_accent), css(withAlpha(m_accent, 0.14)), css(withAlpha(m_accent, 0.35))));
    header->addWidget(active, 0, Qt::AlignTop);
    body->addLayout(header);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    const auto picks = m_model->quickPicks(rows);
    for (std::size_t i = 0; i < picks.size(); ++i) {
        grid->addWidget(quickPickTile(picks[i]), static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    body->addLayout(grid);

    const auto& ui = m_model->uiState();
    if (ui.pendingEndpoint || ui.selectionNotice) {
        auto* notice = new VornAIGlassBox(8, withAlpha(warning(), 0.14), withAlpha(warning(), 0.4));
        auto* layout = vbox(notice, 8, 9);
        QString text = ui.selectionNotice ? qs(*ui.selectionNotice)
                                          : t("This model is served by another server. Your own API key will be sent to ",
                                              "Bu model başka bir sunucudan sunuluyor. Kendi API anahtarınız şu adrese gönderilecek: ") +
                                                qs(ui.pendingEndpoint->host) + QStringLiteral(".");
        auto* message = label(text, 11.5, QFont::Normal, VornGlassTokens::textPrimary());
        message->setWordWrap(true);
        layout->addWidget(message);
        if (ui.pendingEndpoint) {
            auto* buttons = hbox(8);
            auto* accept = primaryButton(t("Use ", "Kullan: ") + qs(ui.pendingEndpoint->host));
            auto* cancel = glassButton(t("Cancel", "Vazgeç"));
            connect(accept, &QPushButton::clicked, this, [this] {
                m_model->acceptPendingEndpoint();
                scheduleRefresh();
            });
            connect(cancel, &QPushButton::clicked, this, [this] {
                m_model->dismissPendingEndpoint();
                scheduleRefresh();
            });
            buttons->addWidget(accept);
            buttons->addWidget(cancel);
            buttons->addStretch(1);
            layout->addLayout(buttons);
        }
        body->addWidget(notice);
    }
    m_quickPicksLayout->addWidget(m_quickPicksBody);
}

QWidget* VornAIUnifiedSettingsCard::quickPickTile(const VornAIQuickPick& pick)
{
    const bool selected = m_model->isRowSelected(pick.row);
    auto* tile = new VornAIClickableBox(11, selected ? withAlpha(m_accent, 0.16) : surface1(),
                                        selected ? withAlpha(m_accent, 0.8) : VornGlassTokens::borderSubtle(),
                                        qs(pick.title + ": " + pick.row.displayName));
    tile->setMinimumHeight(84);
    auto* layout = vbox(tile, 5, 11);
    auto* top = hbox(6);
    top->addWidget(label(qs(pick.title), 12.5, QFont::DemiBold, VornGlassTokens::textPrimary()));
    top->addStretch(1);
    const QColor badgeColor = selected ? success() : tint(pick.badgeTint, m_accent);
    top->addWidget(chip(selected ? QStringLiteral("✓ ") + t("Selected", "Seçili") : qs(pick.badge), badgeColor, 10, 6.5, 2));
    layout->addLayout(top);
    auto* description = label(qs(pick.description), 11, QFont::Normal, VornGlassTokens::textSecondary());
    description->setWordWrap(true);
    layout->addWidget(description);
    layout->addStretch(1);
    layout->addWidget(label(qs(pick.row.displayName), 10.5, QFont::Medium, textMuted()));
    const VornUnifiedModelRowItem row = pick.row;
    connect(tile, &VornAIClickableBox::clicked, this, [this, row] {
        m_model->applyModelSelection(row);
        scheduleRefresh();
    });
    return tile;
}

void VornAIUnifiedSettingsCard::buildBrowser(const std::vector<VornUnifiedModelRowItem>& rows)
{
    const auto& ui = m_model->uiState();
    // Rebuilt for the same filter (a row was chosen, a store changed), the list keeps its rows and its place.
    std::size_t keptRows = 0;
    int keptScroll = 0;
    if (m_browserScroll != nullptr && m_browserQuery == ui.searchQuery && m_browserCategory == ui.selectedCategory) {
        keptRows = m_browserBuilt;
        keptScroll = std::max(m_browserScroll->verticalScrollBar()->value(), m_browserPendingScroll);
    }
    m_browserPendingScroll = 0;
    m_browserScroll = nullptr;
    m_browserList = nullptr;
    m_browserRows.clear();
    m_browserBuilt = 0;
    m_browserQuery = ui.searchQuery;
    m_browserCategory = ui.selectedCategory;
    updateDisclosure(m_browser, qs(m_model->allModelsTitle(rows.size())), ui.showAllModels);
    m_search->setPlaceholderText(t("Search models (ChatGPT, Claude, Gemini, free…)",
                                   "Model ara (ChatGPT, Claude, Gemini, ücretsiz…)"));
    if (m_search->text().toStdString() != ui.searchQuery) {
        m_search->setText(qs(ui.searchQuery));
    }
    m_searchClear->setVisible(!ui.searchQuery.empty());
    discard(m_browserBody);
    if (!ui.showAllModels) {
        return;
    }
    m_browserBody = new QWidget;
    auto* body = vbox(m_browserBody, 10);
    auto* chipsHolder = new QWidget;
    auto* chips = new VornAIFlowLayout(6, 6, chipsHolder);
    for (const VornAIModelFilterCategory category : VornAIModelFilterCategories::allCases) {
        const bool selected = category == ui.selectedCategory;
        const QString title = qs(VornAIModelFilterCategories::title(category, m_model->language()));
        auto* button = new QPushButton(VornWidgetText::escapedMnemonic(title));
        button->setCursor(Qt::PointingHandCursor);
        button->setAccessibleName(title);
        button->setCheckable(true);
        button->setChecked(selected);
        QFont f = button->font();
        f.setPixelSize(11);
        f.setWeight(selected ? QFont::DemiBold : QFont::Medium);
        button->setFont(f);
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3;"
                                             " border-radius: 11px; padding: 4px 10px; }")
                                  .arg(css(selected ? QColor(0, 0, 0, 230) : VornGlassTokens::textPrimary()),
                                       css(selected ? m_accent : VornGlassTokens::surface2()),
                                       css(selected ? QColor(Qt::transparent) : VornGlassTokens::borderSubtle())));
        connect(button, &QPushButton::clicked, this, [this, category] {
            m_model->uiState().selectedCategory = category;
            scheduleRefresh();
        });
        chips->addWidget(button);
    }
    body->addWidget(chipsHolder);

    auto visible = m_model->visibleRows(rows);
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
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
                           "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                           "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 24px; }"
                           "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                           "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
                .arg(css(borderStrong())));
        auto* list = new QWidget;
        m_browserList = vbox(list, 6);
        m_browserList->setContentsMargins(0, 2, 4, 2);
        m_browserList->addStretch(1);
        scroll->setWidget(list);
        scroll->setMinimumHeight(160);
        scroll->setMaximumHeight(260);
        body->addWidget(scroll);
        m_browserScroll = scroll;
        m_browserRows = std::move(visible);
        buildMoreBrowserRows(std::max(keptRows, browserRowBatch));
        // Within a page of the end, the next rows are built.
        QScrollBar* bar = scroll->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, scroll, [this, scroll, bar](int value) {
            if (scroll == m_browserScroll && value >= bar->maximum() - bar->pageStep()) {
                buildMoreBrowserRows(browserRowBatch);
            }
        });
        // The scroll range is known only once the new list is laid out: the place is restored when it fits.
        m_browserPendingScroll = keptScroll;
        connect(bar, &QScrollBar::rangeChanged, scroll, [this, scroll, bar](int, int maximum) {
            if (scroll == m_browserScroll && m_browserPendingScroll > 0 && maximum >= m_browserPendingScroll) {
                bar->setValue(std::exchange(m_browserPendingScroll, 0));
            }
        });
    }
    static_cast<QVBoxLayout*>(m_browser.content->layout())->addWidget(m_browserBody);
}

void VornAIUnifiedSettingsCard::buildMoreBrowserRows(std::size_t count)
{
    if (m_browserList == nullptr) {
        return;
    }
    const std::size_t end = std::min(m_browserRows.size(), m_browserBuilt + count);
    for (; m_browserBuilt < end; ++m_browserBuilt) {
        // Before the closing stretch.
        m_browserList->insertWidget(m_browserList->count() - 1, modelRow(m_browserRows[m_browserBuilt]));
    }
}

QWidget* VornAIUnifiedSettingsCard::modelRow(const VornUnifiedModelRowItem& row)
{
    const bool selected = m_model->isRowSelected(row);
    const VornLanguage language = m_model->language();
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
    if (const auto memory = VornAIUnifiedSettingsModel::memoryChip(row)) {
        chips->addWidget(chip(qs(memory->text), tint(memory->tint, m_accent)));
    }
    if (const auto capability = VornAIUnifiedSettingsModel::capabilityChip(row, language)) {
        chips->addWidget(chip(qs(capability->text), tint(capability->tint, m_accent)));
    }
    layout->addWidget(chipsHolder);
    connect(box, &VornAIClickableBox::clicked, this, [this, row] {
        m_model->applyModelSelection(row);
        scheduleRefresh();
    });
    return box;
}

void VornAIUnifiedSettingsCard::buildOwnKey()
{
    const auto& ui = m_model->uiState();
    const VornAIConfig config = m_model->config();
    updateDisclosure(m_ownKey,
                     t("Use my own API key / provider (Optional)", "Kendi API anahtarımı kullanmak istiyorum (İsteğe bağlı)"),
                     ui.showOwnKeySection);
    discard(m_ownKeyBody);
    m_ownKeyBody = new QWidget;
    auto* body = vbox(m_ownKeyBody, 11);
    auto* description = hbox(8);
    auto* text = label(t("Choose whether to use ZarquelOn Credits, your own API key, or local Ollama.",
                         "ZarquelOn kredisi yerine kendi API anahtarınızı veya yerel Ollama motorunu seçebilirsiniz."),
                       11.5, QFont::Normal, VornGlassTokens::textSecondary());
    text->setWordWrap(true);
    description->addWidget(text, 1);
    if (m_model->hasConnectVornSage()) {
        auto* connectButton = glassButton(t("Connect VornSage", "VornSage Bağla"));
        connectButton->setIcon(VornSymbolIcon::icon(QStringLiteral("bolt.fill"), VornGlassTokens::textPrimary()));
        connectButton->setIconSize(QSize(12, 12));
        connect(connectButton, &QPushButton::clicked, this, [this] { m_model->connectVornSage(); });
        description->addWidget(connectButton);
    }
    body->addLayout(description);
    auto* tiles = hbox(8);
    tiles->addWidget(providerTile(VornAIProvider::zarquelOnCredits, t("ZarquelOn Credits", "ZarquelOn Kredisi"),
                                  qs(VornAICreditsGateway::portalHost), QStringLiteral("sparkles")), 1);
    tiles->addWidget(providerTile(VornAIProvider::openAI, t("Own API Key", "Kendi Anahtarım"),
                                  t("OpenAI / Compatible", "OpenAI / Uyumlu"), QStringLiteral("key.fill")), 1);
    tiles->addWidget(providerTile(VornAIProvider::ollamaLocal, t("Local Ollama", "Yerel Ollama"),
                                  t("Free · Offline", "Ücretsiz · Çevrimdışı"), QStringLiteral("desktopcomputer")), 1);
    body->addLayout(tiles);
    if (config.provider == VornAIProvider::zarquelOnCredits) {
        const bool signedIn = m_model->creditsSnapshot().isSignedIn;
        auto* note = hbox(6);
        note->addWidget(symbolLabel(signedIn ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("info.circle"), 12,
                                    signedIn ? success() : m_accent));
        auto* noteText = label(signedIn ? t("Connected automatically with your ZarquelOn account.",
                                            "ZarquelOn hesabınızla otomatik olarak çalışır.")
                                        : t("Sign in to ZarquelOn above — no separate API key needed.",
                                            "Yukarıdan ZarquelOn hesabınıza giriş yapın — ayrıca API anahtarı gerekmez."),
                               11.5, QFont::Normal, VornGlassTokens::textSecondary());
        noteText->setWordWrap(true);
        note->addWidget(noteText, 1);
        body->addLayout(note);
    }
    static_cast<QVBoxLayout*>(m_ownKey.content->layout())->insertWidget(0, m_ownKeyBody);

    const bool ownKey = config.provider == VornAIProvider::openAI;
    m_keyArea->setVisible(ownKey);
    m_keyHeader->setText(t("API Key (system keyring)", "API Anahtarı (sistem anahtarlığı)"));
    m_keyBadge->setText(QStringLiteral("✓ ") + t("Saved securely", "Güvenle kayıtlı"));
    m_keyBadge->setVisible(m_model->hasSavedAPIKey());
    m_keyField->setPlaceholderText(qs(m_model->keyPlaceholder()));
    if (ui.apiKeyInput.empty()) {
        // A saved or cleared key leaves the field wiped, not just emptied.
        if (!m_keyField->text().isEmpty()) {
            (void)VornSecretField::take(*m_keyField);
        }
    } else if (!(VornSecretField::read(*m_keyField) == ui.apiKeyInput.view())) {
        m_keyField->setText(QString::fromUtf8(ui.apiKeyInput.view()));
    }
    m_saveKey->setText(t("Save Key", "Kaydet"));
    m_saveKey->setAccessibleName(m_saveKey->text());
    m_saveKey->setEnabled(m_model->canSaveKey());
    m_clearKey->setText(t("Clear", "Temizle"));
    m_clearKey->setAccessibleName(m_clearKey->text());
    m_clearKey->setVisible(m_model->showsClearButton());
    m_keyFeedback->setVisible(ui.apiKeyFeedback.has_value());
    m_keyFeedback->setText(ui.apiKeyFeedback ? qs(*ui.apiKeyFeedback) : QString());
    m_keyFeedback->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                     .arg(css(ui.apiKeyFeedbackIsError ? danger() : success())));
}

QWidget* VornAIUnifiedSettingsCard::providerTile(VornAIProvider provider, const QString& title, const QString& subtitle,
                                                 const QString& icon)
{
    const bool selected = m_model->config().provider == provider;
    auto* tile = new VornAIClickableBox(10, selected ? surface3() : surface1(),
                                        selected ? withAlpha(m_accent, 0.85) : VornGlassTokens::borderSubtle(), title);
    auto* layout = vbox(tile, 4, 10);
    auto* top = hbox(6);
    top->addWidget(symbolLabel(icon, 12, selected ? m_accent : VornGlassTokens::textSecondary()));
    top->addStretch(1);
    if (selected) {
        top->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), 12, m_accent));
    }
    layout->addLayout(top);
    auto* titleLabel = label(title, 12, QFont::DemiBold, VornGlassTokens::textPrimary());
    titleLabel->setMinimumWidth(10);
    layout->addWidget(titleLabel);
    layout->addWidget(label(subtitle, 10.5, QFont::Normal, VornGlassTokens::textSecondary()));
    connect(tile, &VornAIClickableBox::clicked, this, [this, provider] {
        m_model->selectProvider(provider);
        scheduleRefresh();
    });
    return tile;
}

void VornAIUnifiedSettingsCard::buildAdvanced(const std::vector<VornUnifiedModelRowItem>& rows)
{
    const auto& ui = m_model->uiState();
    const VornAIConfig config = m_model->config();
    updateDisclosure(m_advanced,
                     t("Advanced settings (Catalog sync & manual endpoint)",
                       "Gelişmiş ayarlar (Katalog güncelleme ve özel uç nokta)"),
                     ui.showAdvancedSettings);
    m_catalogLine->setText(qs(m_model->catalogLine(rows.size())));
    const bool syncing = m_model->catalog().isSyncing();
    m_updateCatalog->setText(VornWidgetText::escapedMnemonic((syncing ? QStringLiteral("… ") : QString()) +
                                        t("Update Model List", "Model Listesini Güncelle")));
    m_updateCatalog->setIcon(syncing ? QIcon()
                                     : VornSymbolIcon::icon(QStringLiteral("arrow.triangle.2.circlepath"),
                                                            VornGlassTokens::textPrimary()));
    m_updateCatalog->setIconSize(QSize(12, 12));
    m_updateCatalog->setAccessibleName(t("Update Model List", "Model Listesini Güncelle"));
    m_updateCatalog->setEnabled(!syncing);
    m_manualHeading->setText(t("Manual Endpoint & Model Override", "Manuel Uç Nokta & Model Ayarı"));
    m_endpointLabel->setText(t("Endpoint", "Uç Nokta"));
    m_modelLabel->setText(t("Model ID", "Model Kimliği"));
    m_endpointField->setPlaceholderText(qs(m_model->endpointPlaceholder()));
    m_modelField->setPlaceholderText(qs(m_model->modelPlaceholder()));
    const std::string endpointText = ui.endpointDraft.value_or(config.endpointURL);
    if (m_endpointField->text().toStdString() != endpointText) {
        m_endpointField->setText(qs(endpointText));
    }
    if (m_modelField->text().toStdString() != config.model) {
        m_modelField->setText(qs(config.model));
    }
    m_endpointWarning->setVisible(ui.endpointDraft.has_value());
    m_endpointWarning->setText(t("Not used: the endpoint must be an https address (http only on this computer).",
                                 "Kullanılmadı: uç nokta https adresi olmalı (http yalnızca bu bilgisayarda)."));
}
