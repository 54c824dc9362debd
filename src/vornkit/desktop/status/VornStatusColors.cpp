/*
 * Maps the status widgets' colour roles and quick-action tints to concrete colours. The named
 * functions fetch a glass token, or build a fixed colour for the two that have a literal value
 * here, and role() and tint() choose among them. Nothing is cached, so each call asks again.
 */
#include "vornkit/desktop/status/VornStatusColors.h"

#include "vornkit/desktop/design/VornGlassTokens.h"

namespace VornStatusColors {

// `color` is a copy, so the caller's colour keeps its own alpha.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QColor surface1() { return VornGlassTokens::surface1(); }
QColor surface2() { return VornGlassTokens::surface2(); }
QColor surface3() { return VornGlassTokens::surface3(); }
QColor borderSubtle() { return VornGlassTokens::borderSubtle(); }
QColor borderStrong() { return VornGlassTokens::borderStrong(); }
QColor textPrimary() { return VornGlassTokens::textPrimary(); }
QColor textSecondary() { return VornGlassTokens::textSecondary(); }
QColor textMuted() { return VornGlassTokens::textMuted(); }
QColor success() { return VornGlassTokens::success(); }
QColor warning() { return VornGlassTokens::warning(); }
QColor danger() { return VornGlassTokens::danger(); }
QColor accentViolet() { return VornGlassTokens::accentViolet(); }
QColor accentCyan() { return VornGlassTokens::accentCyan(); }
QColor rose() { return vornColorFromHex(0xFF6B81); }
QColor sparseDiskTeal() { return vornColorFromHex(0x47E6C1); }

QColor role(VornStatusGeometry::Role role)
{
    using R = VornStatusGeometry::Role;
    switch (role) {
    case R::success: return success();
    case R::warning: return warning();
    case R::danger: return danger();
    case R::accentViolet: return accentViolet();
    case R::accentCyan: return accentCyan();
    case R::textMuted: return textMuted();
    case R::textSecondary: return textSecondary();
    }
    // Reached only by a value outside the enumerators, which falls back to the muted text colour.
    // With no default case, a compiler can warn when a new role is left out.
    return textMuted();
}

QColor tint(VornSuiteQuickActionTint tint)
{
    using T = VornSuiteQuickActionTint;
    switch (tint) {
    case T::accentViolet: return accentViolet();
    case T::warning: return warning();
    case T::danger: return danger();
    case T::rose: return rose();
    case T::accentCyan: return accentCyan();
    }
    // An out-of-range tint falls back to violet, unlike role(), which falls back to muted.
    return accentViolet();
}

} // namespace VornStatusColors
