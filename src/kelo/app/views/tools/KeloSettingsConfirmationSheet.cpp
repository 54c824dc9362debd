/*
 * Shows a window-modal dialog that asks for the master password and then starts fingerprint
 * enrolment or recovery key creation in the session. The dialog stores no progress or error
 * itself: confirm() raises a busy flag in the shared form state, the result callback writes the
 * outcome there, and refresh() redraws from it after announce(). Closing takes the same path,
 * since cancel() merely lowers the flag that asks for the sheet and leaves hiding and deletion to
 * the page watching the state. The kind given at construction selects the texts, the width and the
 * group of state fields in use.
 */
#include "kelo/app/views/tools/KeloSettingsConfirmationSheet.h"

#include <QByteArray>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/tools/KeloToolsLook.h"
#include "kelo/app/views/tools/KeloToolsLookSpinner.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornGroundBackground.h"
#include "vornkit/desktop/design/VornSecretField.h"
#include "vornkit/desktop/design/VornSecretLineEdit.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace Look = KeloToolsLook;

namespace {

struct SheetTexts {
    const char* headerEN;
    const char* headerTR;
    const char* symbol;
    const char* explanationEN;
    const char* explanationTR;
    const char* confirmEN;
    const char* confirmTR;
};

// Fingerprint unlock on Linux keeps the master password in the system keyring (Secret Service).
constexpr SheetTexts touchIDSheetTexts{
    "Enable Fingerprint Unlock for This Vault", "Bu Kasa İçin Parmak İziyle Açmayı Etkinleştir", "touchid",
    "Confirm your current master password to store it securely in the system keyring for fingerprint unlock.",
    "Parmak iziyle açılış için mevcut ana parolanızı doğrulayarak sistem anahtarlığına kaydedin.",
    "Enroll Fingerprint", "Parmak İzini Kaydet"};

constexpr SheetTexts recoverySheetTexts{
    "Generate New Offline Recovery Key", "Yeni Çevrimdışı Kurtarma Anahtarı Üret", "key.shield.fill",
    "Enter your current master password to create a fresh VORN-XXXX recovery key and replace the companion "
    ".vornrecovery keyslot file. Any previous recovery key will stop working.",
    "Yeni bir VORN-XXXX kurtarma anahtarı oluşturmak ve .vornrecovery dosyasını güncellemek için mevcut ana "
    "parolanızı girin. Önceki kurtarma anahtarı geçersiz olur.",
    "Generate & Save Keyslot", "Üret & Anahtar Yuvasını Kaydet"};

} // namespace

// The order matters: the width must be fixed before build(), which derives the field widths from
// width(), and the widgets must exist before they are connected and refreshed. The closing
// refresh() is needed because the signal that led the page to create this sheet does not reach
// connections made while it is being emitted.
KeloSettingsConfirmationSheet::KeloSettingsConfirmationSheet(Kind kind, KeloStudioSession& session,
                                                             KeloStudioSettingsAndLinks& settingsAndLinks,
                                                             KeloSettingsUIState& state, QWidget* parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_session(session)
    , m_settingsAndLinks(settingsAndLinks)
    , m_state(&state)
{
    setWindowModality(Qt::WindowModal);
    setFixedWidth(kind == Kind::touchIDEnroll ? touchIDWidth : recoveryWidth);
    build();
    connect(&state, &KeloSettingsUIState::changed, this, [this] { refresh(); });
    connect(m_password, &QLineEdit::textChanged, this, [this] { refresh(); });
    refresh();
}

void KeloSettingsConfirmationSheet::build()
{
    const SheetTexts& texts = m_kind == Kind::touchIDEnroll ? touchIDSheetTexts : recoverySheetTexts;
    const VornLanguage language = m_settingsAndLinks.language();
    setWindowTitle(Look::text(texts.headerEN, texts.headerTR, language));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);
    // The dialog follows its layout's size hint, so it grows when the error line appears and
    // shrinks when that line is hidden.
    column->setSizeConstraint(QLayout::SetFixedSize);

    column->addWidget(Look::label(Look::withSymbol(texts.symbol, Look::text(texts.headerEN, texts.headerTR, language)),
                                  Look::font(Look::headline, QFont::DemiBold), VornGlassTokens::textPrimary(), this));
    QLabel* explanation = Look::wrappingLabel(Look::text(texts.explanationEN, texts.explanationTR, language),
                                              Look::font(Look::caption), VornGlassTokens::textSecondary(), this);
    // 44 is the left and right margin together, 22 + 22: a 420 wide sheet leaves 376 for the text,
    // a 450 wide one 406.
    explanation->setFixedWidth(width() - 44);
    column->addWidget(explanation);

    m_password = new VornSecretLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(Look::text("Current master password", "Mevcut ana parola", language));
    m_password->setAccessibleName(m_password->placeholderText());
    Look::styleLineEdit(m_password);
    m_password->setFixedWidth(width() - 44);
    column->addWidget(m_password);

    m_error = Look::wrappingLabel(QString(), Look::font(Look::caption2), VornGlassTokens::danger(), this);
    m_error->setFixedWidth(width() - 44);
    column->addWidget(m_error);

    auto* buttons = Look::row(8);
    buttons->addStretch(1);
    m_cancel = Look::glassButton(Look::text("Cancel", "İptal", language), false, this);
    m_spinner = new Look::Spinner(12, VornGlassTokens::textPrimary(), this);
    m_confirm = Look::primaryButton(Look::text(texts.confirmEN, texts.confirmTR, language), this);
    // Return in the field submits nothing: neither button is the dialog's default.
    m_cancel->setAutoDefault(false);
    m_confirm->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_spinner);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel(); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
}

