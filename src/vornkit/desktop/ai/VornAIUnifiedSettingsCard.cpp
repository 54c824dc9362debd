/*
 * Builds the AI settings page and keeps it in step with one settings model. The constructor lays
 * out the sections and registers the callbacks, and user input goes to the model or its UI state
 * rather than being held here. A redraw then reads the state back and passes one list of model
 * rows to the sections that need it. Parts whose content varies are thrown away and rebuilt, while
 * the text fields live as long as the card, so a redraw does not interrupt typing. Handlers inside
 * rebuilt parts must queue their redraw, because an immediate one would replace the widget that is
 * still emitting its signal.
 */
#include "vornkit/desktop/ai/VornAIUnifiedSettingsCard.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <utility>

#include "vornkit/ai/VornAICreditsGateway.h"
#include "vornkit/desktop/settingscard/VornAIClickableBox.h"
#include "vornkit/desktop/ai/VornAICreditsSection.h"
#include "vornkit/desktop/settingscard/VornAIGlassBox.h"
#include "vornkit/desktop/ai/VornAIModelBrowser.h"
#include "vornkit/desktop/settingscard/VornAISettingsStyle.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornSecretField.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/desktop/system/VornQueuedCall.h"

using namespace VornAISettingsStyle;
using namespace VornGlassTokens;

