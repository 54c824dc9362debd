/*
 * Builds the unlock form and the setup form, and hands what is typed in them to the session.
 * `buildUnlockFields` must run before `buildSetupFields`, which connects its password field to the
 * unlock field, and `orderSetupTabs` needs the widgets of the setup form. Typing in one master
 * password field is copied to the other, and the resulting text changes lead to `refresh` and the
 * strength preview. Submitting first checks that no unlock is running, then takes the secret from
 * the fields into a secure buffer and passes the session a view of it.
 */
#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/viewmodels/KeloStudioVaultFiles.h"

#include "kelo/app/views/studio/LockAndOnboardingView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "kelo/app/views/kit/IsolatedPasswordStrengthPreview.h"
#include "kelo/app/views/kit/KeloGlassFieldRow.h"
#include "kelo/app/views/kit/KeloPalette.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/app/views/kit/KeloSymbolGlassButton.h"
#include "kelo/app/views/kit/KeloSymbolPrimaryButton.h"
#include "kelo/core/crypto/PassphraseGeneratorOptions.h"
#include "kelo/core/crypto/PasswordGenerator.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornSecretField.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"

namespace {

// A wrapping label that toggles its check box when clicked, as the box's own text would.
class KeloToggleLabel : public QLabel {
public:
    KeloToggleLabel(QCheckBox* box, QWidget* parent) : QLabel(parent), m_box(box)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release, and only when the left button comes up inside the label, so dragging
        // off before letting go cancels the click. `toggle` emits `toggled`, the signal the setup
        // form listens to.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_box->toggle();
        }
    }

private:
    QCheckBox* m_box;
};

QPushButton* keloLinkButton(const QString& symbol, const QFont& font, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(font);
    // The picture is as tall as a line of `font`, so it keeps in step with the text, which the
    // caller sets afterwards.
    const int side = QFontMetrics(font).height();
    button->setIcon(VornSymbolIcon::icon(symbol, KeloPalette::accent()));
    button->setIconSize(QSize(side, side));
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 0px; }")
                              .arg(KeloStudioStyle::css(KeloPalette::accent())));
    return button;
}

// The badge has two direct child labels, one with a picture and one with text. The language
// handler in `buildSetupFields` tells them apart by that, so a further text label placed directly
// in the offline badge would be overwritten too.
QWidget* keloSecurityBadge(const QString& symbol, const QString& text, QWidget* parent)
{
    namespace Style = KeloStudioStyle;
    const QFont font = Style::font(Style::caption2, QFont::Normal, true);
    auto* badge = new QWidget(parent);
    auto* row = new QHBoxLayout(badge);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* icon = new QLabel(badge);
    icon->setPixmap(VornSymbolIcon::pixmap(symbol, QFontMetrics(font).height(), VornGlassTokens::textMuted(),
                                           parent->devicePixelRatioF()));
    row->addWidget(icon);
    row->addWidget(Style::plainLabel(text, font, VornGlassTokens::textMuted(), badge));
    return badge;
}

} // namespace

QLineEdit* LockAndOnboardingView::unlockPasswordField() const
{
    return m_unlockRow->lineEdit();
}

QLineEdit* LockAndOnboardingView::vaultNameField() const
{
    return m_nameRow->lineEdit();
}

QLineEdit* LockAndOnboardingView::createPasswordField() const
{
    return m_passwordRow->lineEdit();
}

QLineEdit* LockAndOnboardingView::confirmPasswordField() const
{
    return m_confirmRow->lineEdit();
}

// Two empty fields do not count as a match. The comparison is exact: "Abc" against "abc" gives
// false, and so does a trailing space in one field. `submitCreate` relies on this to turn away an
// empty password.
bool LockAndOnboardingView::passwordsMatch() const
{
    const QString password = createPasswordField()->text();
    return !password.isEmpty() && password == confirmPasswordField()->text();
}

// One flag drives the three password rows, so pressing either eye reveals or hides them together.
// The rows are used without a null check, so both forms have to be built before this is called.
void LockAndOnboardingView::setRevealPassword(bool reveal)
{
    m_revealPassword = reveal;
    const QString name = reveal
                             ? KeloStudioStyle::text("Hide password", "Parolayı gizle", m_settingsAndLinks.language())
                             : KeloStudioStyle::text("Show password", "Parolayı göster", m_settingsAndLinks.language());
    for (KeloGlassFieldRow* row : {m_unlockRow, m_passwordRow, m_confirmRow}) {
        row->setRevealed(reveal);
        // A row may have no eye of its own; it still follows the shared state set above.
        if (row->revealButton() != nullptr) {
            row->revealButton()->setAccessibleName(name);
        }
    }
}

