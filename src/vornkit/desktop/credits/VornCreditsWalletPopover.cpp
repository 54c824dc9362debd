/*
 * Shows the wallet as a lasting header above a body that each `refresh` builds anew from one
 * snapshot. The constructor makes the header, registers with the source and draws once; later
 * account updates pass through `scheduleRefresh`, which folds them together. `refresh` hands the
 * body to `addSignedIn` or `addSignedOut`. Only the budget editor and the sign-in block move from
 * one body to the next, so both are created as children of the popover and held by QPointer. The
 * buttons change nothing here themselves, they only call the source.
 */
#include "vornkit/desktop/credits/VornCreditsWalletPopover.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "vornkit/credits/ui/VornCreditsWalletText.h"
#include "vornkit/desktop/settingscard/VornAIFlowLayout.h"
#include "vornkit/desktop/settingscard/VornAIGlassBox.h"
#include "vornkit/desktop/settingscard/VornAISettingsStyle.h"
#include "vornkit/desktop/credits/VornAppBudgetEditorBlock.h"
#include "vornkit/desktop/credits/VornAppBudgetSummaryBlock.h"
#include "vornkit/desktop/credits/VornCreditsAuthBlock.h"
#include "vornkit/desktop/credits/VornCreditsHealthColors.h"
#include "vornkit/desktop/credits/VornMiniSpinner.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/desktop/system/VornQueuedCall.h"
#include "vornkit/language/VornText.h"

namespace {

using VornAISettingsStyle::css;
using VornAISettingsStyle::label;
using VornAISettingsStyle::qs;

// The popover's own ground, darker than the window's so it reads as a layer above it.
const QColor walletBackground(18, 21, 40, 247);

QFrame* walletDivider()
{
    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(css(VornGlassTokens::borderSubtle())));
    return divider;
}

// Sets up a button the caller has just made and returns it, so creation and setup fit in one
// expression. The visible text is escaped so that an ampersand is not taken for a shortcut mark,
// while the accessible name keeps the plain text.
QPushButton* walletButton(QPushButton* button, const QString& text, const char* name)
{
    button->setText(VornWidgetText::escapedMnemonic(text));
    button->setAccessibleName(text);
    button->setObjectName(QString::fromLatin1(name));
    // In a dialog a push button is auto-default, and Enter could then press it.
    button->setAutoDefault(false);
    VornAISettingsStyle::fitControlText(button, dynamic_cast<VornPrimaryButton*>(button) != nullptr ? QFont::DemiBold
                                                                                                  : QFont::Medium);
    return button;
}

} // namespace

VornCreditsWalletPopover::VornCreditsWalletPopover(VornCreditsCardSource& source, QColor accentColor,
                                                   std::optional<VornLanguage> language, VornURLOpener* opener,
                                                   QWidget* parent)
    : QWidget(parent), m_source(source), m_accent(std::move(accentColor)), m_languageOverride(language),
      m_opener(opener),
      m_uiState(VornAISettingsStyle::uiThreadDispatcher())
{
    setObjectName(QStringLiteral("creditsWallet"));
    setAccessibleName(QStringLiteral("Credits wallet"));
    setFixedWidth(contentWidth);
    m_uiState.setOnLanguageRevisionChanged([this] { refresh(); });
    // The posted call may run after the popover has been closed and deleted, so it checks the
    // QPointer before touching anything.
    m_observer = m_source.addObserver([self = QPointer<VornCreditsWalletPopover>(this)] {
        vornPostToApplication([self] { if (self) self->scheduleRefresh(); });
    });

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_dot = new QLabel;
    m_dot->setObjectName(QStringLiteral("healthDot"));
    m_dot->setFixedSize(8, 8);
    header->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_title = label(QString(), 13.5, QFont::Bold, VornGlassTokens::textPrimary());
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_refreshButton = new QPushButton;
    m_refreshButton->setObjectName(QStringLiteral("headerRefresh"));
    m_refreshButton->setFlat(true);
    m_refreshButton->setAutoDefault(false);
    m_refreshButton->setCursor(Qt::PointingHandCursor);
    m_refreshButton->setIcon(VornSymbolIcon::icon(QStringLiteral("arrow.clockwise"), VornGlassTokens::textSecondary()));
    m_refreshButton->setIconSize(QSize(13, 13));
    m_refreshButton->setFixedSize(20, 20);
    m_refreshButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { m_source.refresh(); });
    header->addWidget(m_refreshButton, 0, Qt::AlignVCenter);
    m_refreshSpinner = new VornMiniSpinner;
    header->addWidget(m_refreshSpinner, 0, Qt::AlignVCenter);
    m_layout->addLayout(header);

    // Must come after the header is built, because `refresh` writes to the dot, the title, the
    // button and the spinner without checking them for null.
    refresh();
}

VornCreditsWalletPopover::~VornCreditsWalletPopover()
{
    m_source.removeObserver(m_observer);
}

VornLanguage VornCreditsWalletPopover::language() const
{
    return m_languageOverride.value_or(VornLanguages::current());
}

