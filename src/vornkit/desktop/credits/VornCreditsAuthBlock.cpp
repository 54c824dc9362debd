/*
 * Offers the ways to sign in to a credits account: through the browser, with a device code, or by
 * pasting a connection code. Buttons either start work on the source or flip a flag in `m_state`,
 * and `refresh` combines that state with the source's snapshot into `m_shown`, from which the rows
 * are shown, hidden and enabled. Click handlers later read addresses and the code from `m_shown`,
 * so they act on what was last displayed. The constructor creates every widget once, and later
 * changes only update them. Answers to a pasted code are posted to the application before they
 * touch the widgets.
 */
#include "vornkit/desktop/credits/VornCreditsAuthBlock.h"

#include <algorithm>

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "vornkit/ai/VornAICreditsGateway.h"
#include "vornkit/desktop/settingscard/VornAIClickableBox.h"
#include "vornkit/desktop/settingscard/VornAIFlowLayout.h"
#include "vornkit/desktop/settingscard/VornAISettingsStyle.h"
#include "vornkit/desktop/credits/VornMiniSpinner.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornGlassInputField.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"
#include "vornkit/desktop/design/VornSecretField.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/desktop/system/VornDesktopURLOpener.h"
#include "vornkit/desktop/system/VornQueuedCall.h"
#include "vornkit/language/VornText.h"

// The primary browser button: the browser symbol before its text, or a small turning arc in the same place while
// the browser sign-in runs.
class VornCreditsBrowserButton : public VornPrimaryButton {
public:
    static constexpr int symbolSize = 13;

    VornCreditsBrowserButton()
    {
        VornAISettingsStyle::fitControlText(this, QFont::DemiBold);
        setIconSize(QSize(symbolSize, symbolSize));
        // Sets the idle icon; the timer id is still 0, so there is nothing to stop.
        setBusy(false);
    }

    [[nodiscard]] bool isBusy() const noexcept { return m_busy; }

    // Swaps the icon and starts or stops the animation. The size of the icon is the same in both
    // states, so the button's text does not shift.
    void setBusy(bool busy)
    {
        m_busy = busy;
        if (busy) {
            // A blank icon keeps the label where it was; the arc is drawn over it.
            QPixmap blank(symbolSize, symbolSize);
            blank.fill(Qt::transparent);
            setIcon(QIcon(blank));
            // An id of 0 means no timer is running. The check keeps a repeated `setBusy(true)`
            // from starting a second timer whose id would replace the first, leaving that one
            // impossible to stop.
            if (m_timer == 0)
                m_timer = startTimer(80);
        } else {
            setIcon(VornSymbolIcon::icon(QStringLiteral("safari"), QColor(0, 0, 0, 230)));
            if (m_timer != 0) {
                killTimer(m_timer);
                m_timer = 0;
            }
        }
        updateGeometry();
        update();
    }

protected:
    // The base class paints the button with its blank icon first; the arc then goes on top, in the
    // place the icon occupies.
    void paintEvent(QPaintEvent* event) override
    {
        VornPrimaryButton::paintEvent(event);
        if (!m_busy)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF room = QRectF(rect()).adjusted(horizontalPadding, 0, -horizontalPadding, 0);
        const double width = VornGlassPainting::buttonLabelWidth(icon(), iconSize(), shownText(), font());
        // Finds the left edge of the centred icon and text. With 200 pixels of room and a label of
        // 150, it starts 25 pixels in. A label wider than the room would give a negative offset,
        // so it is held at the left edge.
        const double left = room.left() + std::max(0.0, (room.width() - width) / 2);
        // Insets the arc by 2 pixels on each side of the 13-pixel icon, leaving a 9-pixel square
        // so that the round pen stays inside.
        const QRectF arc(left + 2, room.center().y() - symbolSize / 2.0 + 2, symbolSize - 4, symbolSize - 4);
        painter.setPen(QPen(QColor(0, 0, 0, 200), 1.6, Qt::SolidLine, Qt::RoundCap));
        // Qt measures arc angles in sixteenths of a degree, counter-clockwise. Negating the
        // growing angle makes the arc turn clockwise, and 270 * 16 draws three quarters of a
        // circle.
        painter.drawArc(arc, -m_angle * 16, 270 * 16);
    }

