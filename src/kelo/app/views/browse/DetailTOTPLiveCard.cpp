/*
 * Builds the card once in the constructor and then lets a repeating timer drive it through tick(),
 * which is the one place where the snapshot, the ring, the status line and the card's visibility
 * change. The two buttons only forward clicks to the callbacks given at construction. Since the
 * time comes from the clock and not from counting ticks, a late timer event delays the display but
 * does not shift the code.
 */
#include "kelo/app/views/browse/DetailTOTPLiveCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/app/views/browse/VaultBrowseLookAdaptiveRow.h"
#include "kelo/app/views/browse/VaultBrowseLookGlassButton.h"
#include "kelo/app/views/browse/VaultBrowseLookPrimaryButton.h"
#include "kelo/app/views/browse/VaultBrowseLookSymbolLabel.h"
#include "kelo/app/views/browse/VaultBrowseText.h"
#include "kelo/app/views/kit/LiveTOTPRingBadge.h"
#include "kelo/core/crypto/OTPEngine.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/language/VornText.h"

// The item is held by value but the clock only by reference, so the clock must outlive the card:
// every tick reads it.
DetailTOTPLiveCard::DetailTOTPLiveCard(VaultItem item, VornLanguage language, const VornClock& clock,
                                       std::function<void()> onShowQR, std::function<void()> onCopyCode,
                                       QWidget* parent)
    : VornGlassCard(16, 14, parent)
    , m_item(std::move(item))
    , m_language(language)
    , m_clock(clock)
{
    setAccessibleName(VaultBrowseLook::qt(vornText("Live TOTP", "Canlı TOTP", language)));
    auto* code = new QWidget(this);
    auto* column = new QVBoxLayout(code);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new VaultBrowseLook::SymbolLabel(
        "clock.badge.checkmark.fill",
        VaultBrowseLook::qt(vornText("Live 2FA / TOTP Authenticator", "Canlı 2FA / TOTP Doğrulayıcı", language)),
        VaultBrowseLook::caption, QFont::DemiBold, VaultBrowseLook::accent(), this));
    // An empty snapshot stands in until the tick() at the end of the constructor supplies a real
    // one.
    m_ring = new LiveTOTPRingBadge(OTPCodeSnapshot{}, false, this);
    column->addWidget(m_ring, 0, Qt::AlignLeft);
    m_status = VaultBrowseLook::label(QString(), VaultBrowseLook::caption2, QFont::Normal, VornGlassTokens::textMuted(),
                                      true, this);
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    auto* actions = new QWidget(this);
    auto* buttons = new QHBoxLayout(actions);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    contentLayout()->addWidget(new VaultBrowseLook::AdaptiveRow(code, actions, 14, this));
    auto* showQR = new VaultBrowseLook::GlassButton("qrcode", VaultBrowseLook::qt(vornText("Show QR", "QR Göster", language)),
                                                    false, this);
    showQR->setObjectName(QStringLiteral("qr-totp"));
    connect(showQR, &QPushButton::clicked, this, [onShowQR = std::move(onShowQR)] {
        // Calling an empty std::function throws std::bad_function_call, so a card built without
        // this callback has a button that does nothing.
        if (onShowQR) {
            onShowQR();
        }
    });
    buttons->addWidget(showQR);
    m_showQR = showQR;
    auto* copy = new VaultBrowseLook::PrimaryButton(
        "doc.on.doc.fill", VaultBrowseLook::qt(vornText("Copy Code", "Kodu Kopyala", language)), this);
    // The callback gets no argument, so the code on display is not handed to it.
    connect(copy, &QPushButton::clicked, this, [onCopyCode = std::move(onCopyCode)] {
        if (onCopyCode) {
            onCopyCode();
        }
    });
    buttons->addWidget(copy);
    m_copy = copy;

    m_timer = new QTimer(this);
    m_timer->setInterval(tickMilliseconds);
    connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_timer->start();
    // Fills the card at once instead of after the first interval. It has to come after m_ring and
    // m_status are created, because tick() dereferences both.
    tick();
}

void DetailTOTPLiveCard::tick()
{
    // Nothing is kept between ticks: the stored seed is parsed again every time.
    m_snapshot = OTPEngine::snapshot(m_item.totpURI, m_clock.now());
    // The timer keeps running while the card is hidden, which is how a later tick can bring it
    // back. The ring and the status label keep their last content meanwhile, so statusText() may
    // still return an old line while snapshot() is empty.
    if (!m_snapshot) {
        setVisible(false);
        return;
    }
    m_ring->setSnapshot(*m_snapshot);
    m_status->setText(VaultBrowseLook::qt(VaultBrowseText::totpStatusLine(*m_snapshot, m_language)));
    // Showing a widget without a parent would open it as a window of its own, so a parentless card
    // is left for its owner to show.
    if (isHidden() && parentWidget() != nullptr) {
        setVisible(true);
    }
}

QString DetailTOTPLiveCard::statusText() const { return m_status->text(); }
