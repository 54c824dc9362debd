/*
 * Shows a secret's environment as a small capsule sized exactly to its tag. The stored environment
 * is the one source for the text, the colour and the size hint, which are worked out anew on each
 * call. Changing it therefore only has to refresh the accessible name, the layout and the picture.
 */
#include "kelo/app/views/kit/EnvironmentBadgePill.h"

#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "kelo/app/views/kit/KeloPalette.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassPainting.h"

EnvironmentBadgePill::EnvironmentBadgePill(SecretEnvironment environment, QWidget* parent)
    : QWidget(parent)
    , m_environment(environment)
{
    setFont(KeloStudioStyle::font(fontPointSize, QFont::Bold, true));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(labelText());
}

void EnvironmentBadgePill::setEnvironment(SecretEnvironment environment)
{
    m_environment = environment;
    setAccessibleName(labelText());
    // The size policy is fixed, so the layout must ask for the new hint, or a longer tag would be
    // drawn in the old width.
    updateGeometry();
    update();
}

QString EnvironmentBadgePill::labelText() const
{
    const std::string_view tag = SecretEnvironments::shortTag(m_environment);
    // A string_view need not end in a null character, so its length is passed along.
    return QString::fromUtf8(tag.data(), static_cast<qsizetype>(tag.size()));
}

QColor EnvironmentBadgePill::colour() const
{
    return KeloPalette::color(m_environment);
}

QSize EnvironmentBadgePill::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up so the text is never short of room: a 30.2 px tag plus 12 px of padding gives 43.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(labelText()) + 2 * horizontalPadding)),
            static_cast<int>(std::ceil(metrics.height() + 2 * verticalPadding))};
}

void EnvironmentBadgePill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor c = colour();
    const QRectF bounds(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(KeloStudioStyle::withOpacity(c, 0.16));
    painter.drawPath(VornGlassPainting::capsule(bounds));
    constexpr double hairline = 0.75;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(KeloStudioStyle::withOpacity(c, 0.35), hairline));
    // Inset by half the pen, 0.375 px, which keeps the whole hairline inside the widget.
    painter.drawPath(VornGlassPainting::capsule(bounds.adjusted(hairline / 2, hairline / 2, -hairline / 2,
                                                                -hairline / 2)));
    painter.setFont(font());
    painter.setPen(c);
    painter.drawText(bounds, Qt::AlignCenter, labelText());
}
