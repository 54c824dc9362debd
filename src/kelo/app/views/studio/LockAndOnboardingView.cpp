/*
 * Shows the screen for a closed vault. The constructor builds every widget once, both forms
 * included; afterwards the view models' change signals lead to refresh(), which reads the state
 * anew and sets texts, visibility and enabled states from it. A language change goes to
 * retranslate() instead, which replays the texts stored in m_translations and then ends in
 * refresh(). Nothing is written straight back to the widgets by the language choice: it goes to
 * the settings and returns as a signal. The build methods must run before the first retranslate(),
 * because refresh() uses their widgets without null checks.
 */
#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/app/viewmodels/KeloStudioUnlockMethods.h"
#include "kelo/app/viewmodels/KeloStudioVaultFiles.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"

#include "kelo/app/views/studio/LockAndOnboardingView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "kelo/app/views/kit/KeloGlassFieldRow.h"
#include "kelo/app/views/kit/KeloPalette.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/app/views/kit/KeloSymbolGlassButton.h"
#include "kelo/app/views/kit/KeloSymbolPrimaryButton.h"
#include "kelo/app/views/kit/KeloTintedPanel.h"
#include "kelo/app/views/studio/KeloVaultFileMenu.h"
#include "kelo/app/views/studio/KeloVersionBadgeSlot.h"
#include "kelo/app/views/studio/RecoveryKeyUnlockSheet.h"
#include "vornkit/desktop/chrome/VornHeaderBar.h"
#include "vornkit/desktop/design/VornGlassCard.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornGroundBackground.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/desktop/emblems/VornBrandMark.h"
#include "vornkit/desktop/language/VornLanguageMenuButton.h"
#include "vornkit/desktop/version/VornVersionAndLogsView.h"

