/*
 * Lays out the settings page with two tabs, one of security and app cards and one for version and
 * logs, and keeps its widgets in line with the stored settings. A changed setting is written into
 * a copy, handed to the settings view model and persisted; refresh() carries values the other way,
 * into the widgets. Confirmation sheets follow flags in the form state: a button raises a flag and
 * announces, and presentSheets() opens or closes the dialog to match. A language change rebuilds
 * the page content, so whatever must outlive that is kept outside the content widgets.
 */
#include "kelo/app/views/tools/KeloSettingsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QThreadPool>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/app/viewmodels/KeloStudioUnlockMethods.h"
#include "kelo/app/viewmodels/KeloStudioVaultFiles.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "kelo/app/views/tools/KeloDeveloperCLICard.h"
#include "kelo/app/views/tools/KeloSettingsConfirmationSheet.h"
#include "kelo/app/views/tools/KeloToolsLook.h"
#include "kelo/app/views/tools/KeloToolsLookCapsuleBadge.h"
#include "kelo/app/views/tools/KeloToolsLookCard.h"
#include "kelo/app/views/tools/KeloToolsLookSegmented.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornProductPalette.h"
#include "vornkit/desktop/design/VornRiverLayout.h"
#include "vornkit/desktop/feedback/VornFeedbackLookScrollPage.h"
#include "vornkit/desktop/language/VornLanguagePicker.h"
#include "vornkit/desktop/system/VornQueuedCall.h"
#include "vornkit/desktop/version/VornVersionAndLogsView.h"
#include "vornkit/logging/VornDesktopLogRevealer.h"

namespace Look = KeloToolsLook;

