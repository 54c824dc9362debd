#pragma once

#include <QColor>

#include "vornkit/desktop/emblems/VornFlatPaint.h"

// The colours one emblem is drawn with, and the named paint roles every drawing takes its paints from. In the
// white-glass tone (monochrome white) light details are cut out of the glyph; in a flat tone they are painted in
// a pale grey-white instead.
class VornEmblemTone {
public:
    VornEmblemTone(QColor primaryColor, QColor accentColor, bool isWhiteGlass)
        : m_primary(primaryColor), m_accent(accentColor), m_isWhiteGlass(isWhiteGlass)
    {
    }

    // White at 0.98 with a white accent at 0.72; the tone of every rendered emblem image.
    [[nodiscard]] static const VornEmblemTone& whiteGlass();
    [[nodiscard]] static VornEmblemTone flatLight(QColor primary, QColor accent) { return {primary, accent, false}; }

    [[nodiscard]] const QColor& primaryColor() const noexcept { return m_primary; }
    [[nodiscard]] const QColor& accentColor() const noexcept { return m_accent; }
    [[nodiscard]] bool isWhiteGlass() const noexcept { return m_isWhiteGlass; }

    [[nodiscard]] VornFlatPaint primary() const { return VornFlatPaint::solid(m_primary); }
    [[nodiscard]] VornFlatPaint accent() const { return VornFlatPaint::solid(m_accent); }
    [[nodiscard]] VornFlatPaint mid() const { return primaryAlpha(0.46); }
    [[nodiscard]] VornFlatPaint soft() const { return primaryAlpha(m_isWhiteGlass ? 0.16 : 0.11); }
    [[nodiscard]] VornFlatPaint stroke() const { return primaryAlpha(m_isWhiteGlass ? 0.42 : 0.28); }
    // The alpha replaces the colour's own; it is not multiplied.
    [[nodiscard]] VornFlatPaint primaryAlpha(double alpha) const;
    [[nodiscard]] VornFlatPaint accentAlpha(double alpha) const;
    // A small mark on a primary shape: erased to 14 % of what lies beneath in white glass, the accent otherwise.
    [[nodiscard]] VornFlatPaint onPrimaryAccent() const;
    // A hole or fine detail graded by `alpha`: in white glass an erasure of alpha x 1.15 held within 0.55 to 1,
    // otherwise the pale colour 238/241/247 at that alpha.
    [[nodiscard]] VornFlatPaint cutout(double alpha) const;

    static constexpr double whiteGlassCutoutGain = 1.15;
    static constexpr double whiteGlassCutoutFloor = 0.55;
    static constexpr double onPrimaryAccentStrength = 0.86;

    [[nodiscard]] static QColor paleColor(double alpha);

private:
    QColor m_primary;
    QColor m_accent;
    bool m_isWhiteGlass;
};
