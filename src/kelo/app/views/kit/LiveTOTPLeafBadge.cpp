/*
 * Keeps a ring badge in step with a clock. The constructor, the timer and setTotpURI() all go
 * through tick(), which turns the stored URI and the clock's time into an optional snapshot and
 * sets the ring's content and visibility from it.
 */
#include "kelo/app/views/kit/LiveTOTPLeafBadge.h"

#include <QHBoxLayout>

#include "kelo/app/views/kit/LiveTOTPRingBadge.h"
#include "kelo/core/crypto/OTPEngine.h"
#include "vornkit/core/VornClock.h"

LiveTOTPLeafBadge::LiveTOTPLeafBadge(std::string totpURI, bool compact, const VornClock& clock, QWidget* parent)
    : QWidget(parent)
    , m_totpURI(std::move(totpURI))
    , m_clock(clock)
    , m_ring(new LiveTOTPRingBadge({}, compact, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_ring);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_timer.setInterval(tickInterval);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_timer.start();
    // The timer first fires after a full interval; without this call the badge would stand on its
    // empty snapshot for a second.
    tick();
}

void LiveTOTPLeafBadge::setTotpURI(std::string totpURI)
{
    m_totpURI = std::move(totpURI);
    tick();
}

void LiveTOTPLeafBadge::tick()
{
    m_snapshot = OTPEngine::snapshot(m_totpURI, m_clock.now());
    if (m_snapshot) {
        m_ring->setSnapshot(*m_snapshot);
    }
    // The ring keeps its last snapshot when there is no new one, so hiding it is what takes an old
    // code off the screen.
    m_ring->setVisible(m_snapshot.has_value());
    updateGeometry();
}
