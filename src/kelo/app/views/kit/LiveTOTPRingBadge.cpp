/*
 * Measures and paints one code snapshot next to a ring that shows how much of its period is left.
 * The widget has no timer: its owner pushes each new state in through setSnapshot(), which
 * repaints and, if needed, asks for a new layout. sizeHint() and paintEvent() share the same font,
 * padding and diameter helpers, so a change to one of those moves the measured and the painted
 * geometry together.
 */
#include "kelo/app/views/kit/LiveTOTPRingBadge.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "kelo/app/views/kit/KeloPalette.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"

LiveTOTPRingBadge::LiveTOTPRingBadge(OTPCodeSnapshot snapshot, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_snapshot(std::move(snapshot))
    , m_compact(compact)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LiveTOTPRingBadge::setSnapshot(OTPCodeSnapshot snapshot)
{
    // A new code of the same length only repaints; another length also asks the layout for a new
    // size. The lengths are compared before the move below, after which `snapshot` can no longer
    // be relied on for its text.
    const bool resized = snapshot.formattedCode().size() != m_snapshot.formattedCode().size();
    m_snapshot = std::move(snapshot);
    if (resized) {
        updateGeometry();
    }
    update();
}

QColor LiveTOTPRingBadge::ringColour() const
{
    return isWarning() ? VornGlassTokens::warning() : KeloPalette::accent();
}

QColor LiveTOTPRingBadge::codeColour() const
{
    return isWarning() ? VornGlassTokens::warning() : QColor(Qt::white);
}

QColor LiveTOTPRingBadge::secondsColour() const
{
    return isWarning() ? VornGlassTokens::warning() : VornGlassTokens::textPrimary();
}

QFont LiveTOTPRingBadge::codeFont() const
{
    QFont font = KeloStudioStyle::font(codePointSize(), QFont::Bold, true);
    font.setStyleHint(QFont::Monospace);
    return font;
}

QSize LiveTOTPRingBadge::sizeHint() const
{
    const QFontMetricsF metrics(codeFont());
    const QString code = QString::fromStdString(m_snapshot.formattedCode());
    // Without the code's own width this is 2 × 7 + 14 + 5 = 33 when compact and 0 + 30 + 8 = 38
    // otherwise. The sums are rounded up at the end, so a fraction of a point never cuts the text.
    const double width = 2 * horizontalPadding() + ringDiameter() + spacing() + metrics.horizontalAdvance(code);
    const double height = 2 * verticalPadding() + std::max(ringDiameter(), metrics.height());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void LiveTOTPRingBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(rect());
    if (m_compact) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(KeloStudioStyle::withOpacity(KeloPalette::accent(), 0.14));
        painter.drawPath(VornGlassPainting::capsule(bounds));
    }

    // The stroke stays inside the ring's frame.
    const double diameter = ringDiameter();
    const double line = ringLineWidth();
    const QRectF frame(horizontalPadding(), bounds.center().y() - diameter / 2, diameter, diameter);
    // A pen straddles its path, so the path moves in by half the line on each side: a 30-point
    // frame with a 3-point line gives a 27-point circle whose stroke just touches the frame.
    const QRectF ring = frame.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(VornGlassTokens::surface3(), line, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);
    // Clamped so the arc is never more than one turn: 0.25 becomes a span of -1440 (a quarter,
    // clockwise), and 1.2 is held at -5760, the full circle.
    const double progress = std::clamp(m_snapshot.progress, 0.0, 1.0);
    if (progress > 0) {
        painter.setPen(QPen(ringColour(), line, Qt::SolidLine, Qt::RoundCap));
        // Qt counts sixteenths of a degree counter-clockwise from three o'clock: start at twelve, run clockwise.
        painter.drawArc(ring, 90 * 16, -static_cast<int>(std::lround(progress * 360 * 16)));
    }
    if (showsSeconds()) {
        QFont secondsFont = KeloStudioStyle::font(10, QFont::Bold, true);
        painter.setFont(secondsFont);
        painter.setPen(secondsColour());
        painter.drawText(frame, Qt::AlignCenter, QString::number(m_snapshot.remainingSeconds));
    }

    painter.setFont(codeFont());
    painter.setPen(codeColour());
    // The text starts at 7 + 14 + 5 = 26 when compact and at 30 + 8 = 38 otherwise. A widget
    // narrower than that gets a text width of 0 instead of a negative one.
    const double codeLeft = frame.right() + spacing();
    painter.drawText(QRectF(codeLeft, 0, std::max(0.0, bounds.width() - codeLeft - horizontalPadding()),
                            bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(m_snapshot.formattedCode()));
}