QWidget* LockAndOnboardingView::buildUnlockFields()
{
    namespace Style = KeloStudioStyle;
    auto* form = new QWidget(this);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* passwordBlock = new QVBoxLayout();
    passwordBlock->setSpacing(6);
    auto* label = Style::plainLabel(QString(), Style::font(Style::caption, QFont::DemiBold),
                                    VornGlassTokens::textSecondary(), form);
    translated([label](const QString& text) { label->setText(text); }, "Master Password", "Ana Parola");
    passwordBlock->addWidget(label);
    m_unlockRow = new KeloGlassFieldRow(true, true, 10, 12, 10, form);
    QLineEdit* field = m_unlockRow->lineEdit();
    field->setFont(Style::font(14));
    // One text serves as placeholder and as accessible name: the placeholder vanishes once
    // something is typed, while the name stays for screen readers.
    translated(
        [field](const QString& text) {
            field->setPlaceholderText(text);
            field->setAccessibleName(text);
        },
        "Enter master password…", "Ana parolanızı girin…");
    passwordBlock->addWidget(m_unlockRow);
    column->addLayout(passwordBlock);
    // Flips the shared flag as it stands at the click, not a state kept by this button, so the
    // eyes of the two forms stay in step.
    QObject::connect(m_unlockRow->revealButton(), &QToolButton::clicked, this,
                     [this] { setRevealPassword(!m_revealPassword); });
    QObject::connect(field, &QLineEdit::returnPressed, this, [this] { submitUnlock(); });
    QObject::connect(field, &QLineEdit::textChanged, this, [this] { refresh(); });

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    m_unlockButton = new KeloSymbolPrimaryButton(QStringLiteral("lock.open.fill"), QString(), form);
    // In a dialog, Return can press an auto-default button, and the field already answers Return
    // through `returnPressed`. Switching it off keeps one key press from submitting twice.
    m_unlockButton->setAutoDefault(false);
    m_unlockButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    translated(
        [this](const QString& text) {
            m_unlockButton->setText(Style::literalButtonText(text));
            m_unlockButton->setAccessibleName(text);
        },
        "Unlock Vault", "Kasayı Aç");
    QObject::connect(m_unlockButton, &QPushButton::clicked, this, [this] { submitUnlock(); });
    buttons->addWidget(m_unlockButton, 1);
    // Unlocks through the fingerprint reader, with the master password kept in the system keyring.
    m_fingerprintButton = new KeloSymbolGlassButton(QStringLiteral("touchid"), QString(), true, form);
    m_fingerprintButton->setAutoDefault(false);
    translated(
        [this](const QString& text) {
            m_fingerprintButton->setText(text);
            m_fingerprintButton->setAccessibleName(text);
        },
        "Fingerprint", "Parmak İzi");
    QObject::connect(m_fingerprintButton, &QPushButton::clicked, this, [this] {
        // Follows the rule of `submitUnlock`: a press while an unlock is running is dropped. This
        // path neither reads nor clears the typed password.
        if (!m_session.isUnlocking()) {
            m_session.unlockWithTouchID();
        }
    });
    buttons->addWidget(m_fingerprintButton);
    column->addLayout(buttons);

    auto* security = new QHBoxLayout();
    auto* badges = new QHBoxLayout();
    badges->setSpacing(10);
    badges->addWidget(keloSecurityBadge(QStringLiteral("checkmark.shield.fill"), QStringLiteral("AES-256-GCM"), form));
    badges->addWidget(keloSecurityBadge(QStringLiteral("cpu"), QStringLiteral("PBKDF2"), form));
    // This text is fixed when the badge is made, unlike those given to `translated`, so the
    // pointer is kept for the language handler in `buildSetupFields` to write it again.
    m_offlineBadge = keloSecurityBadge(QStringLiteral("wifi.slash"),
                                       QString::fromStdString(m_settingsAndLinks.t("Offline", "Çevrimdışı")), form);
    badges->addWidget(m_offlineBadge);
    security->addLayout(badges);
    security->addStretch(1);
    m_recoveryLink = keloLinkButton(QStringLiteral("key.shield"), Style::font(Style::caption2, QFont::DemiBold), form);
    translated(
        [this](const QString& text) {
            m_recoveryLink->setText(Style::literalButtonText(text));
            m_recoveryLink->setAccessibleName(text);
        },
        "Forgot Password? Recovery Key", "Parolayı Unuttum? Kurtarma Anahtarı");
    QObject::connect(m_recoveryLink, &QPushButton::clicked, this, [this] { openRecoverySheet(); });
    security->addWidget(m_recoveryLink);
    column->addLayout(security);
    return form;
}

