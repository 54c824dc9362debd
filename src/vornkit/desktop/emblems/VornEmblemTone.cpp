/*
 * Derives the paints of an emblem from its two colours and the white-glass flag, which decides
 * whether light details erase or are painted. The white-glass tone is one shared constant, built
 * on first use.
 */
#include "vornkit/desktop/emblems/VornEmblemTone.h"

#include <algorithm>
#include <cmath>

namespace {

QColor withAlpha(QColor color, double alpha)
{
    // An invalid colour or a non-finite alpha leaves the colour unchanged.
    if (!color.isValid() || !std::isfinite(alpha)) {
        return color;
    }
    color.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

} // namespace

const VornEmblemTone& VornEmblemTone::whiteGlass()
{
    static const VornEmblemTone tone(QColor::fromRgbF(1, 1, 1, 0.98F), QColor::fromRgbF(1, 1, 1, 0.72F), true);
    return tone;
}

VornFlatPaint VornEmblemTone::primaryAlpha(double alpha) const
{
    return VornFlatPaint::solid(withAlpha(m_primary, alpha));
}

VornFlatPaint VornEmblemTone::accentAlpha(double alpha) const
{
    return VornFlatPaint::solid(withAlpha(m_accent, alpha));
}

VornFlatPaint VornEmblemTone::onPrimaryAccent() const
{
    return m_isWhiteGlass ? VornFlatPaint::cutout(onPrimaryAccentStrength) : accent();
}

VornFlatPaint VornEmblemTone::cutout(double alpha) const
{
    if (m_isWhiteGlass) {
        // Alpha 0.4 gives 0.46, raised to 0.55; 0.7 gives 0.805; 0.9 gives 1.035, cut to 1.
        return VornFlatPaint::cutout(std::clamp(alpha * whiteGlassCutoutGain, whiteGlassCutoutFloor, 1.0));
    }
    return VornFlatPaint::solid(paleColor(alpha));
}

QColor VornEmblemTone::paleColor(double alpha)
{
    return withAlpha(QColor::fromRgbF(238.0F / 255, 241.0F / 255, 247.0F / 255), alpha);
}