// Reads the flag from the shared state, not from the sheet, so a sheet reopened while earlier work
// still runs shows itself busy at once.
bool KeloSettingsConfirmationSheet::isBusy() const
{
    if (!m_state) {
        return false;
    }
    return m_kind == Kind::touchIDEnroll ? m_state->isEnrolling : m_state->isRegeneratingRecovery;
}

// Runs after an announce and after a change of the typed text. It must not announce anything
// itself, because that would call it again without end.
void KeloSettingsConfirmationSheet::refresh()
{
    if (!m_state) {
        return;
    }
    const std::optional<std::string>& error =
        m_kind == Kind::touchIDEnroll ? m_state->enrollError : m_state->recoveryError;
    m_error->setText(error ? VornWidgetText::itemText(*error) : QString());
    m_error->setVisible(error.has_value());
    const bool busy = isBusy();
    m_spinner->setVisible(busy);
    // An empty field or running work keeps the button off; confirm() repeats both checks because
    // it is public and can be called without the button.
    m_confirm->setEnabled(!busy && !m_password->text().isEmpty());
}

void KeloSettingsConfirmationSheet::confirm()
{
    if (!m_state || isBusy() || m_password->text().isEmpty()) {
        return;
    }
    if (m_kind == Kind::touchIDEnroll) {
        // The busy flag goes up before the session is called, so a second confirm() returns early
        // and the callback, whenever it comes, finds a flag to lower. The old error is dropped so
        // that it does not stand beside the spinner.
        m_state->isEnrolling = true;
        m_state->enrollError.reset();
    } else {
        m_state->isRegeneratingRecovery = true;
        m_state->recoveryError.reset();
    }
    // The typed password leaves the form before the work starts.
    const VornSecureBuffer password = VornSecretField::take(*m_password);
    m_state->announce();

    const Kind kind = m_kind;
    QPointer<KeloSettingsUIState> state = m_state;
    auto onResult = [state, kind](bool success, std::optional<std::string> message) {
        // The page (and its state) may be gone by now: then the answer has nobody to tell.
        if (!state) {
            return;
        }
        if (kind == Kind::touchIDEnroll) {
            state->isEnrolling = false;
            if (success) {
                // Success lowers the flag that keeps the sheet open, so the announce below makes
                // the page close it. A failure leaves that flag alone, and a sheet still open
                // stays up with the message.
                state->showTouchIDEnrollSheet = false;
            } else {
                state->enrollError = std::move(message);
            }
        } else {
            state->isRegeneratingRecovery = false;
            if (success) {
                state->showRegenerateRecoverySheet = false;
            } else {
                state->recoveryError = std::move(message);
            }
        }
        state->announce();
    };
    if (kind == Kind::touchIDEnroll) {
        m_session.enrollTouchID(password.view(), onResult);
    } else {
        m_session.regenerateRecoveryKey(password.view(), onResult);
    }
}

void KeloSettingsConfirmationSheet::cancel()
{
    if (!m_state) {
        return;
    }
    // The work already running goes on; its answer still lands in the page's state.
    if (m_kind == Kind::touchIDEnroll) {
        m_state->showTouchIDEnrollSheet = false;
    } else {
        m_state->showRegenerateRecoverySheet = false;
    }
    m_state->announce();
}

// QDialog calls this for Escape and for the window's close button. Going through cancel() instead
// of hiding the dialog keeps the flag and the page's sheet pointer in step; a sheet hidden with
// its flag still up would not be opened again.
void KeloSettingsConfirmationSheet::reject()
{
    cancel();
}

void KeloSettingsConfirmationSheet::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    VornGroundBackground::paint(painter, QRectF(rect()), VornProductPalette::deepEmerald);
}
