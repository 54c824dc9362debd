/*
 * Draws the account part of the AI settings. The constructor makes only the frame; refresh() fills
 * it, replacing the body each time from one snapshot of the model. A signed-in account with a
 * profile gets the balance and the budget blocks, and other states get the introduction and the
 * sign-in block. Clicks either go to the credits source or flip a flag in the model's UI state and
 * redraw. The budget editor and the sign-in block are created on first need and then moved from
 * one body to the next, so they outlast the widgets around them.
 */
#include "vornkit/desktop/ai/VornAICreditsSection.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "vornkit/ai/ui/VornAIUnifiedSettingsModel.h"
#include "vornkit/desktop/settingscard/VornAIClickableBox.h"
#include "vornkit/desktop/settingscard/VornAIFlowLayout.h"
#include "vornkit/desktop/settingscard/VornAIGlassBox.h"
#include "vornkit/desktop/credits/VornAppBudgetEditorBlock.h"
#include "vornkit/desktop/credits/VornAppBudgetSummaryBlock.h"
#include "vornkit/desktop/credits/VornCreditsAuthBlock.h"
#include "vornkit/desktop/credits/VornCreditsHealthColors.h"
#include "vornkit/desktop/credits/VornMiniSpinner.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/settingscard/VornAISettingsStyle.h"
#include "vornkit/desktop/design/VornGlassTokens.h"

using namespace VornAISettingsStyle;
using namespace VornGlassTokens;

// Nothing but the empty box exists after construction: m_body stays null until the first
// refresh(), which the owner has to call.
VornAICreditsSection::VornAICreditsSection(VornAIUnifiedSettingsModel& model, QColor accentColor, QWidget* parent)
    : QWidget(parent), m_model(model), m_accent(std::move(accentColor))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new VornAIGlassBox(14, surface1(), VornGlassTokens::borderSubtle());
    outer->addWidget(box);
    m_layout = new QVBoxLayout(box);
    m_layout->setContentsMargins(16, 16, 16, 16);
}

// Adds up to three parts to the signed-in body: the summary, the row that opens the editor, and
// the editor itself. Each later part depends on more conditions, hence the early returns.
void VornAICreditsSection::addBudgetBlocks(QVBoxLayout& body, const VornCreditsCardSnapshot& snapshot)
{
    const VornLanguage language = m_model.language();
    // Either part is enough: an app without a budget but with one warning still gets the divider
    // and the summary.
    if (snapshot.currentAppBudget || !snapshot.budgetWarnings.empty()) {
        auto* divider = new QFrame;
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(css(VornGlassTokens::borderSubtle())));
        body.addWidget(divider);
        body.addWidget(new VornAppBudgetSummaryBlock(snapshot.currentAppName, snapshot.currentAppBudget,
                                                     snapshot.budgetWarnings, language));
    }
    // The editor needs both a credits source and a budget source from it. When either is null the
    // row is left out too, so there is no control that opens nothing.
    VornBudgetEditorSource* editorSource = m_model.credits() ? m_model.credits()->budgetEditor() : nullptr;
    if (editorSource == nullptr)
        return;

    // The open state lives in the model's UI state and not in a widget, because the row and its
    // chevron are rebuilt on each refresh.
    const bool open = m_model.uiState().showBudgetEditor;
    const QString rowText = qs(m_model.t("Spending limits & low-balance alerts", "Harcama limiti ve düşük bakiye uyarısı"));
    auto* row = new VornAIClickableBox(6, Qt::transparent, Qt::transparent, rowText);
    row->setObjectName(QStringLiteral("spendingLimitsRow"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 2, 0, 2);
    rowLayout->setSpacing(5);
    auto* chevron = new QLabel;
    chevron->setTextFormat(Qt::PlainText);
    // Drawn at the application's pixel ratio so that the 10-point arrow stays sharp on dense
    // screens; without an application object the ratio falls back to 1.0.
    chevron->setPixmap(VornSymbolIcon::pixmap(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                              10, VornGlassTokens::textMuted(),
                                              qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0));
    chevron->setFixedSize(10, 10);
    rowLayout->addWidget(chevron, 0, Qt::AlignVCenter);
    auto* rowLabel = label(rowText, 11.5, QFont::Medium, VornGlassTokens::textSecondary());
    rowLabel->setWordWrap(true);
    rowLayout->addWidget(rowLabel, 1);
    connect(row, &VornAIClickableBox::clicked, this, [this] {
        // Flipping the flag changes nothing on screen by itself; refresh() reads it again and
        // rebuilds the row, the chevron and the editor's place.
        m_model.uiState().showBudgetEditor = !m_model.uiState().showBudgetEditor;
        refresh();
    });
    body.addWidget(row);

    // A closed editor is only left out of the new body, not deleted here, so it can be put back
    // when the row is opened again.
    if (!open)
        return;
    // The editor receives its language only when it is constructed, so a language change means a
    // new one, and caps typed in the old one are lost. Deleting it clears the QPointer, which
    // makes the next test create the replacement.
    if (m_budgetEditor && m_budgetEditorLanguage != language)
        delete m_budgetEditor.data();
    if (!m_budgetEditor) {
        m_budgetEditor = new VornAppBudgetEditorBlock(*editorSource, language, this);
        m_budgetEditorLanguage = language;
    }
    body.addWidget(m_budgetEditor);
    m_budgetEditor->refresh();
    // A layout does not reveal a widget that was hidden explicitly, so the reused editor is shown
    // by hand.
    m_budgetEditor->show();
}