    void timerEvent(QTimerEvent* event) override
    {
        // Timers started by the base classes arrive here too and must be passed on, or their
        // behaviour would stop working.
        if (event->timerId() != m_timer) {
            VornPrimaryButton::timerEvent(event);
            return;
        }
        // Twelve steps of 30 degrees at 80 ms make one turn in about 960 ms; after 330 the angle
        // wraps to 0.
        m_angle = (m_angle + 30) % 360;
        update();
    }

private:
    bool m_busy = false;
    // Id of the running timer, or 0 when there is none.
    int m_timer = 0;
    int m_angle = 0;
};

namespace {

using VornAISettingsStyle::css;
using VornAISettingsStyle::label;
using VornAISettingsStyle::qs;

// Created on first use and kept until the program ends, so a block can hold its address for as
// long as it lives. Blocks built without an opener of their own share it.
VornURLOpener& desktopBrowserForSignIn()
{
    static VornDesktopURLOpener opener;
    return opener;
}

QPixmap signInChevron(bool expanded, int size, const QColor& colour)
{
    const double ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
    return VornSymbolIcon::pixmap(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), size,
                                  colour, ratio);
}

// A plain disclosure line: chevron, text, and the rest of the row; the whole row is the hit area.
VornAIClickableBox* signInDisclosure(const char* name, int spacing, QLabel*& chevron, QLabel*& text, double textSize,
                                     int chevronSize)
{
    auto* box = new VornAIClickableBox(6, Qt::transparent, Qt::transparent, QString());
    box->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(spacing);
    // The chevron and text are handed back through the reference parameters and stay empty here;
    // `refresh` sets the pixmap and the wording, since both depend on state or language.
    chevron = new QLabel;
    chevron->setFixedSize(chevronSize, chevronSize);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    text = label(QString(), textSize, QFont::Medium, VornGlassTokens::textSecondary());
    text->setWordWrap(true);
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(text, 1);
    return box;
}

// Returns the holder widget and, through `layout`, the row to fill. Having a widget around the row
// lets `refresh` hide everything in it with one call.
QWidget* signInRow(QHBoxLayout*& layout, int spacing)
{
    auto* row = new QWidget;
    layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return row;
}

VornGlassButton* signInGlassButton(const char* name)
{
    auto* button = new VornGlassButton;
    button->setObjectName(QString::fromLatin1(name));
    // Keeps Return from pressing this button when the block sits inside a dialog.
    button->setAutoDefault(false);
    button->setIconSize(QSize(12, 12));
    VornAISettingsStyle::fitControlText(button, QFont::Medium);
    return button;
}

// An ampersand in button text marks a keyboard shortcut in Qt, so the visible text is escaped. The
// accessible name gets the plain text, as it has no such marking.
void setButtonText(QPushButton* button, const QString& text)
{
    button->setText(VornWidgetText::escapedMnemonic(text));
    button->setAccessibleName(text);
}

} // namespace