namespace {

// Limits only the file name in the switcher; the button's icon and padding come on top of it.
constexpr int vaultSwitcherTextWidth = 240;

// The 54-point brand tile of the card: the emblem on an accent-tinted rounded square.
class KeloLockBrandTile : public QWidget {
public:
    explicit KeloLockBrandTile(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(54, 54);
        auto* mark = new VornBrandMark(32, VornBrandMarkStyle::app(VornAppIdentity::vornKelo), this);
        // No layout centres the mark: (54 - 32) / 2 = 11 on each side, so a change to either size
        // needs new numbers here.
        mark->setGeometry(11, 11, 32, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        VornGlassPainting::fillWithHairline(painter, QRectF(rect()), 14,
                                            KeloStudioStyle::withOpacity(KeloPalette::accent(), 0.16),
                                            KeloStudioStyle::withOpacity(KeloPalette::accent(), 0.45));
    }
};

} // namespace

// Keeps references to the three view models, so they must outlive the view.
LockAndOnboardingView::LockAndOnboardingView(KeloStudioSession& session, KeloStudioVaultFiles& vaultFiles,
                                             KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_vaultFiles(vaultFiles)
    , m_settingsAndLinks(settingsAndLinks)
{
    // The lock screen stays up for hours and repaints little: its ground keeps no drawing of the glow.
    auto* ground = new VornGroundBackground(VornProductPalette::deepEmerald, this);
    // The ground is in no layout. As the first child created it lies beneath the siblings that
    // follow, so it has to be made before them.
    ground->setKeepsGlowDrawing(false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());
    // This stretch and its equal below the card split the spare height, while the fixed spacings
    // of 16 and 20 keep the card off the bar and the footer in a low window.
    column->addStretch(1);
    column->addSpacing(16);

    auto* cardRow = new QHBoxLayout();
    cardRow->setContentsMargins(24, 0, 24, 0);
    QWidget* card = buildCard();
    card->setMaximumWidth(cardMaximumWidth);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The card takes up to its maximum width; what is left is shared evenly on both sides.
    cardRow->addStretch(1);
    // The factor of 1000 against 1 and 1 gives the card nearly all the width until its maximum
    // stops it. In a window 1000 wide the margins leave 952; the card's share would be about 950,
    // is capped at 510, and each stretch gets 221.
    cardRow->addWidget(card, 1000);
    cardRow->addStretch(1);
    column->addLayout(cardRow);

    column->addSpacing(20);
    column->addStretch(1);
    auto* footerRow = new QHBoxLayout();
    footerRow->setContentsMargins(24, 0, 24, 18);
    footerRow->addWidget(buildFooter());
    column->addLayout(footerRow);

    const auto onChange = [this] { refresh(); };
    // A braced list of signals compiles only when all have the same type, hence one loop per
    // sender class. Passing this as the context ends the connections with the view, which matters
    // because the view models live on after a lock screen is deleted.
    for (auto signal : {&KeloStudioVaultFiles::vaultExistsChanged, &KeloStudioVaultFiles::activeVaultURLChanged}) {
        QObject::connect(&vaultFiles, signal, this, onChange);
    }
    for (auto signal : {&KeloStudioSession::lockErrorMessageChanged, &KeloStudioSession::isUnlockingChanged,
                        &KeloStudioSession::folderWaitMessageChanged}) {
        QObject::connect(&session, signal, this, onChange);
    }
    for (auto signal : {&KeloStudioUnlockMethods::touchIDAvailableChanged,
                        &KeloStudioUnlockMethods::touchIDEnrolledForVaultChanged,
                        &KeloStudioUnlockMethods::hasRecoveryKeyslotChanged}) {
        QObject::connect(&session.unlockMethods(), signal, this, onChange);
    }
    QObject::connect(&settingsAndLinks, &KeloStudioSettingsAndLinks::settingsChanged, this, onChange);
    QObject::connect(&settingsAndLinks, &KeloStudioSettingsAndLinks::languageChanged, this, [this] { retranslate(); });
    // Creating a vault turns the form into the unlock form: the password field is where typing goes next.
    QObject::connect(&vaultFiles, &KeloStudioVaultFiles::vaultExistsChanged, this, [this] {
        // This connection is made after the one that calls refresh() for the same signal, and Qt
        // runs slots in connection order, so the forms are already swapped when the focus is set.
        // A hidden screen gets its focus from showEvent() instead.
        if (isVisible())
            focusFirstField();
    });
    orderSetupTabs();
    // Labels were built with empty texts; this first run fills them.
    retranslate();
}

void LockAndOnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each lock shows a new lock screen: the master password can be typed at once, and Return unlocks.
    focusFirstField();
}

// WA_DeleteOnClose may have destroyed the sheet already; the QPointer is then null and the delete
// does nothing.
LockAndOnboardingView::~LockAndOnboardingView()
{
    // The sheet is a window of its own; it goes with the screen that opened it.
    delete m_recoverySheet.data();
}

// Only records the pair: the text is first set by the next retranslate(). The two pointers are
// kept, not copied, so they must stay valid as long as the view, as string literals do, and so
// must any widget that apply captures.
void LockAndOnboardingView::translated(std::function<void(const QString&)> apply, const char* en, const char* tr)
{
    m_translations.push_back([this, apply = std::move(apply), en, tr] {
        apply(KeloStudioStyle::text(en, tr, m_settingsAndLinks.language()));
    });
}

// Replays the stored texts in the order they were added. Texts that also depend on state, such as
// the card's title and the create button, are not stored there; the closing refresh() sets them.
void LockAndOnboardingView::retranslate()
{
    for (const auto& apply : m_translations) {
        apply();
    }
    setRevealPassword(m_revealPassword);
    refresh();
}

QWidget* LockAndOnboardingView::buildTopBar()
{
    namespace Style = KeloStudioStyle;
    auto* bar = new VornHeaderBar(52, 16, 8, Qt::transparent, this);
    QHBoxLayout* row = bar->contentLayout();
    row->setSpacing(10);
    row->addWidget(new VornBrandMark(24, VornBrandMarkStyle::app(VornAppIdentity::vornKelo), bar));
    row->addWidget(Style::plainLabel(QStringLiteral("VornKelo"), Style::font(15, QFont::Bold), Qt::white, bar));
    // The badge hands back a function that joins the stored texts, so it runs on each
    // retranslate().
    m_translations.push_back(keloVersionBadgeSlot(row, m_settingsAndLinks, bar));
    row->addStretch(1);

    m_languageButton = new VornLanguageMenuButton(
        m_settingsAndLinks.language(), [this](VornLanguage language) { chooseLanguage(language); }, bar);
    translated([this](const QString& name) { m_languageButton->setAccessibleName(name); }, "Language", "Dil");
    row->addWidget(m_languageButton);

    m_vaultSwitcher = new QToolButton(bar);
    m_vaultSwitcher->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_vaultSwitcher->setPopupMode(QToolButton::InstantPopup);
    m_vaultSwitcher->setCursor(Qt::PointingHandCursor);
    m_vaultSwitcher->setIcon(VornSymbolIcon::icon(QStringLiteral("externaldrive.badge.person.crop"),
                                                  VornGlassTokens::textPrimary()));
    m_vaultSwitcher->setFont(Style::font(Style::callout, QFont::Medium));
    // The menu-indicator rule removes the arrow Qt would otherwise draw on a button that has a
    // menu.
    m_vaultSwitcher->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; "
                       "padding: 4px 9px; } QToolButton::menu-indicator { image: none; width: 0px; }")
            .arg(Style::css(VornGlassTokens::textPrimary()), Style::css(VornGlassTokens::surface2()),
                 Style::css(VornGlassTokens::borderSubtle())));
    // setMenu() does not take ownership, so the switcher is made the menu's parent to have it
    // deleted along.
    m_vaultMenu = new QMenu(m_vaultSwitcher);
    m_vaultSwitcher->setMenu(m_vaultMenu);
    // Filled at the moment of opening, so the menu follows vault and language changes without a
    // connection for each.
    QObject::connect(m_vaultMenu, &QMenu::aboutToShow, this, [this] { refreshVaultMenu(); });
    row->addWidget(m_vaultSwitcher);
    return bar;
}