QWidget* LockAndOnboardingView::buildSetupFields()
{
    namespace Style = KeloStudioStyle;
    auto* form = new QWidget(this);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    const QFont labelFont = Style::font(Style::caption, QFont::DemiBold);
    const auto fieldLabel = [&](const char* en, const char* tr) {
        auto* label = Style::plainLabel(QString(), labelFont, VornGlassTokens::textSecondary(), form);
        translated([label](const QString& text) { label->setText(text); }, en, tr);
        return label;
    };

    auto* nameBlock = new QVBoxLayout();
    nameBlock->setSpacing(5);
    nameBlock->addWidget(fieldLabel("Vault Name", "Kasa Adı"));
    m_nameRow = new KeloGlassFieldRow(false, false, 9, 12, 9, form);
    // The default name is real text and not just a placeholder, so a vault can be created with
    // this field untouched. Once the user empties the field the placeholder shows the same name,
    // but `submitCreate` then passes on an empty one.
    vaultNameField()->setText(QString::fromUtf8(defaultVaultName));
    vaultNameField()->setPlaceholderText(QString::fromUtf8(defaultVaultName));
    translated([this](const QString& text) { vaultNameField()->setAccessibleName(text); }, "Vault Name", "Kasa Adı");
    nameBlock->addWidget(m_nameRow);
    column->addLayout(nameBlock);

    auto* passwordBlock = new QVBoxLayout();
    passwordBlock->setSpacing(5);
    auto* header = new QHBoxLayout();
    header->addWidget(fieldLabel("Master Password", "Ana Parola"));
    header->addStretch(1);
    auto* suggest = keloLinkButton(QStringLiteral("wand.and.stars"), Style::font(Style::caption2, QFont::DemiBold), form);
    translated(
        [suggest](const QString& text) {
            suggest->setText(text);
            suggest->setAccessibleName(text);
        },
        "Suggest Passphrase", "Cümle Öner");
    QObject::connect(suggest, &QPushButton::clicked, this, [this] { suggestPassphrase(); });
    header->addWidget(suggest);
    m_suggestLink = suggest;
    passwordBlock->addLayout(header);
    m_passwordRow = new KeloGlassFieldRow(true, true, 9, 12, 9, form);
    translated(
        [this](const QString& text) {
            createPasswordField()->setPlaceholderText(text);
            createPasswordField()->setAccessibleName(text);
        },
        "Create strong master password…", "Güçlü ana parola belirleyin…");
    QObject::connect(m_passwordRow->revealButton(), &QToolButton::clicked, this,
                     [this] { setRevealPassword(!m_revealPassword); });
    passwordBlock->addWidget(m_passwordRow);
    m_preview = new IsolatedPasswordStrengthPreview(QString(), m_settingsAndLinks.language(), form);
    m_preview->setContentsMargins(0, 2, 0, 0);
    passwordBlock->addWidget(m_preview);
    column->addLayout(passwordBlock);

    auto* confirmBlock = new QVBoxLayout();
    confirmBlock->setSpacing(5);
    confirmBlock->addWidget(fieldLabel("Confirm Master Password", "Ana Parolayı Doğrula"));
    m_confirmRow = new KeloGlassFieldRow(true, false, 9, 12, 9, form);
    translated(
        [this](const QString& text) {
            confirmPasswordField()->setPlaceholderText(text);
            confirmPasswordField()->setAccessibleName(text);
        },
        "Repeat master password…", "Ana parolayı tekrar girin…");
    confirmBlock->addWidget(m_confirmRow);
    column->addLayout(confirmBlock);

    auto* seedRow = new QHBoxLayout();
    seedRow->setSpacing(6);
    m_demoToggle = new QCheckBox(form);
    // Set before `toggled` is connected, so this first value does not call `refresh` while the
    // form is half built.
    m_demoToggle->setChecked(true);
    seedRow->addWidget(m_demoToggle, 0, Qt::AlignTop);
    auto* seedLabel = new KeloToggleLabel(m_demoToggle, form);
    seedLabel->setFont(Style::font(Style::caption));
    Style::setTextColour(seedLabel, VornGlassTokens::textSecondary());
    translated(
        [this, seedLabel](const QString& text) {
            seedLabel->setText(text);
            m_demoToggle->setAccessibleName(text);
        },
        "Seed Developer Demo Vault (Live TOTP, .env Bundle, Postgres DB, Ed25519 SSH, Didezoriro Alert)",
        "Geliştirici Demo Kasasını Yükle (Canlı TOTP, .env Paketi, Postgres DB, Ed25519 SSH, Didezoriro)");
    seedRow->addWidget(seedLabel, 1);
    column->addLayout(seedRow);
    QObject::connect(m_demoToggle, &QCheckBox::toggled, this, [this] { refresh(); });

    auto* buttons = new QVBoxLayout();
    buttons->setSpacing(8);
    m_createButton = new KeloSymbolPrimaryButton(QStringLiteral("lock.shield.fill"), QString(), form);
    m_createButton->setAutoDefault(false);
    QObject::connect(m_createButton, &QPushButton::clicked, this,
                     [this] { submitCreate(m_demoToggle->isChecked()); });
    buttons->addWidget(m_createButton);
    m_instantDemoButton = new KeloSymbolGlassButton(QStringLiteral("bolt.fill"), QString(), true, form);
    m_instantDemoButton->setAutoDefault(false);
    translated(
        [this](const QString& text) {
            m_instantDemoButton->setText(Style::literalButtonText(text));
            m_instantDemoButton->setAccessibleName(text);
        },
        "Instant Demo Vault (No Setup · 1-Click Explore)", "Hızlı Demo Kasa (Kurulumsuz · Tek Tıkla Keşfet)");
    // The demo's master password is built in and shown in the studio: say so before anyone stores secrets in it.
    translated([this](const QString& text) { m_instantDemoButton->setToolTip(text); },
               "A demo vault with a known master password, shown in the studio. Change it before storing real "
               "secrets.",
               "Bilinen bir ana parolayla demo kasa; parola stüdyoda gösterilir. Gerçek sırlar eklemeden önce "
               "değiştirin.");
    QObject::connect(m_instantDemoButton, &QPushButton::clicked, this, [this] { createInstantDemoVault(); });
    buttons->addWidget(m_instantDemoButton);
    column->addLayout(buttons);

    // One master password for both forms: what is typed in one shows in the other.
    QObject::connect(createPasswordField(), &QLineEdit::textEdited, unlockPasswordField(), &QLineEdit::setText);
    // `textEdited` fires for the user's typing and not for `setText`, so these two connections do
    // not set each other off in a circle. `setText` does fire `textChanged` when the text differs,
    // so typing in the unlock form also reaches the strength preview. The confirm field is left
    // out of the mirroring, since repeating the password there is what `passwordsMatch` checks.
    QObject::connect(unlockPasswordField(), &QLineEdit::textEdited, createPasswordField(), &QLineEdit::setText);
    QObject::connect(createPasswordField(), &QLineEdit::textChanged, this, [this](const QString& text) {
        m_preview->setPassword(text);
        refresh();
    });
    QObject::connect(confirmPasswordField(), &QLineEdit::textChanged, this, [this] { refresh(); });
    // Return on passwords that differ does nothing, and the fields keep their text to be
    // corrected. The demo choice is read at that moment.
    QObject::connect(confirmPasswordField(), &QLineEdit::returnPressed, this, [this] {
        if (passwordsMatch()) {
            submitCreate(m_demoToggle->isChecked());
        }
    });
    QObject::connect(&m_settingsAndLinks, &KeloStudioSettingsAndLinks::languageChanged, this,
                     [this] {
                         // The preview was given its language, and the offline badge its text,
                         // when they were made, so a change of language has to be pushed into
                         // both.
                         m_preview->setLanguage(m_settingsAndLinks.language());
                         // The badge's text is its label without a picture.
                         if (!m_offlineBadge)
                             return;
                         for (QLabel* label :
                              m_offlineBadge->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
                             // The picture's label is skipped, because `setText` on it would
                             // replace the picture with the word.
                             if (label->pixmap().isNull())
                                 label->setText(QString::fromStdString(m_settingsAndLinks.t("Offline", "Çevrimdışı")));
                         }
                     });
    return form;
}

