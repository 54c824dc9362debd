/*
 * Builds the shared colours of the glass design and converts them for style sheets. A macro writes
 * one accessor for each colour, with the value expression as the initialiser of a static inside
 * it. The accessors return references to those statics, so callers may read them on every repaint
 * without building a colour. Translucent whites come from whiteAt, signal and accent colours from
 * vornColorFromHex.
 */
#include "vornkit/desktop/design/VornGlassTokens.h"

namespace VornGlassTokens {
namespace {

QColor whiteAt(double opacity)
{
    QColor color(Qt::white);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

} // namespace

// Function-local statics: made once, thread-safely, on first read.
#define VORN_GLASS_TOKEN(name, value)                                                                                \
    const QColor& name()                                                                                             \
    {                                                                                                                \
        static const QColor color = value;                                                                           \
        return color;                                                                                                \
    }

VORN_GLASS_TOKEN(surface1, whiteAt(0.06))
VORN_GLASS_TOKEN(surface2, whiteAt(0.10))
VORN_GLASS_TOKEN(surface3, whiteAt(0.16))
VORN_GLASS_TOKEN(borderSubtle, whiteAt(0.14))
VORN_GLASS_TOKEN(borderStrong, whiteAt(0.28))
VORN_GLASS_TOKEN(textPrimary, whiteAt(0.96))
VORN_GLASS_TOKEN(textSecondary, whiteAt(0.72))
VORN_GLASS_TOKEN(textMuted, whiteAt(0.50))
VORN_GLASS_TOKEN(success, vornColorFromHex(0x3EE6A8))
VORN_GLASS_TOKEN(warning, vornColorFromHex(0xFFB84D))
VORN_GLASS_TOKEN(danger, vornColorFromHex(0xFF647C))
VORN_GLASS_TOKEN(accentViolet, vornColorFromHex(0xA98BFF))
VORN_GLASS_TOKEN(accentCyan, vornColorFromHex(0x38E8FF))

#undef VORN_GLASS_TOKEN

QString css(const QColor& colour)
{
    // Red, green and blue are written as 0 to 255 but alpha as a fraction with three decimals:
    // surface2 becomes "rgba(255, 255, 255, 0.100)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(colour.alphaF(), 'f', 3));
}

} // namespace VornGlassTokens

QColor vornColorFromHex(std::uint32_t hex, double opacity)
{
    // Shifts one byte down and scales it to 0 to 1: for 0x3EE6A8, a shift of 16 gives 0x3E, which
    // is 62 / 255 or about 0.243.
    const auto channel = [hex](int shift) { return static_cast<float>(((hex >> shift) & 0xFFu) / 255.0); };
    // The opacity must lie between 0 and 1, the range fromRgbF accepts.
    return QColor::fromRgbF(channel(16), channel(8), channel(0), static_cast<float>(opacity));
}
