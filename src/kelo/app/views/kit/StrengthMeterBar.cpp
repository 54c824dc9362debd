/*
 * Paints a strength result as a line of text over a filled bar. Two values are kept apart:
 * m_result holds the current result and drives the texts and the colour at once, while
 * m_shownScore drives only the fill and may trail behind during an animation. setResult() updates
 * both and decides between easing and jumping; the animation then writes m_shownScore step by step
 * and repaints. The accessible name is built from the same texts and has to be set again whenever
 * the result or the language changes.
 */
#include "kelo/app/views/kit/StrengthMeterBar.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "kelo/app/views/kit/KeloPalette.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"

// The shown score starts at the result's own, so the first paint does not ease. It is read from
// m_result, as the parameter has been moved from by then; this relies on m_result being declared
// before m_shownScore.
StrengthMeterBar::StrengthMeterBar(PasswordStrengthResult result, VornLanguage language, QWidget* parent)
    : QWidget(parent)
    , m_result(std::move(result))
    , m_language(language)
    , m_shownScore(static_cast<double>(m_result.score))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_animation.setDuration(scoreAnimationMs);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownScore = value.toDouble();
        update();
    });
    setAccessibleName(levelText() + QStringLiteral(", ") + detailText());
}

void StrengthMeterBar::setResult(PasswordStrengthResult result, bool eased)
{
    const double target = static_cast<double>(result.score);
    m_result = std::move(result);
    setAccessibleName(levelText() + QStringLiteral(", ") + detailText());
    // A running animation would go on writing its old values into m_shownScore, over the jump
    // below.
    m_animation.stop();
    // Easing starts from what is on screen, not from the previous result: if a run from 20 to 60
    // is cut off at 40 by a score of 80, the bar goes on from 40 to 80. A hidden bar jumps
    // straight to the target.
    if (eased && isVisible() && target != m_shownScore) {
        m_animation.setStartValue(m_shownScore);
        m_animation.setEndValue(target);
        m_animation.start();
    } else {
        m_shownScore = target;
    }
    updateGeometry();
    update();
}

void StrengthMeterBar::setLanguage(VornLanguage language)
{
    m_language = language;
    setAccessibleName(levelText() + QStringLiteral(", ") + detailText());
    update();
}

QColor StrengthMeterBar::levelColour() const
{
    return KeloPalette::color(m_result.level);
}

QString StrengthMeterBar::levelText() const
{
    return KeloStudioStyle::qtext(title(m_result.level, m_language));
}

QString StrengthMeterBar::detailText() const
{
    const QString crackTime = KeloStudioStyle::text(m_result.estimatedCrackTimeEN, m_result.estimatedCrackTimeTR,
                                                    m_language);
    return QString::number(roundedEntropy(m_result.entropyBits)) + QStringLiteral(" bits · ") + crackTime;
}

double StrengthMeterBar::fillWidth(double availableWidth, std::int64_t score)
{
    // On a bar 200 wide a score of 48 gives 96, and a score of 1 gives 2, raised to 4. The result
    // can exceed a very narrow bar, so paintEvent() caps it at the width.
    return std::max(availableWidth * static_cast<double>(score) / 100.0, minimumFillWidth);
}

long long StrengthMeterBar::roundedEntropy(double bits)
{
    return std::llround(bits);
}

QFont StrengthMeterBar::levelFont() const
{
    return KeloStudioStyle::font(KeloStudioStyle::caption, QFont::DemiBold);
}

QFont StrengthMeterBar::detailFont() const
{
    return KeloStudioStyle::font(KeloStudioStyle::caption2, QFont::Normal, true);
}

double StrengthMeterBar::rowHeight() const
{
    // Both texts share one row, so the taller of the two fonts sets its height.
    return std::max(QFontMetricsF(levelFont()).height(), QFontMetricsF(detailFont()).height());
}

QSize StrengthMeterBar::sizeHint() const
{
    // The gap of 12 is 4 more than the 8 that paintEvent() keeps free, so at the hinted width the
    // detail text fits without being elided.
    const double width = QFontMetricsF(levelFont()).horizontalAdvance(levelText()) + 12 +
                         QFontMetricsF(detailFont()).horizontalAdvance(detailText());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(rowHeight() + rowSpacing + barHeight))};
}

QSize StrengthMeterBar::minimumSizeHint() const
{
    // Narrower than the texts may need: the layout can shrink the bar to 80 points, and the detail
    // text is then cut with an ellipsis.
    return {80, sizeHint().height()};
}

void StrengthMeterBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor colour = levelColour();
    const double row = rowHeight();
    const double width = this->width();

    painter.setFont(levelFont());
    painter.setPen(colour);
    const QString level = levelText();
    const double levelWidth = QFontMetricsF(levelFont()).horizontalAdvance(level);
    // drawText() clips to its rectangle; the extra point keeps rounding from shaving the last
    // letter.
    painter.drawText(QRectF(0, 0, levelWidth + 1, row), Qt::AlignLeft | Qt::AlignVCenter, level);

    painter.setFont(detailFont());
    painter.setPen(VornGlassTokens::textSecondary());
    // The level text goes first and the detail gets what is left: 300 wide with a level of 60
    // leaves 232. A level wider than the widget leaves 0, not a negative width.
    const double detailRoom = std::max(0.0, width - levelWidth - 8);
    painter.drawText(QRectF(width - detailRoom, 0, detailRoom, row), Qt::AlignRight | Qt::AlignVCenter,
                     QFontMetricsF(detailFont()).elidedText(detailText(), Qt::ElideRight, detailRoom));

    const QRectF track(0, row + rowSpacing, width, barHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(VornGlassTokens::surface2());
    painter.drawPath(VornGlassPainting::capsule(track));
    // The eased score is rounded to a whole one before it becomes a width, so 47.6 is drawn as 48.
    const double fill = std::min(width, fillWidth(width, static_cast<std::int64_t>(std::lround(m_shownScore))));
    painter.setBrush(colour);
    painter.drawPath(VornGlassPainting::capsule(QRectF(track.left(), track.top(), fill, barHeight)));
}