void LockAndOnboardingView::orderSetupTabs()
{
    // The fields in reading order first; the helpers beside them (the passphrase link, the eye) come after the
    // form's buttons, so Tab never detours through them between two fields.
    const QList<QWidget*> chain{vaultNameField(), createPasswordField(), confirmPasswordField(), m_demoToggle,
                                m_createButton, m_instantDemoButton, m_suggestLink, m_passwordRow->revealButton()};
    // Runs from front to back because Qt places the second widget after the first in each call:
    // name then password, password then confirm, and so on. Linking a later pair first would break
    // the chain. A null entry drops the pairs on both sides of it.
    for (qsizetype at = 1; at < chain.size(); ++at) {
        if (chain[at - 1] != nullptr && chain[at] != nullptr)
            QWidget::setTabOrder(chain[at - 1], chain[at]);
    }
}

void LockAndOnboardingView::focusFirstField()
{
    // An existing vault puts the user at its master password; without one, typing starts at the
    // new vault's name.
    QLineEdit* field = m_vaultFiles.vaultExists() ? unlockPasswordField() : vaultNameField();
    field->setFocus(Qt::OtherFocusReason);
}

void LockAndOnboardingView::submitUnlock()
{
    // One unlock at a time: a second press or Return while the first runs starts nothing.
    if (m_session.isUnlocking()) {
        return;
    }
    // The password is taken after the guard, so a refused press leaves the typed text alone. The
    // create field mirrors what was typed here, so it is taken too and its result dropped.
    // `password` lives to the end of the function, which keeps its view valid during the call.
    const VornSecureBuffer password = VornSecretField::take(*unlockPasswordField());
    (void)VornSecretField::take(*createPasswordField());
    m_session.unlockVault(password.view());
}

