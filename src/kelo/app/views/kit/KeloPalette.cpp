/*
 * Maps strength levels and environments to colours and supplies the accent colour. Several entries
 * come from shared design tokens, so changing the warning token alters both fair passwords and
 * staging.
 */
#include "kelo/app/views/kit/KeloPalette.h"

#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornProductPalette.h"

namespace KeloPalette {

const QColor& accent()
{
    // Looked up on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QColor colour = VornProductPalettes::accentColor(VornProductPalette::deepEmerald);
    return colour;
}

QColor color(PasswordStrengthLevel level)
{
    switch (level) {
    case PasswordStrengthLevel::critical:
        return VornGlassTokens::danger();
    case PasswordStrengthLevel::weak:
        return vornColorFromHex(0xFF8A5C);
    case PasswordStrengthLevel::fair:
        return VornGlassTokens::warning();
    case PasswordStrengthLevel::strong:
        return VornGlassTokens::success();
    case PasswordStrengthLevel::fortress:
        return vornColorFromHex(0x47E6C1);
    }
    // Reached only by a value outside the enumeration, which is shown like the worst level.
    return VornGlassTokens::danger();
}

QColor color(SecretEnvironment environment)
{
    switch (environment) {
    case SecretEnvironment::personal:
        return vornColorFromHex(0x7CA4FF);
    case SecretEnvironment::development:
        return vornColorFromHex(0x47E6C1);
    case SecretEnvironment::staging:
        return VornGlassTokens::warning();
    case SecretEnvironment::production:
        return VornGlassTokens::danger();
    }
    // An unknown environment gets a neutral text colour rather than passing for one of the four.
    return VornGlassTokens::textSecondary();
}

} // namespace KeloPalette