namespace {

// Takes the horizontal padding before the vertical, but a style sheet wants the vertical first,
// hence the swapped arguments below. The call with 9, 10, 7 yields a 9px radius and "padding: 7px
// 10px". The chained arg calls fill the lowest numbered placeholder left, so their order must
// follow %1 to %7.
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

// The order matters here: the model comes first because the credits section and the browser are
// handed a reference to it, then the widgets, and last the first refresh, which dereferences
// nearly all of them. Most labels and buttons start with empty text, since refresh fills them in
// the current language.
VornAIUnifiedSettingsCard::VornAIUnifiedSettingsCard(VornAIUnifiedSettingsModel::Inputs inputs, QColor accentColor,
                                                     QWidget* parent)
    : QWidget(parent), m_accent(std::move(accentColor))
{
    // A host may leave the dispatcher out. The default has to be filled in before the inputs are
    // moved into the model on the next step.
    if (!inputs.dispatcher) {
        inputs.dispatcher = uiThreadDispatcher();
    }
    m_model = std::make_unique<VornAIUnifiedSettingsModel>(std::move(inputs));
    // This callback redraws at once and uses widgets that are created further down, so it must not
    // fire before the constructor has finished.
    m_model->uiState().setOnLanguageRevisionChanged([this] { refresh(); });
    // The notification does not touch the card directly. It posts to the application, and the
    // posted step checks the QPointer, because the card may be destroyed between the notification
    // and its delivery. Several notifications in a row end in one redraw through scheduleRefresh.
    m_model->catalog().setObserver([self = QPointer<VornAIUnifiedSettingsCard>(this)] {
        vornPostToApplication([self] { if (self) self->scheduleRefresh(); });
    });
    // Credits are optional. Without them no observer is registered and the id keeps its initial 0,
    // which the destructor does not use because it makes the same check.
    if (auto* credits = m_model->credits()) {
        m_creditsObserver = credits->addObserver([self = QPointer<VornAIUnifiedSettingsCard>(this)] {
            vornPostToApplication([self] { if (self) self->scheduleRefresh(); });
        });
    }

    setAccessibleName(QStringLiteral("AI settings"));
    auto* root = vbox(this, 12);

    m_credits = new VornAICreditsSection(*m_model, m_accent, this);
    root->addWidget(m_credits);

    m_quickPicks = new VornAIGlassBox(14, surface1(), VornGlassTokens::borderSubtle(), this);
    m_quickPicksLayout = vbox(m_quickPicks, 11, 16);
    root->addWidget(m_quickPicks);

    // Created without a parent; the layout in makeDisclosure adopts it into the glass box. Its
    // changed signal queues the redraw, so the browser can finish its own handler before refresh
    // is called on it.
    m_browserView = new VornAIModelBrowser(*m_model, m_accent);
    connect(m_browserView, &VornAIModelBrowser::changed, this, [this] { scheduleRefresh(); });
    m_browser = makeDisclosure(QStringLiteral("All models"), &VornAIUnifiedSettingsUIState::showAllModels, m_browserView);
    root->addWidget(m_browser.box);

    m_ownKey = makeDisclosure(QStringLiteral("Own API key and provider"), &VornAIUnifiedSettingsUIState::showOwnKeySection,
                              new QWidget);
    {
        // This panel has two parts: a body that buildOwnKey replaces on each redraw, and the key
        // area, which is made once. The key field sits in the second part so that its focus,
        // cursor and text outlast the redraws.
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
        // textEdited reports typing by the user and not text set by code, so a redraw that fills
        // the field does not come back here as input. Only the Save button depends on each
        // keystroke, so it is updated directly and the page is not redrawn.
        connect(m_keyField, &QLineEdit::textEdited, this, [this] {
            m_model->uiState().apiKeyInput = VornSecretField::read(*m_keyField);
            m_saveKey->setEnabled(m_model->canSaveKey());
        });
        // A direct refresh is possible here because the Save and Clear buttons belong to the
        // lasting key area and are not replaced by it. It must follow the model call, since the
        // badge, placeholder, feedback and button states are read back from the model.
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

    m_advanced = makeDisclosure(QStringLiteral("Advanced settings"), &VornAIUnifiedSettingsUIState::showAdvancedSettings,
                                new QWidget);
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
        // Takes the member pointers by reference so that one helper can fill both the label and
        // the field members. Rows are added in call order, which puts the endpoint warning between
        // the two fields, right below the one it concerns. The fixed label width of 88 makes both
        // fields start at the same column.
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
        // The redraw queued after the request lets the button show the syncing state. Later
        // catalog notifications reach the card through the observer set above and redraw it again.
        connect(m_updateCatalog, &QPushButton::clicked, this, [this] {
            m_model->catalog().refresh(true, true);
            scheduleRefresh();
        });
        // Each keystroke goes to the model and queues a redraw. That redraw compares the field
        // with the model's text before writing to it, which is what keeps the cursor in place
        // while the user types.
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

// The catalog and credits callbacks are detached while the model is still alive, since both are
// reached through it. Members are destroyed after this body has run, so this is the last point
// where that works.
VornAIUnifiedSettingsCard::~VornAIUnifiedSettingsCard()
{
    m_model->catalog().setObserver({});
    if (auto* credits = m_model->credits()) {
        credits->removeObserver(m_creditsObserver);
    }
}

// The model has to learn the new state before the redraw, because buildOwnKey asks the model, not
// the host, whether a key is saved.
void VornAIUnifiedSettingsCard::setHasSavedAPIKey(bool saved)
{
    m_model->setHasSavedAPIKey(saved);
    refresh();
}

// The model picks between the English and the Turkish text. The result is a plain string that does
// not follow a later language change, so visible texts have to be set again on refresh.
QString VornAIUnifiedSettingsCard::t(std::string_view en, std::string_view tr) const
{
    return qs(m_model->t(en, tr));
}

// Qt also delivers show events when a hidden or minimized window comes back, so the model's
// onAppear can run many times in the life of one card.
void VornAIUnifiedSettingsCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_model->onAppear();
}

// Merges requests: the first one posts a refresh and sets the flag, and later ones return until
// refresh clears it. Three edits before the event loop gets to the posted call therefore cost one
// redraw. Use this instead of refresh in handlers of widgets that a redraw replaces.
void VornAIUnifiedSettingsCard::scheduleRefresh()
{
    if (m_refreshQueued) {
        return;
    }
    m_refreshQueued = true;
    vornPostQueued(this, [this] { refresh(); });
}

// The content widget is handed over here: adding it to the layout makes it a child of the box. The
// flag is a pointer to a member of the UI state, so the open or closed state lives in the model
// and the same code serves all three sections.
VornAIUnifiedSettingsCard::Disclosure
VornAIUnifiedSettingsCard::makeDisclosure(const QString& accessibleName, bool VornAIUnifiedSettingsUIState::*flag,
                                          QWidget* content)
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
    d.content = content;
    layout->addWidget(d.content);
    // Captures the flag and not the Disclosure, which is a local returned by value and gone by the
    // time of a click. The header is a lasting widget, so it can redraw at once.
    connect(d.header, &QPushButton::clicked, this, [this, flag] {
        bool& value = m_model->uiState().*flag;
        value = !value;
        refresh();
    });
    return d;
}

// An ampersand in button text would be taken as a shortcut marker, and the advanced title contains
// one, so the text is escaped first. The spacing drops from 12 to 0 when closed, which leaves no
// gap reserved for the hidden content.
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

// The flag is cleared first, so a change reported during the redraw can queue another one instead
// of being lost. A direct call does not withdraw a refresh already posted; that one still runs and
// merely repeats the work. The rows are fetched once, so titles, picks and browser agree on the
// same list and count.
void VornAIUnifiedSettingsCard::refresh()
{
    m_refreshQueued = false;
    const auto rows = m_model->allRows();
    m_credits->refresh();
    buildQuickPicks(rows);
    updateDisclosure(m_browser, qs(m_model->allModelsTitle(rows.size())), m_model->uiState().showAllModels);
    m_browserView->refresh(rows);
    buildOwnKey();
    buildAdvanced(rows);
}

// The whole body is rebuilt because the picks, the active label and the notice can all change. On
// the first call there is no old body yet and discard receives null. The new body is the only
// widget placed in its layout, so appending it is enough.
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
    // Measures with the label's own font and cuts the text to at most 280 pixels, not counting the
    // padding of the style set below. The tooltip and the accessible name are given the full text,
    // because the label itself no longer holds it.
    active->setText(active->fontMetrics().elidedText(activeText, Qt::ElideMiddle, activeMaxTextWidth));
    VornWidgetText::setPlainToolTip(*active, activeText);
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
    // Fills two columns from left to right: index 1 goes to row 0, column 1, and index 2 to row 1,
    // column 0. With an odd number of picks the last row has one tile.
    for (std::size_t i = 0; i < picks.size(); ++i) {
        grid->addWidget(quickPickTile(picks[i]), static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    body->addLayout(grid);

    const auto& ui = m_model->uiState();
    // Either value alone brings up the notice. A selection notice takes precedence for the text;
    // without one, this condition guarantees a pending endpoint, so reading its host is valid. The
    // buttons depend on the pending endpoint alone, so a plain notice has none.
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
            // Both buttons sit in the body that the next redraw replaces, so they queue it. The
            // notice disappears once neither value is set in the UI state.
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

// The tile's look is fixed when it is built, so a changed selection shows only after a rebuild.
// For the selected pick, the "Selected" chip takes the place of the pick's own badge and tint.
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
    // Copied because the pick belongs to a vector local to buildQuickPicks, which no longer exists
    // when the tile is clicked.
    const VornUnifiedModelRowItem row = pick.row;
    connect(tile, &VornAIClickableBox::clicked, this, [this, row] {
        m_model->applyModelSelection(row);
        scheduleRefresh();
    });
    return tile;
}

// Replaces the upper body and updates the lasting key area in place. What appears depends on the
// provider: credits adds a sign-in note, the own-key provider shows the key area, and local Ollama
// gets neither.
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
    // Index 0 puts the new body back above the key area, which stays in the layout; appending
    // would move it below. The cast relies on vbox having made this layout.
    static_cast<QVBoxLayout*>(m_ownKey.content->layout())->insertWidget(0, m_ownKeyBody);

    const bool ownKey = config.provider == VornAIProvider::openAI;
    m_keyArea->setVisible(ownKey);
    m_keyHeader->setText(t("API Key (system keyring)", "API Anahtarı (sistem anahtarlığı)"));
    m_keyBadge->setText(QStringLiteral("✓ ") + t("Saved securely", "Güvenle kayıtlı"));
    m_keyBadge->setVisible(m_model->hasSavedAPIKey());
    m_keyField->setPlaceholderText(qs(m_model->keyPlaceholder()));
    // The field is filled from the model's input, so whatever a save or clear leaves there is what
    // the user sees.
    VornSecretField::show(*m_keyField, ui.apiKeyInput);
    m_saveKey->setText(t("Save Key", "Kaydet"));
    m_saveKey->setAccessibleName(m_saveKey->text());
    m_saveKey->setEnabled(m_model->canSaveKey());
    m_clearKey->setText(t("Clear", "Temizle"));
    m_clearKey->setAccessibleName(m_clearKey->text());
    m_clearKey->setVisible(m_model->showsClearButton());
    m_keyFeedback->setVisible(ui.apiKeyFeedback.has_value());
    m_keyFeedback->setText(ui.apiKeyFeedback ? qs(*ui.apiKeyFeedback) : QString());
    // One label serves both outcomes, so its color is set again each time; otherwise a success
    // after an error would keep the error color.
    m_keyFeedback->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                     .arg(css(ui.apiKeyFeedbackIsError ? danger() : success())));
}