void LockAndOnboardingView::submitCreate(bool demo)
{
    // The match has to be tested before the fields are taken from. A click on the create button
    // comes here unchecked, so this test is what stops a mismatch or an empty password on that
    // path.
    if (m_session.isUnlocking() || !passwordsMatch()) {
        return;
    }
    // The secret can stand in three fields: create and unlock mirror each other, and confirm
    // repeats it. The buffer from the create field is used, and the other two results are dropped
    // at once.
    const VornSecureBuffer password = VornSecretField::take(*createPasswordField());
    (void)VornSecretField::take(*confirmPasswordField());
    (void)VornSecretField::take(*unlockPasswordField());
    // Kept in a local because the `string_view` below does not own its bytes. The length counts
    // UTF-8 bytes and not letters: "Kasa Ö" has 6 characters and 7 bytes.
    const QByteArray name = vaultNameField()->text().toUtf8();
    m_session.createNewVault(std::string_view(name.constData(), name.size()), password.view(), demo, std::nullopt);
}

void LockAndOnboardingView::suggestPassphrase()
{
    const PassphraseGeneratorOptions options(4, "-", true, true, m_settingsAndLinks.language());
    const VornSecureBuffer passphrase = PasswordGenerator::generateSecretPassphrase(options, m_session.randomSource());
    // The confirm field is filled as well, so `passwordsMatch` holds and the suggestion can be
    // submitted as it stands.
    for (QLineEdit* field : {createPasswordField(), unlockPasswordField(), confirmPasswordField()}) {
        VornSecretField::show(*field, passphrase);
    }
    // The user did not type this passphrase, so it has to be readable before it is used. The eye
    // hides it again.
    setRevealPassword(true);
}

// Reads nothing from the form: the typed name, the passwords and the demo box play no part. The
// guard drops a press while an unlock is running, as in the other submits.
void LockAndOnboardingView::createInstantDemoVault()
{
    if (m_session.isUnlocking()) {
        return;
    }
    m_session.createInstantDemoVault();
}