// The text is chosen at each call and not kept, so `refresh` has to set every translated text
// again.
QString VornCreditsWalletPopover::t(std::string_view en, std::string_view tr) const
{
    (void)m_uiState.languageRevision();
    return qs(vornText(en, tr, language()));
}

// Waiting for the event loop also lets a button's click handler return before the body that holds
// the button is replaced.
void VornCreditsWalletPopover::scheduleRefresh()
{
    // A burst of account updates redraws once.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    vornPostQueued(this, [this] {
        // Cleared before the redraw, so an update that arrives while `refresh` runs queues another
        // one instead of being lost.
        m_refreshQueued = false;
        refresh();
    });
}

void VornCreditsWalletPopover::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_source.refreshIfStale(300);
}

void VornCreditsWalletPopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), walletBackground);
}

// Puts the sign-in block into the new body, reusing the present one as long as `signedInGroup` is
// the same as when it was made.
void VornCreditsWalletPopover::addAuthBlock(QVBoxLayout& body, bool signedInGroup)
{
    // Deleted at once, not later: the QPointer must be null by the next test for a new block to be
    // made.
    if (m_authBlock && m_authBlockSignedInGroup != signedInGroup)
        delete m_authBlock.data();
    if (!m_authBlock) {
        m_authBlock = new VornCreditsAuthBlock(m_source, m_accent, language(), m_opener, this);
        m_authBlockSignedInGroup = signedInGroup;
    }
    // A kept block may have been made under another language, and it redraws only when its host
    // tells it to.
    m_authBlock->setLanguage(language());
    m_authBlock->refresh();
    body.addWidget(m_authBlock);
    // Qt hides a widget when its parent changes, so a block moved into the new body has to be
    // shown again.
    m_authBlock->show();
}