// Builds the full widget tree, with the switch toggle on top and all else inside `m_controls`.
// Text and visibility are left to the closing `refresh`. An opener passed in is kept as a pointer
// and used on later clicks, so it must outlive the block; null selects the shared desktop one.
VornCreditsAuthBlock::VornCreditsAuthBlock(VornCreditsCardSource& source, QColor accentColor, VornLanguage language,
                                           VornURLOpener* opener, QWidget* parent)
    : QWidget(parent), m_source(source), m_accent(std::move(accentColor)), m_language(language),
      m_opener(opener != nullptr ? opener : &desktopBrowserForSignIn())
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_switchToggle = signInDisclosure("switchAccount", 6, m_switchChevron, m_switchText, 11, 10);
    // Toggles change only `m_state` and then call `refresh`, so what is open is held in one place
    // and not read back from widget visibility.
    connect(m_switchToggle, &VornAIClickableBox::clicked, this, [this] {
        m_state.showReconnectOptions = !m_state.showReconnectOptions;
        refresh();
    });
    layout->addWidget(m_switchToggle);

    m_controls = new QWidget;
    auto* controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    layout->addWidget(m_controls);

    QHBoxLayout* browserRow = nullptr;
    QWidget* browserHolder = signInRow(browserRow, 0);
    m_browser = new VornCreditsBrowserButton;
    m_browser->setObjectName(QStringLiteral("browserSignIn"));
    m_browser->setAutoDefault(false);
    // Only starts the sign-in; the spinner and progress row appear when `refresh` next reads a
    // snapshot that calls for them.
    connect(m_browser, &QPushButton::clicked, this, [this] { m_source.startOneClickSignIn(); });
    browserRow->addWidget(m_browser);
    browserRow->addStretch(1);
    controls->addWidget(browserHolder);

    QHBoxLayout* progress = nullptr;
    m_progressRow = signInRow(progress, 8);
    m_progressRow->setObjectName(QStringLiteral("progressRow"));
    progress->addWidget(new VornMiniSpinner, 0, Qt::AlignVCenter);
    m_progressText = label(QString(), 11, QFont::Normal, VornGlassTokens::textSecondary());
    m_progressText->setObjectName(QStringLiteral("progressText"));
    m_progressText->setWordWrap(true);
    progress->addWidget(m_progressText, 1);
    m_openBrowser = signInGlassButton("openBrowser");
    connect(m_openBrowser, &QPushButton::clicked, this, [this] {
        // Uses the address from the last `refresh`. The button is hidden when there is none, and
        // the check also keeps an empty optional from being dereferenced.
        if (m_shown.openBrowserURL)
            (void)m_opener->open(*m_shown.openBrowserURL);
    });
    progress->addWidget(m_openBrowser);
    m_cancel = signInGlassButton("cancelSignIn");
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_source.cancelPendingSignIn(); });
    progress->addWidget(m_cancel);
    controls->addWidget(m_progressRow);

    QHBoxLayout* code = nullptr;
    m_codeRow = signInRow(code, 8);
    m_codeRow->setObjectName(QStringLiteral("deviceCodeRow"));
    m_code = new QLabel;
    m_code->setObjectName(QStringLiteral("deviceCode"));
    // The code comes from the source, so it is shown literally and never parsed as rich text.
    m_code->setTextFormat(Qt::PlainText);
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono(QStringLiteral("monospace"));
    // Lets Qt choose another fixed-width font where no family has the requested name.
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(14);
    mono.setBold(true);
    m_code->setFont(mono);
    m_code->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 5px 10px;")
                              .arg(css(m_accent), css(VornGlassTokens::surface2())));
    code->addWidget(m_code);
    m_copy = signInGlassButton("copyCode");
    connect(m_copy, &QPushButton::clicked, this, &VornCreditsAuthBlock::copyCode);
    code->addWidget(m_copy);
    m_openCode = signInGlassButton("openCodePage");
    connect(m_openCode, &QPushButton::clicked, this, [this] {
        if (m_shown.deviceCodePage)
            (void)m_opener->open(*m_shown.deviceCodePage);
    });
    code->addWidget(m_openCode);
    code->addStretch(1);
    controls->addWidget(m_codeRow);

    m_otherToggle = signInDisclosure("otherOptions", 5, m_otherChevron, m_otherText, 11, 9);
    connect(m_otherToggle, &VornAIClickableBox::clicked, this, [this] {
        m_state.showOtherOptions = !m_state.showOtherOptions;
        refresh();
    });
    controls->addWidget(m_otherToggle);

    m_options = new QWidget;
    m_options->setObjectName(QStringLiteral("otherOptionsPanel"));
    auto* options = new VornAIFlowLayout(7, 7, m_options);
    options->setContentsMargins(0, 0, 0, 0);
    m_deviceCode = signInGlassButton("deviceSignIn");
    m_deviceCode->setIcon(VornSymbolIcon::icon(QStringLiteral("qrcode"), VornGlassTokens::textPrimary()));
    connect(m_deviceCode, &QPushButton::clicked, this, [this] { m_source.startDeviceSignIn(); });
    options->addWidget(m_deviceCode);
    m_connectionCode = signInGlassButton("connectionCode");
    m_connectionCode->setIcon(VornSymbolIcon::icon(QStringLiteral("key.fill"), VornGlassTokens::textPrimary()));
    connect(m_connectionCode, &QPushButton::clicked, this, [this] {
        m_state.showManualToken = !m_state.showManualToken;
        // The row is hidden until `refresh` has seen the new flag, so this runs before the field
        // is given focus. Closing the row leaves focus alone.
        refresh();
        if (m_state.showManualToken)
            m_tokenField->setFocus(Qt::OtherFocusReason);
    });
    options->addWidget(m_connectionCode);
    controls->addWidget(m_options);

    QHBoxLayout* token = nullptr;
    m_tokenRow = signInRow(token, 6);
    m_tokenRow->setObjectName(QStringLiteral("connectionCodeRow"));
    m_tokenField = new QLineEdit;
    m_tokenField->setObjectName(QStringLiteral("connectionCodeField"));
    m_tokenField->setEchoMode(QLineEdit::Password);
    vornGlassInputField(m_tokenField, 8, 8, 6);
    VornAISettingsStyle::fitFieldText(m_tokenField);
    m_tokenField->setMinimumWidth(80);
    // `textEdited` fires for the user's edits but not for `setText`, unlike `textChanged`. Each
    // edit updates the state and the Save button alone, which avoids a full `refresh` writing to
    // the field during typing.
    connect(m_tokenField, &QLineEdit::textEdited, this, [this] {
        m_state.manualTokenInput = VornSecretField::read(*m_tokenField);
        m_saveToken->setEnabled(m_state.canSaveManualToken());
    });
    token->addWidget(m_tokenField, 1);
    m_saveToken = new VornPrimaryButton;
    m_saveToken->setObjectName(QStringLiteral("saveConnectionCode"));
    VornAISettingsStyle::fitControlText(m_saveToken, QFont::DemiBold);
    // Return in the field must not save.
    m_saveToken->setAutoDefault(false);
    connect(m_saveToken, &QPushButton::clicked, this, &VornCreditsAuthBlock::saveToken);
    token->addWidget(m_saveToken);
    controls->addWidget(m_tokenRow);

    // Has to stay last, because it uses the widgets created above without null checks.
    refresh();
}

