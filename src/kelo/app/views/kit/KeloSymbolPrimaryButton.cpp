/*
 * Adds a symbol and a busy arc to the primary button. setBusy() starts or stops a timer whose
 * ticks advance m_step, and each repaint passes that step to KeloSymbolLabel. The symbol stays
 * stored meanwhile and shows again afterwards.
 */
#include "kelo/app/views/kit/KeloSymbolPrimaryButton.h"

#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/app/views/kit/KeloSymbolLabel.h"

namespace {

// With 12 steps, a full turn takes 960 ms.
constexpr int spinnerIntervalMs = 80;

} // namespace

KeloSymbolPrimaryButton::KeloSymbolPrimaryButton(const QString& symbol, const QString& text, QWidget* parent)
    : VornPrimaryButton(text, parent)
    , m_symbol(symbol)
{
    setAccessibleName(text);
    setFont(KeloStudioStyle::font(fontPointSize, QFont::DemiBold));
    m_spinner.setInterval(spinnerIntervalMs);
    QObject::connect(&m_spinner, &QTimer::timeout, this, [this] {
        // Wraps from 11 to 0, where the arc is back at its starting angle.
        m_step = (m_step + 1) % KeloSymbolLabel::spinnerSteps;
        update();
    });
}

void KeloSymbolPrimaryButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void KeloSymbolPrimaryButton::setBusy(bool busy)
{
    // Starting a running QTimer restarts its interval, so repeated calls with true could hold up
    // the arc.
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    if (busy) {
        m_spinner.start();
    } else {
        m_spinner.stop();
    }
    update();
}

double KeloSymbolPrimaryButton::labelWidth() const
{
    return KeloSymbolLabel::width(m_symbol, text(), font());
}

void KeloSymbolPrimaryButton::paintLabel(QPainter& painter, const QRectF& rect, const QColor& ink) const
{
    KeloSymbolLabel::paint(painter, rect, m_symbol, text(), font(), ink, m_busy, m_step);
}