// Selection is read from the current configuration at build time, so changing the provider needs a
// rebuild to move the checkmark. The provider is captured by value, and the click queues its
// redraw because the tile is part of the body being replaced.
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
    // An explicit minimum overrides the one Qt derives from the text, so three tiles side by side
    // can become narrower than their titles instead of forcing the card wider.
    titleLabel->setMinimumWidth(10);
    layout->addWidget(titleLabel);
    layout->addWidget(label(subtitle, 10.5, QFont::Normal, VornGlassTokens::textSecondary()));
    connect(tile, &VornAIClickableBox::clicked, this, [this, provider] {
        m_model->selectProvider(provider);
        scheduleRefresh();
    });
    return tile;
}

// Only updates widgets made in the constructor and creates none, so editing the endpoint or model
// can trigger it on every keystroke without losing focus.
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
    // Disabled during a sync, so a second click cannot start another update. A redraw after the
    // sync has ended enables it again.
    m_updateCatalog->setEnabled(!syncing);
    m_manualHeading->setText(t("Manual Endpoint & Model Override", "Manuel Uç Nokta & Model Ayarı"));
    m_endpointLabel->setText(t("Endpoint", "Uç Nokta"));
    m_modelLabel->setText(t("Model ID", "Model Kimliği"));
    m_endpointField->setPlaceholderText(qs(m_model->endpointPlaceholder()));
    m_modelField->setPlaceholderText(qs(m_model->modelPlaceholder()));
    // A draft holds typed text that is not in use, and it wins over the configured address so the
    // user's typing is not overwritten. If the configuration has one address and the draft
    // another, the field shows the draft and the warning below appears; without a draft the
    // configured address is shown and the warning is hidden.
    const std::string endpointText = ui.endpointDraft.value_or(config.endpointURL);
    // Writing the text moves the cursor to the end, even when the text is the same. Since each
    // edit leads back here, an unconditional write would make the cursor jump while someone types
    // in the middle. The model field follows the same rule.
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