QString VornCreditsAuthBlock::t(std::string_view en, std::string_view tr) const
{
    return qs(vornText(en, tr, m_language));
}

// An unchanged language returns early; otherwise `refresh` sets every text again, as no translated
// text is stored elsewhere.
void VornCreditsAuthBlock::setLanguage(VornLanguage language)
{
    if (language == m_language)
        return;
    m_language = language;
    refresh();
}

void VornCreditsAuthBlock::copyCode()
{
    // With no code on display there is nothing to copy, and the clipboard keeps what it had.
    if (m_shown.deviceCode.empty())
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(qs(m_shown.deviceCode));
    }
    // Makes the following `refresh` label the button as copied.
    m_state.copiedCode = true;
    refresh();
}

void VornCreditsAuthBlock::saveToken()
{
    // Repeats the rule that enables the button, so a direct call with input that cannot be saved
    // does nothing.
    if (!m_state.canSaveManualToken())
        return;
    // The answer may come from the account's worker thread and after this block is gone.
    QPointer<VornCreditsAuthBlock> self(this);
    m_source.saveManualToken(m_state.manualTokenInput.copy(), [self](bool signedIn) {
        vornPostToApplication([self, signedIn] {
            // The check belongs inside the posted call. Made earlier, on a worker thread, it could
            // pass and the block could still be destroyed before the widgets were touched.
            if (!self)
                return;
            // The state takes in the result first, so the `refresh` after it shows the outcome.
            self->m_state.finishManualSave(signedIn);
            self->refresh();
        });
    });
}