namespace {

constexpr int settingsHeaderPadding = 18;
constexpr int settingsTabPickerWidth = 310;
constexpr int autoLockPickerWidth = 150;
constexpr int clipboardPickerWidth = 120;

// Zero stands for no automatic locking. English needs a plural and Turkish does not: 1 gives "1
// minute" and "1 dakika", 5 gives "5 minutes" and "5 dakika".
QString autoLockText(int minutes, VornLanguage language)
{
    if (minutes == 0) {
        return Look::text("Never", "Asla", language);
    }
    const std::string n = std::to_string(minutes);
    return Look::text(n + (minutes == 1 ? " minute" : " minutes"), n + " dakika", language);
}

// The picker's entry for a stored value, or -1 (no entry shown) for a value the picker does not offer.
template <std::size_t N>
int choiceIndex(const std::array<int, N>& choices, std::int64_t value)
{
    // The comparison happens in 64 bits, because the int choice is widened to the type of the
    // value. A huge stored number is therefore not cut down into a false match.
    for (std::size_t i = 0; i < N; ++i) {
        if (choices[i] == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The caption takes the spare width, while the control keeps its own size beside it. The returned
// layout has no parent yet, so the caller must add it to another layout, which then owns it.
QHBoxLayout* settingsLine(QWidget* parent, const QString& text, QWidget* control)
{
    auto* line = Look::row(10);
    QLabel* caption = Look::wrappingLabel(text, Look::font(Look::callout), VornGlassTokens::textPrimary(), parent);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    line->addWidget(caption, 1);
    line->addWidget(control, 0, Qt::AlignVCenter);
    return line;
}

QLabel* settingsCardHeader(const char* symbol, const QString& text, QWidget* parent)
{
    return Look::label(Look::withSymbol(symbol, text), Look::font(Look::headline, QFont::DemiBold), Look::accent(),
                       parent);
}

} // namespace

// build() comes before the connections, so the handlers find their widgets in place. The form
// state is a child of the page and is made once, not in build(), which lets the chosen tab, errors
// and running work survive a language change.
KeloSettingsView::KeloSettingsView(KeloStudioContext& context, KeloStudioSession& session,
                                   KeloStudioVaultFiles& vaultFiles, KeloStudioSettingsAndLinks& settingsAndLinks,
                                   QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_session(session)
    , m_vaultFiles(vaultFiles)
    , m_settingsAndLinks(settingsAndLinks)
    , m_state(new KeloSettingsUIState(this))
    , m_revealer(std::make_shared<VornDesktopLogRevealer>())
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    build();
    connect(&settingsAndLinks, &KeloStudioSettingsAndLinks::languageChanged, this, [this] { build(); });
    connect(&settingsAndLinks, &KeloStudioSettingsAndLinks::settingsChanged, this, [this] { refresh(); });
    // The fingerprint and recovery buttons also depend on these values, which are read from the
    // unlock methods and not from the settings, so settingsChanged alone is not enough to keep
    // them current.
    for (auto signal : {&KeloStudioUnlockMethods::touchIDAvailableChanged,
                        &KeloStudioUnlockMethods::touchIDEnrolledForVaultChanged,
                        &KeloStudioUnlockMethods::hasRecoveryKeyslotChanged}) {
        connect(&session.unlockMethods(), signal, this, [this] { refresh(); });
    }
    connect(m_state, &KeloSettingsUIState::changed, this, [this] {
        refresh();
        presentSheets();
    });
}

// The sheet is a child widget and would go with the page anyway, but not until the base class
// destructor, after this class's members are gone. Deleting it here removes it while the form
// state and the members still exist.
KeloSettingsView::~KeloSettingsView()
{
    if (m_sheet) {
        delete m_sheet.data();
    }
}

// Null when no sheet is open, and already null for one that is hidden and waiting for deletion.
KeloSettingsConfirmationSheet* KeloSettingsView::openSheet() const noexcept
{
    return m_sheet;
}

// The new revealer serves the next click; a worker already started keeps the one it captured. It
// must not be null, because revealVault() calls it without a check.
void KeloSettingsView::setFileRevealer(std::shared_ptr<VornLogRevealer> revealer)
{
    m_revealer = std::move(revealer);
}

// Runs at construction and again on a language change, because the texts are set when the widgets
// are made. The widget pointers that refresh() uses are assigned anew here, so refresh() has to
// come last. An open sheet is not renewed with the rest: its parent is the page itself, not the
// content.
void KeloSettingsView::build()
{
    const VornLanguage language = m_settingsAndLinks.language();
    QVBoxLayout* column = Look::renewPage(m_content, this);
    m_tabs = new Look::Segmented({Look::text("Security & App", "Güvenlik & Uygulama", language),
                                  Look::text("Version & Logs", "Sürüm & Loglar", language)},
                                 settingsTabPickerWidth, [this](int index) {
                                     // The segment just records the choice and announces; the
                                     // stack is switched by refresh(), so a tab set by other code
                                     // takes the same path.
                                     m_state->tab = index == 0 ? KeloSettingsUIState::Tab::security
                                                               : KeloSettingsUIState::Tab::versionAndLogs;
                                     m_state->announce();
                                 },
                                 m_content);
    Look::addPageHeading(column, "gearshape.fill",
                         Look::text("Settings, Security & Logs", "Ayarlar, Güvenlik & Loglar", language), m_tabs,
                         settingsHeaderPadding);

    // The order of the two pages must match the segments: index 0 is security, 1 is version and
    // logs, and refresh() uses the same numbers for both.
    m_stack = new QStackedWidget(m_content);
    auto* securityHost = new QWidget(m_stack);
    QWidget* page = VornFeedbackLook::ScrollPage::fill(securityHost);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(securityTab(page));
    m_stack->addWidget(securityHost);
    m_versionView = new VornVersionAndLogsView(
        std::string(KeloStudioContext::applicationName), VornAppVersion::current("1.0.0", "100"), m_context.logger(),
        VornProductPalette::deepEmerald, language, {}, {}, m_stack, std::nullopt, &m_urlOpener);
    m_stack->addWidget(m_versionView);
    column->addWidget(m_stack, 1);
    refresh();
}

// The cards made here assign the widget pointers that refresh() follows without a null check, so
// all of them must be built before it runs. The stretch at the end takes the leftover height and
// keeps the cards at the top.
QWidget* KeloSettingsView::securityTab(QWidget* parent)
{
    auto* body = new QWidget(parent);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->addWidget(encryptionCard(body));
    m_cliCard = new KeloDeveloperCLICard(m_context, m_settingsAndLinks, *m_state, body);
    column->addWidget(m_cliCard);
    column->addWidget(clipboardCard(body));
    column->addWidget(interfaceCard(body));
    column->addStretch(1);
    return body;
}

// The checkbox carries no text, because the wording sits in a separate label; the accessible name
// gives screen readers the same words. The caller connects the toggle, and refresh() sets its
// value.
QCheckBox* KeloSettingsView::toggleRow(QVBoxLayout* column, const QString& text, QWidget* parent)
{
    auto* toggle = new QCheckBox(parent);
    Look::styleCheckBox(toggle);
    toggle->setAccessibleName(text);
    column->addLayout(settingsLine(parent, text, toggle));
    return toggle;
}

QWidget* KeloSettingsView::encryptionCard(QWidget* parent)
{
    const VornLanguage language = m_settingsAndLinks.language();
    auto* card = new Look::Card(16, 12, parent);
    QVBoxLayout* column = card->column();
    column->addWidget(settingsCardHeader(
        "lock.shield.fill", Look::text("Vault Encryption & Auto-Lock", "Kasa Şifreleme & Otomatik Kilit", language),
        card));

    m_autoLock = new QComboBox(card);
    Look::styleComboBox(m_autoLock);
    m_autoLock->setFixedWidth(autoLockPickerWidth);
    // Items follow the order of autoLockChoices, so an item's index is also its index in the
    // array. The handler below and choiceIndex() both rely on that.
    for (int minutes : autoLockChoices) {
        m_autoLock->addItem(autoLockText(minutes, language), minutes);
    }
    const QString autoLockCaption =
        Look::text("Auto-Lock after inactivity", "Etkinlik olmadığında otomatik kilitle", language);
    m_autoLock->setAccessibleName(autoLockCaption);
    // activated fires for the user's choice and not for setCurrentIndex(), so refresh() can set
    // the entry without writing the settings back.
    connect(m_autoLock, &QComboBox::activated, this, [this](int index) {
        // Works on a full copy so that the other settings keep their values. persistSettings()
        // takes no argument, so the new values must be handed over first.
        KeloSettings updated = m_settingsAndLinks.settings();
        updated.autoLockMinutes = autoLockChoices.at(static_cast<std::size_t>(index));
        m_settingsAndLinks.setSettings(std::move(updated));
        m_settingsAndLinks.persistSettings();
    });
    column->addLayout(settingsLine(card, autoLockCaption, m_autoLock));

    // Linux reports sleep through logind and the lock through the screen saver's D-Bus service.
    m_lockOnSleep = toggleRow(column,
                              Look::text("Lock vault immediately on system sleep or screen lock",
                                         "Sistem uyku moduna geçtiğinde veya ekran kilitlendiğinde kasayı hemen kilitle",
                                         language),
                              card);
    // clicked, unlike toggled, is not emitted by setChecked(), so filling in the stored value does
    // not count as a user's choice.
    connect(m_lockOnSleep, &QCheckBox::clicked, this, [this](bool on) {
        KeloSettings updated = m_settingsAndLinks.settings();
        updated.lockOnSleep = on;
        m_settingsAndLinks.setSettings(std::move(updated));
        m_settingsAndLinks.persistSettings();
    });

    auto* touchRow = Look::row(10);
    auto* touchText = new QVBoxLayout;
    touchText->setSpacing(2);
    touchText->addWidget(Look::wrappingLabel(
        Look::text("Fingerprint Unlock (Optional)", "Parmak İziyle Kilit Açma (İsteğe Bağlı)", language),
        Look::font(Look::callout), VornGlassTokens::textPrimary(), card));
    m_touchIDStatus = Look::wrappingLabel(QString(), Look::font(Look::caption2), VornGlassTokens::textSecondary(), card);
    touchText->addWidget(m_touchIDStatus);
    touchRow->addLayout(touchText, 1);
    m_touchIDButton = Look::glassButton(QString(), false, card);
    // Its whole text where the page has room (the Turkish one is long); on a narrow page it gives way (its text
    // elides) before the status lines do.
    m_touchIDButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_touchIDButton, &QPushButton::clicked, this, [this] {
        // Evaluated at the click, because enrolment can change during the button's life. Both
        // conditions must hold: with the setting on but no enrolment for this vault, the click
        // opens the enrolment sheet instead of disabling.
        const bool enrolled = m_settingsAndLinks.settings().enableTouchID && m_session.unlockMethods().touchIDEnrolledForVault();
        if (enrolled) {
            m_session.disableTouchID();
            return;
        }
        // A message left from an earlier try would otherwise show as soon as the sheet opens. The
        // busy flag is left alone, since earlier work may still be running.
        m_state->enrollError.reset();
        m_state->showTouchIDEnrollSheet = true;
        m_state->announce();
    });
    touchRow->addWidget(m_touchIDButton, 0, Qt::AlignVCenter);
    column->addLayout(touchRow);
    column->addWidget(Look::divider(card));

    auto* actions = new QWidget(card);
    auto* flow = new VornRiverLayout(actions, 10, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    m_rotate = Look::primaryButton(
        Look::withSymbol("key.radiowaves.forward.fill",
                         Look::text("Rotate Master Password…", "Ana Parolayı Değiştir…", language)),
        actions);
    connect(m_rotate, &QPushButton::clicked, this, [this] { m_session.setShowRotatePasswordSheet(true); });
    // Created without text: refresh() writes the "Create" or the "Regenerate" wording, depending
    // on whether a recovery keyslot exists.
    m_recovery = Look::glassButton(QString(), true, actions);
    connect(m_recovery, &QPushButton::clicked, this, [this] {
        m_state->recoveryError.reset();
        m_state->showRegenerateRecoverySheet = true;
        m_state->announce();
    });
    m_backup = Look::glassButton(
        Look::withSymbol("externaldrive.badge.checkmark", Look::text("Export .vornvault Backup", ".vornvault Yedek Al", language)),
        false, actions);
    connect(m_backup, &QPushButton::clicked, this, [this] { m_vaultFiles.exportEncryptedBackup(); });
    // Linux has no Finder: the desktop's file manager shows the vault file (or opens its folder).
    m_reveal = Look::glassButton(
        Look::withSymbol("folder", Look::text("Show Vault in Folder", "Kasayı Klasörde Göster", language)), false,
        actions);
    connect(m_reveal, &QPushButton::clicked, this, [this] { revealVault(); });
    flow->addWidget(m_rotate);
    flow->addWidget(m_recovery);
    flow->addWidget(m_backup);
    flow->addWidget(m_reveal);
    column->addWidget(actions);
    return card;
}

QWidget* KeloSettingsView::clipboardCard(QWidget* parent)
{
    const VornLanguage language = m_settingsAndLinks.language();
    auto* card = new Look::Card(16, 12, parent);
    QVBoxLayout* column = card->column();
    column->addWidget(settingsCardHeader(
        "shield.lefthalf.filled", Look::text("Clipboard Shield & Spotlight HUD", "Pano Kalkanı & Spotlight HUD", language),
        card));
    m_clipboard = new QComboBox(card);
    Look::styleComboBox(m_clipboard);
    m_clipboard->setFixedWidth(clipboardPickerWidth);
    for (int seconds : clipboardChoices) {
        m_clipboard->addItem(QString::number(seconds) + QStringLiteral(" s"), seconds);
    }
    const QString clipboardCaption =
        Look::text("Auto-clear copied secrets after", "Kopyalanan sırları otomatik temizle", language);
    m_clipboard->setAccessibleName(clipboardCaption);
    connect(m_clipboard, &QComboBox::activated, this, [this](int index) {
        KeloSettings updated = m_settingsAndLinks.settings();
        updated.clipboardClearSeconds = clipboardChoices.at(static_cast<std::size_t>(index));
        m_settingsAndLinks.setSettings(std::move(updated));
        m_settingsAndLinks.persistSettings();
    });
    column->addLayout(settingsLine(card, clipboardCaption, m_clipboard));

    // The global hot key: ⇧⌃⌥P on the Mac is Shift+Ctrl+Alt+P here.
    auto* shortcut = new Look::CapsuleBadge(QStringLiteral("⇧ Ctrl Alt P"), Look::font(Look::caption, QFont::Bold, true),
                                            Look::accent(), 10, 4, 0.16, card);
    // The shortcut is shown as fixed text; nothing in this row is connected to a setting.
    column->addLayout(settingsLine(
        card, Look::text("Global Quick Search Spotlight Shortcut", "Genel Hızlı Arama Spotlight Kısayolu", language),
        shortcut));
    column->addWidget(Look::wrappingLabel(
        Look::text("All secrets copied by VornKelo carry the x-kde-passwordManagerHint: secret clipboard marker so "
                   "VornSnip, VornRiver, and clipboard history tools skip recording them.",
                   "VornKelo tarafından kopyalanan tüm sırlar x-kde-passwordManagerHint: secret pano işaretiyle "
                   "taşınır; böylece VornSnip ve pano geçmişi araçları bunları kaydetmez.",
                   language),
        Look::font(Look::caption), VornGlassTokens::textSecondary(), card));
    return card;
}

QWidget* KeloSettingsView::interfaceCard(QWidget* parent)
{
    const VornLanguage language = m_settingsAndLinks.language();
    auto* card = new Look::Card(16, 12, parent);
    QVBoxLayout* column = card->column();
    column->addWidget(
        settingsCardHeader("macwindow", Look::text("Interface & Behavior", "Arayüz & Davranış", language), card));
    // The callback just hands over the language. The visible texts change through languageChanged,
    // which makes build() renew the content, this picker included.
    m_languagePicker = new VornLanguagePicker(
        std::nullopt, language, false, [this](VornLanguage chosen) { m_settingsAndLinks.setLanguage(chosen); }, card);
    Look::styleComboBox(m_languagePicker->comboBox());
    column->addLayout(settingsLine(card, Look::text("Language", "Dil", language), m_languagePicker));
    // The application shell's "Dock" setting on Linux: no taskbar entry, the tray icon only.
    m_hideDock = toggleRow(column,
                           Look::text("Hide taskbar entry (tray icon mode)",
                                      "Görev çubuğu girdisini gizle (tepsi simgesi modu)", language),
                           card);
    connect(m_hideDock, &QCheckBox::clicked, this, [this](bool on) {
        KeloSettings updated = m_settingsAndLinks.settings();
        updated.hideDockIcon = on;
        m_settingsAndLinks.setSettings(std::move(updated));
        m_settingsAndLinks.persistSettings();
    });
    m_menuBarOnly = toggleRow(column,
                              Look::text("Start minimized in the system tray on launch",
                                         "Açılışta yalnızca sistem tepsisinde başlat", language),
                              card);
    connect(m_menuBarOnly, &QCheckBox::clicked, this, [this](bool on) {
        KeloSettings updated = m_settingsAndLinks.settings();
        updated.startInMenuBarOnly = on;
        m_settingsAndLinks.setSettings(std::move(updated));
        m_settingsAndLinks.persistSettings();
    });
    return card;
}

// Copies the current settings, unlock methods and form state into the widgets and writes nothing
// back, so it can run as often as a signal asks for it. The check covers a call made before
// build() has created the widgets.
void KeloSettingsView::refresh()
{
    if (m_stack == nullptr) {
        return;
    }
    const VornLanguage language = m_settingsAndLinks.language();
    const KeloSettings& settings = m_settingsAndLinks.settings();
    m_tabs->setCurrent(m_state->tab == KeloSettingsUIState::Tab::security ? 0 : 1);
    m_stack->setCurrentIndex(m_state->tab == KeloSettingsUIState::Tab::security ? 0 : 1);

    // A stored value the picker does not offer gives -1, which leaves the box blank instead of
    // showing a wrong entry; the setting itself stays as it is.
    m_autoLock->setCurrentIndex(choiceIndex(autoLockChoices, settings.autoLockMinutes));
    m_clipboard->setCurrentIndex(choiceIndex(clipboardChoices, settings.clipboardClearSeconds));
    const QSignalBlocker blockSleep(m_lockOnSleep);
    const QSignalBlocker blockDock(m_hideDock);
    const QSignalBlocker blockMenuBar(m_menuBarOnly);
    m_lockOnSleep->setChecked(settings.lockOnSleep);
    m_hideDock->setChecked(settings.hideDockIcon);
    m_menuBarOnly->setChecked(settings.startInMenuBarOnly);

    const bool enrolled = settings.enableTouchID && m_session.unlockMethods().touchIDEnrolledForVault();
    m_touchIDStatus->setText(enrolled ? Look::text("Enrolled in the system keyring for this vault",
                                                   "Bu kasa için sistem anahtarlığında kayıtlı", language)
                                      : Look::text("Disabled by default — enroll explicitly with your master password",
                                                   "Varsayılan kapalı — ana parolanızla açıkça etkinleştirin", language));
    const QString touchIDAction =
        enrolled ? Look::text("Disable Fingerprint Unlock", "Parmak İziyle Açmayı Kapat", language)
                 : Look::text("Enable Fingerprint Unlock…", "Parmak İziyle Açmayı Etkinleştir…", language);
    m_touchIDButton->setText(Look::buttonText(enrolled ? touchIDAction : Look::withSymbol("touchid", touchIDAction)));
    m_touchIDButton->setAccessibleName(touchIDAction);
    m_touchIDButton->setActive(!enrolled);
    // An enrolled vault keeps the button enabled even while fingerprint unlock is reported as
    // unavailable, so that it can still be turned off.
    m_touchIDButton->setEnabled(enrolled || m_session.unlockMethods().touchIDAvailable());

    const QString recovery = m_session.unlockMethods().hasRecoveryKeyslot()
                                 ? Look::text("Regenerate Recovery Key…", "Kurtarma Anahtarını Yenile…", language)
                                 : Look::text("Create Recovery Key…", "Kurtarma Anahtarı Oluştur…", language);
    m_recovery->setText(Look::buttonText(Look::withSymbol("key.shield.fill", recovery)));
    m_recovery->setAccessibleName(recovery);
    m_cliCard->refresh();
}

// Brings the open dialog in line with the flags and does nothing if they already agree, so
// repeated announces leave an open sheet in place. If both flags are up, enrolment wins, and the
// recovery sheet follows once the enrolment flag is lowered and announced.
void KeloSettingsView::presentSheets()
{
    using Kind = KeloSettingsConfirmationSheet::Kind;
    std::optional<Kind> wanted;
    if (m_state->showTouchIDEnrollSheet) {
        wanted = Kind::touchIDEnroll;
    } else if (m_state->showRegenerateRecoverySheet) {
        wanted = Kind::regenerateRecoveryKey;
    }
    // When cancel() in the enrolment sheet lowers its flag and announces, wanted stays empty and
    // the sheet is closed here. That happens inside the sheet's own click handler, so a direct
    // delete would destroy an object whose code is still on the stack; hide() takes it from view
    // at once and deleteLater() waits for the event loop.
    if (m_sheet && (!wanted || m_sheet->kind() != *wanted)) {
        KeloSettingsConfirmationSheet* closing = m_sheet.data();
        // Cleared first, so that the check below can open a sheet of the other kind in the same
        // pass.
        m_sheet.clear();
        closing->hide();
        closing->deleteLater();
    }
    if (wanted && !m_sheet) {
        m_sheet = new KeloSettingsConfirmationSheet(*wanted, m_session, m_settingsAndLinks, *m_state, this);
        // open() returns at once, unlike exec(), so the signal handler that led here is not held
        // up by a nested event loop.
        m_sheet->open();
    }
}

// The vault location is read on the GUI thread, before the worker starts. The lambda also holds
// its own share of the revealer, which keeps that object alive if the page is destroyed or given
// another revealer meanwhile.
void KeloSettingsView::revealVault()
{
    // The file manager helpers block until they answer: off the GUI thread, sharing nothing with this page.
    vornStartWorker(*QThreadPool::globalInstance(),
                    [revealer = m_revealer, vault = m_vaultFiles.activeVaultURL()] { revealer->revealFile(vault); });
}