void LockAndOnboardingView::refreshVaultMenu()
{
    KeloVaultFileMenu::fill(*m_vaultMenu, m_vaultFiles, m_settingsAndLinks,
                            KeloStudioStyle::text("Recent Vaults", "Son Kasalar", m_settingsAndLinks.language()), true);
}

QWidget* LockAndOnboardingView::buildCard()
{
    namespace Style = KeloStudioStyle;
    auto* card = new VornGlassCard(26, 18, this);
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(18);

    auto* header = new QHBoxLayout();
    header->setSpacing(14);
    header->addWidget(new KeloLockBrandTile(card));
    auto* titles = new QVBoxLayout();
    titles->setSpacing(3);
    m_cardTitle = Style::plainLabel(QString(), Style::font(Style::title3, QFont::Bold), Qt::white, card);
    m_cardTitle->setWordWrap(true);
    titles->addWidget(m_cardTitle);
    m_cardFileName = new KeloElidedLabel(QString(), Style::font(Style::caption, QFont::Normal, true),
                                         KeloPalette::accent(), Qt::ElideMiddle, card);
    titles->addWidget(m_cardFileName);
    // The stretch hands the titles all the width beside the tile, which the wrapping title and the
    // elided file name need.
    header->addLayout(titles, 1);
    column->addLayout(header);

    // Both forms exist for the whole life of the card; refresh() shows exactly one of them.
    m_unlockForm = buildUnlockFields();
    m_setupForm = buildSetupFields();
    column->addWidget(m_unlockForm);
    column->addWidget(m_setupForm);

    auto* errorRow = new KeloTintedPanel(Style::withOpacity(VornGlassTokens::danger(), 0.12), 8, std::nullopt, card);
    auto* errorLayout = new QHBoxLayout(errorRow);
    errorLayout->setContentsMargins(10, 10, 10, 10);
    errorLayout->setSpacing(8);
    const QFont captionFont = Style::font(Style::caption);
    auto* errorSymbol = new QLabel(errorRow);
    // Drawn as high as a caption line and at the screen's pixel ratio, so it matches the text and
    // stays sharp on dense displays.
    errorSymbol->setPixmap(VornSymbolIcon::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                                  QFontMetrics(captionFont).height(), VornGlassTokens::danger(),
                                                  devicePixelRatioF()));
    // Keeps the symbol beside the first line when a long message wraps.
    errorLayout->addWidget(errorSymbol, 0, Qt::AlignTop);
    m_errorLabel = Style::plainLabel(QString(), captionFont, VornGlassTokens::danger(), errorRow);
    m_errorLabel->setWordWrap(true);
    errorLayout->addWidget(m_errorLabel, 1);
    // The whole panel is kept, so that hiding it takes symbol and tint away together with the
    // text.
    m_errorRow = errorRow;
    column->addWidget(m_errorRow);
    // What an unlock waits for, while it waits: not an error, so plain text.
    m_folderWaitLabel = Style::plainLabel(QString(), captionFont, VornGlassTokens::textSecondary(), card);
    m_folderWaitLabel->setWordWrap(true);
    column->addWidget(m_folderWaitLabel);
    return card;
}