// Brings every widget in line with the state, the snapshot and the language. It can be called at
// any time after construction, since it sets values outright and does not depend on what was shown
// before.
void VornCreditsAuthBlock::refresh()
{
    // One snapshot serves the whole pass, so the rows cannot disagree with each other, and the
    // result is kept for the click handlers.
    m_shown = m_state.layout(m_source.snapshot());

    m_switchToggle->setVisible(m_shown.showsSwitchAccountToggle);
    m_switchChevron->setPixmap(signInChevron(m_state.showReconnectOptions, 10, VornGlassTokens::textSecondary()));
    m_switchText->setText(t("Switch Account", "Hesap Değiştir"));
    m_switchToggle->setAccessibleName(m_switchText->text());
    // Hides or shows everything below the switch toggle at once; the rows inside keep their own
    // visibility settings.
    m_controls->setVisible(m_shown.showsControls);

    setButtonText(m_browser, t("Sign In via Browser ↗", "Tarayıcı Üzerinden Giriş Yap ↗"));
    // Calls `setBusy` only on a change, so repeated refreshes during a sign-in do not rebuild the
    // icon each time.
    if (m_browser->isBusy() != m_shown.browserButtonSpins)
        m_browser->setBusy(m_shown.browserButtonSpins);
    m_browser->setEnabled(m_shown.browserButtonEnabled);

    m_progressRow->setVisible(m_shown.showsProgressRow);
    m_progressText->setText(m_shown.progressIsDeviceWait
                                ? t("Waiting for device approval in browser…", "Tarayıcıda cihaz onayı bekleniyor…")
                                : t("Complete sign-in in your browser…", "Tarayıcıda oturum açmayı tamamlayın…"));
    setButtonText(m_openBrowser, t("Open Browser ↗", "Tarayıcıda Aç ↗"));
    // Visibility follows the same optional that the click handler opens, so the button is on offer
    // only while there is an address.
    m_openBrowser->setVisible(m_shown.openBrowserURL.has_value());
    setButtonText(m_cancel, t("Cancel", "İptal"));

    m_codeRow->setVisible(m_shown.showsDeviceCodeRow);
    m_code->setText(qs(m_shown.deviceCode));
    m_code->setAccessibleName(t("Device code", "Cihaz kodu"));
    setButtonText(m_copy, m_state.copiedCode ? t("Copied", "Kopyalandı") : t("Copy", "Kopyala"));
    setButtonText(m_openCode, t("Open ↗", "Aç ↗"));
    m_openCode->setVisible(m_shown.deviceCodePage.has_value());

    m_otherChevron->setPixmap(signInChevron(m_state.showOtherOptions, 9, VornGlassTokens::textMuted()));
    m_otherText->setText(t("Other sign-in options (Device Code, Connection Code)",
                           "Diğer giriş yöntemleri (Cihaz Kodu, Bağlantı Kodu)"));
    m_otherToggle->setAccessibleName(m_otherText->text());
    m_options->setVisible(m_state.showOtherOptions);
    setButtonText(m_deviceCode, t("Device Code", "Cihaz Koduyla Bağlan"));
    m_deviceCode->setEnabled(m_shown.deviceButtonEnabled);
    setButtonText(m_connectionCode, t("Connection Code", "Bağlantı Kodu Gir"));
    m_connectionCode->setActive(m_state.showManualToken);

    // Needs both flags. Closing the other options hides this row but leaves `showManualToken` set,
    // so opening them again brings the row back as it was.
    m_tokenRow->setVisible(m_state.showOtherOptions && m_state.showManualToken);
    // Writes the input held in `m_state` to the field, so the state and not the widget decides
    // what it contains after a refresh.
    VornSecretField::show(*m_tokenField, m_state.manualTokenInput);
    // Taking the host from the gateway's constant keeps the hint in both languages in step with
    // it.
    const std::string host(VornAICreditsGateway::portalHost);
    m_tokenField->setPlaceholderText(t("Paste " + host + " connection code (vrn_…)…",
                                       host + " bağlantı kodunu yapıştırın (vrn_…)…"));
    m_tokenField->setAccessibleName(t("Connection code", "Bağlantı kodu"));
    setButtonText(m_saveToken, t("Save", "Kaydet"));
    m_saveToken->setEnabled(m_state.canSaveManualToken());
    // Rows may have appeared, vanished or wrapped differently, so the parent layout is told to ask
    // for the size again.
    updateGeometry();
}