// Puts the sign-in block at the end of the body, or adds nothing when the model has no credits
// source.
void VornAICreditsSection::addAuthBlock(QVBoxLayout& body)
{
    VornCreditsCardSource* source = m_model.credits();
    if (source == nullptr)
        return;
    if (!m_authBlock)
        m_authBlock = new VornCreditsAuthBlock(*source, m_accent, m_model.language(), m_model.opener(), this);
    // Unlike the budget editor, this block can change its language in place, so what the user
    // entered survives the switch. The language is set before refresh() so that the redraw already
    // uses it.
    m_authBlock->setLanguage(m_model.language());
    m_authBlock->refresh();
    body.addWidget(m_authBlock);
    m_authBlock->show();
}

// Rebuilds the whole body from the model's current state. Call it after a change to the account,
// the language or the UI state, since nothing in this class watches for those changes.
void VornAICreditsSection::refresh()
{
    // The two long-lived blocks are named here so that they are kept when the old body goes; a
    // further block meant to survive redraws has to join this list.
    QVBoxLayout* body = VornAISettingsStyle::renewBody(m_body, this, {m_budgetEditor.data(), m_authBlock.data()}, 12);
    const auto t = [this](std::string_view en, std::string_view tr) { return qs(m_model.t(en, tr)); };
    // Taken once, so the header, the balance and the error in one redraw describe the same moment.
    const VornCreditsCardSnapshot snapshot = m_model.creditsSnapshot();
    VornCreditsCardSource* source = m_model.credits();

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* dot = new QLabel;
    dot->setFixedSize(9, 9);
    // The dot shows its state by colour alone, so it needs a name for screen readers.
    dot->setAccessibleName(QStringLiteral("Connection status"));
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(css(VornCreditsHealthColors::dot(snapshot.health))));
    header->addWidget(dot);
    header->addWidget(label(t("1. ZarquelOn Account (Easiest Way)", "1. ZarquelOn Hesabı (En Kolay Yol)"), 13.5,
                            QFont::Bold, VornGlassTokens::textPrimary()));
    header->addStretch(1);
    if (snapshot.isSignedIn) {
        // The visible text is empty during a refresh, while the accessible name set below keeps
        // the button identifiable.
        auto* refreshButton = glassButton(snapshot.isRefreshing ? QString() : t("Refresh", "Yenile"));
        refreshButton->setObjectName(QStringLiteral("creditsRefresh"));
        refreshButton->setAccessibleName(t("Refresh", "Yenile"));
        // Without a source the button is disabled, which keeps the click handler from calling
        // through a null pointer.
        refreshButton->setEnabled(!snapshot.isRefreshing && source);
        if (snapshot.isRefreshing) {
            // While the account refreshes, a small turning arc stands in for the label.
            auto* inside = new QHBoxLayout(refreshButton);
            inside->setContentsMargins(0, 0, 0, 0);
            inside->addWidget(new VornMiniSpinner, 0, Qt::AlignCenter);
            // With neither text nor icon the button would shrink to its padding; the minimum
            // leaves room for the spinner.
            refreshButton->setMinimumWidth(44);
        } else {
            refreshButton->setIcon(VornSymbolIcon::icon(QStringLiteral("arrow.clockwise"), VornGlassTokens::textPrimary()));
            refreshButton->setIconSize(QSize(12, 12));
        }
        // Asks the account to refresh and does not redraw this section: the spinner appears only
        // when this section's own refresh() runs again with isRefreshing set.
        connect(refreshButton, &QPushButton::clicked, this, [source] { source->refresh(); });
        header->addWidget(refreshButton);
    } else {
        auto* status = label(t("Not connected", "Bağlı değil"), 11, QFont::Medium, VornGlassTokens::textSecondary());
        status->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 3px 9px;")
                                  .arg(css(VornGlassTokens::textSecondary()), css(VornGlassTokens::surface2())));
        header->addWidget(status);
    }
    body->addLayout(header);

    // Both flags are needed. An account that is signed in but has no profile yet gets the Refresh
    // button above together with the introduction and sign-in block below.
    if (snapshot.isSignedIn && snapshot.hasProfile) {
        auto* balance = new QHBoxLayout;
        balance->setSpacing(12);
        auto* figures = new QVBoxLayout;
        figures->setSpacing(3);
        auto* amounts = new QHBoxLayout;
        amounts->setSpacing(8);
        // The amount is set at 21 and the dollar figure at 12, so they are aligned by baseline to
        // read as one line.
        amounts->addWidget(label(qs(m_model.creditsAmountText(snapshot)), 21, QFont::Bold,
                                 VornGlassTokens::textPrimary()),
                           0, Qt::AlignBaseline);
        amounts->addWidget(label(qs(VornAIUnifiedSettingsModel::dollarsText(snapshot.availableMicros)), 12,
                                 QFont::Normal, VornGlassTokens::textSecondary()),
                           0, Qt::AlignBaseline);
        amounts->addStretch(1);
        figures->addLayout(amounts);
        if (snapshot.email && !snapshot.email->empty()) {
            figures->addWidget(label(qs(*snapshot.email), 11.5, QFont::Normal, VornGlassTokens::textSecondary()));
        }
        balance->addLayout(figures, 1);
        auto* buttonsHolder = new QWidget;
        auto* buttons = new VornAIFlowLayout(6, 6, buttonsHolder);
        auto* topUp = primaryButton(t("Top Up ↗", "Kredi Yükle ↗"));
        auto* spending = glassButton(t("Spending ↗", "Harcama Özeti ↗"));
        auto* signOut = glassButton(t("Sign Out", "Çıkış"));
        // The handlers keep the language and source of this redraw; a change to either reaches
        // them through the next refresh().
        const VornLanguage language = m_model.language();
        connect(topUp, &QPushButton::clicked, this, [source, language] { source->openTopUpPage(language); });
        connect(spending, &QPushButton::clicked, this, [source, language] { source->openBudgetsPage(language); });
        connect(signOut, &QPushButton::clicked, this, [source] { source->signOut(); });
        buttons->addWidget(topUp);
        buttons->addWidget(spending);
        buttons->addWidget(signOut);
        balance->addWidget(buttonsHolder, 0, Qt::AlignVCenter);
        body->addLayout(balance);
        addBudgetBlocks(*body, snapshot);
    } else {
        auto* intro = label(t("Use all AI models right away with one account — no API keys or technical setup needed.",
                              "API anahtarı veya teknik kurulum gerekmeden tek hesapla tüm AI modellerini hemen kullanın."),
                            12, QFont::Normal, VornGlassTokens::textSecondary());
        intro->setWordWrap(true);
        body->addWidget(intro);
        addAuthBlock(*body);
    }

    // An empty message counts as no error, so no blank banner appears.
    if (snapshot.lastError && !snapshot.lastError->empty()) {
        QWidget* banner = errorBanner(qs(*snapshot.lastError), 9, 11.5, QStringLiteral("creditsError"));
        body->addWidget(banner);
    }
    m_layout->addWidget(m_body);
}