// Needs a snapshot with a profile, which is dereferenced unchecked; `refresh` comes here only when
// `showsBalance` accepts the snapshot.
void VornCreditsWalletPopover::addSignedIn(QVBoxLayout& body, const VornCreditsCardSnapshot& snapshot)
{
    const VornLanguage lang = language();
    const VornCreditAccountProfile& profile = *snapshot.profile;

    auto* card = new VornAIGlassBox(10, VornGlassTokens::surface1(), VornGlassTokens::borderSubtle());
    card->setObjectName(QStringLiteral("balanceCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(4);
    auto* amounts = new QHBoxLayout;
    amounts->setSpacing(8);
    QLabel* credits = label(qs(VornCreditsWalletText::creditsWithUnit(profile.creditsAvailable(), lang)), 22,
                            QFont::Bold, VornGlassTokens::textPrimary());
    credits->setObjectName(QStringLiteral("balance"));
    amounts->addWidget(credits, 0, Qt::AlignBaseline);
    QLabel* dollars = label(qs(VornCreditsWalletText::dollarsText(profile.availableMicros)), 11.5, QFont::Normal,
                            VornGlassTokens::textSecondary());
    dollars->setObjectName(QStringLiteral("dollars"));
    amounts->addWidget(dollars, 0, Qt::AlignBaseline);
    amounts->addStretch(1);
    column->addLayout(amounts);
    const auto held = VornCreditsWalletText::heldText(profile, lang);
    const bool hasEmail = profile.email && !profile.email->empty();
    // The row is left out when there is neither an email nor a held amount, so the card keeps no
    // empty line.
    if (hasEmail || held) {
        auto* details = new QHBoxLayout;
        details->setSpacing(6);
        if (hasEmail) {
            QLabel* email = label(QString(), 11.5, QFont::Normal, VornGlassTokens::textSecondary());
            email->setObjectName(QStringLiteral("email"));
            // One line, shortened in the middle; the full address stays in the tooltip.
            const QString full = qs(*profile.email);
            // The limit is 352 - 2 * 14 - 120 = 204 pixels, measured in the label's own font and
            // the same with or without a held amount beside it.
            email->setText(email->fontMetrics().elidedText(full, Qt::ElideMiddle, contentWidth - 2 * padding - 120));
            VornWidgetText::setPlainToolTip(*email, full);
            details->addWidget(email);
        }
        if (held) {
            QLabel* heldLabel = label(qs(*held), 10.5, QFont::Normal, VornGlassTokens::textMuted());
            heldLabel->setObjectName(QStringLiteral("held"));
            details->addWidget(heldLabel);
        }
        details->addStretch(1);
        column->addLayout(details);
    }
    body.addWidget(card);

    body.addWidget(new VornAppBudgetSummaryBlock(snapshot.currentAppName, snapshot.currentAppBudget,
                                                 snapshot.budgetWarnings, lang));
    // A source without a budget editor returns null, and the section is then left out together
    // with its divider.
    if (VornBudgetEditorSource* editor = m_source.budgetEditor()) {
        body.addWidget(walletDivider());
        // The editor is given its language only when it is made, so a change of language replaces
        // it; an ordinary redraw keeps it and what was typed.
        if (m_budgetEditor && m_budgetEditorLanguage != lang)
            delete m_budgetEditor.data();
        if (!m_budgetEditor) {
            m_budgetEditor = new VornAppBudgetEditorBlock(*editor, lang, this);
            m_budgetEditorLanguage = lang;
        }
        body.addWidget(m_budgetEditor);
        m_budgetEditor->refresh();
        m_budgetEditor->show();
    }
    body.addWidget(walletDivider());

    auto* actions = new QWidget;
    auto* flow = new VornAIFlowLayout(7, 7, actions);
    flow->setContentsMargins(0, 0, 0, 0);
    auto* topUp = walletButton(new VornPrimaryButton, t("Top Up ↗", "Kredi Yükle ↗"), "topUp");
    // The language is asked for at the click, not captured with the button, so the page opens in
    // the one in force at that moment.
    connect(topUp, &QPushButton::clicked, this, [this] { m_source.openTopUpPage(language()); });
    flow->addWidget(topUp);
    auto* manage = walletButton(new VornGlassButton, t("Manage in Portal ↗", "Portalda Yönet ↗"), "managePortal");
    connect(manage, &QPushButton::clicked, this, [this] { m_source.openBudgetsPage(language()); });
    flow->addWidget(manage);
    auto* refreshButton = walletButton(new VornGlassButton, t("Refresh", "Yenile"), "refresh");
    // The button belongs to this body only; the redraw after the refresh ends builds a new one
    // that is enabled again.
    refreshButton->setEnabled(!snapshot.isRefreshing);
    connect(refreshButton, &QPushButton::clicked, this, [this] { m_source.refresh(); });
    flow->addWidget(refreshButton);
    auto* signOut = walletButton(new VornGlassButton, t("Sign Out", "Çıkış"), "signOut");
    connect(signOut, &QPushButton::clicked, this, [this] { m_source.signOut(); });
    flow->addWidget(signOut);
    body.addWidget(actions);

    addAuthBlock(body, true);
}

// Takes no snapshot, since nothing in this group shows account figures and the sign-in block reads
// the source itself.
void VornCreditsWalletPopover::addSignedOut(QVBoxLayout& body)
{
    QLabel* invitation = label(qs(VornCreditsWalletText::connectText(language())), 11.5, QFont::Normal,
                               VornGlassTokens::textSecondary());
    invitation->setObjectName(QStringLiteral("connectText"));
    invitation->setWordWrap(true);
    body.addWidget(invitation);
    // Passing false here and true in `addSignedIn` is what makes signing in or out discard the
    // block, along with any half-typed code.
    addAuthBlock(body, false);
    body.addWidget(walletDivider());

    auto* links = new QWidget;
    auto* flow = new VornAIFlowLayout(7, 7, links);
    flow->setContentsMargins(0, 0, 0, 0);
    auto* topUp = walletButton(new VornGlassButton, t("Top Up ↗", "Kredi Yükle ↗"), "topUp");
    connect(topUp, &QPushButton::clicked, this, [this] { m_source.openTopUpPage(language()); });
    flow->addWidget(topUp);
    auto* manage = walletButton(new VornGlassButton, t("Manage in Portal ↗", "Portalda Yönet ↗"), "managePortal");
    connect(manage, &QPushButton::clicked, this, [this] { m_source.openBudgetsPage(language()); });
    flow->addWidget(manage);
    body.addWidget(links);
}

void VornCreditsWalletPopover::refresh()
{
    // One snapshot serves the whole redraw, so the header, the body and the error banner cannot
    // disagree.
    const VornCreditsCardSnapshot snapshot = m_source.snapshot();

    m_dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;")
                             .arg(css(VornCreditsHealthColors::dot(snapshot.health))));
    m_dot->setAccessibleName(t("Connection status", "Bağlantı durumu"));
    m_title->setText(t("ZarquelOn Credits", "ZarquelOn Kredisi"));
    m_refreshButton->setToolTip(t("Refresh", "Yenile"));
    m_refreshButton->setAccessibleName(t("Refresh", "Yenile"));
    m_refreshButton->setEnabled(!snapshot.isRefreshing);
    // The button and the spinner take turns in the header, and just one of them is visible at a
    // time.
    m_refreshButton->setVisible(!snapshot.isRefreshing);
    m_refreshSpinner->setVisible(snapshot.isRefreshing);

    // The kept widgets sit inside the old body, so they are named here to outlast it. Either may
    // be null, as both are on the first draw.
    QVBoxLayout* body = VornAISettingsStyle::renewBody(m_body, this, {m_budgetEditor.data(), m_authBlock.data()}, 12);

    if (VornCreditsWalletText::showsBalance(snapshot)) {
        addSignedIn(*body, snapshot);
    } else {
        addSignedOut(*body);
    }

    // Comes after either group, so the error closes the wallet whether or not a balance is shown;
    // an empty message counts as none.
    if (snapshot.lastError && !snapshot.lastError->empty()) {
        QWidget* banner = VornAISettingsStyle::errorBanner(qs(*snapshot.lastError), 8, 11, QStringLiteral("errorText"));
        banner->setObjectName(QStringLiteral("errorRow"));
        body->addWidget(banner);
    }
    m_layout->addWidget(m_body);
    // The width is fixed, so this fits the height to the new body.
    adjustSize();
}