QWidget* LockAndOnboardingView::buildFooter()
{
    namespace Style = KeloStudioStyle;
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    auto* note = new KeloElidedLabel(QString(), Style::font(Style::caption2), VornGlassTokens::textMuted(),
                                     Qt::ElideRight, footer);
    // The label may cut the note at the right, so the tool tip carries it in full and is retold
    // with it.
    translated(
        [note](const QString& text) {
            note->setText(text);
            note->setToolTip(text);
        },
        "Zero cloud telemetry · VKV1 authenticated header + AES-256-GCM · POSIX 0600 file lock",
        "Bulut telemetrisi yok · VKV1 doğrulamalı başlık + AES-256-GCM · POSIX 0600 dosya kilidi");
    // The note alone stretches and gives way in a narrow window; the shortcut beside it keeps its
    // size.
    row->addWidget(note, 1);
    row->addWidget(Style::plainLabel(QStringLiteral("Shift+Ctrl+Alt+P Spotlight"), Style::font(Style::caption2, QFont::Normal, true),
                                     VornGlassTokens::textMuted(), footer));
    return footer;
}

// Changes no text here: the setting's languageChanged signal calls retranslate(), which also
// updates the language button.
void LockAndOnboardingView::chooseLanguage(VornLanguage language)
{
    m_settingsAndLinks.setLanguage(language);
}

// Asks the view model, as refresh() does, rather than the form's visibility, which would be false
// while the screen itself is hidden.
bool LockAndOnboardingView::showsUnlockForm() const
{
    return m_vaultFiles.vaultExists();
}

QString LockAndOnboardingView::cardTitle() const
{
    return m_cardTitle->text();
}

// At most one sheet at a time: a second call raises the open one.
void LockAndOnboardingView::openRecoverySheet()
{
    if (m_recoverySheet) {
        m_recoverySheet->raise();
        return;
    }
    auto* sheet = new RecoveryKeyUnlockSheet(m_session, m_vaultFiles, m_settingsAndLinks, this);
    // Destroying the sheet on close also clears the QPointer, so a later call builds a new sheet
    // with no leftover input.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    m_recoverySheet = sheet;
    // Unlike exec(), open() returns at once; the window modality is what blocks the screen behind
    // it.
    sheet->open();
}

