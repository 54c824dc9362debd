#include "kelo/app/views/browse/DetailTOTPLiveCard.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/app/views/browse/VaultBrowseText.h"
#include "kelo/core/crypto/OTPEngine.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/localization/VornText.h"

namespace {

// The code beside its countdown ring; warning-coloured in the last five seconds.
class DetailTOTPRing final : public QWidget {
public:
    using QWidget::QWidget;

    void setSnapshot(const OTPCodeSnapshot& snapshot)
    {
        m_snapshot = snapshot;
        updateGeometry();
        update();
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetricsF metrics(codeFont());
        const double width = ringSide + spacing + metrics.horizontalAdvance(VaultBrowseLook::qt(m_snapshot.formattedCode()));
        return {static_cast<int>(std::ceil(width)) + 2, static_cast<int>(std::ceil(std::max(ringSide, metrics.height())))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const bool urgent = m_snapshot.remainingSeconds <= 5;
        const QColor tone = urgent ? VornGlassTokens::warning() : VaultBrowseLook::accent();
        const QRectF ring(1.5, height() / 2.0 - ringSide / 2 + 1.5, ringSide - 3, ringSide - 3);
        painter.setPen(QPen(VornGlassTokens::surface3(), 3));
        painter.drawEllipse(ring);
        QPen arc(tone, 3);
        arc.setCapStyle(Qt::RoundCap);
        painter.setPen(arc);
        painter.drawArc(ring, 90 * 16,
                        -static_cast<int>(std::lround(std::clamp(m_snapshot.progress, 0.0, 1.0) * 360 * 16)));
        painter.setFont(VaultBrowseLook::font(10, QFont::Bold, true));
        painter.setPen(urgent ? VornGlassTokens::warning() : VornGlassTokens::textPrimary());
        painter.drawText(ring, Qt::AlignCenter, QString::number(m_snapshot.remainingSeconds));
        painter.setFont(codeFont());
        painter.setPen(urgent ? VornGlassTokens::warning() : QColor(Qt::white));
        painter.drawText(QRectF(ringSide + spacing, 0, width() - ringSide - spacing, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, VaultBrowseLook::qt(m_snapshot.formattedCode()));
    }

private:
    static constexpr double ringSide = 30;
    static constexpr double spacing = 8;
    [[nodiscard]] static QFont codeFont() { return VaultBrowseLook::font(22, QFont::Bold, true); }

    OTPCodeSnapshot m_snapshot;
};

} // namespace

DetailTOTPLiveCard::DetailTOTPLiveCard(VaultItem item, VornLanguage language, const VornClock& clock,
                                       std::function<void()> onShowQR, std::function<void()> onCopyCode,
                                       QWidget* parent)
    : VornGlassCard(16, 14, parent)
    , m_item(std::move(item))
    , m_language(language)
    , m_clock(clock)
{
    setAccessibleName(QStringLiteral("Live TOTP"));
    auto* row = new QHBoxLayout();
    row->setSpacing(14);
    contentLayout()->addLayout(row);

    auto* column = new QVBoxLayout();
    column->setSpacing(6);
    row->addLayout(column, 1);
    column->addWidget(new VaultBrowseLook::SymbolLabel(
        "clock.badge.checkmark.fill",
        VaultBrowseLook::qt(vornText("Live 2FA / TOTP Authenticator", "Canlı 2FA / TOTP Doğrulayıcı", language)),
        VaultBrowseLook::caption, QFont::DemiBold, VaultBrowseLook::accent(), this));
    m_ring = new DetailTOTPRing(this);
    column->addWidget(m_ring, 0, Qt::AlignLeft);
    m_status = VaultBrowseLook::label(QString(), VaultBrowseLook::caption2, QFont::Normal, VornGlassTokens::textMuted(),
                                      true, this);
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    row->addLayout(buttons);
    auto* showQR = new VaultBrowseLook::GlassButton("qrcode", VaultBrowseLook::qt(vornText("Show QR", "QR Göster", language)),
                                                    false, this);
    showQR->setObjectName(QStringLiteral("qr-totp"));
    connect(showQR, &QPushButton::clicked, this, [onShowQR = std::move(onShowQR)] {
        if (onShowQR) {
            onShowQR();
        }
    });
    buttons->addWidget(showQR);
    m_showQR = showQR;
    auto* copy = new VaultBrowseLook::PrimaryButton(
        "doc.on.doc.fill", VaultBrowseLook::qt(vornText("Copy Code", "Kodu Kopyala", language)), this);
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
    tick();
}

void DetailTOTPLiveCard::tick()
{
    // Nothing is kept between ticks: the stored seed is parsed again every time.
    m_snapshot = OTPEngine::snapshot(m_item.totpURI, m_clock.now());
    if (!m_snapshot) {
        setVisible(false);
        return;
    }
    static_cast<DetailTOTPRing*>(m_ring)->setSnapshot(*m_snapshot);
    m_status->setText(VaultBrowseLook::qt(VaultBrowseText::totpStatusLine(*m_snapshot, m_language)));
    if (isHidden() && parentWidget() != nullptr) {
        setVisible(true);
    }
}

QString DetailTOTPLiveCard::statusText() const { return m_status->text(); }