// Computes everything from the current state and keeps nothing from the call before, so any signal
// may trigger it, in any order and repeatedly.
void LockAndOnboardingView::refresh()
{
    namespace Style = KeloStudioStyle;
    const VornLanguage language = m_settingsAndLinks.language();
    const bool exists = m_vaultFiles.vaultExists();
    m_cardTitle->setText(exists ? Style::text("Unlock Encrypted Vault", "Şifreli Kasayı Aç", language)
                                : Style::text("Create Your Local Vault", "Yerel Kasanızı Oluşturun", language));
    const QString fileName = KeloVaultFileMenu::fileName(m_vaultFiles, m_vaultFiles.activeVaultURL());
    m_cardFileName->setText(fileName);
    KeloVaultFileMenu::setPathToolTip(*m_cardFileName, m_vaultFiles.activeVaultURL());
    // A long file name is cut in the middle, so the top bar keeps its other controls.
    const QString shownName = QFontMetrics(m_vaultSwitcher->font()).elidedText(fileName, Qt::ElideMiddle,
                                                                              vaultSwitcherTextWidth);
    // Qt reads "&" in a button's text as a mnemonic marker, so a file name goes through
    // literalButtonText first.
    m_vaultSwitcher->setText(Style::literalButtonText(shownName));
    KeloVaultFileMenu::setPathToolTip(*m_vaultSwitcher, m_vaultFiles.activeVaultURL());
    // Screen readers get the full name, not the cut one.
    m_vaultSwitcher->setAccessibleName(fileName);
    m_languageButton->setLanguage(language);
    m_unlockForm->setVisible(exists);
    m_setupForm->setVisible(!exists);

    const auto& message = m_session.lockErrorMessage();
    m_errorRow->setVisible(message.has_value());
    // The text is emptied along with hiding the row, so no old failure lingers in the label.
    m_errorLabel->setText(message ? VornWidgetText::itemText(*message) : QString());

    const auto& waiting = m_session.folderWaitMessage();
    m_folderWaitLabel->setVisible(waiting.has_value());
    m_folderWaitLabel->setText(waiting ? VornWidgetText::itemText(*waiting) : QString());

    const bool busy = m_session.isUnlocking();
    m_unlockButton->setBusy(busy);
    // An empty password cannot be submitted by the button, nor can a second unlock while one runs.
    m_unlockButton->setEnabled(!busy && !unlockPasswordField()->text().isEmpty());
    // Availability decides whether the button is there; being busy only disables it, so the card
    // does not change its layout during an unlock.
    m_fingerprintButton->setVisible(m_session.unlockMethods().offersTouchIDUnlock());
    m_fingerprintButton->setEnabled(!busy);
    // Without a recovery keyslot the link is only muted; it is neither hidden nor disabled.
    m_recoveryLink->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 0px; }")
            .arg(Style::css(m_session.unlockMethods().hasRecoveryKeyslot() ? KeloPalette::accent() : VornGlassTokens::textMuted())));

    const bool match = passwordsMatch();
    m_createButton->setBusy(busy);
    m_createButton->setEnabled(match && !busy);
    m_createButton->setText(Style::literalButtonText(
        m_demoToggle->isChecked() ? Style::text("Create & Load Demo Vault", "Oluştur & Demo Kasayı Yükle", language)
                                  : Style::text("Create Empty Vault", "Boş Kasa Oluştur", language)));
    // Derived from the text just set, so it must follow setText() or it would name the previous
    // choice.
    m_createButton->setAccessibleName(VornWidgetText::shownMnemonicText(m_createButton->text()));
    m_instantDemoButton->setEnabled(!busy);
    // An empty confirmation is not marked as wrong, though the create button stays disabled. With
    // the password "abcd", confirming "" keeps the subtle border, "ab" turns it to the danger
    // colour, and "abcd" brings the subtle one back.
    m_confirmRow->setBorderColour(confirmPasswordField()->text().isEmpty() || match
                                      ? VornGlassTokens::borderSubtle()
                                      : Style::withOpacity(VornGlassTokens::danger(), 0.8));
}
